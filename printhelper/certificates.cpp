#include "printhelper/certificates.h"

#include "platform/print/print.h"
#include "printhelper/jobsindoubt.h"
#include "printhelper/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kz::printhelper {

CertificateJob readCertificateJob(const JobTree &job)
{
    CertificateJob j;
    j.meetName = headerField(job, 1);
    j.organiser = headerField(job, 2);
    j.printer = headerField(job, 4);
    j.templateNumber = headerField(job, 5) == QStringLiteral("2") ? 2 : 1;
    j.mixedTeam = headerField(job, 6) == QStringLiteral("3");
    j.event = headerField(job, 7);
    j.sex = headerField(job, 8);
    j.group = headerField(job, 9);
    for (qsizetype r = 1; r < job.size(); ++r) {
        // One certificate: cells each ended by "€", so the piece after the
        // last "€" is no cell. A short record is refused whole.
        const QList<QStringList> &pieces = job[r];
        if (pieces.size() != 1 || pieces[0].size() - 1 < 5) {
            j.records.emplace_back(std::nullopt);
            continue;
        }
        j.records.emplace_back(pieces[0].mid(0, pieces[0].size() - 1));
    }
    return j;
}

QString templateFile(const CertificateJob &job)
{
    return job.templateNumber == 2 ? QStringLiteral("Awards2.docx") : QStringLiteral("Awards1.docx");
}

QString certificateDate(const QDate &date)
{
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString CertificateFiller::prepare(kz::word::OpenedDocument &doc)
{
    boxes_ = doc.textBoxes();
    kinds_.clear();
    lowest_ = 0;
    static const std::vector<std::pair<QString, Kind>> names{
        {QStringLiteral("运动会名称"), Kind::MeetName}, {QStringLiteral("主办单位"), Kind::Organiser},
        {QStringLiteral("年级组别"), Kind::Group},      {QStringLiteral("比赛名"), Kind::EventName},
        {QStringLiteral("年级"), Kind::Grade},          {QStringLiteral("班级"), Kind::Class},
        {QStringLiteral("姓名"), Kind::Name},           {QStringLiteral("成绩"), Kind::Result},
        {QStringLiteral("名次数字"), Kind::PlaceNumber}, {QStringLiteral("日期"), Kind::Date},
        {QStringLiteral("班级+姓名"), Kind::ClassAndName}, {QStringLiteral("名次"), Kind::Place},
        {QStringLiteral("比赛"), Kind::Competition},    {QStringLiteral("性别"), Kind::Sex}};

    bool dated = false;
    for (kz::word::TextBox &box : boxes_) {
        if (box.name() != QStringLiteral("日期"))
            continue;
        // Kept on the page and legible, in front of the artwork.
        if (box.height() > 300)
            box.setHeight(300);
        if (box.width() > 80)
            box.setWidth(80);
        if (box.height() < 200)
            box.setHeight(200);
        if (box.width() < 36)
            box.setWidth(36);
        if (box.left() < 0)
            box.setLeft(0);
        if (box.left() > 360)
            box.setLeft(360);
        if (box.top() < 0)
            box.setTop(0);
        if (box.top() > 410)
            box.setTop(410);
        box.setFontColor(0x000000);
        if (box.fontSize() < 12)
            box.setFontSize(12);
        if (box.fontSize() > 40)
            box.setFontSize(40);
        box.bringToFront();
        dated = true;
        break;
    }
    if (!dated)
        return QStringLiteral("打印奖状必须有日期变量，没有日期变量无法打印！");

    for (kz::word::TextBox &box : boxes_) {
        box.removeFill();
        const QString name = box.name();
        Kind kind = Kind::None;
        for (const auto &[n, k] : names)
            if (n == name)
                kind = k;
        if (kind == Kind::None && box.text().startsWith(QStringLiteral("说明")))
            kind = Kind::Explanation;
        if (kind != Kind::None && kind != Kind::Explanation && kind != Kind::Date && box.top() < 410 &&
            box.top() > lowest_)
            lowest_ = box.top();
        kinds_.push_back(kind);
    }
    return QString();
}

void CertificateFiller::fill(const CertificateJob &job, const QStringList &cells, const QDate &today)
{
    const QString grade = cells.value(0), cls = cells.value(1), name = cells.value(2), result = cells.value(3),
                  place = cells.value(4);
    // Each certificate's own athlete's sex where the record carries it.
    const QString sex = cells.size() > 5 ? cells[5] : job.sex;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        kz::word::TextBox &box = boxes_[i];
        QString value;
        switch (kinds_[i]) {
        case Kind::None:
            continue;
        case Kind::Explanation:
            break;
        case Kind::MeetName:
            value = job.meetName;
            break;
        case Kind::Organiser:
            value = job.organiser;
            break;
        case Kind::Group:
            value = job.group;
            break;
        case Kind::EventName:
            value = job.event;
            break;
        case Kind::Grade:
            value = grade;
            break;
        case Kind::Class:
            value = cls;
            break;
        case Kind::Name:
            value = job.mixedTeam ? cls : name;
            break;
        case Kind::Result:
            value = result;
            break;
        case Kind::PlaceNumber:
            value = place;
            break;
        case Kind::Date:
            value = certificateDate(today);
            if (box.top() > lowest_ + 150)
                box.setTop(lowest_ + 150);
            break;
        case Kind::ClassAndName:
            value = job.mixedTeam ? cls : cls + QLatin1Char(' ') + name;
            break;
        case Kind::Place:
            value = QStringLiteral("第 ") + place + QStringLiteral(" 名");
            break;
        case Kind::Competition:
            value = job.mixedTeam ? job.group + QLatin1Char(' ') + job.event
                                  : job.group + QLatin1Char(' ') + sex + QLatin1Char(' ') + job.event;
            break;
        case Kind::Sex:
            value = sex;
            break;
        }
        box.setText(value);
    }
}

