#pragma once
// The document session shared by the sheet builders: page set-up, page
// header and page number from the job's header, then printing the finished
// document on the job's printer with its copies.

#include "platform/word/word.h"
#include "printhelper/intake.h"

#include <QString>
#include <QStringList>

#include <array>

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

// Writes the document into a private temporary folder, renders it to PDF and
// prints it; the folder goes on every path. Empty when it printed, else the
// user's words for what failed.
QString printDocument(kz::word::Document &doc, const SessionSettings &s, const QString &title);

// The field as a 16-bit integer, as the job's numbers are read (0 when it is
// not a number).
qint16 numberField(const QString &text);

}  // namespace kz::printhelper
