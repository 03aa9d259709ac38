#include "platform/ui/ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace kz::ui {

namespace {
Script *current = nullptr;
QPointer<QWidget> ownerWidget;

QWidget *owner()
{
    if (ownerWidget)
        return ownerWidget;
    return QApplication::activeWindow();
}

QString appTitle(const QString &title)
{
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

// "description|pattern|description|pattern" → Qt's "description (pattern);;..."
QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
    if (parts.size() % 2 == 1 && !parts.last().isEmpty())
        out << parts.last();
    return out.join(QStringLiteral(";;"));
}

Reply scripted(Shown::Kind kind, const QString &text, const QString &title = QString())
{
    return current->take(Shown{kind, text, title});
}
}  // namespace

Unscripted::Unscripted(const QString &what) : std::logic_error(what.toStdString()) {}

Script *activeScript() { return current; }

void setOwner(QWidget *w) { ownerWidget = w; }

// --- the boxes ---------------------------------------------------------------

Answer msgbox(const QString &text, Buttons buttons, const QString &title, Icon icon, Answer defaultButton)
{
    if (current)
        return scripted(Shown::Kind::Message, text, title).answer;

    QMessageBox box(owner());
    box.setWindowTitle(appTitle(title));
    box.setText(text);
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::None:
        break;
    }
    // Buttons carry Chinese captions; map each back to its answer.
    std::vector<std::pair<QAbstractButton *, Answer>> made;
    const auto add = [&](Answer a, const QString &caption, QMessageBox::ButtonRole role) {
        QPushButton *b = box.addButton(caption, role);
        made.emplace_back(b, a);
        if (a == defaultButton)
            box.setDefaultButton(b);
    };
    switch (buttons) {
    case Buttons::Ok:
        add(Answer::Ok, QStringLiteral("确定"), QMessageBox::AcceptRole);
        break;
    case Buttons::OkCancel:
        add(Answer::Ok, QStringLiteral("确定"), QMessageBox::AcceptRole);
        add(Answer::Cancel, QStringLiteral("取消"), QMessageBox::RejectRole);
        break;
    case Buttons::YesNo:
        add(Answer::Yes, QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        add(Answer::No, QStringLiteral("否(&N)"), QMessageBox::NoRole);
        break;
    case Buttons::YesNoCancel:
        add(Answer::Yes, QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        add(Answer::No, QStringLiteral("否(&N)"), QMessageBox::NoRole);
        add(Answer::Cancel, QStringLiteral("取消"), QMessageBox::RejectRole);
        break;
    }
    if (buttons == Buttons::YesNo)
        box.setEscapeButton(made.back().first);
    box.exec();
    for (const auto &[button, answer] : made)
        if (box.clickedButton() == button)
            return answer;
    // Closed without a button: an OK-only box counts as OK, a question as No.
    return buttons == Buttons::Ok ? Answer::Ok : buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

void message(const QString &text, const QString &title) { msgbox(text, Buttons::Ok, title); }

bool askYesNo(const QString &text, const QString &title, bool defaultYes)
{
    return msgbox(text, Buttons::YesNo, title, Icon::Question, defaultYes ? Answer::Yes : Answer::No) ==
           Answer::Yes;
}

std::optional<QString> inputbox(const QString &prompt, const QString &title, const QString &initial)
{
    if (current)
        return scripted(Shown::Kind::Input, prompt, title).text;
    QInputDialog dlg(owner());
    dlg.setWindowTitle(appTitle(title));
    dlg.setLabelText(prompt);
    dlg.setTextValue(initial);
    dlg.setOkButtonText(QStringLiteral("确定"));
    dlg.setCancelButtonText(QStringLiteral("取消"));
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

// --- file dialogs ------------------------------------------------------------

std::optional<QString> openFile(const QString &title, const QString &filter, const QString &startDir)
{
    if (current)
        return scripted(Shown::Kind::OpenFile, title).text;
    const QString f = QFileDialog::getOpenFileName(owner(), title, startDir, qtFilter(filter));
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

QStringList openFiles(const QString &title, const QString &filter, const QString &startDir)
{
    if (current)
        return scripted(Shown::Kind::OpenFile, title).paths;
    return QFileDialog::getOpenFileNames(owner(), title, startDir, qtFilter(filter));
}

std::optional<QString> saveFile(const QString &title, const QString &filter, const QString &startDir,
                                const QString &defaultName)
{
    if (current)
        return scripted(Shown::Kind::SaveFile, title).text;
    QString start = startDir;
    if (!defaultName.isEmpty())
        start = (startDir.isEmpty() ? QString() : startDir + '/') + defaultName;
    const QString f = QFileDialog::getSaveFileName(owner(), title, start, qtFilter(filter));
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> chooseFolder(const QString &title, const QString &startDir)
{
    if (current)
        return scripted(Shown::Kind::Folder, title).text;
    const QString f = QFileDialog::getExistingDirectory(owner(), title, startDir);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

// --- windows, shell, end -----------------------------------------------------

int showModal(QDialog &dialog)
{
    if (current) {
        Reply r = scripted(Shown::Kind::Modal, dialog.windowTitle());
        if (r.drive)
            return r.drive(dialog);
        return r.code;
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    return dialog.exec();
}

bool shellOpen(const QString &pathOrUrl)
{
    if (current)
        return scripted(Shown::Kind::Shell, pathOrUrl).ok;
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

void endProgram(int code)
{
    if (current)
        current->take(Shown{Shown::Kind::End, QString::number(code), QString()});
    throw EndProgram{code};
}

// --- script ------------------------------------------------------------------

Reply reply(Answer a)
{
    Reply r(Shown::Kind::Message);
    r.answer = a;
    return r;
}

Reply input(const QString &text)
{
    Reply r(Shown::Kind::Input);
    r.text = text;
    return r;
}

Reply inputCancel() { return Reply(Shown::Kind::Input); }

Reply file(const QString &path)
{
    // Open, save and folder dialogs all take a path; the kind is matched loosely.
    Reply r(Shown::Kind::OpenFile);
    r.text = path;
    return r;
}

Reply files(const QStringList &paths)
{
    Reply r(Shown::Kind::OpenFile);
    r.paths = paths;
    return r;
}

Reply fileCancel(Shown::Kind kind) { return Reply(kind); }

Reply modal(int code)
{
    Reply r(Shown::Kind::Modal);
    r.code = code;
    return r;
}

Reply modal(std::function<int(QDialog &)> drive)
{
    Reply r(Shown::Kind::Modal);
    r.drive = std::move(drive);
    return r;
}

Reply shell(bool ok)
{
    Reply r(Shown::Kind::Shell);
    r.ok = ok;
    return r;
}

Script::Script() : previous_(current)
{
    onUnexpected = [](const Shown &s) {
        throw Unscripted(QStringLiteral("unscripted dialog: ") + s.text);
    };
    current = this;
}

Script::~Script() { current = previous_; }

namespace {
bool isFileKind(Shown::Kind k)
{
    return k == Shown::Kind::OpenFile || k == Shown::Kind::SaveFile || k == Shown::Kind::Folder;
}
}  // namespace

Reply Script::take(const Shown &shown)
{
    log_.push_back(shown);
    if (shown.kind == Shown::Kind::End)
        return Reply(Shown::Kind::End);
    const bool match = !queue_.empty() &&
                       (queue_.front().kind == shown.kind ||
                        (isFileKind(queue_.front().kind) && isFileKind(shown.kind)));
    if (!match) {
        onUnexpected(shown);
        // A handler that does not throw gets a harmless default answer.
        Reply r(shown.kind);
        r.answer = Answer::Cancel;
        return r;
    }
    Reply r = std::move(queue_.front());
    queue_.pop_front();
    return r;
}

Script &Script::push(Reply r)
{
    queue_.push_back(std::move(r));
    return *this;
}

QStringList Script::messages() const
{
    QStringList out;
    for (const Shown &s : log_)
        if (s.kind == Shown::Kind::Message)
            out << s.text;
    return out;
}

bool Script::saw(const QString &text) const
{
    for (const Shown &s : log_)
        if (s.text == text)
            return true;
    return false;
}

}  // namespace kz::ui
