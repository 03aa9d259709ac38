#pragma once
// The manager window of the web registration server, the program's one
// window: start-up (the served meet, the listener, the autostart entry), the
// address label, the instructions, the four buttons, the log of bad
// requests, the tray icon and the local socket through which a second start
// and Kavora reach it ("2999" shows the window, "1146" quits).

#include "platform/http/http.h"
#include "webserver/site.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLocalServer;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class QTimer;

namespace kz::webserver {

// The log lines from the server's threads waiting for the window's thread.
struct PendingLog;

// Shows the window of a server that is already running (its local socket
// gets "2999"); false when none answers.
bool showRunningServer(const QString &socketName = {});
// A second start from folder while a server runs: the running one's window
// is shown; when it serves another program folder, a box says so, naming
// it. False when no server answers.
bool secondStart(const QString &folder, const QString &socketName = {});
// The box's text: the running server serves another folder than this
// start's own.
QString otherFolderText(const QString &served, const QString &own);

// The log's line at start: how many connections the server holds at once,
// and what set that bound (the open-files limit, and how to raise it).
QString connectionBoundLine(const kz::http::ConnectionBound &bound, int perAddress);

class CWebBmDlg : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QString dataFile;     // KZDT.DAT in the program folder
        QString program;      // what the autostart entry starts
        int firstPort = 80;   // the listener takes the first free port of these
        int lastPort = 101;
        bool loopbackOnly = false;
        QString autostartDir; // empty: the user's
        QString socketName;   // empty: kz::ipc::webServerName()
    };

    explicit CWebBmDlg(Options options, QWidget *parent = nullptr);
    ~CWebBmDlg() override;

    // Start-up. False when the program is to end; a box has said why.
    bool OnInitDialog();

    void OnOK();      // Enter: nothing (only the quit button ends the server)
    void OnCancel();  // Esc and the close box: into the tray, or the end when quitting
    void OnTimer();   // the address label, once the port is known
    void OnMakeShortcut();
    void OnViewEntries();
    void OnViewPasswords();
    void OnCloseServer();
    void OnOpenAddress();
    // 0 adds the autostart entry, 1 removes it; false (after its box) on failure.
    bool SetAutoStart(int remove);
    // A line from the local socket: "1146" quits, "2999" shows the window,
    // "folder" asks for the program folder served. Returns the line to
    // answer with (empty: none).
    QByteArray OnLine(const QByteArray &line);
    // The program folder whose data file the server serves.
    QString servedFolder() const;
    // The tray icon was clicked.
    void OnTrayClick();
    // A log-out or shut-down (TERM, HUP, INT): the server ends as the quit
    // ends it but keeps its autostart entry, so that it starts again at the
    // next log-in.
    void endBySignal();

    int listeningPort() const;
    bool quitting() const { return quitting_; }
    Site *site() { return site_.get(); }

    // Controls, by what they show.
    QLabel *addressLabel = nullptr;       // 1004
    QLabel *instructionsLabel = nullptr;  // 1005
    QLabel *folderLabel = nullptr;        // the program folder served
    QPushButton *shortcutButton = nullptr;   // 1000
    QPushButton *entriesButton = nullptr;    // 1001
    QPushButton *passwordsButton = nullptr;  // 1002
    QPushButton *closeButton = nullptr;      // 1003
    QPlainTextEdit *logView = nullptr;       // bad requests and other faults

    // The instructions text with the default class password.
    static QString instructions(const QString &password);

signals:
    // The server has quit: the program ends.
    void ended();

protected:
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void quit();
    void endServing();
    void openAdmin(const char *query);
    void appendLog(const QString &line);
    // Appends what the server's threads logged since the last time.
    void takeLog();

    Options options_;
    std::unique_ptr<Site> site_;
    std::unique_ptr<kz::http::Server> server_;
    QLocalServer *local_ = nullptr;
    QTimer *timer_ = nullptr;
    std::shared_ptr<PendingLog> pendingLog_;
    QTimer *logTimer_ = nullptr;  // the summary of the connections' problems, when due
    QSystemTrayIcon *tray_ = nullptr;
    bool quitting_ = false;
};

}  // namespace kz::webserver
