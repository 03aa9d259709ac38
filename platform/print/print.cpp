#include "platform/print/print.h"

#include <QFile>

#include <cups/cups.h>

#include <QDeadlineTimer>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <pthread.h>
#include <string_view>
#include <utility>

namespace kz::print {

namespace {

Failure noSuchPrinter(const QString &printer)
{
    return {QStringLiteral("本电脑没有名为“%1”的打印机，未打印。").arg(printer)};
}

Failure serviceFailure(const QString &cause) { return {cause + QStringLiteral("，未打印。"), cause}; }
Failure cannotConnect() { return serviceFailure(QStringLiteral("无法连接打印服务（CUPS）")); }
Failure noAnswer() { return serviceFailure(QStringLiteral("打印服务（CUPS）没有应答")); }
// CUPS fell silent before the document of a created job reached it whole.
Failure noAnswerForDocument() { return serviceFailure(QStringLiteral("打印服务（CUPS）没有应答，打印文档没有送全")); }

// How long a connection may take, and how long the server may keep a request
// waiting: a local or school-network CUPS answers in far less. Left to
// itself, libcups waits a minute and more per request, and asks several.
constexpr int connectMs = 1500;
constexpr double answerSeconds = 5.0;

// Whether CUPS failed a question it took: a server error (IPP's 0x05xx),
// as libcups also gives for a connection that broke under the question.
bool serverError(ipp_status_t status) { return status >= IPP_STATUS_ERROR_INTERNAL; }

// A connection to the CUPS server on which every request gives up when the
// server keeps it waiting answerSeconds, and which has been asked one small
// question: a server that takes the connection but does not answer, or hangs
// up, is told apart from one that answers with no printers. One that
// answered and then cuts a question (hangs up, as a cupsd that restarts
// does) or fails it is `cut()`: asked afresh it may answer.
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
        else if (serverError(ippGetStatusCode(answer)))
            noteCut();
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
    // The server answered on this connection, then cut or failed a question.
    bool cut() const { return cut_; }

    // Asks on this connection: the answer (the caller's to delete), or null
    // when none came (timed out, cut, or failed by the server: see cut()).
    ipp_t *ask(ipp_t *request, const char *resource)
    {
        ipp_t *answer = cupsDoRequest(http_, request, resource);
        if (answer && (timedOut_ || serverError(ippGetStatusCode(answer)))) {
            ippDelete(answer);
            answer = nullptr;
        }
        if (!answer && !timedOut_)
            noteCut();
        return answer;
    }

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
        // None listed is an answer only where CUPS said so: with success, or
        // with "not found" (cupsd's answer when it has no printers). libcups
        // gives none for a question cut or failed too.
        dests.count = cupsGetDests2(http_, &dests.list);
        const ipp_status_t status = cupsLastError();
        if (timedOut_)
            failure_ = noAnswer();
        else if (dests.count == 0 && status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND)
            noteCut();
    }

private:
    void noteCut()
    {
        cut_ = true;
        failure_ = noAnswer();
    }
    static int giveUp(http_t *, void *self)
    {
        static_cast<Server *>(self)->timedOut_ = true;
        return 0;
    }
    Failure lost() const { return timedOut_ ? noAnswer() : cannotConnect(); }

    http_t *http_ = nullptr;
    bool timedOut_ = false;
    bool cut_ = false;
    Failure failure_;
};

