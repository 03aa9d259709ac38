#include "registration/numbering.h"

#include "core/athletewriter.h"
#include "core/settingsrows.h"


#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

namespace kz::registration {

using kz::db::Database;

QString bibText(qint64 number, int digits) { return QString::number(number).rightJustified(digits, QLatin1Char('0')); }

NumberingKind numberingKind(Database &d)
{
    const auto row = kz::settingsrows::readPrintRow(d);
    if (!row)
        return NumberingKind::Missing;
    if (!row->numbering)
        return NumberingKind::Manual;
    switch (*row->numbering) {
    case 1:
        return NumberingKind::ThreeDigits;
    case 2:
        return NumberingKind::FourDigits;
    default:
        return NumberingKind::Manual;
    }
}

NumberingPlan planFullNumbering(Database &d, int meet, int start, int digits,
                                const std::function<void(int, int)> &progress)
{
    // Every athlete of the meet in one read, by class and sex in id order.
    std::map<std::tuple<qint64, qint64, qint64>, std::vector<std::pair<qint64, QString>>> byClass;
    for (const auto a : d.query(QStringLiteral("SELECT KZ56, KZ55, KZ54, KZ57, KZ51 FROM DAKZ15 WHERE KZ53 = ? "
                                               "ORDER BY KZ56, KZ55, KZ54, KZ57, rowid"),
                                {meet}))
        byClass[{a["KZ56"].toInt(), a["KZ55"].toInt(), a["KZ54"].toInt()}].emplace_back(a["KZ57"].toInt(),
                                                                                          a["KZ51"].toText());
    NumberingPlan plan;
    const auto classes = listbanji(d, meet);
    int n = start;
    int done = 0;
    for (const ClassRow &cls : classes) {
        if (progress)
            progress(++done, static_cast<int>(classes.size()));
        // A limit of 0 reads as 99, as adding an athlete does.
        const int limit = cls.limit > 0 ? cls.limit : 99;
        for (int sex : {1, 2}) {
            Surplus surplus{cls.gradeName, sex, cls.gradeId, cls.classNo, {}};
            const auto it = byClass.find({cls.gradeId, cls.classNo, sex});
            if (it != byClass.end()) {
                int k = 0;
                for (const auto &athlete : it->second) {
                    if (k < limit)
                        plan.bibs.emplace_back(athlete.first, bibText(n + k, digits));
                    else
                        surplus.athletes.push_back(athlete);
                    ++k;
                }
            }
            if (!surplus.athletes.empty())
                plan.surplus.push_back(std::move(surplus));
            n += limit;
        }
    }
    return plan;
}

void applyNumbering(Database &d, int meet, const NumberingPlan &plan)
{
    kz::db::Transaction t(d);
    for (const Surplus &s : plan.surplus)
        for (const auto &[id, name] : s.athletes)
            kz::athletewriter::deleteAthletes(d, meet,
                                              kz::athletewriter::Removal::shown({{id, s.gradeId, s.classNo, s.sex}, name}));
    for (const auto &[id, bib] : plan.bibs)
        d.exec(QStringLiteral("UPDATE DAKZ15 SET KZ50 = ? WHERE KZ53 = ? AND KZ57 = ?"), {bib, meet, id});
    t.commit();
}

QString surplusQuestion(const std::vector<Surplus> &surplus)
{
    QString text;
    for (const Surplus &s : surplus) {
        text += s.gradeName + (s.sex == 1 ? QStringLiteral("男运动员人数超过每组限报人数，多余的运动员将被删除！")
                                          : QStringLiteral("女运动员人数超过每组限报人数，多余的运动员将被删除！"));
        QStringList names;
        for (const auto &a : s.athletes)
            names << a.second;
        text += QStringLiteral("\n    ") + names.join(QStringLiteral("、")) + QLatin1Char('\n');
    }
    return text + QStringLiteral("真的要删除这些运动员并继续编排号码嘛？");
}

namespace {

// Only bibs of digits are numbers; they are compared by value, so "105"
// and "0105" are one number.
const char *const numericBib = "KZ50 <> '' AND trim(KZ50, '0123456789') = ''";

// The numbers in use, and for each the first number at or above it that is
// free: finding a free number costs next to nothing however many are in use.
class UsedNumbers {
public:
    void take(qint64 n) { next_[n] = n + 1; }
    qint64 firstFreeFrom(qint64 n)
    {
        qint64 free = n;
        for (auto it = next_.find(free); it != next_.end(); it = next_.find(free))
            free = it->second;
        // Every number passed on the way now points at the free one.
        for (auto it = next_.find(n); it != next_.end() && it->second != free; it = next_.find(n)) {
            n = it->second;
            it->second = free;
        }
        return free;
    }

private:
    std::unordered_map<qint64, qint64> next_;
};

// Takes every number of a list of numbers ("1,2,17").
void takeAll(UsedNumbers &used, const QString &list)
{
    qint64 n = 0;
    bool inNumber = false;
    for (const QChar ch : list) {
        if (ch.isDigit()) {
            n = n * 10 + ch.digitValue();
            inNumber = true;
        } else if (inNumber) {
            used.take(n);
            n = 0;
            inNumber = false;
        }
    }
    if (inNumber)
        used.take(n);
}

}  // namespace

int bibWidth(NumberingKind kind, const QString &lowest)
{
    switch (kind) {
    case NumberingKind::ThreeDigits:
        return 3;
    case NumberingKind::FourDigits:
        return 4;
    case NumberingKind::Manual:
    case NumberingKind::Missing:
        break;
    }
    return lowest.size() >= 4 ? 4 : 3;
}

int bibWidthFor(Database &d, int meet, qint64 gradeId, int classNo, int sex)
{
    const NumberingKind kind = numberingKind(d);
    if (kind == NumberingKind::ThreeDigits || kind == NumberingKind::FourDigits)
        return bibWidth(kind, QString());
    const auto lowest = d.query(QStringLiteral("SELECT KZ50 FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = ? "
                                               "AND KZ54 = ? AND ") +
                                    QLatin1String(numericBib) +
                                    QStringLiteral(" ORDER BY CAST(KZ50 AS INTEGER), rowid LIMIT 1"),
                                {meet, gradeId, classNo, sex});
    return bibWidth(kind, lowest.empty() ? QString() : lowest[0]["KZ50"].toText());
}

std::vector<std::pair<qint64, QString>> fillInBibs(Database &d, int meet, const std::function<void(int, int)> &progress)
{
    kz::db::Transaction t(d);
    const auto missing = d.query(QStringLiteral("SELECT KZ57, KZ56, KZ55 FROM DAKZ15 WHERE KZ53 = ? "
                                                "AND (KZ50 IS NULL OR KZ50 = '') ORDER BY KZ56, KZ55, KZ54, KZ57, rowid"),
                                 {meet});
    std::vector<std::pair<qint64, QString>> given;
    if (missing.empty())
        return given;

    // The bibs are read once, a class a row (a row a bib costs more than
    // the whole fill-in): the numbers in use, and each class's lowest with
    // its text (the width of the numbers counted down from it).
    const NumberingKind kind = numberingKind(d);
    UsedNumbers used;
    std::map<std::pair<qint64, qint64>, std::pair<qint64, QString>> lowest;  // (grade, class) -> value, text
    for (const auto b : d.query(QStringLiteral("SELECT KZ56, KZ55, MIN(CAST(KZ50 AS INTEGER)) AS v, KZ50, "
                                               "group_concat(CAST(KZ50 AS INTEGER)) AS numbers FROM DAKZ15 "
                                               "WHERE KZ53 = ? AND ") +
                                    QLatin1String(numericBib) + QStringLiteral(" GROUP BY KZ56, KZ55 ORDER BY KZ56, KZ55"),
                                {meet})) {
        takeAll(used, b["numbers"].toText());
        lowest[{b["KZ56"].toInt(), b["KZ55"].toInt()}] = {b["v"].toInt(), b["KZ50"].toText()};
    }

    const int all = static_cast<int>(missing.size());
    given.reserve(missing.size());
    for (const auto a : missing) {
        const std::pair<qint64, qint64> cls{a["KZ56"].toInt(), a["KZ55"].toInt()};
        const auto low = lowest.find(cls);
        const qint64 below = low == lowest.end() ? 1 : low->second.first - 1;
        const qint64 number = used.firstFreeFrom(std::max<qint64>(below, 1));
        const int digits = bibWidth(kind, low == lowest.end() ? QString() : low->second.second);
        const QString bib = bibText(number, digits);
        d.exec(QStringLiteral("UPDATE DAKZ15 SET KZ50 = ? WHERE KZ53 = ? AND KZ57 = ?"), {bib, meet, a["KZ57"]});
        // Later athletes see the number given: it is in use, and it may be
        // the class's new lowest.
        used.take(number);
        if (low == lowest.end() || number < low->second.first)
            lowest[cls] = {number, bib};
        given.emplace_back(a["KZ57"].toInt(), bib);
        if (progress)
            progress(static_cast<int>(given.size()), all);
    }
    t.commit();
    return given;
}

bool allNumbered(Database &d, int meet)
{
    return d.query(QStringLiteral("SELECT 1 FROM DAKZ15 WHERE KZ53 = ? AND (KZ50 IS NULL OR KZ50 = '') LIMIT 1"), {meet})
        .empty();
}

}  // namespace kz::registration
