#pragma once
// A full or failing disk below one folder, as SQLite meets it: a file system
// of a few pages cannot be mounted without privileges, so the system's own
// SQLite VFS is wrapped and made the default while a DiskFault lives.
//
// Full, as on a disk without a free block (and as a full tmpfs behaves):
// files are opened and made (empty) and read as ever, and bytes inside a
// file's present size are rewritten, but nothing can grow: a write past a
// file's end and a larger size fail with SQLITE_FULL, and mapping the
// shared-memory file of a file in WAL mode fails with SQLITE_IOERR_SHMSIZE
// after making it, as the system's VFS does; the error number is ENOSPC.
// Broken: every read and write fails (SQLITE_IOERR_READ/WRITE, EIO).
//
// Only connections opened while a DiskFault lives see it; set() changes the
// fault under them, and once it ends they go on without one.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace kz::test {

class DiskFault {
public:
    enum class Fault { None, Full, Broken };

    explicit DiskFault(const QString &folder, Fault fault = Fault::Full)
    {
        State &s = state();
        s.real = sqlite3_vfs_find(nullptr);
        s.folder = QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '/';
        s.fault = fault;
        s.vfs = *s.real;
        s.vfs.szOsFile = static_cast<int>(sizeof(File)) + s.real->szOsFile;
        s.vfs.zName = "kz-disk-fault";
        s.vfs.pNext = nullptr;
        s.vfs.xOpen = &open;
        s.vfs.xDelete = [](sqlite3_vfs *, const char *n, int sync) { return state().real->xDelete(state().real, n, sync); };
        s.vfs.xAccess = [](sqlite3_vfs *, const char *n, int f, int *out) {
            return state().real->xAccess(state().real, n, f, out);
        };
        s.vfs.xFullPathname = [](sqlite3_vfs *, const char *n, int size, char *out) {
            return state().real->xFullPathname(state().real, n, size, out);
        };
        s.vfs.xDlOpen = [](sqlite3_vfs *, const char *n) { return state().real->xDlOpen(state().real, n); };
        s.vfs.xDlError = [](sqlite3_vfs *, int size, char *out) { state().real->xDlError(state().real, size, out); };
        s.vfs.xDlSym = [](sqlite3_vfs *, void *h, const char *n) { return state().real->xDlSym(state().real, h, n); };
        s.vfs.xDlClose = [](sqlite3_vfs *, void *h) { state().real->xDlClose(state().real, h); };
        s.vfs.xRandomness = [](sqlite3_vfs *, int size, char *out) {
            return state().real->xRandomness(state().real, size, out);
        };
        s.vfs.xSleep = [](sqlite3_vfs *, int us) { return state().real->xSleep(state().real, us); };
        s.vfs.xCurrentTime = [](sqlite3_vfs *, double *t) { return state().real->xCurrentTime(state().real, t); };
        s.vfs.xGetLastError = [](sqlite3_vfs *, int size, char *out) {
            const int own = state().lastErrno;
            state().lastErrno = 0;
            return own ? own : state().real->xGetLastError(state().real, size, out);
        };
        s.vfs.xCurrentTimeInt64 = [](sqlite3_vfs *, sqlite3_int64 *t) {
            return state().real->xCurrentTimeInt64(state().real, t);
        };
        s.vfs.iVersion = 2;
        s.vfs.xSetSystemCall = nullptr;
        s.vfs.xGetSystemCall = nullptr;
        s.vfs.xNextSystemCall = nullptr;
        sqlite3_vfs_register(&s.vfs, 1);
    }
    ~DiskFault()
    {
        sqlite3_vfs_unregister(&state().vfs);
        state().folder.clear();
        state().fault = Fault::None;
    }
    void set(Fault fault) { state().fault = fault; }
    DiskFault(const DiskFault &) = delete;
    DiskFault &operator=(const DiskFault &) = delete;

private:
    struct State {
        sqlite3_vfs vfs{};
        sqlite3_vfs *real = nullptr;
        QByteArray folder;
        Fault fault = Fault::None;
        int lastErrno = 0;
        sqlite3_io_methods methods{};
    };
    static State &state()
    {
        static State s;
        return s;
    }

    // Our part of a file, the system VFS's part right behind it.
    struct File {
        sqlite3_file base;
        sqlite3_file *real;
        QByteArray name;
        bool mapped;  // the shared memory was mapped by the system VFS
    };
    static File *of(sqlite3_file *f) { return reinterpret_cast<File *>(f); }
    static sqlite3_file *realOf(sqlite3_file *f) { return of(f)->real; }
    static bool hit(const File *f, Fault fault)
    {
        const QByteArray &folder = state().folder;
        return state().fault == fault && !folder.isEmpty() && f->name.startsWith(folder);
    }
    static bool full(const File *f) { return hit(f, Fault::Full); }
    static bool broken(const File *f) { return hit(f, Fault::Broken); }
    static int failure(int code, int number)
    {
        state().lastErrno = number;
        errno = number;
        return code;
    }
    static int noRoom(int code) { return failure(code, ENOSPC); }

