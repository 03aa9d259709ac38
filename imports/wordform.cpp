#include "imports/wordform.h"

#include "core/meetdata.h"
#include "core/meetstore.h"
#include "core/module2.h"
#include "core/numtext.h"
#include "core/settingsrows.h"
#include "platform/text/namerule.h"
#include "platform/text/text.h"

#include <algorithm>
#include <QFileInfo>

#include <cmath>

namespace kz::imports {

using kz::db::Database;

FormPage formPage(Database &d)
{
    FormPage page;
    const auto row = kz::settingsrows::readPaperRow(d, kz::settingsrows::PaperOf::Documents);
    if (!row)
        return page;
    // A Null column keeps its default rather than a page of no size.
    const auto cm = [](const std::optional<qint64> &mm, int fallback) {
        return mm ? static_cast<int>(std::nearbyint(static_cast<double>(*mm) / 10.0)) : fallback;
    };
    page = {cm(row->width, page.width),   cm(row->height, page.height), cm(row->top, page.top),
            cm(row->bottom, page.bottom), cm(row->left, page.left),     cm(row->right, page.right)};
    return page;
}

TableShape formLimits(const SexLimits &limits)
{
    return {std::max(limits.perClass, 1), std::max(limits.perAthlete, 0)};
}

std::vector<FormGroup> formGroups(Database &d, int meet)
{
    std::vector<FormGroup> out;
    const auto rows = d.query(QStringLiteral("SELECT KZ96, KZ100, KZ105, KZ106, KZ102, KZ97, KZ138 FROM DAKZ6 "
                                             "WHERE KZ99 = ? ORDER BY KZ100, rowid"),
                              {meet});
    const auto combined = kz::meetstore::combinedEvents(d, meet);
    for (const auto row : rows) {
        const QString name = row["KZ96"].toText();
        const SexLimits l = limitsOf(row);
        const int sex = row["KZ105"].toInt() == 1 ? 0 : 1;
        auto it = std::find_if(out.begin(), out.end(), [&](const FormGroup &g) { return g.name == name; });
        if (it == out.end()) {
            FormGroup g;
            g.name = name;
            g.rules = l;
            out.push_back(g);
            it = out.end() - 1;
        }
        if (it->limits[static_cast<std::size_t>(sex)].groupId == 0)
            it->limits[static_cast<std::size_t>(sex)] = l;
    }

    // The competitions whose meet event and catalogue event are there, in
    // the order the entry lists give them.
    std::vector<kz::meetdata::CompetitionFacts> competitions;
    for (auto &f : kz::meetdata::meetCompetitions(d, meet))
        if (f.catalogue())
            competitions.push_back(std::move(f));
    std::stable_sort(competitions.begin(), competitions.end(), kz::meetdata::entryListOrder);
    for (FormGroup &g : out) {
        // The events of each sex, components of a combined event listed once
        // under its name, individual before team before mixed.
        std::array<QString, 2> individual, team;
        std::array<int, 2> teams{0, 0};
        QString mixed;
        for (int sex = 0; sex < 2; ++sex) {
            const int group = g.limits[static_cast<std::size_t>(sex)].groupId;
            if (group == 0)
                continue;
            QStringList listed;
            for (const kz::meetdata::CompetitionFacts &c : competitions) {
                if (c.competition.group != group)
                    continue;
                const int form = c.catalogue()->entryForm;
                const qint64 of = c.competition.combined;
                QString item = c.event->name;
                if (form == 1 && of > 0) {
                    item = combinedName(combined, of);
                    if (listed.contains(item))
                        continue;
                    listed << item;
                    individual[static_cast<std::size_t>(sex)] += item + QStringLiteral("；");
                } else if (form == 1) {
                    individual[static_cast<std::size_t>(sex)] += item + QStringLiteral("；");
                } else if (form == 2) {
                    team[static_cast<std::size_t>(sex)] += item + QStringLiteral("；");
                    ++teams[static_cast<std::size_t>(sex)];
                } else {
                    mixed += item + QStringLiteral("[男女混合]；");
                    ++teams[static_cast<std::size_t>(sex)];
                }
            }
        }
        g.teamColumns = std::max(teams[0], teams[1]);
        auto teamPart = [&](const QString &own) {
            return own.isEmpty() && mixed.isEmpty() ? QString() : QStringLiteral("\r\n   集体比赛：") + own + mixed;
        };
        if (individual[0] == individual[1] && team[0] == team[1])
            g.eventText = individual[0] + teamPart(team[0]);
        else
            g.eventText = QStringLiteral("\r\n男子：") + individual[0] + teamPart(team[0]) +
                          QStringLiteral("\r\n女子：") + individual[1] + teamPart(team[1]);

        const auto grades = d.query(QStringLiteral("SELECT g.KZ107, g.KZ110, g.KZ111 FROM DAKZ13 g "
                                                   "JOIN DAKZ17 gg ON gg.KZ201 = g.KZ121 WHERE gg.KZ200 = ? "
                                                   "ORDER BY g.KZ109, g.rowid"),
                                    {g.name});
        for (const auto gr : grades)
            g.grades.push_back({gr["KZ107"].toText(), gr["KZ110"].toText(), static_cast<int>(gr["KZ111"].toInt())});
    }
    return out;
}

QString formClassLabel(const FormGrade &grade, int classNo)
{
    if (grade.classes < 2)
        return {};
    return QLatin1Char('(') + QString::number(classNo) + QLatin1Char(')') + grade.unitWord;
}

QString formPath(const QString &folder, const QString &gradeName, const QString &classLabel)
{
    return folder + Module2::safeFileName(gradeName + classLabel + QStringLiteral("报名表")) + QStringLiteral(".docx");
}

FormDocument buildForm(const QString &meetName, const FormGroup &group, const QString &gradeName,
                       const QString &classLabel, const FormPage &page)
{
    using namespace kz::word;
    FormDocument form;
    Document &doc = form.document;
    doc.setPage({page.width * 10.0, page.height * 10.0, page.top * 10.0, page.bottom * 10.0, page.left * 10.0,
                 page.right * 10.0});
    const QString font = QStringLiteral("宋体");
    const QString crlf = QStringLiteral("\r\n");
    const double rowHeightCm = 20.0 / 72.0 * 2.54;  // 20 points

    doc.lastParagraph().setFontName(font).setFontSize(16).setAlignment(Align::Center);
    doc.insertAfter(meetName + QStringLiteral("报名表") + crlf);

    const SexLimits &r = group.rules;
    QString rule3 = QStringLiteral("3、报名条件：每组（男女各为一组）限报") + QString::number(r.perClass) +
                    QStringLiteral("人，每人限报") + QString::number(r.perAthlete) + QStringLiteral("项，每项限报") +
                    QString::number(r.perEvent) + QStringLiteral("人，");
    if (r.combined > 0)
        rule3 += QStringLiteral("全能运动员限报") + QString::number(r.combined) + QStringLiteral("项，");
    rule3 += QStringLiteral("集体项目不在限制范围之内！");
    doc.lastParagraph().setFontName(font).setFontSize(12).setBold(false).setAlignment(Align::Left);
    doc.insertAfter(QStringLiteral("报名需知：") + crlf +
                    QStringLiteral("1、为保证成功电子报名，请不要修改本文档内的已有文字，运动员所报比赛项目名称应该同本文档"
                                   "内提供的可报项目名称一致，建议使用复制粘贴！") +
                    crlf + QStringLiteral("2、比赛项目：") + group.eventText + crlf + rule3 + crlf + crlf);

    doc.lastParagraph().setAlignment(Align::Center);
    Table classTable = doc.addTable(2, 3, TableBehavior::Word9, AutoFit::Fixed);
    classTable.setRowHeights(rowHeightCm);
    classTable.cell(1, 1).setText(QStringLiteral("年级"));
    classTable.cell(1, 2).setText(QStringLiteral("班级"));
    classTable.cell(1, 3).setText(QStringLiteral("领队(可多人)"));
    classTable.cell(2, 1).setText(gradeName);
    classTable.cell(2, 2).setText(classLabel);
    form.tables.push_back(classTable);

    const int t = group.teamColumns;
    for (int sex = 0; sex < 2; ++sex) {
        const TableShape shape = formLimits(group.limits[static_cast<std::size_t>(sex)]);
        const int p = shape.individual;
        doc.lastParagraph().setFontName(font).setFontSize(12).setBold(false).setAlignment(Align::Center);
        doc.insertAfter((sex == 0 ? QStringLiteral("------男运动员报名表------")
                                  : QStringLiteral("------女运动员报名表------")) +
                        crlf);
        doc.lastParagraph().setAlignment(Align::Center);
        Table table = doc.addTable(shape.rows + 1, p + t + 1, TableBehavior::Word9, AutoFit::Fixed);
        // The right-hand group first, so the left merge still finds its columns.
        if (t > 1)
            table.cell(1, p + 2).merge(table.cell(1, p + t + 1));
        if (p > 1)
            table.cell(1, 2).merge(table.cell(1, p + 1));
        table.cell(1, 1).setText(QStringLiteral("姓名"));
        if (p > 0)
            table.cell(1, 2).setText(QStringLiteral("个人单项"));
        if (t > 0)
            table.cell(1, p > 0 ? 3 : 2).setText(QStringLiteral("团体项目"));
        form.tables.push_back(table);
    }
    return form;
}

void makedocbm(Database &d, int meet, const QString &meetName, const QString &folder, kz::task::Context &context,
               const Asker &asker)
{
    const FormPage page = formPage(d);
    const std::vector<FormGroup> groups = formGroups(d, meet);
    const auto g = groups.size();
    for (std::size_t i = 0; i < g; ++i) {
        const FormGroup &group = groups[i];
        const auto n = group.grades.size();
        for (std::size_t gi = 0; gi < n; ++gi) {
            const FormGrade &grade = group.grades[gi];
            for (int k = 1; k <= grade.classes; ++k) {
                if (context.cancelled())
                    return;
                context.setProgress((static_cast<double>(i) + (static_cast<double>(gi) +
                                                               static_cast<double>(k - 1) / grade.classes) /
                                                                  static_cast<double>(n)) /
                                    static_cast<double>(g));
                const QString label = formClassLabel(grade, k);
                context.setStatus(QStringLiteral("正在生成") + grade.name + label + QStringLiteral("报名表……"));
                const QString path = formPath(folder, grade.name, label);
                if (QFileInfo::exists(path)) {
                    asker.tell(QStringLiteral("文件:“") + path + QStringLiteral("”已存在!无法生成该班级电子报名表。"),
                               QString());
                    asker.tell(QStringLiteral("输出") + path + QStringLiteral("失败!"), QString());
                } else {
                    try {
                        FormDocument form = buildForm(meetName, group, grade.name, label, page);
                        form.document.save(path);
                    } catch (const kz::word::Error &) {
                        asker.tell(QStringLiteral("输出") + path + QStringLiteral("失败!"), QString());
                    }
                }
                context.pump();
            }
        }
    }
    context.setStatus(QStringLiteral("输出完成，正在关闭……"));
}

// --- reading a filled-in form ----------------------------------------------------------------

QString trimcell(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\a'));
    // Blanks of every kind go as a name's do, before the mark that may
    // hold one.
    s = kz::text::strippedOfBlanks(s);
    for (const QString &gone : {QStringLiteral("；"), QStringLiteral("，"), QStringLiteral("。"), QStringLiteral("、"),
                                QStringLiteral(";"), QStringLiteral(","), QStringLiteral("."),
                                QStringLiteral("[男女混合]")})
        s.remove(gone);
    // A line break or tab at either end (Shift+Enter in an empty cell) is
    // layout, not text: such a cell is empty.
    return s.trimmed();
}

kz::text::Name namecell(const QString &text)
{
    // Not trimcell: its line ends and punctuation belong to event cells. A
    // paragraph break inside is a line break, which the rule refuses, and
    // "买买提.艾力" keeps its dot; empty paragraphs around the name are
    // layout, which goes as white space.
    return kz::text::checkName(text);
}

namespace {

// A cell the form lacks (merged or deleted): the form is passed over.
struct MissingCell {};

QString cellOf(const kz::word::ReadTable &t, int row, int col)
{
    if (!t.hasCell(row, col))
        throw MissingCell{};
    return t.cellText(row, col);
}

// What stays of a class cell without blanks and brackets, half- and
// full-width: the symbols Module1::delfuhao takes, then the rest.
QString bareClassText(QString text)
{
    Module1::delfuhao(text);
    text.removeIf([](QChar c) { return c.isSpace(); });
    for (const QString &gone : {QStringLiteral("（"), QStringLiteral("）"), QStringLiteral("【"), QStringLiteral("】")})
        text.remove(gone);
    return text;
}

// The name cells of a form's athlete tables as the name rule read them, one
// per table row: 0 men, 1 women.
using NameCells = std::array<std::vector<kz::text::Name>, 2>;

// The athlete tables' names and rows without a name but with events: the
// names pass the typed rule (else the form is refused, the user told), the
// nameless rows are noted for the success message.
bool checkNames(ClassRecord &record, const NameCells &names, const QString &prefix, const Asker &asker)
{
    const QString where = prefix + record.info.displayLabel();
    if (const QString refusal = leadersRefusal(record.leaders); !refusal.isEmpty()) {
        asker.tell(where + QStringLiteral("的领队：") + refusal, QString());
        return false;
    }
    for (int sex = 0; sex < 2; ++sex) {
        if (record.info.limits[static_cast<std::size_t>(sex)].perClass < 1)
            continue;  // ignored by the store
        const AthleteTable &table = record.tables[static_cast<std::size_t>(sex)];
        for (std::size_t slot = 0; slot < table.size(); ++slot) {
            const QStringList &row = table[slot];
            const QString rowText = record.slotText(sex, slot);
            if (row.value(0).isEmpty()) {
                if (std::any_of(row.begin() + 1, row.end(), [](const QString &cell) { return !cell.isEmpty(); }))
                    record.namelessRows << rowText;
                continue;
            }
            if (const QString refusal = nameRefusal(names[static_cast<std::size_t>(sex)][slot]); !refusal.isEmpty()) {
                asker.tell(where + rowText + QStringLiteral("的姓名：") + refusal, QString());
                return false;
            }
        }
    }
    return true;
}

// The class a form's class cell names, for a grade of classCount classes
// whose unit word is unitWord (as a rule 班): the first number in it, read as
// Module1::getnumintext reads it, full-width digits as digits. A cell
// without a number names a class only in a grade of one class, and only when
// it holds nothing else but blanks, brackets and the unit word.
struct ClassCell {
    int number = 0;         // 1.., or 0: none, or too large to read
    bool hasDigit = false;  // the cell holds a digit
};

ClassCell classCell(const QString &text)
{
    QString cell = text;
    for (QChar &c : cell)
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)  // full-width ０ to ９
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    ClassCell out;
    QString cleaned = cell;
    kz::Problems tooLarge;
    const int number = Module1::getnumintext(cleaned, tooLarge);
    out.hasDigit = std::any_of(cleaned.begin(), cleaned.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
    out.number = tooLarge.isEmpty() ? std::max(number, 0) : 0;
    return out;
}

// Why the cell names no class of the grade, naming the cell's text ("" when
// it does, or when only the grade's class count refuses the number:
// findClass says so).
QString classCellRefusal(const ClassCell &cell, const QString &text, const ClassInfo &grade)
{
    if (cell.hasDigit)
        return cell.number < 1 ? noSuchClass(grade.gradeName, kz::text::excerpt(text.trimmed())) : QString();
    // A grade of one class needs no number: its form leaves the cell empty.
    if (grade.classCount == 1 && bareClassText(text).remove(grade.unitWord).isEmpty())
        return QString();
    const QString how = QStringLiteral("，请用数字写明是%1的几%2，如“(1)%2”。").arg(grade.gradeName, grade.unitWord);
    if (bareClassText(text).isEmpty())
        return QStringLiteral("报名表的班级栏是空的") + how;
    return QStringLiteral("报名表的班级栏“") + kz::text::excerpt(text.trimmed()) + QStringLiteral("”中没有班级号") + how;
}

}  // namespace

bool savedocbm(Database &d, int meet, const QString &path, ImportRun &run, QString *storedLabel, QString *unreadable)
{
    const Asker &asker = run.asker;
    const RecordSource source{path};
    const QString prefix = source.prefix();
    const auto passOver = [unreadable](const QString &why) {
        if (unreadable)
            *unreadable = why;
        return false;
    };
    std::optional<kz::word::OpenedDocument> doc;
    try {
        doc.emplace(kz::word::OpenedDocument::open(path));
    } catch (const kz::word::Error &e) {
        return passOver(e.message());
    }
    const auto &tables = doc->tables();
    // An athlete table needs a name column and one event column at least.
    if (tables.size() != 3 || tables[0].rows() < 2 || tables[0].columns() < 3 || tables[1].rows() < 2 ||
        tables[2].rows() < 2 || tables[1].columns() < 2 || tables[2].columns() < 2) {
        asker.tell(prefix + QStringLiteral("不是正确的报名表文件!"), QString());
        return false;
    }
    try {
        QString gradeName = cellOf(tables[0], 2, 1);
        gradeName.remove(QLatin1Char(' '));
        if (gradeName.isEmpty())
            return passOver(QStringLiteral("报名表中没有填写年级。"));
        // A class cell that names no class of the grade is refused: read as
        // class 1 it would replace that class's athletes.
        const QString classText = cellOf(tables[0], 2, 2);
        const ClassCell cell = classCell(classText);
        const LookupResult found =
            findClass(d, meet, gradeName, std::max(cell.number, 1), kz::text::excerpt(classText.trimmed()));
        if (found.status == Lookup::NoGrade) {
            asker.tell(prefix + found.message, QString());
            return false;
        }
        if (const QString refusal = classCellRefusal(cell, classText, found.info); !refusal.isEmpty()) {
            asker.tell(prefix + refusal, QString());
            return false;
        }
        if (found.status == Lookup::NoClass) {
            asker.tell(prefix + found.message, QString());
            return false;
        }
        ClassRecord record;
        record.info = found.info;
        record.source = source;
        record.formRows = true;
        record.leaders = cellOf(tables[0], 2, 3).remove(QLatin1Char('\r')).trimmed();

        bool anyName = false;
        NameCells names;
        for (int sex = 0; sex < 2; ++sex) {
            const kz::word::ReadTable &t = tables[static_cast<std::size_t>(sex) + 1];
            AthleteTable &table = record.tables[static_cast<std::size_t>(sex)];
            for (int r = 2; r <= t.rows(); ++r) {
                names[static_cast<std::size_t>(sex)].push_back(namecell(cellOf(t, r, 1)));
                QStringList row{names[static_cast<std::size_t>(sex)].back().text};
                anyName = anyName || !row[0].isEmpty();
                for (int c = 2; c <= t.columns(); ++c) {
                    const QString text = trimcell(cellOf(t, r, c));
                    if (!text.isEmpty() && row.indexOf(text, 1) > 0) {
                        asker.tell(prefix + (sex == 0 ? QStringLiteral("有男运动员报了多个相同的项目，报名失败。")
                                                      : QStringLiteral("有女运动员报了多个相同的项目，报名失败。")),
                                   QString());
                        return false;
                    }
                    row << text;
                }
                table.push_back(row);
            }
        }
        const auto &limits = record.info.limits;
        // One slot per table is a form of no registration, unless the
        // limit itself is one athlete: the writer laid that out.
        if (tables[1].rows() == 2 && tables[2].rows() == 2 && limits[0].perClass != 1 && limits[1].perClass != 1) {
            asker.tell(path + QStringLiteral(",未发现报名信息!"), QString());
            return false;
        }
        if (found.status == Lookup::NoLimits) {
            asker.tell(prefix + QStringLiteral("未找到报名的班级!请检查报名表中的班级项!"), QString());
            return false;
        }
        for (int sex = 0; sex < 2; ++sex) {
            const SexLimits &l = limits[static_cast<std::size_t>(sex)];
            if (l.perClass < 1)
                continue;
            const kz::word::ReadTable &t = tables[static_cast<std::size_t>(sex) + 1];
            if (t.rows() - 1 != l.perClass) {
                asker.tell(prefix + QStringLiteral("报名人数不符，您的表格行数不正确，请重新生成报名表。"), QString());
                return false;
            }
            const int columns = formLimits(l).individual + 1;
            if (t.columns() < columns)
                return passOver(athleteTableName(sex) + QStringLiteral("只有%1列，填不下每人限报的项目（需要%2列）。")
                                                            .arg(t.columns())
                                                            .arg(columns));
        }
        if (!checkNames(record, names, prefix, asker))
            return false;
        // Nameless rows' events are resolved and counted before an empty
        // form is refused.
        if (!checkClass(record, prefix, run.events, asker))
            return false;
        if (!anyName) {
            asker.tell(path + QStringLiteral("报名表为空！"), QString());
            return false;
        }
        if (writeClass(d, meet, record, run) != WriteResult::Stored)
            return false;
        if (storedLabel)
            *storedLabel = record.info.displayLabel();
        return true;
    } catch (const MissingCell &) {
        return passOver(QStringLiteral("报名表中有合并或删除了的单元格。"));
    }
}

kz::task::RegistrationImportOutput readdocbm(Database &d, int meet, const QStringList &files,
                                             kz::task::Context &context, const Asker &asker)
{
    kz::task::RegistrationImportOutput out;
    if (!meetTakesImports(d, meet, asker))
        return out;
    ImportRun run(d, meet, asker);
    QStringList unread;
    const auto n = files.size();
    for (qsizetype i = 0; i < n; ++i) {
        context.setProgress(static_cast<double>(i) / static_cast<double>(n));
        QString label;
        QString why;
        if (savedocbm(d, meet, files[i], run, &label, &why)) {
            out.lastStoredClass = label;
            ++out.storedClasses;
        } else if (!why.isEmpty()) {
            unread << files[i] + QStringLiteral("：") + why;
        }
    }
    // Named after the import, so that with several forms chosen the user
    // learns which classes are missing.
    if (!unread.isEmpty())
        asker.tell(QStringLiteral("以下文件不能作为报名表读取，没有导入：\r\n") + unread.join(QStringLiteral("\r\n")),
                   QString());
    return out;
}

}  // namespace kz::imports
