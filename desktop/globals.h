#pragma once
// The main program's shared state: the data file, the current meet and its
// phase states. One connection serves the whole program.

#include "platform/db/db.h"

#include <QString>

#include <optional>

namespace Module1 {

// Full path of the data file: the program folder plus "/KZDT.DAT".
extern QString dbpath;

// The current meet (0 = none) and what the main window shows of it.
extern int ydhid;
extern QString ydhname;
extern QString ydhzbdw;
extern QString ydhdate;
extern bool ydhclosed;

// Phase states of the current meet.
extern int bmjindu;  // registration progress in percent
extern int bhzt;     // numbering: 0 none, 1 some, 2 all
extern int fzzt;     // heats: 0 none, 2 drawn
extern int rczt;     // schedule: 0 none, 1 some, 2 all

// The process id of the print helper started last (0 until one started);
// the next check-in sheet or certificate job carries it in its header.
extern qint32 printpid;

// The product's web site, the support mail address and the support contact
// number (main window link, about page): settings of the deployment, with no
// value here. A link with no address does nothing.
extern QString siteaddress;
extern QString mailaddress;
extern QString qqnumber;

// The default class password: settings row 4 (DAKZ9.KZ12 where KZ0 = 4).
// Nothing when the row or its value is missing.
std::optional<QString> defaultpassword();

// The program's one connection to the data file. Throws kz::db::Error with
// kind Logic when no file is open.
kz::db::Database &db();
bool hasDb();
// Replaces the connection (the old one is closed). Its writes wait for
// another program's lock, showing that they wait (lockwait.h).
void setDb(kz::db::Database &&database);
void closeDb();

}  // namespace Module1