// The standard reasons a printer gives for its state (RFC 8011 and PWG
// 5100.9, and CUPS's own), as a teacher reads them. "paused" and "none" say
// nothing the words around them do not.
QString reasonInChinese(const QString &keyword)
{
    static const std::pair<const char *, const char *> words[] = {
        {"media-empty", "缺纸"},
        {"media-needed", "需要装纸"},
        {"media-low", "纸张将用完"},
        {"media-jam", "卡纸"},
        {"door-open", "机门未关"},
        {"cover-open", "机盖未关"},
        {"interlock-open", "机盖或机门未关好"},
        {"offline", "打印机脱机"},
        {"shutdown", "打印机已关机"},
        {"timed-out", "打印机没有响应"},
        {"connecting-to-device", "正在连接打印机"},
        {"toner-low", "墨粉不足"},
        {"toner-empty", "墨粉已用完"},
        {"marker-supply-low", "墨水或墨粉不足"},
        {"marker-supply-empty", "墨水或墨粉已用完"},
        {"marker-waste-almost-full", "废粉盒将满"},
        {"marker-waste-full", "废粉盒已满"},
        {"developer-low", "显影剂不足"},
        {"developer-empty", "显影剂已用完"},
        {"fuser-over-temp", "定影器过热"},
        {"fuser-under-temp", "定影器温度不足"},
        {"opc-near-eol", "感光鼓将到寿命"},
        {"opc-life-over", "感光鼓已到寿命"},
        {"input-tray-missing", "纸盒未装好"},
        {"output-tray-missing", "出纸盒未装好"},
        {"output-area-almost-full", "出纸盒将满"},
        {"output-area-full", "出纸盒已满"},
        {"spool-area-full", "打印队列的存储空间已满"},
        {"stopped-partly", "打印机部分功能已停止"},
        {"stopping", "打印机正在停止"},
        {"moving-to-paused", "打印机正在暂停"},
    };
    for (const auto &[name, chinese] : words)
        if (keyword == QLatin1String(name))
            return QString::fromUtf8(chinese);
    return QString();
}

// Of a reason's severity, whether it tells why a printer stopped: an error
// (the suffix "-error", or none) does; a warning never does (a printer low on
// toner or paper prints on); a report does only where it says the printer
// cannot be reached, as CUPS's backends report a printer they lose.
bool tellsWhyStopped(const QString &reason, const QString &keyword)
{
    if (reason.endsWith(QLatin1String("-warning")))
        return false;
    if (reason.endsWith(QLatin1String("-report")))
        return keyword == QLatin1String("offline") || keyword == QLatin1String("shutdown") ||
               keyword == QLatin1String("timed-out");
    return true;
}

// What CUPS gives as the reasons a printer is stopped or refuses jobs, in
// words: the errors among the standard reasons in Chinese, others as CUPS
// gives them; the state message where it says more (the words given with a
// pause or a refusal), not CUPS's own English for a pause ("Paused") or a
// refusal ("Rejecting Jobs") nor a printer's English for a standard reason
// it gives (it may be a warning's, which is no cause).
QString stopReason(const QStringList &reasons, const QString &message)
{
    QStringList said;
    bool standard = false;
    for (const QString &reason : reasons) {
        QString keyword = reason;
        for (const char *severity : {"-error", "-warning", "-report"})
            if (keyword.endsWith(QLatin1String(severity)))
                keyword.chop(int(qstrlen(severity)));
        if (keyword == QLatin1String("none") || keyword == QLatin1String("paused") || keyword == QLatin1String("other"))
            continue;
        QString words = reasonInChinese(keyword);
        if (!words.isEmpty())
            standard = true;
        if (!tellsWhyStopped(reason, keyword))
            continue;  // news, not a cause
        if (words.isEmpty())
            words = reason;
        if (!said.contains(words))
            said << words;
    }
    QString text = said.join(QStringLiteral("、"));
    const bool english = std::all_of(message.begin(), message.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!message.isEmpty() && message != QLatin1String("Paused") && message != QLatin1String("Rejecting Jobs") &&
        !(standard && english))
        text += (text.isEmpty() ? QString() : QStringLiteral("；")) + message;
    return text;
}

// Why the destination takes no job now, in CUPS's words: its state reasons
// and the message given with them (with a pause or a refusal, or what the
// failing printer said), as stopReason() reads them. None when CUPS did not
// answer: a question cut is no printer without reasons.
std::optional<QString> whyRefusing(Server &server, const cups_dest_t &dest)
{
    QStringList reasons;
    QString message;
    if (const char *uri = cupsGetOption("printer-uri-supported", dest.num_options, dest.options)) {
        ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        static const char *const wanted[] = {"printer-state-message", "printer-state-reasons"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
        ipp_t *answer = server.ask(request, "/");
        if (!answer)
            return std::nullopt;
        if (ipp_attribute_t *m = ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT))
            message = QString::fromUtf8(ippGetString(m, 0, nullptr)).simplified();
        if (ipp_attribute_t *r = ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD))
            for (int i = 0; i < ippGetCount(r); ++i)
                reasons << QString::fromUtf8(ippGetString(r, i, nullptr));
        ippDelete(answer);
    }
    return stopReason(reasons, message);
}

