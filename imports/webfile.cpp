/*
 * Turns the bytes of a web registration file into stored classes. parseWebFile splits, decodes and
 * format-checks every line first, so a malformed file is refused before any class is written.
 * readwebbm then hands the records one by one to savewebbm, which looks the class up, fills both
 * athlete tables through readPart, and calls checkClass before writeClass, since the latter stores
 * the events the former resolved. All records share one ImportRun, so an answer given for one
 * class holds for later ones.
 */
#include "imports/webfile.h"

#include "core/numtext.h"
#include "platform/text/namerule.h"
#include "platform/text/text.h"

#include <algorithm>
#include <QFile>

#include <cmath>

namespace kz::imports {

using kz::db::Database;

namespace {

// The digit tells which check failed: 1 nothing before the end line, 2 no start line, 3 the $
// parts, 4 the head's fields, 5 grade or class number.
QString formatError(int check) { return QStringLiteral("报名文件发现错误，请重新下载报名文件。") + QString::number(check); }

// Lines end with CR LF or a lone CR. A CR is never a later byte of a GBK
// or GB18030 character, so the bytes split before they are decoded.
std::vector<QByteArray> splitLines(const QByteArray &bytes)
{
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r')
            continue;
        lines.push_back(bytes.mid(start, i - start));
        // Steps over the LF of a CR LF, which would otherwise open the next line. An LF without a
        // CR ends nothing: "a\nb\rc" gives "a\nb" and "c".
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Keeps a last line without a CR; bytes that end in a line end add no empty line.
    if (start < bytes.size())
        lines.push_back(bytes.mid(start));
    return lines;
}

// The class number of a head: a number, rounded half to even; nothing when
// the text does not read as one.
std::optional<int> classNumber(const QString &field)
{
    const QString text = field.trimmed();
    if (!Module1::isNumericText(text))
        return std::nullopt;
    const double v = std::nearbyint(Module1::numericValue(text));
    // Infinity and NaN go before the clamp, which keeps the cast within int: 2.5 gives 2, 3.5
    // gives 4, 5000000 gives 1000000.
    if (!std::isfinite(v))
        return std::nullopt;
    return static_cast<int>(std::clamp(v, -1.0, 1.0e6));
}

}  // namespace

WebFile parseWebFile(const QByteArray &bytes)
{
    const std::vector<QByteArray> lines = splitLines(bytes);
    const QByteArray start("DAKZ3 start");
    const QByteArray end("DAKZ3 end");
    // The list runs from the last start line before the end line.
    std::size_t first = 0;
    // Without an end line the list runs to the end of the file.
    std::size_t stop = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == end) {
            stop = i;
            break;
        }
        if (lines[i] == start)
            first = i;
    }
    WebFile out;
    // An empty file or an end line at the very top. It also guards lines[first] below, which needs
    // one line at least.
    if (stop == 0) {
        out.refusal = formatError(1);
        return out;
    }
    // first is still 0 when no start line was met, so this one comparison covers that case too.
    if (lines[first] != start) {
        out.refusal = formatError(2);
        return out;
    }
    out.firstLine = static_cast<qsizetype>(first) + 2;
    for (std::size_t i = first + 1; i < stop; ++i) {
        // Written by the site's GB2312 pages from what browsers posted: GBK
        // as browsers write it, which GB18030 holds (CP936 lacks some of it).
        const auto text = kz::text::tryFromGb18030(lines[i]);
        if (!text) {
            out.records.clear();
            out.refusal = QStringLiteral("报名文件第%1行含有不能识别的字符，请重新下载报名文件。").arg(i + 1);
            return out;
        }
        out.records << *text;
    }
    // The refusal is put together before the call, while the record it quotes is still in the list
    // that is cleared here.
    auto refuse = [&out](const QString &refusal) {
        out.records.clear();
        out.refusal = refusal;
        return out;
    };
    for (const QString &record : out.records) {
        const QStringList parts = record.split(QLatin1Char('$'));
        // Head, men, women, and what follows the third $, which is not read.
        if (parts.size() != 4)
            return refuse(formatError(3) + kz::text::excerpt(record, 200));
        const QStringList head = parts[0].split(QLatin1Char('|'));
        if (head.size() != 3)
            return refuse(formatError(4));
        // A grade of blanks passes here; savewebbm refuses it for its own record only.
        if (!classNumber(head[1]) || head[0].isEmpty())
            return refuse(formatError(5));
    }
    return out;
}

