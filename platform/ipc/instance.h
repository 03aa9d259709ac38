#pragma once
// One running copy of a program: a lock file named after the program's
// mutex in the user's runtime folder.

#include <QString>

#include <memory>

class QLockFile;

namespace kz::ipc {

// The user's runtime folder: XDG_RUNTIME_DIR when it is ours alone, else
// the first of "<temp>/kz-<uid>", "<temp>/kz-<uid>-1", ... that is ours alone
// (a real directory, owned by us, mode 0700) or can be made so. The choice is
// the same for every process of the user, so locks and sockets meet.
QString runtimeDir();

class SingleInstance {
public:
    explicit SingleInstance(const QString &name);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False when another running process holds the lock.
    bool acquired() const { return acquired_; }
    QString lockPath() const { return path_; }

private:
    std::unique_ptr<QLockFile> lock_;
    QString path_;
    bool acquired_ = false;
};

}  // namespace kz::ipc