// A printer set not to accept jobs (cupsreject, or "reject jobs" in the
// printer settings): CUPS refuses every job for it.
Failure notAccepting(const QString &name, const QString &reason)
{
    return {(reason.isEmpty() ? QStringLiteral("打印机“%1”不接受打印任务").arg(name)
                              : QStringLiteral("打印机“%1”不接受打印任务（%2）").arg(name, reason)) +
            QStringLiteral("，未打印。请先让这台打印机接受打印任务，再重新打印。")};
}

// Why the destination takes no job now, empty when it takes them. Stopped
// by CUPS (paused in the printer settings, or by CUPS itself when its
// printer failed), it takes jobs and prints none of them until it is
// resumed; set not to accept jobs, it refuses them. CUPS not answering
// where it did not say why.
Failure refusal(Server &server, const cups_dest_t &dest)
{
    const bool stopped = QByteArray(cupsGetOption("printer-state", dest.num_options, dest.options)) ==
                         QByteArray::number(int(IPP_PSTATE_STOPPED));
    const bool rejecting =
        QByteArray(cupsGetOption("printer-is-accepting-jobs", dest.num_options, dest.options)) == "false";
    if (!stopped && !rejecting)
        return {};
    const QString name = QString::fromUtf8(dest.name);
    const std::optional<QString> why = whyRefusing(server, dest);
    if (!why)
        return noAnswer();
    const QString reason = *why;
    if (!stopped)
        return notAccepting(name, reason);
    Failure f{(reason.isEmpty() ? QStringLiteral("打印机“%1”已暂停").arg(name)
                                : QStringLiteral("打印机“%1”已暂停（%2）").arg(name, reason)) +
              QStringLiteral("，未打印。请先恢复这台打印机，再重新打印。")};
    f.printerStopped = true;
    return f;
}

// The job's URI as CUPS knows it, whatever its printer.
QByteArray jobUri(int jobId) { return "ipp://localhost/jobs/" + QByteArray::number(jobId); }

