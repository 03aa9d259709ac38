// Free document names.
#include "core/module2.h"

#include <QFile>

#include <gtest/gtest.h>

namespace module2_test {
namespace {

// Leaves an empty file, cutting an existing one to nothing. A failed ASSERT returns from this
// helper only, so the calling test runs on.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(DocName, TakesTheFirstFreeNumber)
{
    const QString dir = Module2::documentsFolder();
    ASSERT_TRUE(dir.startsWith(qEnvironmentVariable("HOME"))) << "tests must not use the real documents";
    const QString base = "春季运动会检录表";
    EXPECT_EQ(Module2::getdocname(base), dir + "/" + base + ".docx");
    touch(dir + "/" + base + ".docx");
    touch(dir + "/" + base + "1.docx");
    EXPECT_EQ(Module2::getdocname(base), dir + "/" + base + "2.docx");
}

TEST(DocName, ALockFileTakesItsName)
{
    const QString dir = Module2::documentsFolder();
    const QString base = "锁定检录表";
    touch(dir + "/.~lock." + base + ".docx#");  // LibreOffice's
    // The owner file's name has "~$" in place of the first two characters, so "~$检录表1.docx" holds
    // "锁定检录表1.docx". With the plain name locked as well, 2 is the first free number though neither
    // document exists.
    touch(dir + "/~$" + base.mid(2) + "1.docx");  // Word's owner file
    EXPECT_EQ(Module2::getdocname(base), dir + "/" + base + "2.docx");
}

TEST(DocName, AllTakenGivesEmpty)
{
    const QString dir = Module2::documentsFolder();
    const QString base = "满";
    touch(dir + "/" + base + ".docx");
    // The plain name and the numbers 1 to 1000 are all taken, and the empty result tells the
    // caller that no name is left.
    for (int i = 1; i <= 1000; ++i)
        touch(dir + "/" + base + QString::number(i) + ".docx");
    EXPECT_EQ(Module2::getdocname(base), "");
}

TEST(DocName, UserTextCannotLeaveTheFolder)
{
    const QString dir = Module2::documentsFolder();
    const QString p = Module2::getdocname("../../etc/运动会\n秩序册");
    // Each slash and the line break become one underscore, while the dots may stay because they no
    // longer form a path step.
    EXPECT_EQ(p, dir + "/.._.._etc_运动会_秩序册.docx");
    // This name holds no slash but would still mean the parent folder, so it is replaced whole.
    EXPECT_EQ(Module2::safeFileName(".."), "_");
}

}  // namespace
}  // namespace module2_test
