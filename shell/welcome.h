#pragma once
// The main window "KZ运动会管理系统": shows the current meet and is the menu
// of the whole program. Every window opened from here is modal; closing this
// window ends the program.

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace kz::ipc {
class SingleInstance;
}

class welcome : public QDialog {
    Q_OBJECT
public:
    // A picture control: shows a pixmap and, when asked, a thin single border.
    class PictureBox : public QWidget {
    public:
        explicit PictureBox(QWidget *parent = nullptr);
        void setPixmap(const QPixmap &pixmap);
        const QPixmap &pixmap() const { return pixmap_; }
        void setBorder(bool on);
        bool border() const { return border_; }

    protected:
        void paintEvent(QPaintEvent *event) override;

    private:
        QPixmap pixmap_;
        bool border_ = false;
    };

    explicit welcome(QWidget *parent = nullptr);
    ~welcome() override;

    // Controls, named as the rest of the program knows them.
    PictureBox *Image1;   // title strip; dragging it moves the window
    PictureBox *Picture1; // minimise
    PictureBox *Picture2; // close
    std::array<QLabel *, 3> Label2;  // meet name, start date, organiser
    QLabel *Label1;       // closed mark
    QLabel *Label3;       // 显示详细信息
    QLabel *Label4;       // 显示所有运动会
    QLabel *Label7;       // 新建运动会
    std::array<PictureBox *, 6> Picture3;  // menu pictures
    PictureBox *Image7;   // web-site link

    // The spare pictures of the two window buttons: normal and hover.
    QPixmap Image3, Image5;  // minimise
    QPixmap Image4, Image6;  // close

    // The tick picture the grids of other windows show in their tick column.
    static QPixmap Image8();

    // The screen size the load checks; the primary screen unless replaced.
    std::function<QSize()> screenSize;

    // Event handlers.
    void Form_Load();
    void Picture3_Click(int index);
    void Label3_Click();
    void Label4_Click();
    void Label7_Click();
    void Image1_MouseDown(Qt::MouseButton button);
    void Picture1_MouseMove(const QPoint &pos);
    void Picture1_MouseUp(Qt::MouseButton button);
    void Picture2_MouseMove(const QPoint &pos);
    void Picture2_MouseUp(Qt::MouseButton button);
    void Picture3_MouseMove(int index, const QPoint &pos);
    void Picture3_LostFocus(int index);
    void Image7_MouseDown(Qt::MouseButton button);

    // The smallest screen the program runs on.
    static constexpr QSize minimumScreen{734, 534};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showMeet();

    QPixmap background_;
    std::unique_ptr<kz::ipc::SingleInstance> instance_;
    // Dragging by hand where the platform cannot move the window itself.
    std::optional<QPoint> dragOffset_;
};