// A request about one job, on behalf of this user.
ipp_t *jobRequest(ipp_op_t operation, int jobId)
{
    ipp_t *request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, jobUri(jobId).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// Asks CUPS on this connection to cancel the job; whether it did.
bool cancelOn(Server &server, int jobId)
{
    ipp_t *answer = cupsDoRequest(server.http(), jobRequest(IPP_OP_CANCEL_JOB, jobId), "/jobs/");
    const bool done = answer && !server.timedOut() && ippGetStatusCode(answer) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    ippDelete(answer);
    return done;
}

// Takes back a job whose document did not reach CUPS whole, so that it does
// not wait in the queue without one; on a connection of its own when the one
// that created it no longer serves. Whether CUPS has taken it back.
bool cancelJob(Server &server, int jobId)
{
    if (server.http() && !server.timedOut() && httpGetStatus(server.http()) != HTTP_STATUS_ERROR &&
        cancelOn(server, jobId))
        return true;
    server.close();
    Server again;
    return !again.failure() && cancelOn(again, jobId);
}

// The job's state, its number of documents and its mark as CUPS gives them
// (the answer's to delete; null when the server did not answer).
ipp_t *askJob(Server &server, int jobId)
{
    ipp_t *request = jobRequest(IPP_OP_GET_JOB_ATTRIBUTES, jobId);
    static const char *const wanted[] = {"job-state", "number-of-documents", "job-uuid"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    // A server error is no answer about the job: it is not let go for it.
    return server.ask(request, "/");
}

// What became of a job whose document CUPS may not hold, once asked.
enum class Look {
    NoAnswer,      // CUPS did not answer
    LetGo,         // it has a document, has begun, is another's, or CUPS no longer knows it
    TakenBack,     // it waited without a document and is cancelled
    NotTakenBack,  // it waits without a document and CUPS did not cancel it
};

// Asks CUPS on this connection about a job this program created, by its id
// and its mark (empty: none): one still waiting (not begun) with no
// document is taken back, and only such a one. One bearing another mark is
// not this program's (its id named another job meanwhile) and is let go.
Look lookAtJob(Server &server, const OwnJob &job)
{
    ipp_t *answer = askJob(server, job.id);
    if (!answer)
        return Look::NoAnswer;
    ipp_attribute_t *state = ippFindAttribute(answer, "job-state", IPP_TAG_ENUM);
    ipp_attribute_t *documents = ippFindAttribute(answer, "number-of-documents", IPP_TAG_INTEGER);
    ipp_attribute_t *uuid = ippFindAttribute(answer, "job-uuid", IPP_TAG_URI);
    const bool waiting = state && ippGetInteger(state, 0) < IPP_JSTATE_PROCESSING;
    const bool empty = documents && ippGetInteger(documents, 0) == 0;
    const bool another = !job.mark.isEmpty() && uuid && job.mark != ippGetString(uuid, 0, nullptr);
    ippDelete(answer);
    if (!waiting || !empty || another)
        return Look::LetGo;
    return cancelOn(server, job.id) ? Look::TakenBack : Look::NotTakenBack;
}

// The document of a job sent whole drew no answer: asks CUPS afresh whether
// the job has it, again and again while CUPS does not answer, for the
// look-again time. One CUPS holds without a document (it never got it whole)
// is taken back: it has surely not printed.
Look takeBackWithoutDocument(Server &server, const OwnJob &job)
{
    server.close();
    const QDeadlineTimer deadline(lookAgainMs());
    for (;;) {
        {
            Server again;
            if (!again.failure())
                if (const Look look = lookAtJob(again, job); look != Look::NoAnswer)
                    return look;
        }
        if (deadline.hasExpired())
            return Look::NoAnswer;
        QThread::msleep(std::min<qint64>(500, deadline.remainingTime()));
    }
}

// Whether CUPS has said "100 Continue" to the document's request, that is,
// read its head: libcups waits a second for it, then sends the document
// regardless. A CUPS silent then is waited for (the look-again time), so
// that no document goes into a silence where CUPS may never take it: a
// document that has not gone is known not to be with CUPS. What CUPS said
// meanwhile: HTTP_STATUS_CONTINUE to go on, HTTP_STATUS_ERROR for a
// connection that broke, or its refusal; `silent` when it said nothing for
// a while first.
http_status_t awaitGoAhead(http_t *http, bool &silent)
{
    // Its answer to the head is read but for its blank line, which waits.
    silent = !httpWait(http, 0);
    if (!silent)
        return HTTP_STATUS_CONTINUE;
    const QDeadlineTimer deadline(lookAgainMs());
    while (!httpWait(http, int(std::min<qint64>(500, deadline.remainingTime()))))
        if (deadline.hasExpired())
            return HTTP_STATUS_ERROR;
    return httpUpdate(http);
}

// A job whose document did not reach CUPS whole, as `failure` says, and
// that CUPS did not take back: it waits in the queue without a document
// until CUPS answers again, and is taken back then (takeBackEmptyJobs).
Failure leftWithoutDocument(Failure failure)
{
    if (failure.message.endsWith(QStringLiteral("。")))
        failure.message.chop(1);
    failure.message += QStringLiteral("；这个打印任务会在打印服务恢复应答后撤下，不会打印出来。");
    failure.inDoubt = true;
    return failure;
}

// A connection that breaks while a document is written raises SIGPIPE,
// which would end the program: it is held off on this thread while the
// document goes, and one raised meanwhile is taken back.
class NoBrokenPipeSignal {
public:
    NoBrokenPipeSignal()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~NoBrokenPipeSignal()
    {
        if (!pendingBefore_) {
            const timespec none{};
            while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    NoBrokenPipeSignal(const NoBrokenPipeSignal &) = delete;
    NoBrokenPipeSignal &operator=(const NoBrokenPipeSignal &) = delete;

private:
    sigset_t pipe_{};
    sigset_t old_{};
    bool pendingBefore_ = false;
};

// CUPS refused the job for the printer, in its words (English, as CUPS
// gives them).
Failure refusedBy(const cups_dest_t &dest, const QString &words)
{
    return {QStringLiteral("打印机“%1”拒绝了打印任务（CUPS：%2），未打印。").arg(QString::fromUtf8(dest.name), words)};
}

// Asks CUPS to create a job for the destination, as cupsCreateJob() does,
// bearing mark (empty: none) as its job-uuid, which CUPS keeps for a job
// created with one. The job's id; 0 when CUPS made none (cupsLastError()
// says why).
int createJob(Server &server, const cups_dest_t &dest, const QByteArray &title, int copies, const QByteArray &mark)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     dest.name);
    ipp_t *request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", qMax(1, copies));
    if (!mark.isEmpty())
        ippAddString(request, IPP_TAG_JOB, IPP_TAG_URI, "job-uuid", nullptr, mark.constData());
    const QByteArray resource = "/printers/" + QByteArray(dest.name);
    ipp_t *answer = cupsDoRequest(server.http(), request, resource.constData());
    ipp_attribute_t *id = ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER);
    const int jobId = id && !server.timedOut() ? ippGetInteger(id, 0) : 0;
    ippDelete(answer);
    return jobId;
}

// The destination the server gives for printer (empty: its default
// printer), checked by check() and handed to use() on the connection that
// read it; the printer's absence is the failure, and so is a server that
// cannot be asked. Where CUPS cut or failed a question before use(), it is
// asked again as `patience` says: nothing has been sent.
template <typename Check, typename Use>
Failure withDestination(const QString &printer, Patience patience, Check check, Use use)
{
    const QByteArray wanted = printer.toUtf8();
    std::optional<QDeadlineTimer> lookingAgain;
    for (;;) {
        Server server;
        Server::Dests dests;
        if (!server.failure())
            server.readDests(dests);
        Failure failure = server.failure();
        cups_dest_t *dest = nullptr;
        if (!failure) {
            dest = cupsGetDest(printer.isEmpty() ? nullptr : wanted.constData(), nullptr, dests.count, dests.list);
            if (!dest)
                failure = printer.isEmpty() ? Failure{QStringLiteral("本电脑没有默认打印机，未打印。")}
                                            : noSuchPrinter(printer);
            else
                failure = check(server, dests, *dest);
        }
        if (!failure) {
            failure = use(server, *dest);
            if (failure && !failure.handed && !failure.inDoubt && server.timedOut())
                failure = noAnswer();
            return failure;
        }
        if (server.timedOut())
            failure = noAnswer();
        // Once looking again, any failure to ask is CUPS not answering yet
        // (a cupsd that restarts refuses connections for a while).
        const bool unanswered = server.cut() || (lookingAgain && !failure.cause.isEmpty());
        if (!unanswered || patience == Patience::AskOnce)
            return failure;
        if (!lookingAgain)
            lookingAgain.emplace(lookAgainMs());
        if (lookingAgain->hasExpired())
            return noAnswer();
        QThread::msleep(std::min<qint64>(500, lookingAgain->remainingTime()));
    }
}

}  // namespace

int lookAgainMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KZ_CUPS_LOOK_AGAIN_MS", &ok);
    return ok && ms > 0 ? ms : 30000;
}

QByteArray newJobMark() { return "urn:uuid:" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces); }

std::vector<int> takeBackEmptyJobs(const std::vector<OwnJob> &jobs)
{
    std::vector<int> left;
    if (jobs.empty())
        return left;
    Server server;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // A connection that no longer answers leaves the rest as they were.
        if (server.failure() || server.timedOut() || httpGetStatus(server.http()) == HTTP_STATUS_ERROR) {
            for (std::size_t j = i; j < jobs.size(); ++j)
                left.push_back(jobs[j].id);
            break;
        }
        const Look look = lookAtJob(server, jobs[i]);
        if (look == Look::NoAnswer || look == Look::NotTakenBack)
            left.push_back(jobs[i].id);
    }
    return left;
}

std::optional<bool> takeBackMarkedJob(const QByteArray &mark)
{
    Server server;
    if (server.failure())
        return std::nullopt;
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    static const char *const wanted[] = {"job-id", "job-uuid"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t *answer = cupsDoRequest(server.http(), request, "/");
    if (!answer || server.timedOut() || ippGetStatusCode(answer) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(answer);
        return std::nullopt;
    }
    // The job bearing the mark, by the id of its group of job attributes
    // (groups are parted by separators, which have no name).
    int found = 0;
    int id = 0;
    bool marked = false;
    for (ipp_attribute_t *a = ippFirstAttribute(answer);; a = ippNextAttribute(answer)) {
        if (!a || ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a)) {
            if (marked && id > 0)
                found = id;
            if (!a || found > 0)
                break;
            id = 0;
            marked = false;
            continue;
        }
        const std::string_view name = ippGetName(a);
        if (name == "job-id")
            id = ippGetInteger(a, 0);
        else if (name == "job-uuid" && ippGetValueTag(a) == IPP_TAG_URI)
            marked = mark == ippGetString(a, 0, nullptr);
    }
    ippDelete(answer);
    if (found == 0)
        return false;
    // Asked once more on its own, as any job in doubt: still waiting with
    // no document, it is cancelled.
    const Look look = lookAtJob(server, {found, mark});
    if (look == Look::NoAnswer || look == Look::NotTakenBack)
        return std::nullopt;
    return true;
}

