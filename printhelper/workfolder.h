#pragma once
// The print helper's folder in the temporary folder ("velpa-XXXXXX"): the
// LibreOffice profile, the documents with athletes' names and their PDFs.
// It holds a lock file of its owner while the owner runs, so a folder whose
// owner has ended, however it ended, is known and can be swept.

#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

namespace kz::printhelper {

class WorkFolder {
public:
    // A new folder in the temporary folder, locked by this process; null
    // when none can be made.
    static std::unique_ptr<WorkFolder> make();
    ~WorkFolder();  // remove()
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    QString path() const { return path_; }
    // Removes the folder with everything in it; safe to call again.
    void remove();

private:
    WorkFolder() = default;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

// The name of the owner's lock file in a work folder.
inline constexpr const char *ownerLockName = "owner.lock";

// Removes the work folders in tempDir that no running process owns: those
// whose owner's lock is left by an ended process, and those without a lock
// (from an older helper) unchanged for longer than unlockedAgeSeconds.
// Folders of other users, links and a running owner's folder are left
// alone. Also removes what their LibreOffice left outside them. Gives the
// folders removed.
QStringList sweepWorkFolders(const QString &tempDir, int unlockedAgeSeconds = 600);

}  // namespace kz::printhelper