namespace {

// The athlete (a mixed team: the class) of certificate r, as "（…）", for
// the teacher to find it by.
QString whoOf(const CertificateJob &job, std::size_t r)
{
    QString who;
    if (r < job.records.size())
        if (const auto &cells = job.records[r])
            who = (job.mixedTeam ? cells->value(1) : cells->value(1) + QLatin1Char(' ') + cells->value(2)).trimmed();
    return who.isEmpty() ? QString() : QStringLiteral("（%1）").arg(who);
}

// Certificate numbers (0-based) as the teacher reads them: "第2、4至6张".
QString numbersOf(const std::vector<std::size_t> &certificates)
{
    QStringList runs;
    for (std::size_t i = 0; i < certificates.size();) {
        std::size_t j = i;
        while (j + 1 < certificates.size() && certificates[j + 1] == certificates[j] + 1)
            ++j;
        runs << (j == i ? QString::number(certificates[i] + 1)
                        : QStringLiteral("%1至%2").arg(certificates[i] + 1).arg(certificates[j] + 1));
        i = j + 1;
    }
    return QStringLiteral("第%1张").arg(runs.join(QStringLiteral("、")));
}

// Of the certificates sent before a stopped printer stopped the job, those
// still in its queue (printed once it is resumed) and those CUPS cancelled
// (0-based); the others came out.
struct InQueue {
    std::vector<std::size_t> waiting;
    std::vector<std::size_t> cancelled;
};

// For a job of several certificates that ended at certificate `stopped`
// (0-based) after `printed` were sent: how many came out and from which
// certificate (and athlete) on the rest were not printed, so that only those
// are printed again; empty for a job of one. With `unsure`, certificate
// `stopped` went to the print service whole and no answer came: it is named
// as one to look for at the printer, and the rest counted after it. With
// `queue`, of those sent some wait in a stopped printer's queue and some
// were cancelled: said apart, the cancelled to be printed again too.
QString stoppedAt(const CertificateJob &job, std::size_t stopped, int printed, bool unsure = false,
                  const InQueue &queue = {})
{
    const std::size_t total = job.records.size();
    if (total < 2)
        return QString();
    if (stopped >= total)
        return QStringLiteral("共%1张奖状，都已打印。").arg(total);
    if (!unsure) {
        const int came = printed - int(queue.waiting.size() + queue.cancelled.size());
        if (printed == 0)
            return QStringLiteral("共%1张奖状，都未打印。").arg(total);
        QString said = came > 0 ? QStringLiteral("共%1张奖状，已打印%2张；").arg(total).arg(came)
                                : QStringLiteral("共%1张奖状，").arg(total);
        if (!queue.waiting.empty())
            said += QStringLiteral("%1张（%2）在已暂停的打印机队列中，恢复这台打印机后会打印出来；")
                        .arg(queue.waiting.size())
                        .arg(numbersOf(queue.waiting));
        if (!queue.cancelled.empty())
            said += QStringLiteral("%1的打印任务已被取消，未打印；").arg(numbersOf(queue.cancelled));
        const std::size_t rest = total - stopped;
        return said + QStringLiteral("从第%1张%2起的%3张未打印，只需重新打印这%4张。")
                          .arg(stopped + 1)
                          .arg(whoOf(job, stopped))
                          .arg(rest)
                          .arg(rest + queue.cancelled.size());
    }
    QString said = printed == 0 ? QStringLiteral("共%1张奖状，").arg(total)
                                : QStringLiteral("共%1张奖状，已打印%2张；").arg(total).arg(printed);
    said += QStringLiteral("第%1张可能已经打印，请先查看打印机%2").arg(stopped + 1).arg(whoOf(job, stopped));
    if (const std::size_t rest = total - stopped - 1; rest > 0)
        said += QStringLiteral("；从第%1张%2起的%3张未打印").arg(stopped + 2).arg(whoOf(job, stopped + 1)).arg(rest);
    return said + QStringLiteral("。");
}

// Asks CUPS how far the certificates sent so far have come (their job ids
// beside their numbers): a stopped printer holds in its queue what it has not
// printed. One CUPS cannot tell of is taken to have come out, as sent.
InQueue askQueue(const std::vector<std::pair<std::size_t, int>> &sent)
{
    std::vector<int> ids;
    for (const auto &[certificate, jobId] : sent)
        ids.push_back(jobId);
    const std::vector<kz::print::JobState> states = kz::print::jobStates(ids);
    InQueue queue;
    for (std::size_t i = 0; i < sent.size() && i < states.size(); ++i) {
        if (states[i] == kz::print::JobState::Waiting)
            queue.waiting.push_back(sent[i].first);
        else if (states[i] == kz::print::JobState::NotPrinted)
            queue.cancelled.push_back(sent[i].first);
    }
    return queue;
}

}  // namespace