QString serviceName()
{
    cupsSetServer(nullptr);  // as Server reads it: afresh
    const QByteArray host = cupsServer();
    return QString::fromUtf8(host) + QLatin1Char(':') + QString::number(ippPort());
}

std::vector<JobState> jobStates(const std::vector<int> &jobIds)
{
    std::vector<JobState> out(jobIds.size(), JobState::Unknown);
    if (jobIds.empty())
        return out;
    Server server;
    if (server.failure())
        return out;
    for (std::size_t i = 0; i < jobIds.size(); ++i) {
        ipp_t *answer = askJob(server, jobIds[i]);
        if (!answer) {
            if (server.timedOut() || httpGetStatus(server.http()) == HTTP_STATUS_ERROR)
                break;  // no more answers on this connection
            continue;
        }
        if (ipp_attribute_t *state = ippFindAttribute(answer, "job-state", IPP_TAG_ENUM)) {
            switch (ippGetInteger(state, 0)) {
            case IPP_JSTATE_COMPLETED:
                out[i] = JobState::Printed;
                break;
            case IPP_JSTATE_CANCELED:
            case IPP_JSTATE_ABORTED:
                out[i] = JobState::NotPrinted;
                break;
            case IPP_JSTATE_PENDING:
            case IPP_JSTATE_HELD:
            case IPP_JSTATE_PROCESSING:
            case IPP_JSTATE_STOPPED:
                out[i] = JobState::Waiting;
                break;
            default:
                break;
            }
        }
        ippDelete(answer);
    }
    return out;
}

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

Failure checkPrinter(const QString &printer, Patience patience)
{
    // The default printer is the server's to name: ask it. A named one is
    // listed by that very name, not as an instance (cupsGetDest() would
    // take it in another case too).
    const QByteArray wanted = printer.toUtf8();
    const auto check = [&](Server &server, const Server::Dests &dests, const cups_dest_t &dest) {
        if (!printer.isEmpty() && std::none_of(dests.list, dests.list + dests.count, [&](const cups_dest_t &d) {
                return !d.instance && wanted == d.name;
            }))
            return noSuchPrinter(printer);
        return refusal(server, dest);
    };
    return withDestination(printer, patience, check, [](Server &, const cups_dest_t &) { return Failure{}; });
}

