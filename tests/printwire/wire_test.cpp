// The print job's wire format: tokens, the worked examples, round trips of
// generated jobs of every kind, and the envelope's separators.
#include "printwire/envelope.h"
#include "printwire/scramblekeys.h"
#include "printwire/scrambler.h"

#include <gtest/gtest.h>

#include <random>

namespace wire_test {
namespace {

using namespace kz::printwire;

QString letter(int pairValue) { return QString(QChar(keys::alphabet[pairValue])); }
const QString sep(QChar(keys::separator));
const QString minus(QChar(keys::minus));

TEST(Scrambler, TokensFollowThePairRule)
{
    struct Case {
        qint32 value;
        QString token;
    };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},                                        // one digit alone
        {48, letter(48)},                                // 48: the 49th letter
        {49, "49"},                                      // 49 stays two digits
        {507, "507"},                                    // odd digits end with a digit
        {700, "700"},
        {1007, letter(10) + letter(7)},                  // pairs 10 and 07 (07: the 8th letter)
        {12345, letter(12) + letter(34) + "5"},          // L(d1d2) L(d3d4) d5
        {99999, "99999"},
        {4950, "4950"},                                  // 50 stays two digits too
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tokenOf(c.value), c.token) << c.value;
        EXPECT_EQ(valueOf(c.token), c.value) << c.value;
    }
    EXPECT_EQ(tokenOf(-10125), minus + letter(10) + letter(12) + "5");
    EXPECT_EQ(valueOf(minus + letter(10) + letter(12) + "5"), -10125);
    EXPECT_EQ(zhuanma8(0), letter(0));
    EXPECT_EQ(zhuanma8(48), letter(48));
    // The alphabet's first and last letters decode to 00 and 49.
    EXPECT_EQ(jiema8(QChar(keys::alphabet[0])), "00");
    EXPECT_EQ(jiema8(QChar(keys::alphabet[49])), "49");
    EXPECT_EQ(jiema8(QChar('5')), "5");
}

TEST(Scrambler, WorkedExamples)
{
    // "中A": 中 is D6D0 in GBK, -10544 as a signed 16-bit code; A is 65.
    // Second half first: 65 + 731 = 796; then -10544 + 419 = -10125.
    const QString two = QStringLiteral("796") + sep + minus + letter(10) + letter(12) + "5" + sep;
    EXPECT_EQ(scramble(QStringLiteral("中A")).text, two);
    // "中A€": the odd last character (€, the single byte 128) closes with
    // addend A: 859.
    EXPECT_EQ(scramble(QStringLiteral("中A€")).text, two + "859" + sep);
    // One character: one token, with addend A.
    EXPECT_EQ(scramble(QStringLiteral("A")).text, "796" + sep);
    EXPECT_EQ(scramble(QString()).text, QString());
    EXPECT_EQ(descramble(two + "859" + sep), QStringLiteral("中A€"));
    EXPECT_EQ(descramble(QString()), QString());
}

TEST(Scrambler, RefusesWhatIsNoScrambledJob)
{
    for (const QString &bad : {QStringLiteral("796"),                 // no separator at the end
                               QStringLiteral("7 96") + sep,          // a blank
                               QStringLiteral("7") + minus + "1" + sep,  // minus inside
                               sep,                                   // an empty token
                               QString("1") + sep,                    // 1 - 731: no character
                               QString("999") + sep,                  // 268: no one-byte character
                               QStringLiteral("中") + sep})
        EXPECT_EQ(descramble(bad), std::nullopt) << bad.toStdString();
}

TEST(Scrambler, NamesACharacterTheCodePageLacks)
{
    const Scrambled s = scramble(QStringLiteral("张😀三"));
    EXPECT_TRUE(s.text.isEmpty());
    EXPECT_EQ(s.problem, QStringLiteral("打印内容中的字符“😀”无法打印，请修改后再试。"));
}

