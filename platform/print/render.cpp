#include "platform/print/render.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace kz::print {

namespace {

// The bridge: connects to the LibreOffice that listens on the pipe named by
// its first argument (retrying until the seconds of its second have passed),
// renders a small document of its own in the folder of its third, says
// {"ready": true}, then converts each {"in", "out"} line it reads into a
// PDF and answers {"ok": true} or {"error": "..."}; {"quit": true} ends
// LibreOffice and the bridge. Exit code 3: no UNO for this python; 4:
// LibreOffice never answered.
const char *const bridgeScript = R"PY(
import json, os, sys, time
try:
    import uno
    from com.sun.star.beans import PropertyValue
except Exception:
    sys.exit(3)

def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p

def answer(**what):
    sys.stdout.write(json.dumps(what) + "\n")
    sys.stdout.flush()

deadline = time.time() + float(sys.argv[2])
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
while True:
    try:
        ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % sys.argv[1])
        break
    except Exception:
        if time.time() > deadline:
            sys.exit(4)
        time.sleep(0.05)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)

def close(doc):
    # Closed whatever went wrong with it.
    if doc is not None:
        try:
            doc.close(True)
        except Exception:
            pass

def convert(source, pdf):
    doc = None
    try:
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0,
                                           (prop("Hidden", True), prop("ReadOnly", True),
                                            prop("MacroExecutionMode", 0)))
        if doc is None:
            raise RuntimeError("the document could not be opened")
        doc.storeToURL(uno.systemPathToFileUrl(pdf), (prop("FilterName", "writer_pdf_Export"),))
    finally:
        close(doc)

def warm(folder):
    # A Chinese document with a table, written as .docx and read back into a
    # PDF: Writer, both filters and the fonts are loaded now, so that the
    # first document renders as fast as the ones after it.
    made = [folder + "/warm.docx", folder + "/warm.pdf"]
    doc = None
    try:
        doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
        text = doc.getText()
        cursor = text.createTextCursor()
        cursor.setPropertyValue("CharFontName", "\u5b8b\u4f53")  # SimSun, as the sheets name it
        cursor.setPropertyValue("CharFontNameAsian", "\u5b8b\u4f53")
        text.insertString(cursor, "\u68c0\u5f55\u8868 \u6210\u7ee9 0123456789", False)
        table = doc.createInstance("com.sun.star.text.TextTable")
        table.initialize(2, 2)
        text.insertTextContent(cursor, table, False)
        doc.storeToURL(uno.systemPathToFileUrl(made[0]), (prop("FilterName", "MS Word 2007 XML"),))
        close(doc)
        doc = None
        convert(made[0], made[1])
    except Exception:
        pass
    finally:
        close(doc)
        for f in made:
            try:
                os.remove(f)
            except Exception:
                pass

warm(sys.argv[3])
answer(ready=True)
for line in sys.stdin:
    job = json.loads(line)
    if "quit" in job:
        try:
            desktop.terminate()
        except Exception:
            pass
        break
    try:
        convert(job["in"], job["out"])
        answer(ok=True)
    except Exception as e:
        answer(error=str(e))
)PY";

// soffice.bin exits with this code after making a new profile, asking to be
// started again (LibreOffice's own launcher does that).
constexpr int restartRequested = 81;
constexpr int maxRestarts = 3;

// Run in the child before it becomes the new program: it is killed when the
// thread that started it ends, the program's end or kill included. A parent
// already gone by then is caught by the second check.
std::function<void()> diesWithParent()
{
    const pid_t parent = ::getpid();
    return [parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    };
}

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString findOffice()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString launcher = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (launcher.isEmpty())
            continue;
        // The launcher is a script (and a splash program) in front of the
        // office itself, which is started directly so it can be tied to us.
        const QString office = QFileInfo(QFileInfo(launcher).canonicalFilePath()).absolutePath() + "/soffice.bin";
        if (QFileInfo(office).isExecutable())
            return office;
    }
    const QString debian = QStringLiteral("/usr/lib/libreoffice/program/soffice.bin");
    return QFileInfo(debian).isExecutable() ? debian : QString();
}

