#include "testenv.h"

#include "flood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace kz::test {

namespace {
QTemporaryDir &root()
{
    static QTemporaryDir dir(QDir::tempPath() + "/kztest-XXXXXX");
    return dir;
}
int counter = 0;
}  // namespace

QString tempRoot() { return root().path(); }

QString freshDir(const QString &name)
{
    // One counter serves all names, so asking twice for the same name gives two folders: meet-1,
    // then meet-2.
    QString path = tempRoot() + "/" + name + "-" + QString::number(++counter);
    QDir().mkpath(path);
    return path;
}

QString sourceDir() { return QStringLiteral(KZ_SOURCE_DIR); }
QString programDir() { return QStringLiteral(KZ_PROGRAM_DIR); }

int freePort()
{
    // The port is left 0 in the address, so bind picks a free one and getsockname reads it back.
    // Closing the socket gives the port up: it is free, not reserved.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

int connectLoopback(int port, const char *from)
{
    const int fd = connectFrom(port, from);
    if (fd < 0)
        return -1;
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

void sendAll(int fd, const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing to a
        // closed connection into an error instead of a SIGPIPE that would end the test program.
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

std::string readToEnd(int fd)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        // A close by the peer, an error and a timeout all end the reading alike; what came before
        // is returned.
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

std::string roundTrip(int port, const std::string &bytes, const char *from, int waitSeconds)
{
    const int fd = connectLoopback(port, from);
    if (fd < 0)
        return "(no connection)";
    // Replaces the 10 s set by connectLoopback. The limit holds for each recv, not for the whole
    // reply.
    timeval tv{waitSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sendAll(fd, bytes);
    std::string reply = readToEnd(fd);
    ::close(fd);
    return reply;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString shellScript(const QString &path, const QString &body)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    // Closed before it is made executable and run: the system can refuse to execute a file still
    // open for writing.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

namespace {

// A PDF of one empty A4 page.
QByteArray emptyPagePdf()
{
    const QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Offsets count bytes from the start of the file: the first object follows the 9 bytes of
        // the header line, so its xref entry reads 0000000009 00000 n. Every entry has to be
        // exactly 20 bytes long, line end included.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace

QString officeThatHangsOnceTold(const QString &dir)
{
    // As long as this file is missing, soffice.bin hands over to the real office. Once the test
    // creates it, each new start adds its process id to dir/hanging and sleeps; exec keeps that
    // id, so the sleeping process can be found by it.
    const QString hang = dir + QStringLiteral("/hang");
    const QString real = QFileInfo(QStringLiteral("/usr/bin/soffice")).canonicalPath() + QStringLiteral("/soffice.bin");
    shellScript(dir + QStringLiteral("/soffice"), QStringLiteral("exit 1"));
    shellScript(dir + QStringLiteral("/soffice.bin"),
                QStringLiteral("[ -e '%1' ] || exec '%2' \"$@\"\necho $$ >> '%3'\nexec sleep 600")
                    .arg(hang, real, dir + QStringLiteral("/hanging")));
    return hang;
}

StandInOffice emptyPageOffice(const QString &dir)
{
    const QString page = dir + QStringLiteral("/page.pdf");
    QFile f(page);
    f.open(QIODevice::WriteOnly);
    f.write(emptyPagePdf());
    f.close();
    StandInOffice o;
    o.office = shellScript(dir + QStringLiteral("/soffice.bin"), QStringLiteral("exec sleep 600"));
    // Answers the check for the uno module with success; otherwise announces itself ready and
    // serves one request per line: sed takes the path from "out":"/tmp/a.pdf", the empty page is
    // copied there, and ok is printed.
    o.python = shellScript(dir + QStringLiteral("/python3"),
                           QStringLiteral("[ \"$2\" = 'import uno' ] && exit 0\n"
                                          "echo '{\"ready\": true}'\n"
                                          "while read -r line; do\n"
                                          "  out=$(printf '%s' \"$line\" | sed -n 's/.*\"out\":\"\\([^\"]*\\)\".*/\\1/p')\n"
                                          "  cp '%1' \"$out\"\n"
                                          "  echo '{\"ok\": true}'\n"
                                          "done")
                               .arg(page));
    return o;
}

std::vector<std::pair<std::uint32_t, QString>> inotifyEvents(int fd)
{
    std::vector<std::pair<std::uint32_t, QString>> events;
    alignas(inotify_event) char buffer[16384];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        // Records vary in length: e->len counts the name with its padding, and is 0 when the event
        // carries no name. The outer loop ends only when read returns 0 or fails, so fd should be
        // non-blocking.
        for (char *p = buffer; p < buffer + n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(p);
            events.emplace_back(e->mask, e->len ? QString::fromLocal8Bit(e->name) : QString());
            p += sizeof(inotify_event) + e->len;
        }
    }
    return events;
}

namespace {

// Runs a program as runTool says; false when it did not finish or failed.
bool runChecked(const QString &program, const QStringList &args, int timeoutMs, QString *out)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        // waitForFinished is also false for a program that could not start. *out stays untouched,
        // so runTool then returns an empty string.
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return false;
    }
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitCode() == 0;
}

QStringList pageRange(int page)
{
    if (page <= 0)
        return {};
    return {"-f", QString::number(page), "-l", QString::number(page)};
}

}  // namespace

QString runTool(const QString &program, const QStringList &args, int timeoutMs)
{
    QString out;
    runChecked(program, args, timeoutMs, &out);
    return out;
}

bool sofficeConvert(const QString &dir, const QString &format, const QString &outDir, const QStringList &files)
{
    // A profile of its own under dir keeps the run apart from an office already open under the
    // user's profile.
    return runChecked("/usr/bin/soffice",
                      QStringList{"-env:UserInstallation=" + QUrl::fromLocalFile(dir + "/profile").toString(),
                                  "--headless", "--norestore", "--convert-to", format, "--outdir", outDir} +
                          files,
                      240000, nullptr);
}

QString pdfText(const QString &pdf, int page)
{
    return runTool("pdftotext", pageRange(page) + QStringList{pdf, "-"}).remove(QRegularExpression("\\s"));
}

QString pdfLayoutText(const QString &pdf, int page)
{
    return runTool("pdftotext", QStringList{"-layout"} + pageRange(page) + QStringList{pdf, "-"});
}

std::vector<PageSize> pdfPageSizes(const QString &pdf)
{
    // Sizes are as stored, not swapped for a turned page as in pdfWordBoxes.
    const QString info = runTool("pdfinfo", {"-f", "1", "-l", "999", pdf});
    std::vector<PageSize> out;
    const QRegularExpression re("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)");
    for (auto it = re.globalMatch(info); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}

PageWords pdfWordBoxes(const QString &pdf, int page)
{
    PageWords out;
    // pdfinfo gives the page's size as stored and its turn; pdftotext's word
    // boxes stand on the page as shown.
    const QString info = runTool("pdfinfo", {"-f", QString::number(page), "-l", QString::number(page), pdf});
    const auto size = QRegularExpression("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)").match(info);
    const auto rot = QRegularExpression("Page\\s+\\d+ rot:\\s+(\\d+)").match(info);
    if (!size.hasMatch())
        return out;
    // A quarter turn swaps the sides: 595 x 842 with rot 90 is shown as 842 x 595. Without a rot
    // line toInt gives 0 and nothing is swapped.
    const bool across = rot.captured(1).toInt() % 180 == 90;
    out.width = size.captured(across ? 2 : 1).toDouble();
    out.height = size.captured(across ? 1 : 2).toDouble();
    const QString boxes = runTool("pdftotext", QStringList{"-bbox"} + pageRange(page) + QStringList{pdf, "-"});
    const QRegularExpression word(
        "xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(5);
        // The ampersand comes last: replaced first, an escaped &lt; that stands on the page as
        // text would be decoded twice and end up as a bare less-than sign.
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'").replace("&amp;", "&");
        out.words.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                             m.captured(4).toDouble()});
    }
    return out;
}

}  // namespace kz::test
