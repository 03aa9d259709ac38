/*
 * Holds the helpers that the settings pages and dialog frames build on. deleteTicked runs its
 * visitor through forEachTicked and acts on the two flags that come back. The others fill a grid
 * or list, shorten a text, or create widgets owned by the frame passed in.
 */
#include "settings/pagehelpers.h"

#include "platform/db/db.h"
#include "platform/ui/ui.h"
#include "settings/addbisai.h"
#include "settings/catalogue.h"
#include "settings/textutil.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace kz::settings {

TickedWalk forEachTicked(const kz::ui::FlexGrid &grid, const std::function<RowDone(int row)> &visit)
{
    TickedWalk walk;
    // The row count is read afresh each time: a visit may open windows.
    for (int r = 1; r < grid.rows(); ++r) {
        if (!grid.isTicked(r))
            continue;
        walk.ticked = true;
        const RowDone done = visit(r);
        // Stop ends the walk but keeps the flags, so rows deleted earlier still lead to a refill.
        if (done == RowDone::Deleted)
            walk.deleted = true;
        else if (done == RowDone::Stop)
            break;
    }
    return walk;
}

// The refill waits for the end of the walk, since replacing rows midway would shift the row
// numbers still to be visited.
void deleteTicked(const kz::ui::FlexGrid &grid, const QString &noneTicked, const std::function<void()> &refill,
                  const std::function<RowDone(int row)> &visit)
{
    const TickedWalk walk = forEachTicked(grid, visit);
    if (!walk.ticked)
        kz::ui::message(noneTicked);
    else if (walk.deleted)
        refill();
}

void fillRows(kz::ui::FlexGrid &grid, const std::vector<QStringList> &rows)
{
    grid.setRedraw(false);
    // One more than the data, for header row 0. Three data rows give four grid rows, and text c of
    // each lands in column c + 1, leaving column 0 free.
    grid.setRows(static_cast<int>(rows.size()) + 1);
    int r = 1;
    for (const QStringList &texts : rows) {
        for (int c = 0; c < texts.size(); ++c)
            grid.setTextMatrix(r, c + 1, texts[c]);
        ++r;
    }
    grid.setRedraw(true);
}

// The frame is passed as a pointer to member because the dialog that owns it is created only here.
void openDialogFrame(QWidget *parent, QWidget *addbisai::*frame, const QString &title)
{
    addbisai dialog(parent);
    (dialog.*frame)->show();
    dialog.setWindowTitle(title);
    kz::ui::showModal(dialog);
}

QString capChars(const QString &text, int n, const QString &tooLong)
{
    // A text of exactly n characters passes without a message.
    if (charCount(text) <= n)
        return text;
    kz::ui::message(tooLong);
    return leftChars(text, n);
}

std::pair<QPushButton *, QPushButton *> okCancelButtons(QWidget *frame, int y)
{
    auto *ok = new QPushButton(QStringLiteral("确定"), frame);
    ok->setGeometry(90, y, 80, 26);
    auto *cancel = new QPushButton(QStringLiteral("取消"), frame);
    cancel->setGeometry(190, y, 80, 26);
    return {ok, cancel};
}

QLabel *rowCaption(QWidget *frame, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, frame);
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLabel *textBlock(QWidget *frame, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, frame);
    l->setGeometry(geometry);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

void fillIdList(QComboBox *box, std::vector<qint64> &ids, const std::vector<NamedId> &rows)
{
    // Box and ids are emptied and filled together, so a list position is also the index of its id.
    box->clear();
    ids.clear();
    for (const NamedId &row : rows) {
        box->addItem(row.name);
        ids.push_back(row.id);
    }
    box->setCurrentIndex(ids.empty() ? -1 : 0);
}

}  // namespace kz::settings