namespace {

// One sex's part of a record into its athlete table; false when refused.
// head stands before every message.
bool readPart(const QString &part, int sex, const ClassInfo &info, const QString &head, EventResolver &resolver,
              const Asker &asker, AthleteTable &table)
{
    const SexLimits &l = info.limits[static_cast<std::size_t>(sex)];
    table.clear();
    if (l.perClass < 1)
        return true;  // no group of this sex: ignored
    const QString label = head + info.classLabel();
    const QString sexName = sex == 0 ? QStringLiteral("男") : QStringLiteral("女");
    // Each athlete ends with a %, so the count of % is the count of athletes. This bound also
    // keeps places[u] below in range.
    if (part.count(QLatin1Char('%')) > l.perClass) {
        asker.tell(label + sexName + QStringLiteral("子超过每组限报，请重新生成！"), QString());
        return false;
    }
    const QStringList entries = part.split(QLatin1Char('%'));
    struct Slot {
        QString name;
        QStringList individual;
        QStringList team;
    };
    // One slot for each athlete the limit allows; those not filled stay as rows with an empty
    // name.
    std::vector<Slot> places(static_cast<std::size_t>(l.perClass));
    if (entries.size() > 1 && !entries[0].trimmed().isEmpty()) {
        // The piece after the last % is no athlete, so the loop stops before it.
        for (qsizetype u = 0; u + 1 < entries.size(); ++u) {
            const QStringList fields = entries[u].split(QLatin1Char('|'));
            if (fields.size() != 2) {
                asker.tell(label + sexName + QStringLiteral("子报名时发生错误，请重新生成！"), QString());
                return false;
            }
            const kz::text::Name checked = kz::text::checkName(fields[0]);
            const QString &name = checked.text;
            // The slot stays free and its events are dropped without being looked at.
            if (name.isEmpty())
                continue;
            if (const QString refusal = nameRefusal(checked); !refusal.isEmpty()) {
                asker.tell(label + sexName + QStringLiteral("子第%1个运动员的姓名：").arg(u + 1) + refusal, QString());
                return false;
            }
            // Placed by position, not packed, so that slot numbers in later messages match the
            // athlete's place in the line.
            Slot &slot = places[static_cast<std::size_t>(u)];
            slot.name = name;
            const QStringList items = fields[1].split(QLatin1Char(';'));
            QStringList named;
            // As with %, the piece after the last ; is left out: "a;b;" holds two items.
            for (qsizetype k = 0; k + 1 < items.size(); ++k) {
                const QString item = items[k].trimmed();
                if (!item.isEmpty() && named.contains(item)) {
                    asker.tell(label + QStringLiteral("有") + sexName +
                                   QStringLiteral("运动员报了多个相同的项目，报名失败。"),
                               QString());
                    return false;
                }
                named << item;
                // An empty item between two ; is not skipped: it counts as unknown and refuses the
                // class.
                const int kind = item.isEmpty() ? 0 : resolver.getxmlx(item);
                if (kind == 0) {
                    asker.tell(label + QStringLiteral("报名失败,发现未知比赛项目：") + kz::text::excerpt(items[k]),
                               QString());
                    return false;
                }
                if (kind == 2) {
                    slot.team << item;
                } else {
                    // Combined events count here too, as getxmlx gives them kind 1. Team events
                    // have no limit here.
                    if (slot.individual.size() >= l.perAthlete) {
                        asker.tell(head + name + QStringLiteral("报名超过每人限报！"), QString());
                        return false;
                    }
                    slot.individual << item;
                }
            }
        }
    }
    // Team columns are as many as the longest team list needs, so that all rows get the same
    // length.
    qsizetype teamCells = 0;
    for (const Slot &s : places)
        teamCells = std::max(teamCells, s.team.size());
    // A cell's position tells its kind, so short lists are padded with "". With perAthlete 2, one
    // individual event a and one team event b give: name, a, "", b.
    for (const Slot &s : places) {
        QStringList row{s.name};
        for (int c = 0; c < l.perAthlete; ++c)
            row << s.individual.value(c);
        for (qsizetype c = 0; c < teamCells; ++c)
            row << s.team.value(c);
        table.push_back(row);
    }
    return true;
}

}  // namespace