Failure printPdf(const QString &pdf, const QString &printer, int copies, const QString &title, int &jobId,
                 const std::function<void()> &handing, const std::function<void(int)> &created, const QByteArray &mark)
{
    jobId = 0;
    // A stopped queue takes every job and prints none of them until it is
    // resumed, one set not to accept jobs refuses them: nothing is sent to
    // either.
    const auto check = [](Server &server, const Server::Dests &, const cups_dest_t &dest) {
        return refusal(server, dest);
    };
    return withDestination(printer, Patience::LookAgain, check, [&](Server &server, const cups_dest_t &dest) {
        QFile file(pdf);
        if (!file.open(QIODevice::ReadOnly))
            return Failure{QStringLiteral("打印文档“%1”无法读取，未打印。").arg(pdf)};
        http_t *http = server.http();
        // CUPS's own reason; a connection that broke is said to have broken,
        // not taken for a refusal with a reason that means nothing
        // ("successful-ok", "Broken pipe").
        const auto refused = [&](http_status_t status, bool inDocument) {
            if (status == HTTP_STATUS_ERROR || cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE)
                return inDocument ? serviceFailure(QStringLiteral("与打印服务（CUPS）的连接在发送打印文档时断开，"
                                                                  "打印文档没有送全"))
                                  : serviceFailure(QStringLiteral("与打印服务（CUPS）的连接断开"));
            // Set not to accept jobs since it was looked at.
            if (cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
                return notAccepting(QString::fromUtf8(dest.name), whyRefusing(server, dest).value_or(QString()));
            return refusedBy(dest, QString::fromUtf8(cupsLastErrorString()));
        };
        const QByteArray name = title.toUtf8();
        jobId = createJob(server, dest, name, copies, mark);
        if (jobId <= 0) {
            // CUPS silent: it may read the request all the same, later, and
            // make a job that waits without a document.
            if (server.timedOut()) {
                Failure f = noAnswer();
                f.inDoubt = true;
                return f;
            }
            return refused(httpGetStatus(http), false);
        }
        if (created)
            created(jobId);
        // A job without its document prints nothing; one whose document did
        // not go whole is taken back, lest it wait in the queue for one. When
        // CUPS does not answer for it now, it is left in doubt: it waits
        // without a document until CUPS answers, and is taken back then.
        const auto notSent = [&](const Failure &f, bool silent) {
            if (cancelJob(server, jobId))
                return silent ? noAnswer() : f;
            return leftWithoutDocument(silent ? noAnswerForDocument() : f);
        };
        const NoBrokenPipeSignal quiet;
        http_status_t started = cupsStartDocument(http, dest.name, jobId, name.constData(), CUPS_FORMAT_PDF, 1);
        bool silent = false;
        if (started == HTTP_STATUS_CONTINUE)
            started = awaitGoAhead(http, silent);
        // Until CUPS has said to go on, nothing of the document has gone.
        if (started == HTTP_STATUS_CONTINUE && handing)
            handing();
        if (started != HTTP_STATUS_CONTINUE) {
            // Nothing of the document went: what CUPS has read of its
            // request is no request once the connection is closed.
            server.close();
            if (started == HTTP_STATUS_ERROR)
                return notSent(refused(HTTP_STATUS_ERROR, true), silent || server.timedOut());
            return notSent(refusedBy(dest, QString::fromUtf8(httpStatus(started))), false);
        }
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 n = file.read(chunk.data(), chunk.size());
            if (n < 0)
                return notSent(Failure{QStringLiteral("打印文档“%1”无法读取，未打印。").arg(pdf)}, false);
            if (n == 0)
                break;
            if (const http_status_t status = cupsWriteRequestData(http, chunk.constData(), size_t(n));
                status != HTTP_STATUS_CONTINUE)
                return notSent(refused(status, true), server.timedOut());
        }
        // Every byte is on its way: whatever follows, CUPS may print it,
        // unless it answers that it will not.
        const QByteArray resource = "/printers/" + QByteArray(dest.name);
        ipp_t *answer = cupsGetResponse(http, resource.constData());
        const bool answered = answer != nullptr;
        const ipp_status_t status = answered ? ippGetStatusCode(answer) : IPP_STATUS_ERROR_INTERNAL;
        ipp_attribute_t *state = answered ? ippFindAttribute(answer, "job-state", IPP_TAG_ENUM) : nullptr;
        const int jobState = state ? ippGetInteger(state, 0) : 0;
        ippDelete(answer);
        if (answered && status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
            // CUPS takes a document into a job it no longer holds, cancelled
            // (by another sender, or in the queue) or aborted meanwhile, and
            // says it did: the job's state tells it will not print.
            if (jobState == IPP_JSTATE_CANCELED)
                return Failure{QStringLiteral("打印任务已在打印服务（CUPS）中被取消，未打印。")};
            if (jobState == IPP_JSTATE_ABORTED)
                return Failure{QStringLiteral("打印任务已被打印服务（CUPS）中止，未打印。")};
            return Failure{};
        }
        // No answer and no HTTP refusal either: CUPS fell silent, or the
        // connection broke.
        if (!answered && (server.timedOut() || httpGetStatus(http) < HTTP_STATUS_BAD_REQUEST)) {
            // Sent is not received: a job CUPS holds without its document is
            // taken back, and surely not printed.
            const bool silentAfter = server.timedOut();
            const Failure notWhole = silentAfter ? noAnswerForDocument() : refused(HTTP_STATUS_ERROR, true);
            const Look look = takeBackWithoutDocument(server, {jobId, mark});
            if (look == Look::TakenBack)
                return silentAfter ? noAnswer() : notWhole;
            if (look == Look::NotTakenBack)
                return leftWithoutDocument(notWhole);
            const QString cause = silentAfter ? QStringLiteral("打印服务（CUPS）收下打印文档后没有应答")
                                              : QStringLiteral("与打印服务（CUPS）的连接在打印文档送出后断开");
            Failure f{cause + QStringLiteral("，可能已经打印，请先查看打印机。"), cause, true};
            // CUPS still silent: whether it holds the document is asked
            // again once it answers.
            f.inDoubt = look == Look::NoAnswer;
            return f;
        }
        return refused(httpGetStatus(http), false);
    });
}

}  // namespace kz::print
