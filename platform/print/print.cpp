#include "platform/print/print.h"

#include <QFile>

#include <cups/cups.h>

namespace kz::print {

namespace {

Failure noSuchPrinter(const QString &printer)
{
    return {QStringLiteral("本电脑没有名为“%1”的打印机，未打印。").arg(printer)};
}

Failure serviceFailure(const QString &cause) { return {cause + QStringLiteral("，未打印。"), cause}; }
Failure cannotConnect() { return serviceFailure(QStringLiteral("无法连接打印服务（CUPS）")); }
Failure noAnswer() { return serviceFailure(QStringLiteral("打印服务（CUPS）没有应答")); }

// How long a connection may take, and how long the server may keep a request
// waiting: a local or school-network CUPS answers in far less. Left to
// itself, libcups waits a minute and more per request, and asks several.
constexpr int connectMs = 1500;
constexpr double answerSeconds = 5.0;

// A connection to the CUPS server on which every request gives up when the
// server keeps it waiting answerSeconds, and which has been asked one small
// question: a server that takes the connection but does not answer, or hangs
// up, is told apart from one that answers with no printers.
class Server {
public:
    Server()
    {
        // Read afresh each time: libcups keeps the first setting it read for
        // the thread's whole life.
        cupsSetServer(nullptr);
        // The name first: reading it also sets the port that ippPort() gives.
        const QByteArray host = cupsServer();
        const int port = ippPort();
        int cancel = 0;
        // Unencrypted at first, so that an upgrade the settings ask for runs
        // under the time limit below rather than libcups's own minute.
        http_ = httpConnect2(host.constData(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, connectMs,
                             &cancel);
        if (!http_) {
            failure_ = cannotConnect();
            return;
        }
        httpSetTimeout(http_, answerSeconds, &Server::giveUp, this);
        const http_encryption_t encryption = cupsEncryption();
        if ((encryption == HTTP_ENCRYPTION_REQUIRED || encryption == HTTP_ENCRYPTION_ALWAYS) &&
            httpEncryption(http_, encryption) != 0) {
            failure_ = lost();
            return;
        }
        ipp_t *answer = cupsDoRequest(http_, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
        if (!answer)
            failure_ = lost();
        ippDelete(answer);
    }
    ~Server() { close(); }
    // Hangs up: what the server has not read of a request is no request.
    void close()
    {
        if (http_)
            httpClose(http_);
        http_ = nullptr;
    }
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    http_t *http() const { return http_; }
    // Why the server cannot be asked; empty when it answered.
    const Failure &failure() const { return failure_; }
    // A request has since gone unanswered: what it brought back is no answer.
    bool timedOut() const { return timedOut_; }

    // The destinations the server gives; empty, with failure set, when it
    // stopped answering meanwhile.
    struct Dests {
        cups_dest_t *list = nullptr;
        int count = 0;
        Dests() = default;
        Dests(const Dests &) = delete;
        Dests &operator=(const Dests &) = delete;
        ~Dests() { cupsFreeDests(count, list); }
    };
    void readDests(Dests &dests)
    {
        dests.count = cupsGetDests2(http_, &dests.list);
        if (timedOut_)
            failure_ = noAnswer();
    }

private:
    static int giveUp(http_t *, void *self)
    {
        static_cast<Server *>(self)->timedOut_ = true;
        return 0;
    }
    Failure lost() const { return timedOut_ ? noAnswer() : cannotConnect(); }

    http_t *http_ = nullptr;
    bool timedOut_ = false;
    Failure failure_;
};

// Why CUPS has stopped the destination (paused in the printer settings, or
// by CUPS itself when its printer failed): nothing sent to it prints until
// it is resumed. Empty when it is not stopped.
Failure stopped(Server &server, const cups_dest_t &dest)
{
    if (QByteArray(cupsGetOption("printer-state", dest.num_options, dest.options)) !=
        QByteArray::number(int(IPP_PSTATE_STOPPED)))
        return {};
    // The reason as CUPS words it: the one given with the pause, or what the
    // failing printer said.
    QString reason;
    if (const char *uri = cupsGetOption("printer-uri-supported", dest.num_options, dest.options)) {
        ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-state-message");
        if (ipp_t *answer = cupsDoRequest(server.http(), request, "/")) {
            if (ipp_attribute_t *message = ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT))
                reason = QString::fromUtf8(ippGetString(message, 0, nullptr)).simplified();
            ippDelete(answer);
        }
    }
    const QString name = QString::fromUtf8(dest.name);
    return {(reason.isEmpty() ? QStringLiteral("打印机“%1”已暂停").arg(name)
                              : QStringLiteral("打印机“%1”已暂停（%2）").arg(name, reason)) +
            QStringLiteral("，未打印。请先恢复这台打印机，再重新打印。")};
}

// Takes back a job whose document did not reach CUPS whole, so that it does
// not wait in the queue without one; on a connection of its own when the one
// that created it no longer serves. Whether CUPS has taken it back.
bool cancelJob(Server &server, const char *printer, int jobId)
{
    if (server.http() && !server.timedOut() && httpGetStatus(server.http()) != HTTP_STATUS_ERROR &&
        cupsCancelJob2(server.http(), printer, jobId, 0) == IPP_STATUS_OK)
        return true;
    server.close();
    Server again;
    return !again.failure() && cupsCancelJob2(again.http(), printer, jobId, 0) == IPP_STATUS_OK && !again.timedOut();
}

// The document of a job sent whole drew no answer: asks CUPS afresh whether
// the job has it. One CUPS holds without a document (it never got it whole)
// is taken back: it has surely not printed. False when CUPS cannot say, or
// the job has its document.
bool takeBackWithoutDocument(Server &server, const char *printer, int jobId)
{
    server.close();
    Server again;
    if (again.failure())
        return false;
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char *const wanted[] = {"job-state", "number-of-documents"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t *answer = cupsDoRequest(again.http(), request, "/");
    if (!answer || again.timedOut()) {
        ippDelete(answer);
        return false;
    }
    ipp_attribute_t *state = ippFindAttribute(answer, "job-state", IPP_TAG_ENUM);
    ipp_attribute_t *documents = ippFindAttribute(answer, "number-of-documents", IPP_TAG_INTEGER);
    const bool waiting = state && ippGetInteger(state, 0) < IPP_JSTATE_PROCESSING;
    const bool empty = documents && ippGetInteger(documents, 0) == 0;
    ippDelete(answer);
    return waiting && empty && cancelJob(again, printer, jobId);
}

// The destination the server gives for printer (empty: its default
// printer), handed to use(); the printer's absence is the failure, and so is
// a server that cannot be asked.
template <typename Use>
Failure withDestination(const QString &printer, Use use)
{
    Server server;
    if (server.failure())
        return server.failure();
    Server::Dests dests;
    server.readDests(dests);
    if (server.failure())
        return server.failure();
    const QByteArray wanted = printer.toUtf8();
    cups_dest_t *dest =
        cupsGetDest(printer.isEmpty() ? nullptr : wanted.constData(), nullptr, dests.count, dests.list);
    if (!dest)
        return printer.isEmpty() ? Failure{QStringLiteral("本电脑没有默认打印机，未打印。")} : noSuchPrinter(printer);
    Failure failure = use(server, *dest);
    if (failure && !failure.handed && server.timedOut())
        failure = noAnswer();
    return failure;
}

}  // namespace

PrinterList listPrinters()
{
    PrinterList out;
    Server server;
    Server::Dests dests;
    if (!server.failure())
        server.readDests(dests);
    out.failure = server.failure();
    if (out.failure)
        return out;
    for (int i = 0; i < dests.count; ++i) {
        if (dests.list[i].instance)
            continue;  // instances are options of a printer, not printers
        out.names << QString::fromUtf8(dests.list[i].name);
    }
    return out;
}

QStringList printers() { return listPrinters().names; }

Failure checkPrinter(const QString &printer)
{
    if (!printer.isEmpty()) {
        const PrinterList list = listPrinters();
        if (list.failure)
            return list.failure;
        if (!list.names.contains(printer))
            return noSuchPrinter(printer);
    }
    // The default printer is the server's to name: ask it.
    return withDestination(printer, [](Server &server, const cups_dest_t &dest) { return stopped(server, dest); });
}

Failure printPdf(const QString &pdf, const QString &printer, int copies, const QString &title, int &jobId,
                 const std::function<void()> &handing)
{
    jobId = 0;
    return withDestination(printer, [&](Server &server, const cups_dest_t &dest) {
        QFile file(pdf);
        if (!file.open(QIODevice::ReadOnly))
            return Failure{QStringLiteral("打印文档“%1”无法读取，未打印。").arg(pdf)};
        // A stopped queue takes every job and prints none of them until it
        // is resumed: nothing is sent to it.
        if (Failure f = stopped(server, dest))
            return f;
        http_t *http = server.http();
        const auto refused = [&dest] {
            return Failure{QStringLiteral("打印机“%1”拒绝了打印任务：%2")
                               .arg(QString::fromUtf8(dest.name), QString::fromUtf8(cupsLastErrorString()))};
        };
        cups_option_t *options = nullptr;
        const QByteArray count = QByteArray::number(qMax(1, copies));
        const int nOptions = cupsAddOption("copies", count.constData(), 0, &options);
        const QByteArray name = title.toUtf8();
        jobId = cupsCreateJob(http, dest.name, name.constData(), nOptions, options);
        cupsFreeOptions(nOptions, options);
        if (jobId <= 0)
            return refused();
        // A job without its document prints nothing; one whose document did
        // not go whole is taken back, lest it wait in the queue for one.
        const auto notSent = [&] {
            const Failure f = refused();
            cancelJob(server, dest.name, jobId);
            return f;
        };
        if (handing)
            handing();
        if (cupsStartDocument(http, dest.name, jobId, name.constData(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
            return notSent();
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 n = file.read(chunk.data(), chunk.size());
            if (n < 0)
                return notSent();
            if (n == 0)
                break;
            if (cupsWriteRequestData(http, chunk.constData(), size_t(n)) != HTTP_STATUS_CONTINUE)
                return notSent();
        }
        // Every byte is on its way: whatever follows, CUPS may print it,
        // unless it answers that it will not.
        const QByteArray resource = "/printers/" + QByteArray(dest.name);
        ipp_t *answer = cupsGetResponse(http, resource.constData());
        const bool answered = answer != nullptr;
        const ipp_status_t status = answered ? ippGetStatusCode(answer) : IPP_STATUS_ERROR_INTERNAL;
        ippDelete(answer);
        if (answered && status <= IPP_STATUS_OK_EVENTS_COMPLETE)
            return Failure{};
        if (!answered && (server.timedOut() || httpGetStatus(http) == HTTP_STATUS_ERROR)) {
            // Sent is not received: a job CUPS holds without its document is
            // taken back, and surely not printed.
            if (takeBackWithoutDocument(server, dest.name, jobId))
                return noAnswer();
            const QString cause = QStringLiteral("打印服务（CUPS）收下打印文档后没有应答");
            return Failure{cause + QStringLiteral("，可能已经打印，请先查看打印机。"), cause, true};
        }
        return refused();
    });
}

}  // namespace kz::print