QString printjiangzhuang(const JobTree &tree, const QString &programDir, const QDate &today, const PrintRun &run)
{
    const CertificateJob job = readCertificateJob(tree);
    const QString source = QDir(programDir).absoluteFilePath(templateFile(job));
    if (!QFileInfo(source).isFile())
        return QStringLiteral("系统文件丢失,请重新安装程序!");
    // The printer before any rendering; a job with no whole record prints
    // nothing and needs none.
    const bool printable = std::any_of(job.records.begin(), job.records.end(), [](const auto &r) { return r.has_value(); });
    if (printable) {
        if (const auto failed = kz::print::checkPrinter(job.printer))
            return failed.message;
    }

    // The copy and every page rendered from it stay in the run's folder.
    const QDir work(run.folder);
    const QString copy = work.filePath(QStringLiteral("template.docx"));
    QFile::remove(copy);
    if (!QFile::copy(source, copy))
        return QStringLiteral("无法复制奖状模板，未打印。");
    QStringList problems;
    std::size_t r = 0;
    // The certificates sent to CUPS, with their jobs.
    std::vector<std::pair<std::size_t, int>> sent;
    // The job ends at certificate r: the cause, then what was printed. With
    // `unsure`, certificate r went to the print service whole; with
    // `queue`, some of those sent wait in a stopped printer's queue.
    const auto stop = [&](const QString &cause, bool unsure = false, const InQueue &queue = {}) {
        problems << cause;
        if (const QString where = stoppedAt(job, r, int(sent.size()), unsure, queue); !where.isEmpty())
            problems << where;
        return problems.join(QLatin1Char('\n'));
    };
    // A certificate that could not be made, as the job's words: a job of
    // several says after it how far it came, one of one that it was not
    // printed.
    const auto alone = [&](const QString &cause) {
        return job.records.size() < 2 ? notPrinted(cause, QStringLiteral("奖状")) : cause;
    };
    // Should this process end before the job does, its sender says this.
    run.report(stoppedAt(job, 0, 0));
    try {
        kz::word::OpenedDocument doc = kz::word::OpenedDocument::open(copy);
        CertificateFiller filler;
        if (const QString failed = filler.prepare(doc); !failed.isEmpty())
            return failed;
        for (; r < job.records.size(); ++r) {
            if (!job.records[r]) {
                problems << QStringLiteral("第%1张奖状的数据不全，未打印。").arg(r + 1);
                continue;
            }
            if (run.isCancelled())
                return stop(cancelledMessage());
            filler.fill(job, *job.records[r], today);
            const QString docx = work.filePath(QStringLiteral("certificate-%1.docx").arg(r + 1));
            const QString pdf = work.filePath(QStringLiteral("certificate-%1.pdf").arg(r + 1));
            doc.saveAs(docx);
            if (const auto failed = run.renderer->render(docx, pdf))
                return stop(alone(failed.message));
            if (run.isCancelled())
                return stop(cancelledMessage());
            int jobId = 0;
            // From the moment its document goes, this certificate may print.
            const auto handing = [&] {
                run.report(job.records.size() < 2 ? mayHavePrinted(QStringLiteral("奖状"))
                                                  : stoppedAt(job, r, int(sent.size()), true));
            };
            if (const auto failed =
                    sendPdf(pdf, job.printer, 1, QStringLiteral("奖状%1").arg(r + 1), jobId, handing)) {
                if (failed.handed && job.records.size() > 1)
                    return stop(failed.cause + QStringLiteral("。"), true);
                // Stopped: what it took before waits in its queue unless it
                // came out.
                if (failed.printerStopped && job.records.size() > 1)
                    return stop(failed.message, false, askQueue(sent));
                return stop(failed.message);
            }
            sent.emplace_back(r, jobId);
            run.report(stoppedAt(job, r + 1, int(sent.size())));
            run.note(QStringLiteral("Velpa: certificate %1, CUPS job %2").arg(r + 1).arg(jobId));
            // Done with: a long job keeps only what it still needs.
            QFile::remove(docx);
            QFile::remove(pdf);
        }
    } catch (const kz::word::Error &e) {
        return stop(alone(e.message()));
    }
    return problems.join(QLatin1Char('\n'));
}

QString printjiangzhuang(const JobTree &job, const QString &programDir, const QDate &today)
{
    const LocalRun local;
    return local.run() ? printjiangzhuang(job, programDir, today, *local.run()) : local.failure();
}

}  // namespace kz::printhelper
