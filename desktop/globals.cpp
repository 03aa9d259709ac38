/*
 * Holds the program-wide meet state and the single database connection. Callers install the
 * connection with setDb() before using db(), which throws while none is open.
 */
#include "desktop/globals.h"

#include "core/meetstore.h"
#include "desktop/lockwait.h"

namespace Module1 {

QString dbpath;
int ydhid = 0;
QString ydhname;
QString ydhzbdw;
QString ydhdate;
bool ydhclosed = true;
int bmjindu = 0;
int bhzt = 0;
int fzzt = 0;
int rczt = 0;
qint32 printpid = 0;
QString siteaddress;
QString mailaddress;
QString qqnumber;

namespace {
kz::db::Database &connection()
{
    // Built on first use, so it does not depend on the initialisation order of other globals.
    static kz::db::Database database;
    return database;
}
}  // namespace

kz::db::Database &db()
{
    kz::db::Database &d = connection();
    if (!d.isOpen())
        throw kz::db::Error(kz::db::Error::Kind::Logic, 0, QStringLiteral("数据文件尚未打开。"));
    return d;
}

bool hasDb() { return connection().isOpen(); }

void setDb(kz::db::Database &&database)
{
    kz::desktop::watchLockWaits();
    connection() = std::move(database);
}

void closeDb() { connection().close(); }

std::optional<QString> defaultpassword() { return kz::meetstore::defaultClassPassword(db()); }

}  // namespace Module1
