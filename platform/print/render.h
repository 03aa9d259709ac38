#pragma once
// Rendering .docx documents to PDF with one LibreOffice kept running.
//
// Starting LibreOffice takes seconds; converting a document in one that runs
// takes a fraction of one. A Renderer starts LibreOffice (soffice.bin itself,
// no launcher between) with a profile of its own below its work folder and
// hands it each document through a small UNO bridge (python3 with Debian's
// python3-uno), one at a time. Where no python3 with UNO is found, each
// document is converted by a LibreOffice run of its own instead (slow, but it
// prints).
//
// Every process the Renderer starts dies with the thread that started it,
// even when the program is killed outright, and keeps its temporary files in
// the work folder. Use a Renderer from one thread; only processIds() and
// abandon() may be called from another.

#include "platform/print/print.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QProcess;

namespace kz::print {

class Renderer {
public:
    struct Options {
        QString workFolder;  // the profile and LibreOffice's temporary files go below it
        // LibreOffice started, what a first document needs loaded, and
        // answering: at the most, its first start (which makes its profile)
        // and a start again alike. A start that has not answered by then is
        // given up once, not tried again for the same document (the message
        // names the seconds).
        int startTimeoutMs = 120000;
        // A start, first or again, is judged by its progress, not by a
        // clock: LibreOffice that computes, reads or writes is under way,
        // however slowly a busy machine (a virus scan, an old PC) lets it
        // go. One that has done none of these for this long has hung, and is
        // given up then.
        int stallTimeoutMs = 20000;
        // One document in a LibreOffice so started, which renders a sheet
        // in well under a second: one taking longer has hung, and the
        // printing behind it should not wait minutes for it. A long
        // document is given 1 s per 5 KB of its file when that is more (a
        // 40-heat check-in job of 87 KB renders in about 4 s).
        int renderTimeoutMs = 10000;
        // soffice.bin; empty: the one beside the soffice that PATH names.
        QString office;
        // Interpreters tried for the bridge, in order; empty: /usr/bin/python3,
        // then python3 on PATH.
        QStringList pythons;
        // Told, on the Renderer's thread, when a start of the kept
        // LibreOffice begins (its bound in milliseconds) and when it has
        // ended, ready or not (0): whoever waits for it can say so.
        std::function<void(int boundMs)> startWatch;
        // Told, on the Renderer's thread, the moment a start is given up for
        // hanging (its failure, naming the seconds): whoever waited for that
        // start has had its whole bound.
        std::function<void(const Failure &hung)> startHung;
    };
    explicit Renderer(Options options);
    ~Renderer();  // stop()
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    // Renders docx into the file pdf. Starts LibreOffice when none runs; when
    // it ends or hangs on the document (renderTimeoutMs), it is started
    // afresh and the document rendered once more (a document it refuses is
    // not tried again). The failure names the cause in words for the user.
    Failure render(const QString &docx, const QString &pdf);

    // Starts LibreOffice now when none of ours runs, so that the next
    // document does not wait for its start.
    Failure start();

    // The next time a render would start LibreOffice it fails with this
    // instead, once (empty: starts as usual): for a document that has already
    // waited for a start that hung (Options::startHung), so it is not held a
    // second bound.
    void failNextStart(const Failure &failure);
    // What failNextStart() handed that no start has met yet (empty: none):
    // a document that failed before its render still waited for that start.
    Failure pendingStartFailure() const { return nextStartFailure_; }

    // Ends LibreOffice: asked first, killed when it does not end at once.
    void stop();
    // Whether documents go through a kept LibreOffice (false: one run each,
    // as no python3 with UNO was found). Known after the first render.
    bool kept() const { return !oneShot_; }

    // The running processes (LibreOffice, bridge), for ending them from
    // another thread. Safe from any thread.
    std::vector<qint64> processIds() const;
    // From any thread: kills the processes at once and starts none again;
    // every later render fails. For a program that is ending on a signal.
    void abandon();

    // The files a LibreOffice with this work folder leaves outside it when it
    // is killed (its pipes in /tmp). Remove them once it is surely gone.
    static QStringList strayFiles(const QString &workFolder);

private:
    // Finds LibreOffice (the failure when there is none) and, once, a python3
    // with UNO for the bridge (none: oneShot_).
    Failure findTools();
    // hung, when given, is set when LibreOffice did not answer within its bound.
    Failure startKept(bool *hung = nullptr);
    // Whether a LibreOffice of ours is running (and answering, as far as known).
    bool running() const;
    Failure renderOneShot(const QString &docx, const QString &pdf);
    Failure startOffice(const QStringList &arguments);
    void killAll();
    QString findPython();
    QString profileUrl() const;
    QString pipeName() const;

    Options options_;
    QString officePath_;
    bool oneShot_ = false;
    bool answeredOnce_ = false;  // a kept LibreOffice has answered: its profile is made
    bool pythonChecked_ = false;
    QString python_;
    std::unique_ptr<QProcess> office_;
    std::unique_ptr<QProcess> bridge_;
    std::atomic<qint64> officePid_{0};
    std::atomic<qint64> bridgePid_{0};
    std::atomic<bool> abandoned_{false};
    Failure nextStartFailure_;
};

// Turns every page of a PDF a quarter turn clockwise (the page's own
// rotation, so its content stays as it is): a sheet laid out on a landscape
// page then prints on portrait paper with its top at the paper's right edge.
Failure turnPagesClockwise(const QString &pdf);

}  // namespace kz::print
