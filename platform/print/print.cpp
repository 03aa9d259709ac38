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
    ~Server()
    {
        if (http_)
            httpClose(http_);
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
        return {};
    }
    // The default printer is the server's to name: ask it.
    return withDestination(printer, [](Server &, const cups_dest_t &) { return Failure{}; });
}

Failure printPdf(const QString &pdf, const QString &printer, int copies, const QString &title, int &jobId,
                 const std::function<void()> &handing)
{
    jobId = 0;
    return withDestination(printer, [&](Server &server, const cups_dest_t &dest) {
        QFile file(pdf);
        if (!file.open(QIODevice::ReadOnly))
            return Failure{QStringLiteral("打印文档“%1”无法读取，未打印。").arg(pdf)};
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
        // not go whole is taken back while the server still answers.
        const auto notSent = [&] {
            const Failure f = refused();
            if (!server.timedOut())
                cupsCancelJob2(http, dest.name, jobId, 0);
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
            const QString cause = QStringLiteral("打印服务（CUPS）收下打印文档后没有应答");
            return Failure{cause + QStringLiteral("，可能已经打印，请先查看打印机。"), cause, true};
        }
        return refused();
    });
}

}  // namespace kz::print