    static int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        File *f = of(file);
        f->real = reinterpret_cast<sqlite3_file *>(f + 1);
        new (&f->name) QByteArray(name ? name : "");
        f->mapped = false;
        const int rc = state().real->xOpen(state().real, name, f->real, flags, outFlags);
        if (!f->real->pMethods) {
            f->name.~QByteArray();
            file->pMethods = nullptr;
            return rc;
        }
        sqlite3_io_methods &m = state().methods;
        m = *f->real->pMethods;
        m.xClose = [](sqlite3_file *x) {
            const int r = realOf(x)->pMethods->xClose(realOf(x));
            of(x)->name.~QByteArray();
            return r;
        };
        m.xRead = [](sqlite3_file *x, void *b, int n, sqlite3_int64 o) {
            if (broken(of(x)))
                return failure(SQLITE_IOERR_READ, EIO);
            return realOf(x)->pMethods->xRead(realOf(x), b, n, o);
        };
        m.xWrite = [](sqlite3_file *x, const void *b, int n, sqlite3_int64 o) {
            if (broken(of(x)))
                return failure(SQLITE_IOERR_WRITE, EIO);
            sqlite3_int64 size = 0;
            if (full(of(x)) && (realOf(x)->pMethods->xFileSize(realOf(x), &size) != SQLITE_OK || o + n > size))
                return noRoom(SQLITE_FULL);
            return realOf(x)->pMethods->xWrite(realOf(x), b, n, o);
        };
        m.xTruncate = [](sqlite3_file *x, sqlite3_int64 to) {
            sqlite3_int64 size = 0;
            if (full(of(x)) && (realOf(x)->pMethods->xFileSize(realOf(x), &size) != SQLITE_OK || to > size))
                return noRoom(SQLITE_FULL);
            return realOf(x)->pMethods->xTruncate(realOf(x), to);
        };
        m.xSync = [](sqlite3_file *x, int fl) { return realOf(x)->pMethods->xSync(realOf(x), fl); };
        m.xFileSize = [](sqlite3_file *x, sqlite3_int64 *s) { return realOf(x)->pMethods->xFileSize(realOf(x), s); };
        m.xLock = [](sqlite3_file *x, int l) { return realOf(x)->pMethods->xLock(realOf(x), l); };
        m.xUnlock = [](sqlite3_file *x, int l) { return realOf(x)->pMethods->xUnlock(realOf(x), l); };
        m.xCheckReservedLock = [](sqlite3_file *x, int *r) {
            return realOf(x)->pMethods->xCheckReservedLock(realOf(x), r);
        };
        m.xFileControl = [](sqlite3_file *x, int op, void *a) { return realOf(x)->pMethods->xFileControl(realOf(x), op, a); };
        m.xSectorSize = [](sqlite3_file *x) { return realOf(x)->pMethods->xSectorSize(realOf(x)); };
        m.xDeviceCharacteristics = [](sqlite3_file *x) {
            return realOf(x)->pMethods->xDeviceCharacteristics(realOf(x));
        };
        m.xShmMap = [](sqlite3_file *x, int page, int size, int extend, void volatile **p) {
            File *g = of(x);
            if (!g->mapped && full(g)) {
                // Made, but no room for its pages.
                const int fd = ::open((g->name + "-shm").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
                if (fd >= 0)
                    ::close(fd);
                *p = nullptr;
                return noRoom(SQLITE_IOERR_SHMSIZE);
            }
            const int r = realOf(x)->pMethods->xShmMap(realOf(x), page, size, extend, p);
            if (r == SQLITE_OK)
                g->mapped = true;
            return r;
        };
        m.xShmLock = [](sqlite3_file *x, int o, int n, int fl) {
            return of(x)->mapped ? realOf(x)->pMethods->xShmLock(realOf(x), o, n, fl) : SQLITE_IOERR_SHMLOCK;
        };
        m.xShmBarrier = [](sqlite3_file *x) {
            if (of(x)->mapped)
                realOf(x)->pMethods->xShmBarrier(realOf(x));
        };
        m.xShmUnmap = [](sqlite3_file *x, int del) {
            of(x)->mapped = false;
            return realOf(x)->pMethods->xShmUnmap(realOf(x), del);
        };
        m.xFetch = [](sqlite3_file *x, sqlite3_int64 o, int n, void **p) {
            return realOf(x)->pMethods->xFetch(realOf(x), o, n, p);
        };
        m.xUnfetch = [](sqlite3_file *x, sqlite3_int64 o, void *p) {
            return realOf(x)->pMethods->xUnfetch(realOf(x), o, p);
        };
        file->pMethods = &m;
        return rc;
    }
};

}  // namespace kz::test
