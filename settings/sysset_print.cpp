// The print and paper pages of the settings window: settings rows 1, 2 and 3
// shown as captions with their values; the values change through the
// spinner only (sysset_spin.cpp). The installed printers are read off the
// window's thread and taken when they are in.
#include "settings/sysset.h"

#include "core/settingsrows.h"
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/printmod.h"
#include "platform/ui/flexgrid.h"
#include "settings/settingtexts.h"

#include <algorithm>
#include <optional>

namespace kz::settings {

// Every value but 1 reads as template two, a missing one included, since show6 passes 0 for it.
// openTemplate and stepPrint compare the cell with templateText(1) to learn the current choice.
QString templateText(qint64 value)
{
    return value == 1 ? QStringLiteral("奖状模板一") : QStringLiteral("奖状模板二");
}

// The stored number is the position here plus one. stepPrint finds the current choice by searching
// this list for the cell's text, so the texts must differ from each other and keep their order.
const QStringList &finalsOrderTexts()
{
    static const QStringList texts = {QStringLiteral("随机排列"), QStringLiteral("按成绩从高到低排列"),
                                      QStringLiteral("按成绩高低交叉排列")};
    return texts;
}

const QStringList &numberingTexts()
{
    static const QStringList texts = {QStringLiteral("三位数自动排列"), QStringLiteral("四位数自动排列"),
                                      QStringLiteral("手工指定每个班级的号码段排列")};
    return texts;
}

QString printerText(const QStringList &printers, int count, qint64 index)
{
    // An index beyond the list falls back to the last printer: with count 3, index 5 becomes 3 and
    // names the piece at position 2. A count of 0 makes every index the default printer.
    const qint64 k = std::min<qint64>(index, count);
    if (k <= 0)
        return QStringLiteral("默认打印机");
    return printers.value(static_cast<int>(k - 1));
}

}  // namespace kz::settings

using namespace kz::settings;

void sysset::loadPrinters()
{
    // A print service that keeps the request waiting holds up nothing: the
    // answer is taken when it is in, unless printers were taken meanwhile.
    printmod::readPrintersLater(this, [this](const printmod::Printers &read) {
        // When two reads are under way, the first answer taken wins and the other is dropped.
        if (!printersread)
            kz::desktop::runGuarded([&] { takePrinters(read.list, read.cause); });
    });
}

// List, count, cause and flag are all stored before any cell is drawn, because showPrinterCells
// reads them.
void sysset::takePrinters(const QString &list, const QString &cause)
{
    if (list.isEmpty()) {
        printerlist = QStringList{QString()};
        printercount = 0;
    } else {
        // The empty piece after the last comma stays, so the highest index
        // is the number of printers.
        printerlist = list.split(QLatin1Char(','));
        // The list has to end with a comma: "A,B," splits into three pieces and counts 2, whereas
        // "A,B" would count only 1.
        printercount = static_cast<int>(printerlist.size()) - 1;
    }
    printerfailure = cause;
    // Set after a failed read too. It says that an answer is in; printerfailure says whether the
    // list can be used.
    printersread = true;
    // All pages share one grid, so an answer that arrives while another page is open must not
    // write into rows 2 to 4.
    if (page() != PagePrint)
        return;
    if (const auto row = kz::settingsrows::readPrintRow(Module1::db()))
        showPrinterCells(*row);
}

void sysset::showPrinterCells(const kz::settingsrows::PrintRow &row)
{
    kz::ui::FlexGrid *g = MSFlexGrid1;
    // show6 leaves before making its nine rows when the settings row is missing, so the printer
    // rows may not exist.
    if (g->rows() < 5)
        return;
    const auto text = [this](qint64 index) {
        if (printersread && printerfailure.isEmpty())
            return printerText(printerlist, printercount, index);
        // No list to name it by: the stored choice by its number, kept.
        if (index <= 0)
            return QStringLiteral("默认打印机");
        // A stored 2 shows as "第2台打印机", followed by a note that the list either could not be read
        // or is still being read.
        return QStringLiteral("第%1台打印机").arg(index) +
               (printersread ? QStringLiteral("（无法读取打印机列表）") : QStringLiteral("（正在读取打印机列表）"));
    };
    g->setTextMatrix(2, 1, text(row.checkInPrinter.value_or(0)));
    g->setTextMatrix(3, 1, text(row.resultPrinter.value_or(0)));
    g->setTextMatrix(4, 1, text(row.certificatePrinter.value_or(0)));
}

