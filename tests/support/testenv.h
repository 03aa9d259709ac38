#pragma once
// Test environment: a private temporary home for every test program, so no
// test ever touches the user's real documents, autostart or runtime folders.

#include "printers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kz::test {

// The private root made for this test run (removed when the run ends).
QString tempRoot();
// A fresh empty folder below tempRoot().
QString freshDir(const QString &name);
// The source tree and the program folder of the build.
QString sourceDir();
QString programDir();
// A loopback port nobody listens on now, high up where tests may bind.
int freePort();
// A connection to a loopback port from a loopback address of our choice (all
// of 127/8 is this machine, and each address a client of its own to a
// server); replies wait at most 10 s. -1 when it cannot be made.
int connectLoopback(int port, const char *from = "127.0.0.1");
void sendAll(int fd, const std::string &bytes);
// Everything the peer sends until it closes (or 10 s pass).
std::string readToEnd(int fd);
// One request on a connection of its own: the whole reply, or
// "(no connection)"; the reply waited for at most waitSeconds.
std::string roundTrip(int port, const std::string &bytes, const char *from = "127.0.0.1", int waitSeconds = 10);
// A file's bytes; empty when it cannot be read.
QByteArray readAll(const QString &path);
// A stand-in program at path: a shell script, executable by its owner, that
// runs the text given. Returns the path.
QString shellScript(const QString &path, const QString &body);
// A stand-in LibreOffice for a Renderer (its office and its one python),
// written into dir: it comes up at once, and its bridge turns every document
// into a PDF of one empty A4 page.
struct StandInOffice {
    QString office;
    QString python;
};
StandInOffice emptyPageOffice(const QString &dir);
// The real LibreOffice, stood in for in dir (to go first on the path) by a
// program that runs it until the file whose path it gives exists, and from
// then on starts one that hangs; each start that hangs adds a line to the
// file hanging in dir.
QString officeThatHangsOnceTold(const QString &dir);
// What a non-blocking inotify descriptor has gathered so far, in order: each
// event's mask and the name of the entry it concerns.
std::vector<std::pair<std::uint32_t, QString>> inotifyEvents(int fd);

// Runs a program to its end and gives its standard output. One that does not
// finish within timeoutMs, or ends with an exit code other than 0, fails the
// test (not fatally).
QString runTool(const QString &program, const QStringList &args, int timeoutMs = 30000);

// LibreOffice (/usr/bin/soffice), headless, converts files into outDir, to
// format as --convert-to names it ("pdf", "docx:MS Word 2007 XML"), with a
// private profile in dir/profile: the user's own is never read, written or
// left locked. Allows four minutes (a first start builds the profile).
// False, and the test failed, when it did not finish or ended with an error.
bool sofficeConvert(const QString &dir, const QString &format, const QString &outDir, const QStringList &files);

// The text of a PDF, or of one page of it, with no white space at all: texts
// laid out in columns or turned read as one string.
QString pdfText(const QString &pdf, int page = 0);
// The text of a PDF, or of one page of it, with its lines laid out as on the
// page (pdftotext -layout).
QString pdfLayoutText(const QString &pdf, int page = 0);
// The size of every page, in points.
struct PageSize {
    double width = 0;
    double height = 0;
};
std::vector<PageSize> pdfPageSizes(const QString &pdf);

// One page of a PDF (from 1) as it is shown, turned where it is turned: its
// size and the box of every word on it, in points from the top left corner.
struct WordBox {
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
};
struct PageWords {
    double width = 0;
    double height = 0;
    std::vector<WordBox> words;
};
PageWords pdfWordBoxes(const QString &pdf, int page);

}  // namespace kz::test
