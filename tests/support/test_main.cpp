// gtest entry for every test program: headless Qt and private user folders.
#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A folder's tests are one program; each ctest test of it names its files
// (KZ_TEST_FILES) and runs only the tests written in them: those of the other
// files join the filter's negative part, so a filter given besides still
// holds. False when no test is written in the files named.
bool keepOnlyTestsOf(const QString &names)
{
    const QStringList files = names.split(u',', Qt::SkipEmptyParts);
    std::string leftOut;
    int kept = 0;
    const ::testing::UnitTest *unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const ::testing::TestSuite *suite = unit->GetTestSuite(i);
        std::string out;
        int keptHere = 0;
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const ::testing::TestInfo *info = suite->GetTestInfo(j);
            if (files.contains(QFileInfo(QString::fromUtf8(info->file())).fileName()))
                ++keptHere;
            else
                out += std::string(":") + suite->name() + "." + info->name();
        }
        kept += keptHere;
        // A suite left out whole is named once.
        leftOut += keptHere == 0 ? std::string(":") + suite->name() + ".*" : out;
    }
    if (kept == 0)
        return false;
    if (!leftOut.empty()) {
        std::string filter = GTEST_FLAG_GET(filter);
        filter += filter.find('-') == std::string::npos ? "-" + leftOut.substr(1) : leftOut;
        GTEST_FLAG_SET(filter, filter);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString home = kz::test::tempRoot();
    for (const char *sub : {"home", "docs", "config", "runtime", "data", "cache"})
        QDir().mkpath(home + "/" + sub);
    qputenv("HOME", (home + "/home").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home + "/docs").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + "/runtime").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + "/cache").toUtf8());
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const QString files = qEnvironmentVariable("KZ_TEST_FILES");
    if (!files.isEmpty() && !keepOnlyTestsOf(files)) {
        std::fprintf(stderr, "no test is written in %s\n", qPrintable(files));
        return 1;
    }
    return RUN_ALL_TESTS();
}