Failure notFound() { return {QStringLiteral("未找到LibreOffice，无法生成打印文档。请安装LibreOffice。")}; }
Failure cannotStart() { return {QStringLiteral("LibreOffice无法启动，未能生成打印文档。")}; }

// A bound in whole seconds, as the messages name it.
int wholeSeconds(int ms) { return std::max(1, (ms + 999) / 1000); }

// A document not rendered within ms, twice: the second time by a
// LibreOffice started afresh.
Failure hungMessage(int ms)
{
    return {QStringLiteral("LibreOffice生成打印文档超过%1秒仍未完成（已重新启动LibreOffice再试一次），未打印。")
                .arg(wholeSeconds(ms))};
}

QString profileUrlOf(const QString &workFolder)
{
    return QUrl::fromLocalFile(workFolder + QStringLiteral("/lo-profile")).toString();
}

// The pipe LibreOffice listens on: named after the work folder, so each
// Renderer has its own.
QString pipeNameOf(const QString &workFolder)
{
    return QStringLiteral("kzvelpa") + md5Hex(workFolder.toUtf8()).left(20);
}

// What a process has done so far, as one count that grows while it works:
// its processor time (its ended children's too, in ticks), the pages it
// waited for from the disk, and the bytes it read and wrote. -1 when it
// cannot be read (the process is gone).
qint64 workDone(qint64 pid)
{
    if (pid <= 0)
        return -1;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The name in brackets may hold blanks: the fields follow its last one.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return -1;
    qint64 work = 0;
    for (int field = 12; field <= 17; ++field)  // majflt, cmajflt, utime, stime, cutime, cstime
        work += fields.at(field - 3).toLongLong();
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray &entry : io.readAll().split('\n'))
            if (entry.startsWith("rchar:") || entry.startsWith("wchar:"))
                work += entry.mid(6).trimmed().toLongLong();
    return work;
}

// Whether a process of ours has ended (within ms); reaps it when it has.
bool endsWithin(QProcess &p, int ms) { return p.state() == QProcess::NotRunning || p.waitForFinished(ms); }
bool ended(QProcess &p) { return endsWithin(p, 0); }

}  // namespace

Renderer::Renderer(Options options) : options_(std::move(options))
{
    options_.workFolder = QDir(options_.workFolder).absolutePath();
}

Renderer::~Renderer() { stop(); }

QString Renderer::profileUrl() const { return profileUrlOf(options_.workFolder); }

QString Renderer::pipeName() const { return pipeNameOf(options_.workFolder); }

QStringList Renderer::strayFiles(const QString &workFolder)
{
    // LibreOffice's pipes live in /tmp (or /var/tmp) whatever TMPDIR says,
    // named after the user and the pipe: the one we name, and the one it
    // names after its profile (the MD5 of the profile's URL as UTF-16, in hex
    // without leading zeros).
    const QString folder = QDir(workFolder).absolutePath();
    const QString url = profileUrlOf(folder);
    const QByteArray md5 =
        QCryptographicHash::hash(QByteArray(reinterpret_cast<const char *>(url.utf16()), url.size() * 2),
                                 QCryptographicHash::Md5);
    QString ipc;
    for (unsigned char b : md5)
        ipc += QString::number(b, 16);
    QStringList files;
    for (const char *dir : {"/tmp", "/var/tmp"}) {
        const QString prefix = QStringLiteral("%1/OSL_PIPE_%2_").arg(QString::fromLatin1(dir)).arg(::getuid());
        files << prefix + pipeNameOf(folder) << prefix + QStringLiteral("SingleOfficeIPC_") + ipc;
    }
    return files;
}

bool Renderer::running() const
{
    return office_ && bridge_ && office_->state() != QProcess::NotRunning && bridge_->state() != QProcess::NotRunning;
}

