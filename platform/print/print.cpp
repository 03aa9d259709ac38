#include "platform/print/print.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cups/cups.h>

namespace kz::print {

namespace {

// A connection to the CUPS server, with a short connect timeout, so a
// machine without CUPS answers "no printers" at once instead of waiting.
http_t *connectServer()
{
    int cancel = 0;
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 1500, &cancel);
}

QString sofficePath()
{
    QString path = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (path.isEmpty() && QFileInfo(QStringLiteral("/usr/lib/libreoffice/program/soffice")).isExecutable())
        path = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    return path;
}

Failure noSuchPrinter(const QString &printer)
{
    return {QStringLiteral("本电脑没有名为“%1”的打印机，未打印。").arg(printer)};
}

Failure noServer() { return {QStringLiteral("无法连接打印服务（CUPS），未打印。")}; }

// The destination the CUPS server at http gives for printer (empty: its
// default printer), handed to use(); the printer's absence is the failure.
template <typename Use>
Failure withDestination(http_t *http, const QString &printer, Use use)
{
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(http, &dests);
    const QByteArray wanted = printer.toUtf8();
    cups_dest_t *dest = cupsGetDest(printer.isEmpty() ? nullptr : wanted.constData(), nullptr, n, dests);
    Failure failure;
    if (!dest)
        failure = printer.isEmpty() ? Failure{QStringLiteral("本电脑没有默认打印机，未打印。")} : noSuchPrinter(printer);
    else
        failure = use(*dest);
    cupsFreeDests(n, dests);
    return failure;
}

}  // namespace

QStringList printers()
{
    QStringList names;
    http_t *http = connectServer();
    if (!http)
        return names;
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(http, &dests);
    for (int i = 0; i < n; ++i) {
        if (dests[i].instance)
            continue;  // instances are options of a printer, not printers
        names << QString::fromUtf8(dests[i].name);
    }
    cupsFreeDests(n, dests);
    httpClose(http);
    return names;
}

Failure checkPrinter(const QString &printer)
{
    if (!printer.isEmpty()) {
        if (!printers().contains(printer))
            return noSuchPrinter(printer);
        return {};
    }
    // The default printer is the server's to name: ask it.
    http_t *http = connectServer();
    if (!http)
        return noServer();
    const Failure failure = withDestination(http, printer, [](const cups_dest_t &) { return Failure{}; });
    httpClose(http);
    return failure;
}

Failure renderPdf(const QString &docx, const QString &outDir, const QString &workDir, QString &pdf)
{
    const QString soffice = sofficePath();
    if (soffice.isEmpty())
        return {QStringLiteral("未找到LibreOffice，无法生成打印文档。请安装LibreOffice。")};
    const QString profile = QDir(workDir).absoluteFilePath(QStringLiteral("lo-profile"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                      QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir, docx});
    if (!p.waitForStarted(30000))
        return {QStringLiteral("LibreOffice无法启动，未能生成打印文档。")};
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished(5000);
        return {QStringLiteral("LibreOffice生成打印文档超时。")};
    }
    pdf = QDir(outDir).absoluteFilePath(QFileInfo(docx).completeBaseName() + QStringLiteral(".pdf"));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFileInfo(pdf).isFile() ||
        QFileInfo(pdf).size() == 0) {
        const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
        return {QStringLiteral("LibreOffice未能生成打印文档。") + (said.isEmpty() ? QString() : QLatin1Char('\n') + said)};
    }
    return {};
}

Failure printPdf(const QString &pdf, const QString &printer, int copies, const QString &title, int &jobId)
{
    jobId = 0;
    http_t *http = connectServer();
    if (!http)
        return noServer();
    const Failure failure = withDestination(http, printer, [&](const cups_dest_t &dest) {
        cups_option_t *options = nullptr;
        const QByteArray count = QByteArray::number(qMax(1, copies));
        int nOptions = cupsAddOption("copies", count.constData(), 0, &options);
        jobId = cupsPrintFile2(http, dest.name, QFile::encodeName(pdf).constData(), title.toUtf8().constData(),
                               nOptions, options);
        cupsFreeOptions(nOptions, options);
        if (jobId <= 0)
            return Failure{QStringLiteral("打印机“%1”拒绝了打印任务：%2")
                               .arg(QString::fromUtf8(dest.name), QString::fromUtf8(cupsLastErrorString()))};
        return Failure{};
    });
    httpClose(http);
    return failure;
}

}  // namespace kz::print