TEST(Scrambler, GeneratedJobsOfEveryKindRoundTrip)
{
    std::mt19937 random(20261215);
    const QString pool = QStringLiteral("初一二三班男女子米秒跳远接力甲乙丙丁abcXYZ0123456789()-_ 　，。\r\n€");
    const auto text = [&](int maxLength) {
        QString s;
        const int n = std::uniform_int_distribution<int>(0, maxLength)(random);
        for (int i = 0; i < n; ++i)
            s += pool[std::uniform_int_distribution<int>(0, int(pool.size()) - 1)(random)];
        return s;
    };
    int odd = 0, even = 0;
    for (const QString &kind : {checkInKind, scoreSheetKind, certificateKind}) {
        for (int round = 0; round < 40; ++round) {
            JobWriter job(kind);
            const int fields = std::uniform_int_distribution<int>(1, 17)(random);
            QStringList wantFields;
            for (int f = 0; f < fields; ++f) {
                const QString v = text(12);
                job.field(v);
                wantFields << cleanText(v);
            }
            job.closeHeader();
            const int records = std::uniform_int_distribution<int>(0, 5)(random);
            for (int r = 0; r < records; ++r) {
                job.record();
                for (int k = 0; k < 3; ++k)
                    job.item({text(3), text(8), text(6), text(10)});
            }
            const QString plain = job.text() + (round % 2 ? QStringLiteral("末") : QString());
            (plain.size() % 2 ? odd : even)++;
            const Scrambled s = scramble(plain);
            ASSERT_TRUE(s.problem.isEmpty());
            for (QChar c : s.text)
                ASSERT_TRUE(c.unicode() < 128 && c.isLetterOrNumber()) << s.text.toStdString();
            ASSERT_EQ(descramble(s.text), plain);
            // The typed "€" never reaches the job: fields stay where written.
            const JobTree tree = split(plain);
            ASSERT_EQ(tree.size(), records + 1);
            for (int f = 0; f < fields; ++f)
                ASSERT_EQ(tree[0][f + 1], QStringList{wantFields[f]});
        }
    }
    EXPECT_GT(odd, 10);
    EXPECT_GT(even, 10);
}

TEST(Envelope, SeparatorsInTextsAreRemoved)
{
    JobWriter job(checkInKind);
    job.field(QStringLiteral("初∑中∏组€"));
    job.closeHeader();
    job.record();
    job.item({QStringLiteral("1"), QStringLiteral("初一(1)班"), QStringLiteral("0€01"), QStringLiteral("张∑三")});
    EXPECT_EQ(job.text(), QStringLiteral("cvoeirxzmz∑初中组∑∏1€初一(1)班€001€张三∑"));
    const JobTree tree = split(job.text());
    ASSERT_EQ(tree.size(), 2);
    EXPECT_EQ(tree[1][0], (QStringList{"1", "初一(1)班", "001", "张三"}));
    EXPECT_EQ(tree[1][1], QStringList{QString()});
}

// The warm holder's lines of a job, by its sender's process id: a wait with
// the bound left, no wait, its end; what is not such a line is refused.
TEST(Envelope, TheHoldersJobLinesReadBack)
{
    JobStanding s;
    ASSERT_TRUE(readJobLine(jobWaitLine(4711, 115000), s));
    EXPECT_EQ(s.sender, 4711);
    EXPECT_FALSE(s.ended);
    EXPECT_EQ(s.leftMs, 115000);
    ASSERT_TRUE(readJobLine(jobWaitLine(4711, -5) + QLatin1Char('\n'), s));
    EXPECT_EQ(s.leftMs, 0);
    ASSERT_TRUE(readJobLine(jobEndLine(4712), s));
    EXPECT_EQ(s.sender, 4712);
    EXPECT_TRUE(s.ended);
    for (const char *refused : {"office-start 5000 120000", "job-wait 4711", "job-wait 0 100", "job-wait x 100",
                                "job-wait 4711 -1", "job-end", "job-end 4711 3", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(readJobLine(QString::fromLatin1(refused), s));
    }
}

}  // namespace
}  // namespace wire_test