bool savewebbm(Database &d, int meet, const QString &line, const RecordSource &source, ImportRun &run,
               QString *storedLabel)
{
    const Asker &asker = run.asker;
    const QString where = source.prefix();
    const QStringList parts = line.split(QLatin1Char('$'));
    const QStringList head = parts.value(0).split(QLatin1Char('|'));
    const QString gradeName = head.value(0).trimmed();
    if (gradeName.isEmpty()) {
        // Only blanks: a record without a grade to look up.
        asker.tell(where + QStringLiteral("本次运动会没有“") + kz::text::excerpt(head.value(0)) +
                       QStringLiteral("”这个年级参加！"),
                   QString());
        return false;
    }
    // A class the grade lacks is named as the file wrote it: a number too
    // large to hold must not be shown as another one.
    const QString classWritten = head.value(1).trimmed();
    // The number passed may be clamped, so the written text goes along for the message.
    LookupResult found = findClass(d, meet, gradeName, classNumber(classWritten).value_or(1), classWritten);
    if (found.status == Lookup::NoGrade || found.status == Lookup::NoClass) {
        asker.tell(where + found.message, QString());
        return false;
    }
    // Unlike the two cases above, this one brings no message of its own.
    if (found.status == Lookup::NoLimits) {
        asker.tell(where + QStringLiteral("报名失败！未找到班级：") + found.info.classLabel(), QString());
        return false;
    }
    // formRows stays false, so messages name an athlete by his number within the sex, not by a
    // table row.
    ClassRecord record;
    record.info = found.info;
    record.source = source;
    record.leaders = head.value(2).trimmed();
    if (const QString refusal = leadersRefusal(record.leaders); !refusal.isEmpty()) {
        asker.tell(where + record.info.classLabel() + QStringLiteral("的领队：") + refusal, QString());
        return false;
    }
    for (int sex = 0; sex < 2; ++sex)
        if (!readPart(parts.value(1 + sex), sex, record.info, where, run.events, asker,
                      record.tables[static_cast<std::size_t>(sex)]))
            return false;
    // Fills record.chosen, which writeClass stores; it needs both tables complete.
    if (!checkClass(record, where + record.info.classLabel(), run.events, asker))
        return false;
    if (writeClass(d, meet, record, run) != WriteResult::Stored)
        return false;
    if (storedLabel)
        *storedLabel = record.info.displayLabel();
    return true;
}

kz::task::RegistrationImportOutput readwebbm(Database &d, int meet, const QString &path, kz::task::Context &context,
                                             const Asker &asker)
{
    kz::task::RegistrationImportOutput out;
    context.setProgress(0);
    if (!meetTakesImports(d, meet, asker))
        return out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        asker.tell(QStringLiteral("无法读取文件：") + path, QString());
        return out;
    }
    const QString where = RecordSource{path}.prefix();
    // Refused unread beyond the limit; a file that says nothing of its size
    // (a pipe, a device) is read no further than that either.
    const QByteArray bytes = file.size() > webFileLimit ? QByteArray() : file.read(webFileLimit + 1);
    if (file.size() > webFileLimit || bytes.size() > webFileLimit) {
        asker.tell(where + QStringLiteral("报名文件超过%1MB，远大于任何学校的报名数据，不是正确的报名文件，未导入。")
                               .arg(webFileLimit >> 20),
                   QString());
        return out;
    }
    const WebFile web = parseWebFile(bytes);
    if (!web.refusal.isEmpty()) {
        asker.tell(where + web.refusal, QString());
        return out;
    }
    // Made once, outside the loop: a run per record would ask the same questions again.
    ImportRun run(d, meet, asker);
    const auto n = web.records.size();
    for (qsizetype k = 0; k < n; ++k) {
        QString label;
        // A refused or declined class does not end the loop, and classes stored before it stay
        // stored.
        if (savewebbm(d, meet, web.records[k], RecordSource{path, web.firstLine + k}, run, &label)) {
            out.lastStoredClass = label;
            ++out.storedClasses;
        }
        // Divided by n + 1, so the last record does not reach 1: three records end at 0.75.
        context.setProgress(static_cast<double>(k + 1) / static_cast<double>(n + 1));
    }
    return out;
}

}  // namespace kz::imports
