// The check-in sheets as LibreOffice prints them: the turned layouts come out
// on landscape pages with their lines read across (not as upright characters
// stacked in narrow columns), the flowing ones on portrait pages, with the
// page header and numbers on every page.
#include "sheets/checkin.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace soffice_test {
namespace {

using namespace kz::sheets;

QString q(const char *utf8) { return QString::fromUtf8(utf8); }

// Whether one line of the page holds `words` in this order; blanks do not
// count (pdftotext spreads Chinese text and joins cells by its own measure).
bool hasLine(const QString &text, const QString &words)
{
    const QString wanted = QString(words).remove(' ');
    for (QString line : text.split('\n'))
        if (line.remove(QRegularExpression("\\s")).contains(wanted))
            return true;
    return false;
}

std::vector<Entry> athletes(int count)
{
    std::vector<Entry> out;
    for (int i = 1; i <= count; ++i)
        out.push_back({i, QString::number(1000 + i), q("选手") + QString::number(i), q("初一(2)")});
    return out;
}

// The left and right ends of the page's rule: the words that are hyphens only
// (the rule's own and its tab leader's), in points.
std::pair<double, double> ruleEnds(const QString &pdf, int page)
{
    const QString boxes = kz::test::runTool("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    const QRegularExpression word("xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">-+</word>");
    double left = 1e9, right = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        left = std::min(left, m.captured(1).toDouble());
        right = std::max(right, m.captured(2).toDouble());
    }
    return {left, right};
}

TEST(SheetsLibreOffice, TurnedSheetsPrintTurned)
{
    ASSERT_TRUE(QFileInfo::exists("/usr/bin/soffice")) << "LibreOffice (soffice) is needed for this test";
    const QString dir = kz::test::freshDir("sheets-soffice");
    const SheetParams params = SheetParams::document();
    kz::word::Document doc;
    doc.setPage({210, 294, 30, 30, 30, 30});
    doc.setPageHeader(q("实验中学第十届田径运动会"));
    doc.addPageNumbers();
    const CompetitionNames run100{q("初中组"), q("男子 "), q("100米"), q("决赛")};
    const CompetitionNames jump{q("初中组"), q("男子 "), q("跳远"), q("决赛")};
    const CompetitionNames high{q("初中组"), q("女子 "), q("跳高"), q("预赛")};
    appendLanesSheet(doc, {titleOfEventKind(2), documentCompetition(Layout::Lanes, run100), 1, q("秒")}, athletes(6),
                     8, params);
    appendTrialsSheets(doc, {titleOfEventKind(1), documentCompetition(Layout::Trials, jump), 1, q("米")},
                       athletes(16), params);
    appendHeightsSheets(doc, {titleOfEventKind(1), documentCompetition(Layout::Heights, high), 2, q("米")},
                        athletes(3), params);
    appendListSheet(doc, {titleOfEventKind(2), documentCompetition(Layout::List, run100), 1, q("秒")}, athletes(4),
                    params);
    const QString docx = dir + "/sheets.docx";
    doc.save(docx);

    const QString out = dir + "/pdf";
    QDir().mkpath(out);
    kz::test::sofficeConvert(dir, "pdf", out, {docx});
    const QString pdf = out + "/sheets.pdf";
    ASSERT_TRUE(QFileInfo::exists(pdf));

    // Lanes, two trials tables, heights, list: one page each.
    const std::vector<kz::test::PageSize> sizes = kz::test::pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 5u);
    const bool turned[] = {false, true, true, true, false};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(sizes[i].width > sizes[i].height, turned[i]) << "page " << i + 1;
        EXPECT_NEAR(std::max(sizes[i].width, sizes[i].height), 294 / 25.4 * 72, 1) << "page " << i + 1;
    }

    for (int page = 1; page <= 5; ++page) {
        const QString text = kz::test::pdfLayoutText(pdf, page);
        EXPECT_TRUE(text.contains(q("实验中学第十届田径运动会"))) << page;
        EXPECT_TRUE(QRegularExpression("^\\s*" + QString::number(page) + "\\s*$", QRegularExpression::MultilineOption).match(text).hasMatch()) << page << "\n" << text.toStdString();
    }

    // The turned sheets read across: title, heading, captions and each
    // athlete's line as lines of text.
    for (int page : {2, 3}) {
        const QString text = kz::test::pdfLayoutText(pdf, page);
        EXPECT_TRUE(hasLine(text, q("田 赛 检 录 表"))) << text.toStdString();
        EXPECT_TRUE(hasLine(text, q("初中组 男子 跳远 决赛 第(一)组 单位：米"))) << text.toStdString();
        EXPECT_TRUE(hasLine(text, q("号码 姓名 班级"))) << text.toStdString();
        for (int n = (page - 1) * 8 - 7; n <= (page - 1) * 8; ++n)
            EXPECT_TRUE(hasLine(text, QString("%1 %2").arg(n).arg(1000 + n) + q("选手") + QString::number(n) + q("初一(2)")))
                << page << " " << n << "\n"
                << text.toStdString();
        EXPECT_TRUE(hasLine(text, q("记录员:____________"))) << text.toStdString();
    }
    const QString heights = kz::test::pdfLayoutText(pdf, 4);
    EXPECT_TRUE(hasLine(heights, q("初中组 女子 跳高 预赛 第(二)组 单位:米"))) << heights.toStdString();
    EXPECT_TRUE(hasLine(heights, q("号码 姓名 班级"))) << heights.toStdString();
    EXPECT_TRUE(hasLine(heights, q("成 绩"))) << heights.toStdString();
    EXPECT_TRUE(hasLine(heights, q("3 1003 选手3 初一(2)"))) << heights.toStdString();

    // The flowing sheets: lanes across, list down.
    const QString lanes = kz::test::pdfLayoutText(pdf, 1);
    EXPECT_TRUE(hasLine(lanes, q("道次 第一道 第二道 第三道 第四道 第五道 第六道 第七道 第八道"))) << lanes.toStdString();
    EXPECT_TRUE(hasLine(lanes, q("号码 1001 1002 1003 1004 1005 1006"))) << lanes.toStdString();
    const QString list = kz::test::pdfLayoutText(pdf, 5);
    EXPECT_TRUE(hasLine(list, q("4 1004 选手4 初一(2)"))) << list.toStdString();

    // Each flowing sheet's rule spans the line, margin to margin (30 mm each
    // side of 210 mm).
    for (int page : {1, 5}) {
        const auto [left, right] = ruleEnds(pdf, page);
        EXPECT_NEAR(left, 30 / 25.4 * 72, 6) << page;
        EXPECT_NEAR(right, 180 / 25.4 * 72, 6) << page;
    }
}

}  // namespace
}  // namespace soffice_test
