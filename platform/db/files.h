#pragma once
// The data file as a file: may we write it, is it the same file as another
// name, does a log of another program lie beside it, and writing a whole file
// so that a crash never leaves a half-written one in its place.

#include <QByteArray>
#include <QString>

namespace kz::db {

// Whether this program may change the file at path: the file itself (when it
// exists) and its folder, where SQLite keeps the file's log and where a
// replacement is renamed in. Asked with this process's own rights, the way
// opening the file would be.
enum class Access { Writable, FileReadOnly, FolderReadOnly };
Access writeAccess(const QString &path);

// True when both names lead to one existing file (same device and inode, so
// also through links and different spellings).
bool sameFile(const QString &a, const QString &b);

// The path SQLite itself uses for a database file (links resolved), so its
// log files are found; path unchanged when the file does not exist.
QString resolvedPath(const QString &path);

// A log or journal beside the data file at path that another program has open
// or left with changes: the write-ahead log in any state, a rollback journal
// that is not empty. Such a file belongs to the data file as it is now and
// would be applied to any file put in its place. Empty when there is none.
QString foreignJournal(const QString &path);

// A new hidden name beside target, ".<name>.<pid>-<random>.tmp", for what is
// made there before one rename puts it in place. Callers create it
// exclusively and try again when it exists.
QString stagingPathBeside(const QString &target);

// A file written under a temporary name beside its destination and put in
// place by one rename, so the destination is at every moment either the old
// file or the whole new one. The temporary file is removed unless committed.
class StagedFile {
public:
    explicit StagedFile(const QString &destination);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // False when the temporary file could not be made (no such folder, or
    // a folder we may not write).
    bool isValid() const { return !temp_.isEmpty(); }
    // The temporary file (to check it before commit).
    QString path() const { return temp_; }
    QString destination() const { return destination_; }
    // Writes the whole content and flushes it to the disk.
    bool write(const QByteArray &content);
    // Renames the temporary file over the destination; a destination that
    // exists keeps its permissions.
    bool commit();

private:
    QString destination_;
    QString temp_;
    bool written_ = false;
    bool committed_ = false;
};

}  // namespace kz::db
