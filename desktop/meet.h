#pragma once
// The desktop's current meet: always the newest one in the data file
// (kz::meets::newestMeet), loaded into the Module1 globals.

#include <QObject>
#include <QString>

namespace Module1 {

// The program folder (where the programs, the data file and the help pages
// live). Set at start-up from the executable's folder; tests point it at a
// temporary folder.
extern QString apppath;
// Sets apppath and dbpath (apppath + "/KZDT.DAT").
void setAppPath(const QString &folder);

// Connects the program's one connection to dbpath. A file that cannot be
// opened leaves the connection closed; loadydh then reports it.
void binddb();

// Loads the newest meet into the current-meet globals and computes its phase
// states. A damaged file or one of a newer format shows its message, offers
// the backup import and ends the program (kz::ui::endProgram).
void loadydh();
// Recomputes bmjindu, bhzt, fzzt and rczt for ydhid.
void calcydhzt();

// Tells every window that shows the current meet that it was loaded anew.
class MeetNotifier : public QObject {
    Q_OBJECT
public:
    int listenerCount() const { return receivers(SIGNAL(loaded())); }
signals:
    void loaded();
};
MeetNotifier &meetNotifier();

}  // namespace Module1
