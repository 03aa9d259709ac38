#pragma once
// The document session shared by the sheet builders: page set-up, page
// header and page number from the job's header, then printing the finished
// document on the job's printer with its copies.

#include "platform/print/render.h"
#include "platform/word/word.h"
#include "printhelper/intake.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace kz::printhelper {

struct SessionSettings {
    QString pageHeader;
    // top, bottom, left, right margin, page height, page width (mm)
    std::array<int, 6> page{};
    QString printer;  // empty: the CUPS default printer
    int copies = 1;
};

// Header field K of the job (empty when the job has none such).
QString headerField(const JobTree &job, int k);

// The session from the job's header: copies at field FIRST, then the
// printer, the page header and the six page numbers.
SessionSettings readSession(const JobTree &job, int first);

// A new document with the page, header and centred page number set.
kz::word::Document openDocument(const SessionSettings &s);

// What a job prints with: the renderer, a folder of the job's own for its
// files (the caller empties it), whether to go on, and a log.
struct PrintRun {
    kz::print::Renderer *renderer = nullptr;
    QString folder;
    // True once the one who sent the job has gone: what is not printed yet
    // is left unprinted.
    std::function<bool()> cancelled;
    // Lines for whoever started the helper from a terminal (may be null).
    QStringList *log = nullptr;
    // Told, as a job goes on, what its sender is to say of it should this
    // process end before the job does (may be empty); returns once that
    // has reached the sender.
    std::function<void(const QString &)> progress;

    bool isCancelled() const { return cancelled && cancelled(); }
    void report(const QString &standing) const
    {
        if (progress && !standing.isEmpty())
            progress(standing);
    }
    void note(const QString &line) const
    {
        if (log)
            *log << line;
    }
};

// The words for a job left unprinted because its sender went away.
QString cancelledMessage();
// A failure before anything went to a printer (the layout, the render),
// with what was not printed ("检录表") where its cause does not say it.
QString notPrinted(const QString &cause, const QString &what);
// What a job of one document says of it once it has gone to the printer
// whole, should this process end before the job does.
QString mayHavePrinted(const QString &what);

// A print run of this process alone: its own work folder and LibreOffice,
// both gone when it is destroyed. For printing without the print server.
class LocalRun {
public:
    LocalRun();
    ~LocalRun();
    LocalRun(const LocalRun &) = delete;
    LocalRun &operator=(const LocalRun &) = delete;
    // Null when no work folder could be made (failure() says so).
    const PrintRun *run() const;
    QString failure() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes the document into the run's folder, renders it to PDF (turned a
// quarter turn clockwise for a sheet laid out turned) and prints it. Empty
// when it printed, else the user's words for what failed.
QString printDocument(kz::word::Document &doc, const SessionSettings &s, const QString &title, const PrintRun &run,
                      bool turned = false);
// The same in a print run of its own; its folder goes on every path.
QString printDocument(kz::word::Document &doc, const SessionSettings &s, const QString &title);

// The field as a 16-bit integer, as the job's numbers are read (0 when it is
// not a number).
qint16 numberField(const QString &text);

}  // namespace kz::printhelper
