// The value spinner of the settings window: a click on a grid row lays it
// over that row's value cell; each arrow click steps the value by one, writes
// it at once and rewrites the cell. The value is read back from the cell, the
// key from the row's hidden column.
#include "settings/sysset.h"

#include "core/settingsrows.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "desktop/numtext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "settings/catalogue.h"
#include "settings/settingtexts.h"

#include <QFileInfo>

using namespace kz::settings;

namespace {

// The leading number of a cell text (the cell itself stays as it is).
int cellNumber(const QString &cell)
{
    QString copy = cell;
    return Module1::headnum(copy);
}

// Why the printer rows do not step: the print service's failure, said of
// the list rather than of a print.
QString unlistedPrinters(const QString &cause)
{
    return cause + QStringLiteral("，无法读取打印机列表，打印机设置未更改。");
}

// Goes round within 0..count-1.
int wrap(int value, int count)
{
    return ((value % count) + count) % count;
}

}  // namespace

void sysset::MSFlexGrid1_Click()
{
    VScroll1->hide();
    const int r = MSFlexGrid1->row();
    if (r < 1 || r >= MSFlexGrid1->rows())
        return;
    int valueCol = -1;
    switch (page()) {
    case PageGrades:
        valueCol = 3;
        break;
    case PageVenues:
        valueCol = 2;
        break;
    case PagePrint:
        if (r == 6) {
            openTemplate();
            return;
        }
        valueCol = 1;
        break;
    case PagePaper:
        valueCol = 1;
        break;
    default:
        return;
    }
    VScroll1->placeOver(MSFlexGrid1, r, valueCol);
}

void sysset::openTemplate()
{
    const bool first = MSFlexGrid1->textMatrix(5, 1) == templateText(1);
    const QString file = Module1::apppath + (first ? QStringLiteral("/Awards1.docx") : QStringLiteral("/Awards2.docx"));
    if (!QFileInfo(file).isFile()) {
        kz::ui::message(QStringLiteral("文件丢失，请重新安装程序。"));
        return;
    }
    kz::ui::shellOpen(file);
}

void sysset::VScroll1_Change(int step)
{
    // Only a spinner that stands over a cell steps.
    if (VScroll1->isHidden() || (step != 1 && step != -1))
        return;
    const int r = MSFlexGrid1->row();
    if (r < 1 || r >= MSFlexGrid1->rows())
        return;
    switch (page()) {
    case PageGrades:
        stepClassCount(r, step);
        break;
    case PageVenues:
        stepVenueSize(r, step);
        break;
    case PagePrint:
        stepPrint(r, step);
        break;
    case PagePaper:
        stepPaper(r, step);
        break;
    default:
        break;
    }
}

void sysset::stepClassCount(int row, int step)
{
    const QString cell = MSFlexGrid1->textMatrix(row, 3);
    const qint64 grade = MSFlexGrid1->textMatrix(row, 4).toLongLong();
    if (cell.isEmpty())
        return;
    const int old = cellNumber(cell);
    const int now = old + step;
    if (now < 1 || now > 99)
        return;
    auto &d = Module1::db();
    if (step < 0 && classHasAthletes(d, Module1::ydhid, grade, old)) {
        kz::ui::message(QStringLiteral("在本次运动会中，该年级（") + QString::number(old) +
                        QStringLiteral("）班已有学生已经存在，不能删除该班级！"));
        return;
    }
    // Only the catalogue changes. The current meet's class accounts keep
    // their leaders and passwords: a stray click must cost nothing.
    if (!setClassCount(d, grade, now))
        return;
    MSFlexGrid1->setTextMatrix(row, 3, QString::number(now));
}

void sysset::stepVenueSize(int row, int step)
{
    const QString cell = MSFlexGrid1->textMatrix(row, 2);
    const qint64 venue = MSFlexGrid1->textMatrix(row, 4).toLongLong();
    if (cell.isEmpty())
        return;
    const int now = cellNumber(cell) + step;
    if (now < 1 || now > 99)
        return;
    const auto unit = setVenueSize(Module1::db(), venue, now);
    if (!unit)
        return;
    MSFlexGrid1->setTextMatrix(row, 2, QString::number(now) + *unit);
}

void sysset::stepPrint(int row, int step)
{
    using kz::settingsrows::PrintField;
    auto &d = Module1::db();
    const QString cell = MSFlexGrid1->textMatrix(row, 1);
    // A missing settings row takes no value: the cell stays as it is.
    const auto store = [&](PrintField field, int value, const QString &text) {
        if (kz::settingsrows::writePrintField(d, field, value))
            MSFlexGrid1->setTextMatrix(row, 1, text);
    };
    switch (row) {
    case 1: {
        if (cell.isEmpty())
            return;
        const int now = cellNumber(cell) + step;
        if (now >= 1 && now <= 99)
            store(PrintField::CheckInCopies, now, QString::number(now) + QStringLiteral("份"));
        return;
    }
    case 2:
    case 3:
    case 4: {
        // Without the list a step would store the default printer over the
        // stored choice: the choice stays, and the user learns why.
        if (!printersread) {
            kz::ui::message(QStringLiteral("正在读取打印机列表，请稍候再设置打印机。"));
            return;
        }
        if (!printerfailure.isEmpty()) {
            kz::ui::message(unlistedPrinters(printerfailure));
            return;
        }
        // The later of two equal names counts; no match is the default printer.
        int k = 0;
        for (int i = 1; i <= printercount; ++i)
            if (printerlist.value(i - 1) == cell)
                k = i;
        const int now = printercount == 0 ? 0 : wrap(k + step, printercount + 1);
        const PrintField columns[] = {PrintField::CheckInPrinter, PrintField::ResultPrinter,
                                      PrintField::CertificatePrinter};
        store(columns[row - 2], now, printerText(printerlist, printercount, now));
        return;
    }
    case 5: {
        const int now = cell == templateText(1) ? 2 : 1;
        store(PrintField::CertificateTemplate, now, templateText(now));
        return;
    }
    case 7:
    case 8: {
        const QStringList &texts = row == 7 ? finalsOrderTexts() : numberingTexts();
        const int current = static_cast<int>(texts.indexOf(cell));
        if (current < 0)
            return;
        const int now = wrap(current + step, 3);
        store(row == 7 ? PrintField::FinalsOrder : PrintField::Numbering, now + 1, texts[now]);
        return;
    }
    default:
        return;
    }
}

void sysset::stepPaper(int row, int step)
{
    const int settingsRow = MSFlexGrid1->textMatrix(row, 2).toInt();
    const QString cell = MSFlexGrid1->textMatrix(row, 1);
    if ((settingsRow != 2 && settingsRow != 3) || cell.isEmpty())
        return;
    const int now = cellNumber(cell) + step;
    if (now < 1 || now > 999)
        return;
    // The six rows of each paper run width, height, top, bottom, left, right.
    const auto field = static_cast<kz::settingsrows::PaperField>((row - 1) % 6);
    if (!kz::settingsrows::writePaperField(Module1::db(), static_cast<kz::settingsrows::PaperOf>(settingsRow), field,
                                           now))
        return;
    MSFlexGrid1->setTextMatrix(row, 1, QString::number(now) + QStringLiteral("毫米"));
}