// The row numbers made here are fixed: stepPrint switches on them, MSFlexGrid1_Click opens the
// template on row 6, and showPrinterCells writes rows 2 to 4. Moving a row means changing all of
// these.
void sysset::show6()
{
    kz::ui::FlexGrid *g = MSFlexGrid1;
    startGrid(3, false, 1);
    g->setTextMatrix(0, 0, QStringLiteral("设置项目"));
    g->setTextMatrix(0, 1, QStringLiteral("设置数值"));
    g->setColWidth(0, 233);
    g->setColWidth(1, 537 - 233 - 3);
    g->setColWidth(2, 0);

    const auto row = kz::settingsrows::readPrintRow(Module1::db());
    if (!row)
        return;
    g->setRows(9);
    const char *captions[] = {"检录表打印份数(成绩录入窗口)", "检录表指定打印机(成绩录入窗口)",
                              "成绩表指定打印机(成绩录入窗口)", "奖状指定打印机(成绩录入窗口)",
                              "奖状模板",                     "编辑奖状指定的模板",
                              "预赛后决赛运动员排列",         "学生号码排列规则"};
    for (int r = 1; r <= 8; ++r)
        g->setTextMatrix(r, 0, QString::fromUtf8(captions[r - 1]));
    // A missing number leaves the cell empty, and stepPrint does not step an empty cell.
    g->setTextMatrix(1, 1, row->checkInCopies ? QString::number(*row->checkInCopies) + QStringLiteral("份") : QString());
    showPrinterCells(*row);
    g->setTextMatrix(5, 1, templateText(row->certificateTemplate.value_or(0)));
    g->setTextMatrix(6, 1, QStringLiteral("点此编辑，编辑后保存。"));
    g->setCellForeColor(6, 1, Qt::blue);
    const qint64 order = row->finalsOrder.value_or(0);
    // Outside 1 to 3 the cell stays empty. stepPrint then finds no such text in the list and
    // leaves the setting alone.
    g->setTextMatrix(7, 1, order >= 1 && order <= 3 ? finalsOrderTexts()[order - 1] : QString());
    const qint64 numbering = row->numbering.value_or(0);
    // 1 and 2 pick the first two texts; any other value, a missing one too, shows the third.
    g->setTextMatrix(8, 1, numberingTexts()[numbering == 1 ? 0 : numbering == 2 ? 1 : 2]);
}

// Settings row 2 fills grid rows 1 to 6 and settings row 3 fills rows 7 to 12. stepPaper derives
// the field from the position, so row 9 gives (9 - 1) % 6 = 2, the top margin. Captions and values
// must therefore keep the same order in both blocks.
void sysset::show7()
{
    kz::ui::FlexGrid *g = MSFlexGrid1;
    startGrid(3, false, 1);
    g->setTextMatrix(0, 0, QStringLiteral("设置项目"));
    g->setTextMatrix(0, 1, QStringLiteral("设置数值"));
    g->setColWidth(0, 233);
    g->setColWidth(1, 100);
    g->setColWidth(2, 0);

    const char *captions[2][6] = {
        {"秩序册纸张宽度", "秩序册纸张高度", "秩序册纸张上边距", "秩序册纸张下边距", "秩序册纸张左边距",
         "秩序册纸张右边距"},
        {"其他纸张(除秩序册外)宽度", "其他纸张(除秩序册外)高度", "其他纸张(除秩序册外)上边距",
         "其他纸张(除秩序册外)下边距", "其他纸张(除秩序册外)左边距", "其他纸张(除秩序册外)右边距"}};
    for (int settingsRow = 2; settingsRow <= 3; ++settingsRow) {
        const auto paper =
            kz::settingsrows::readPaperRow(Module1::db(), static_cast<kz::settingsrows::PaperOf>(settingsRow));
        if (!paper)
            continue;
        // The second block starts at row 7 even if settings row 2 is missing. Rows 1 to 6 then
        // have no number in column 2, and stepPaper passes them over.
        const int first = settingsRow == 2 ? 1 : 7;
        g->setRows(first + 6);
        const std::optional<qint64> values[6] = {paper->width, paper->height, paper->top,
                                                 paper->bottom, paper->left, paper->right};
        for (int i = 0; i < 6; ++i) {
            const auto &v = values[i];
            g->setTextMatrix(first + i, 0, QString::fromUtf8(captions[settingsRow - 2][i]));
            g->setTextMatrix(first + i, 1, v ? QString::number(*v) + QStringLiteral("毫米") : QString());
            // The zero-wide column 2 tells stepPaper which paper the row belongs to.
            g->setTextMatrix(first + i, 2, QString::number(settingsRow));
        }
    }
}
