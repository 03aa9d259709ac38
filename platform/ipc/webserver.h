#pragma once
// Stopping and starting the web registration server from the main program.
//
// The server's manager window listens on a local socket; being able to
// connect means a server is running. Asking it to quit is the line "1146\n";
// to "folder\n" it answers with the program folder it serves.

#include <QString>
#include <QStringList>

#include <functional>

namespace kz::ipc {

// The local socket of the server's manager window.
QString webServerName();  // "KzWebBm" in the user's runtime folder

// How the main program waits after stopping a server, so the old one has
// ended before a new one starts (a second copy would only show the first
// one's window and end). Tests replace it so they do not sleep.
using Wait = std::function<void(int ms)>;
// Waits without taking user input, keeping the windows painted.
void pauseMs(int ms);
// The wait stopWebServer() uses; pauseMs unless replaced.
Wait currentWait();
// Replaces the wait (nullptr restores pauseMs); returns the previous one.
Wait setWait(Wait wait);

// Replaces the wait for the lifetime of the object.
class ScopedWait {
public:
    explicit ScopedWait(Wait wait) : previous_(setWait(std::move(wait))) {}
    ~ScopedWait() { setWait(previous_); }
    ScopedWait(const ScopedWait &) = delete;
    ScopedWait &operator=(const ScopedWait &) = delete;

private:
    Wait previous_;
};

// The pause after a running server was told to quit.
constexpr int webServerSettleMs = 3000;

// Tells a running server to quit and returns at once; false when none answers.
bool quitWebServer(const QString &serverName = webServerName());

// Whether two paths name one file or folder (through links too; compared as
// written where either is missing).
bool samePath(const QString &a, const QString &b);

// The server that answers on the local socket, as seen from one program
// folder. A program folder's own server is the one its programs start and
// end; another folder's serves another data file and is not theirs to end.
struct FoundServer {
    enum Kind {
        None,    // none answers
        Own,     // it serves the folder asked about
        Other,   // it serves another program folder
        Unsaid,  // it does not say which (an older server that does not know the line)
    };
    Kind kind = None;
    QString folder;  // the folder it serves (Own, Other)
};
// Asks the running server which program folder it serves ("folder\n"),
// waiting for its answer 2 s at most.
FoundServer findWebServer(const QString &ownFolder, const QString &serverName = webServerName());

// Tells the server to quit only when it serves ownFolder, asked right
// before; another folder's, or one that does not say, runs on. Returns what
// was found.
FoundServer quitOwnWebServer(const QString &ownFolder, const QString &serverName = webServerName());

// Ends the server that may be serving ownFolder's data file, before that file
// is replaced or the server is started anew: its own, and one that does not
// say whose it is (an older server, maybe this very folder's still running
// after an update: the data file comes first). Another folder's serves
// another data file and runs on, with its autostart entry. Only after a
// server was told to quit does it wait webServerSettleMs through the current
// wait. Returns what was found.
FoundServer stopWebServer(const QString &ownFolder, const QString &serverName = webServerName());

// Starts a program detached, by its absolute path, in its own folder.
// False when it cannot be started (a missing file, no execute permission).
bool startProgram(const QString &path, const QStringList &arguments = {});

}  // namespace kz::ipc