std::vector<qint64> Renderer::processIds() const
{
    std::vector<qint64> ids;
    for (const qint64 pid : {officePid_.load(), bridgePid_.load()})
        if (pid > 0)
            ids.push_back(pid);
    return ids;
}

void Renderer::abandon()
{
    abandoned_ = true;
    for (const qint64 pid : processIds())
        ::kill(pid_t(pid), SIGKILL);
}

QString Renderer::findPython()
{
    QStringList candidates = options_.pythons;
    if (candidates.isEmpty())
        candidates << QStringLiteral("/usr/bin/python3") << QStandardPaths::findExecutable(QStringLiteral("python3"));
    for (const QString &python : candidates) {
        if (python.isEmpty() || !QFileInfo(python).isExecutable())
            continue;
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.setChildProcessModifier(diesWithParent());
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import uno")});
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return python;
        probe.kill();
        probe.waitForFinished(1000);
    }
    return QString();
}

Failure Renderer::startOffice(const QStringList &arguments)
{
    if (abandoned_)
        return cannotStart();
    QDir().mkpath(options_.workFolder + QStringLiteral("/lo-tmp"));
    office_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SAL_ENABLE_FILE_LOCKING"), QStringLiteral("1"));  // as LibreOffice's launcher sets it
    // Its temporary files stay in our folder, so they go with it.
    env.insert(QStringLiteral("TMPDIR"), options_.workFolder + QStringLiteral("/lo-tmp"));
    office_->setProcessEnvironment(env);
    office_->setStandardInputFile(QProcess::nullDevice());
    office_->setStandardOutputFile(QProcess::nullDevice());
    office_->setStandardErrorFile(QProcess::nullDevice());
    office_->setChildProcessModifier(diesWithParent());
    QStringList args{QStringLiteral("-env:UserInstallation=") + profileUrl(), QStringLiteral("--headless"),
                     QStringLiteral("--invisible"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                     QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck")};
    office_->start(officePath_, args + arguments);
    if (!office_->waitForStarted(30000)) {
        office_.reset();
        return cannotStart();
    }
    officePid_ = office_->processId();
    if (abandoned_)
        ::kill(pid_t(officePid_.load()), SIGKILL);
    return {};
}

void Renderer::killAll()
{
    for (std::unique_ptr<QProcess> *p : {&bridge_, &office_}) {
        if (*p) {
            (*p)->kill();
            (*p)->waitForFinished(5000);
            p->reset();
        }
    }
    officePid_ = 0;
    bridgePid_ = 0;
    for (const QString &f : strayFiles(options_.workFolder))
        QFile::remove(f);
}

void Renderer::stop()
{
    if (bridge_ && bridge_->state() != QProcess::NotRunning && office_ && office_->state() != QProcess::NotRunning) {
        // Asked, LibreOffice ends cleanly and takes its pipes with it.
        bridge_->write("{\"quit\": true}\n");
        bridge_->waitForBytesWritten(1000);
        office_->waitForFinished(5000);
        bridge_->waitForFinished(1000);
    }
    killAll();
}

Failure Renderer::findTools()
{
    if (officePath_.isEmpty())
        officePath_ = options_.office.isEmpty() ? findOffice() : options_.office;
    if (officePath_.isEmpty() || !QFileInfo(officePath_).isExecutable())
        return notFound();
    if (!pythonChecked_) {
        pythonChecked_ = true;
        python_ = findPython();
        oneShot_ = python_.isEmpty();
    }
    return {};
}

Failure Renderer::startKept(bool *hung)
{
    if (hung)
        *hung = false;
    if (oneShot_)
        return {};
    killAll();
    const QStringList accept{QStringLiteral("--accept=pipe,name=") + pipeName() + QStringLiteral(";urp;")};
    if (const Failure f = startOffice(accept))
        return f;

    // A start is given up when LibreOffice has done nothing for the stall
    // time (it hangs, however fast or slow the machine), and whatever it
    // does at its bound. Only LibreOffice's own work counts: the bridge
    // tries to connect again and again while LibreOffice does not listen.
    const bool startAgain = answeredOnce_;
    const int boundMs = options_.startTimeoutMs;
    // The bound counts from when the watcher is told of it, the bridge's own
    // start included: a job told it waits "at most" so long is told by then.
    const QDeadlineTimer deadline(boundMs);
    QElapsedTimer still;  // since LibreOffice last did something
    still.start();
    qint64 work = workDone(officePid_);
    if (options_.startWatch)
        options_.startWatch(boundMs);
    // However the start ends, its watcher hears it.
    struct StartOver {
        const std::function<void(int)> &watch;
        ~StartOver()
        {
            if (watch)
                watch(0);
        }
    } startOver{options_.startWatch};
    bridge_ = std::make_unique<QProcess>();
    bridge_->setChildProcessModifier(diesWithParent());
    const int seconds = boundMs / 1000 + 5;
    bridge_->start(python_, {QStringLiteral("-c"), QString::fromUtf8(bridgeScript), pipeName(), QString::number(seconds),
                             options_.workFolder + QStringLiteral("/lo-tmp")});
    if (!bridge_->waitForStarted(30000)) {
        killAll();
        return cannotStart();
    }
    bridgePid_ = bridge_->processId();
    if (abandoned_)
        ::kill(pid_t(bridgePid_.load()), SIGKILL);

    int restarts = 0;
    for (;;) {
        if (abandoned_) {
            killAll();
            return cannotStart();
        }
        while (bridge_->canReadLine()) {
            if (QJsonDocument::fromJson(bridge_->readLine()).object().value(QStringLiteral("ready")).toBool()) {
                answeredOnce_ = true;
                return {};
            }
        }
        if (ended(*office_)) {
            const bool again = office_->exitStatus() == QProcess::NormalExit && office_->exitCode() == restartRequested;
            if (!again || ++restarts > maxRestarts) {
                killAll();
                return cannotStart();
            }
            if (const Failure f = startOffice(accept)) {
                killAll();
                return f;
            }
            continue;
        }
        if (ended(*bridge_)) {
            const QString said = QString::fromLocal8Bit(bridge_->readAllStandardError()).trimmed();
            killAll();
            Failure f = cannotStart();
            if (!said.isEmpty())
                f.message += QLatin1Char('\n') + said.right(500);
            return f;
        }
        // A LibreOffice started anew after making its profile is another
        // process: that is progress too.
        if (const qint64 now = workDone(officePid_); now != work) {
            work = now;
            still.restart();
        }
        const bool stalled = still.elapsed() >= options_.stallTimeoutMs;
        if (stalled || deadline.hasExpired()) {
            killAll();
            if (hung)
                *hung = true;
            // The seconds it was waited for: its bound, or as long as it ran
            // before it was seen to hang.
            const int waited = deadline.hasExpired() ? wholeSeconds(boundMs)
                                                     : int(std::max<qint64>(1, (boundMs - deadline.remainingTime()) / 1000));
            const Failure f{(startAgain ? QStringLiteral("LibreOffice重新启动超过%1秒仍未就绪，未能生成打印文档。")
                                        : QStringLiteral("LibreOffice启动超过%1秒仍未就绪，未能生成打印文档。"))
                                .arg(waited)};
            if (options_.startHung)
                options_.startHung(f);
            return f;
        }
        bridge_->waitForReadyRead(50);
    }
}

Failure Renderer::start()
{
    if (abandoned_)
        return cannotStart();
    if (const Failure f = findTools())
        return f;
    if (oneShot_ || running())
        return {};
    return startKept();
}

void Renderer::failNextStart(const Failure &failure) { nextStartFailure_ = failure; }

Failure Renderer::render(const QString &docx, const QString &pdf)
{
    const int timeoutMs = int(std::clamp<qint64>(QFileInfo(docx).size() / 5, options_.renderTimeoutMs,
                                                 qint64(options_.renderTimeoutMs) + 600000));
    enum class Outcome { Hung, Ended } outcome = Outcome::Hung;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (abandoned_)
            return cannotStart();
        if (!oneShot_ && !running()) {
            // Without LibreOffice another try fails the same way.
            if (const Failure f = findTools())
                return f;
            // The document has waited for a start that hung already.
            if (nextStartFailure_) {
                const Failure f = nextStartFailure_;
                nextStartFailure_ = {};
                return f;
            }
            // A start that hung has had its whole bound: starting once more
            // would hold the document as long again.
            bool hung = false;
            const Failure f = startKept(&hung);
            if (f && (attempt == 1 || hung))
                return f;
            if (f)
                continue;  // once more from the start
        }
        if (oneShot_)
            return renderOneShot(docx, pdf);

        QFile::remove(pdf);
        const QJsonObject request{{QStringLiteral("in"), QFileInfo(docx).absoluteFilePath()},
                                  {QStringLiteral("out"), QFileInfo(pdf).absoluteFilePath()}};
        bridge_->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        const QDeadlineTimer deadline(timeoutMs);
        outcome = Outcome::Hung;
        while (!abandoned_) {
            if (bridge_->canReadLine()) {
                const QJsonObject reply = QJsonDocument::fromJson(bridge_->readLine()).object();
                if (reply.value(QStringLiteral("ok")).toBool() && QFileInfo(pdf).size() > 0)
                    return {};
                const QString said = reply.value(QStringLiteral("error")).toString();
                // A LibreOffice still there has refused the document itself:
                // another one would too. One that ended on it is replaced.
                if (!endsWithin(*office_, 200) && !ended(*bridge_))
                    return {QStringLiteral("LibreOffice未能生成打印文档。") + (said.isEmpty() ? QString() : QLatin1Char('\n') + said)};
                outcome = Outcome::Ended;
                break;
            }
            if (ended(*office_) || ended(*bridge_)) {
                outcome = Outcome::Ended;
                break;
            }
            if (deadline.hasExpired())
                break;
            bridge_->waitForReadyRead(50);
        }
        // Whatever went wrong, the next try has a LibreOffice of its own.
        killAll();
    }
    if (outcome == Outcome::Hung)
        return hungMessage(timeoutMs);
    return {QStringLiteral("LibreOffice在生成打印文档时意外结束（已重新启动LibreOffice再试一次），未打印。")};
}

Failure Renderer::renderOneShot(const QString &docx, const QString &pdf)
{
    // LibreOffice names its PDF after the document, in the folder it is given.
    const QString outDir = QFileInfo(pdf).absolutePath();
    const QString made = outDir + QLatin1Char('/') + QFileInfo(docx).completeBaseName() + QStringLiteral(".pdf");
    const QStringList convert{QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir,
                              QFileInfo(docx).absoluteFilePath()};
    bool hung = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QFile::remove(made);
        hung = false;
        for (int restarts = 0; restarts <= maxRestarts; ++restarts) {
            if (const Failure f = startOffice(convert))
                return f;
            const QDeadlineTimer deadline(options_.startTimeoutMs + options_.renderTimeoutMs);
            while (!ended(*office_) && !deadline.hasExpired() && !abandoned_)
                office_->waitForFinished(100);
            if (office_->state() != QProcess::NotRunning) {
                hung = true;
                break;
            }
            if (office_->exitStatus() != QProcess::NormalExit || office_->exitCode() != restartRequested)
                break;
        }
        killAll();
        if (abandoned_)
            return cannotStart();
        if (!hung && QFileInfo(made).size() > 0) {
            if (made != QFileInfo(pdf).absoluteFilePath()) {
                QFile::remove(pdf);
                if (!QFile::rename(made, pdf))
                    return {QStringLiteral("LibreOffice未能生成打印文档。")};
            }
            return {};
        }
    }
    if (hung)
        return hungMessage(options_.startTimeoutMs + options_.renderTimeoutMs);
    return {QStringLiteral("LibreOffice未能生成打印文档。")};
}

}  // namespace kz::print
