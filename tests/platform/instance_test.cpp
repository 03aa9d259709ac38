// The runtime folder for locks and sockets: ours alone, and the same for
// every process of the user.
#include "platform/ipc/instance.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace instance_test {
namespace {

using kz::ipc::runtimeDir;

// Points the temporary directory at a fresh folder and unsets
// XDG_RUNTIME_DIR for one test; puts both back afterwards.
class RuntimeDir : public ::testing::Test {
protected:
    // Leaves `base` uncreated, so each test decides what stands at the first name tried. With an
    // effective uid of 1000 it is tmp + "/kz-1000".
    void SetUp() override
    {
        savedXdg_ = qgetenv("XDG_RUNTIME_DIR");
        savedTmp_ = qgetenv("TMPDIR");
        tmp = kz::test::freshDir("tmp");
        qputenv("TMPDIR", QFile::encodeName(tmp));
        qunsetenv("XDG_RUNTIME_DIR");
        base = tmp + "/kz-" + QString::number(::geteuid());
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", savedXdg_);
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing; isNull keeps the two apart.
        if (savedTmp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp_);
    }

    QString tmp, base;

private:
    QByteArray savedXdg_, savedTmp_;
};

struct stat info(const QString &path)
{
    // Zeroed because the result of lstat goes unchecked: for a missing path st_mode stays 0, which
    // is no directory. lstat reports a link as itself, so a link to a good folder does not pass
    // for one.
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool ownPrivateDir(const QString &path)
{
    const struct stat st = info(path);
    // The mask takes in the setuid, setgid and sticky bits too: 01700 fails here, though its
    // permission bits alone are 0700.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// mkdir's mode is cut by the umask (0777 under 022 gives 0755), so chmod sets the exact one. A
// failed ASSERT leaves only this helper; the calling test runs on.
void makeDir(const QString &path, mode_t mode)
{
    ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0) << path.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

TEST_F(RuntimeDir, MadePrivateAndTheSameEveryTime)
{
    const QString dir = runtimeDir();
    EXPECT_EQ(dir, base);
    EXPECT_TRUE(ownPrivateDir(dir));
    EXPECT_EQ(runtimeDir(), dir);  // now it exists, and is still the one
}

TEST_F(RuntimeDir, AFolderNotOursAloneIsPassedOver)
{
    // What someone else may have left at the first name.
    const struct {
        const char *what;
        std::function<void(const QString &)> plant;
    } cases[] = {
        {"open to all", [](const QString &p) { makeDir(p, 0777); }},
        {"readable by others", [](const QString &p) { makeDir(p, 0755); }},
        {"sticky", [](const QString &p) { makeDir(p, 01700); }},
        {"a file", [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }},
        {"a link to a private folder", [](const QString &p) {
             // The target would pass by itself, so only the link in front of it can be the reason
             // for refusal.
             const QString target = p + "-target";
             makeDir(target, 0700);
             ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(p).constData()), 0);
         }},
        {"a link to nowhere", [](const QString &p) {
             // A check that follows links sees nothing here, yet mkdir at this name fails because
             // the link exists.
             ASSERT_EQ(::symlink("/nonexistent-kz", QFile::encodeName(p).constData()), 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh temporary directory for each case.
        tmp = kz::test::freshDir("tmp");
        qputenv("TMPDIR", QFile::encodeName(tmp));
        base = tmp + "/kz-" + QString::number(::geteuid());
        c.plant(base);
        const QString dir = runtimeDir();
        EXPECT_EQ(dir, base + "-1");
        EXPECT_TRUE(ownPrivateDir(dir));
        // The second call must pass over the planted name again and settle on the existing "-1",
        // not move on to "-2".
        EXPECT_EQ(runtimeDir(), dir);
    }
}

TEST_F(RuntimeDir, AnotherUsersFolderIsPassedOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    // The mode stays 0700, so the owner is all that tells this folder from a good one.
    makeDir(base, 0700);
    ASSERT_EQ(::chown(QFile::encodeName(base).constData(), 65534, 65534), 0);
    EXPECT_EQ(runtimeDir(), base + "-1");
}

TEST_F(RuntimeDir, SeveralTakenNamesAreAllSkippedInOrder)
{
    makeDir(base, 0777);
    makeDir(base + "-1", 0750);
    // Beyond the first free name: the search must stop at "-2" and not go by the highest number
    // taken.
    makeDir(base + "-3", 0777);
    EXPECT_EQ(runtimeDir(), base + "-2");
    EXPECT_TRUE(ownPrivateDir(base + "-2"));
}

TEST_F(RuntimeDir, OurOwnFolderIsKept)
{
    makeDir(base, 0700);
    // The marker shows that the folder was reused, not removed and made anew.
    QFile marker(base + "/kept");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_EQ(runtimeDir(), base);
    EXPECT_TRUE(QFile::exists(base + "/kept"));
}

TEST_F(RuntimeDir, SessionFolderIsUsedWhenItIsOursAlone)
{
    const QString session = kz::test::freshDir("session");
    ::chmod(QFile::encodeName(session).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(session));
    EXPECT_EQ(runtimeDir(), session);

    // One left open (or another user's, after su) is not.
    ::chmod(QFile::encodeName(session).constData(), 0777);
    EXPECT_EQ(runtimeDir(), base);
    // A relative path would name a different folder for each working directory.
    qputenv("XDG_RUNTIME_DIR", "relative/runtime");
    EXPECT_EQ(runtimeDir(), base);
}

TEST_F(RuntimeDir, OnlyOneInstanceHoldsTheLock)
{
    makeDir(base, 0777);  // the lock must not land in a folder others can reach
    kz::ipc::SingleInstance first("KZ运动会管理系统");
    EXPECT_TRUE(first.acquired());
    EXPECT_EQ(QFileInfo(first.lockPath()).path(), base + "-1");
    // Built while `first` is still alive, so the lock must hold even within one process.
    kz::ipc::SingleInstance second("KZ运动会管理系统");
    EXPECT_FALSE(second.acquired());
}

TEST_F(RuntimeDir, EveryTemporaryNameTakenFallsBackToTheHomeFolder)
{
    makeDir(base, 0777);
    // With `base` itself this takes 100 names, up to "-99"; the last check shows that "-100" is
    // not tried.
    for (int i = 1; i < 100; ++i)
        makeDir(base + "-" + QString::number(i), 0777);
    const QString dir = runtimeDir();
    EXPECT_EQ(dir, QDir::homePath() + "/.kz-runtime");
    EXPECT_TRUE(ownPrivateDir(dir));
    EXPECT_FALSE(QFile::exists(base + "-100"));
}

}  // namespace
}  // namespace instance_test
