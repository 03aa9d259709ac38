// The check-in sheets of a drawn fixture meet, in all four layouts, as
// LibreOffice renders them: the texts are on the pages, the turned sheets on
// landscape pages. Set KZ_KEEP_RENDER=folder to keep the PDF for a look.
#include "documents/checkin.h"

#include "../schedule/scheduletest.h"
#include "core/meetstore.h"
#include "documentstest.h"
#include "heatsfixture.h"
#include "schedule/outputtrees.h"
#include "testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace checkin_soffice_test {
namespace {

using namespace documentstest;

class CheckinRenderTest : public scheduletest::ScheduleTest {};

TEST_F(CheckinRenderTest, AllFourLayoutsRender)
{
    ASSERT_TRUE(QFileInfo::exists("/usr/bin/soffice")) << "LibreOffice (soffice) is needed for this test";
    clearDocuments();
    buildMeet();
    kz::test::placeAndDrawEveryRound(meet, 1);
    // One round of each layout: lanes, list, trials, heights.
    const QStringList wanted = {QStringLiteral("初中男子组100米预赛"), QStringLiteral("初中男子组800米决赛"),
                                QStringLiteral("初中男子组跳远决赛"), QStringLiteral("初中男子组跳高决赛")};
    kz::task::DocumentInput in;
    in.db = &db();
    in.meet = meet;
    in.organiser = Module1::ydhzbdw;
    in.meetName = Module1::ydhname;
    in.combinedEvents = kz::meetstore::combinedEvents(db(), meet);
    const auto tree = kz::schedule::checkinTree(db(), meet, in.combinedEvents);
    ASSERT_TRUE(tree);
    for (const auto &r : *tree)
        in.rows.push_back({wanted.contains(r.label), r.key});
    kz::task::QuietContext context;
    kz::ui::Script script;
    script << kz::ui::shell();
    const QString path = documentstest::shown(kz::documents::makejianlubiao(context, in)).path;
    ASSERT_FALSE(path.isEmpty());

    const QString dir = kz::test::freshDir("soffice");
    kz::test::sofficeConvert(dir, "pdf", dir, {path});
    const QString pdf = dir + "/" + QFileInfo(path).completeBaseName() + ".pdf";
    ASSERT_TRUE(QFileInfo::exists(pdf));
    if (const QByteArray keep = qgetenv("KZ_KEEP_RENDER"); !keep.isEmpty())
        QFile::copy(pdf, QString::fromLocal8Bit(keep) + "/checkin.pdf");

    const QString text = kz::test::pdfText(pdf);
    for (const char *expected : {"径赛检录表", "田赛检录表", "道次", "第一道", "记录员", "前三轮成绩"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // The header, and every athlete of the four rounds by bib (the names,
    // wrapped in narrow cells, do not read back whole from a PDF; the
    // document's own cells are checked by test_checkin).
    EXPECT_TRUE(text.contains(QString(Module1::ydhzbdw + Module1::ydhname).remove(QRegularExpression("\\s"))));
    const QStringList tokens = kz::test::pdfLayoutText(pdf).split(QRegularExpression("\\s+"));
    int athletes = 0;
    for (const auto row : db().query(
             QStringLiteral("SELECT DISTINCT a.KZ50 FROM DAKZ4 h JOIN DAKZ15 a ON a.KZ57 = h.KZ32 AND a.KZ53 = h.KZ35"
                            " JOIN DAKZ1 r ON r.KZ71 = h.KZ34 AND r.KZ72 = h.KZ35"
                            " WHERE h.KZ35 = ? AND r.KZ69 IN (?, ?, ?, ?) AND r.KZ76 <> 2"),
             {meet, sprint[1], middle[1], longJump[1], highJump[1]})) {
        ++athletes;
        EXPECT_TRUE(tokens.contains(row.at(0).toText())) << row.at(0).toText().toStdString();
    }
    EXPECT_GE(athletes, 20);  // the 20 sprinters alone

    // Turned sheets stand on landscape pages; the lanes and list on portrait.
    int portrait = 0, landscape = 0;
    for (const auto &page : kz::test::pdfPageSizes(pdf))
        (page.width > page.height ? landscape : portrait) += 1;
    EXPECT_GE(portrait, 1);
    EXPECT_GE(landscape, 2);
    clearDocuments();
}

}  // namespace
}  // namespace checkin_soffice_test
