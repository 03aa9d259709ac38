/*
 * Reads and writes the catalogue tables with parameterised SQL, turning rows into plain structs
 * and reporting refusals through return values. Additions draw their id from nextId and insert the
 * row within one transaction, so the two belong together. Apart from addGrade, which tests for
 * taken names itself, the writes do not check for duplicates or for use by a meet or event;
 * callers run the matching lookup first. No state is kept between calls: everything goes through
 * the Database passed in.
 */
#include "settings/catalogue.h"

#include "core/meetdata.h"
#include "core/meets.h"
#include "core/meetstore.h"

namespace kz::settings {

using kz::db::Database;

namespace {

// Only the presence of a row counts, so the callers select a constant 1 and stop at the first
// match.
bool found(Database &d, const QString &sql, const kz::db::Params &params)
{
    return !d.query(sql, params).empty();
}

// An empty optional means that no row matched. A row whose column is blank still gives a filled
// optional, so callers must test the optional and not the text.
std::optional<QString> firstName(Database &d, const QString &sql, const kz::db::Params &params,
                                 const char *column)
{
    const kz::db::Result r = d.query(sql, params);
    if (r.empty())
        return std::nullopt;
    return r[0][column].toText();
}

// Reads columns by position: the query has to select the name first and the id second.
std::vector<NamedId> namedIds(Database &d, const QString &sql)
{
    std::vector<NamedId> out;
    for (const auto row : d.query(sql))
        out.push_back({row.at(0).toText(), row.at(1).toInt()});
    return out;
}

}  // namespace

// --- grade groups ---------------------------------------------------------------

std::vector<GradeGroupRow> gradeGroups(Database &d)
{
    std::vector<GradeGroupRow> out;
    for (const auto row : d.query(QStringLiteral("SELECT KZ200, KZ202, KZ201 FROM DAKZ17 ORDER BY KZ201, rowid")))
        out.push_back({row["KZ200"].toText(), row["KZ202"].toText(), row["KZ201"].toText()});
    return out;
}

std::vector<NamedId> gradeGroupChoices(Database &d)
{
    return namedIds(d, QStringLiteral("SELECT KZ200, KZ201 FROM DAKZ17 ORDER BY rowid"));
}

bool gradeGroupExists(Database &d, const QString &name)
{
    return found(d, QStringLiteral("SELECT 1 FROM DAKZ17 WHERE KZ200 = ? ORDER BY rowid LIMIT 1"), {name});
}

qint64 addGradeGroup(Database &d, const QString &name, const QString &description)
{
    kz::db::Transaction t(d);
    // Taken inside the transaction so that the id is still the next free one when the row is
    // inserted.
    const qint64 id = d.nextId("DAKZ17", "KZ201");
    d.exec(QStringLiteral("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES(?, ?, ?)"), {name, id, description});
    t.commit();
    return id;
}

// Looks in two places because a meet can depend on a group in two ways. Competition groups (DAKZ6)
// hold the group's name, whereas athletes lead to it through their grade's group id, so the caller
// must pass the name and id of the same group.
std::optional<QString> meetUsingGradeGroup(Database &d, qint64 groupId, const QString &name)
{
    // A hit here ends the search, so a meet found by name is reported before one found through its
    // athletes.
    if (auto m = firstName(d,
                           QStringLiteral("SELECT m.KZ22 FROM DAKZ6 g JOIN DAKZ7 m ON m.KZ20 = g.KZ99 "
                                          "WHERE g.KZ96 = ? ORDER BY g.rowid LIMIT 1"),
                           {name}, "KZ22"))
        return m;
    // The athleteGrade fragment supplies the join to the grade table under the alias gr, which the
    // WHERE and ORDER BY parts rely on.
    return firstName(d,
                     QStringLiteral("SELECT m.KZ22 FROM DAKZ15 a") + kz::meetdata::sql::athleteGrade() +
                         QStringLiteral(" JOIN DAKZ7 m ON m.KZ20 = a.KZ53 WHERE gr.KZ121 = ? "
                                        "ORDER BY gr.KZ109, gr.rowid, a.rowid LIMIT 1"),
                     {groupId}, "KZ22");
}

void deleteGradeGroup(Database &d, qint64 groupId)
{
    kz::db::Transaction t(d);
    // The grades have to go too: grades() joins to the group and would no longer list them, yet
    // their names would still count as taken in addGrade.
    d.exec(QStringLiteral("DELETE FROM DAKZ13 WHERE KZ121 = ?"), {groupId});
    d.exec(QStringLiteral("DELETE FROM DAKZ17 WHERE KZ201 = ?"), {groupId});
    t.commit();
}

// --- grades ---------------------------------------------------------------------

std::vector<GradeRow> grades(Database &d)
{
    std::vector<GradeRow> out;
    for (const auto row : d.query(QStringLiteral("SELECT g.KZ107, g.KZ113, g.KZ111, g.KZ109, z.KZ200 FROM DAKZ13 g "
                                                 "JOIN DAKZ17 z ON z.KZ201 = g.KZ121 ORDER BY g.KZ109, g.rowid")))
        out.push_back({row["KZ107"].toText(), row["KZ113"].toText(), row["KZ111"].toText(), row["KZ109"].toText(),
                       row["KZ200"].toText()});
    return out;
}

std::optional<QString> meetUsingGrade(Database &d, qint64 gradeId)
{
    return firstName(d,
                     QStringLiteral("SELECT m.KZ22 FROM DAKZ15 a JOIN DAKZ7 m ON m.KZ20 = a.KZ53 "
                                    "WHERE a.KZ56 = ? ORDER BY a.rowid LIMIT 1"),
                     {gradeId}, "KZ22");
}

// Does not look for athletes of the grade; meetUsingGrade answers that and has to be asked
// beforehand.
void deleteGrade(Database &d, qint64 gradeId)
{
    d.exec(QStringLiteral("DELETE FROM DAKZ13 WHERE KZ109 = ?"), {gradeId});
}

// Tests the full name before the short name, so a grade that clashes on both reports NameTaken.
// Both tests come before the transaction, and a refusal writes nothing.
NewGradeResult addGrade(Database &d, int currentMeet, const NewGrade &grade)
{
    if (found(d, QStringLiteral("SELECT 1 FROM DAKZ13 WHERE KZ107 = ? ORDER BY rowid LIMIT 1"), {grade.name}))
        return NewGradeResult::NameTaken;
    if (found(d, QStringLiteral("SELECT 1 FROM DAKZ13 WHERE KZ113 = ? ORDER BY rowid LIMIT 1"), {grade.shortName}))
        return NewGradeResult::ShortNameTaken;
    kz::db::Transaction t(d);
    const qint64 id = d.nextId("DAKZ13", "KZ109");
    // KZ108 is written as a fixed 1, so the seven values bind to the other seven columns in the
    // order listed.
    d.exec(QStringLiteral("INSERT INTO DAKZ13(KZ107, KZ108, KZ109, KZ110, KZ111, KZ112, KZ113, KZ121) "
                          "VALUES(?, 1, ?, ?, ?, ?, ?, ?)"),
           {grade.name, id, grade.classUnit, grade.classes, grade.description, grade.shortName, grade.groupId});
    // The zero test comes first so that meetClosed is asked only about a real meet. The grade row
    // is already inserted at this point, and the accounts refer to its new id; a grade with 3
    // classes asks for accounts 1 to 3.
    if (currentMeet != 0 && !kz::meets::meetClosed(d, currentMeet)) {
        // A failure leaves by exception before the commit, so the new grade is rolled back along
        // with any accounts.
        try {
            kz::meetstore::addClassAccounts(d, currentMeet, id, 1, grade.classes);
        } catch (const kz::meetstore::StoreError &e) {
            // The grade window reports data-file errors: keep that one path.
            throw kz::db::Error(kz::db::Error::Kind::Logic, 0, e.message());
        }
    }
    t.commit();
    return NewGradeResult::Added;
}

bool classHasAthletes(Database &d, int meet, qint64 gradeId, int classNumber)
{
    return found(d,
                 QStringLiteral("SELECT 1 FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = ? "
                                "ORDER BY rowid LIMIT 1"),
                 {meet, gradeId, classNumber});
}

// Changes the number alone. When lowering it, say from 6 to 4, the caller can ask classHasAthletes
// about classes 5 and 6 first.
bool setClassCount(Database &d, qint64 gradeId, int classes)
{
    return d.exec(QStringLiteral("UPDATE DAKZ13 SET KZ111 = ? WHERE KZ109 = ?"), {classes, gradeId}) > 0;
}

// --- venues ---------------------------------------------------------------------

std::vector<VenueRow> venues(Database &d)
{
    std::vector<VenueRow> out;
    for (const auto row : d.query(QStringLiteral("SELECT KZ78, KZ79, KZ80, KZ81, KZ77 FROM DAKZ10 ORDER BY KZ77, rowid")))
        out.push_back({row["KZ78"].toText(), row["KZ79"].toText(), row["KZ80"].toText(), row["KZ81"].toText(),
                       row["KZ77"].toText()});
    return out;
}

std::vector<NamedId> venueChoices(Database &d)
{
    return namedIds(d, QStringLiteral("SELECT KZ78, KZ77 FROM DAKZ10 ORDER BY rowid"));
}

bool venueExists(Database &d, const QString &name)
{
    return found(d, QStringLiteral("SELECT 1 FROM DAKZ10 WHERE KZ78 = ? ORDER BY rowid LIMIT 1"), {name});
}

qint64 addVenue(Database &d, const QString &name, int size, const QString &unit, const QString &description)
{
    kz::db::Transaction t(d);
    const qint64 id = d.nextId("DAKZ10", "KZ77");
    d.exec(QStringLiteral("INSERT INTO DAKZ10(KZ77, KZ78, KZ79, KZ80, KZ81) VALUES(?, ?, ?, ?, ?)"),
           {id, name, size, unit, description});
    t.commit();
    return id;
}

std::optional<QString> eventUsingVenue(Database &d, qint64 venueId)
{
    return firstName(d, QStringLiteral("SELECT KZ88 FROM DAKZ8 WHERE KZ92 = ? ORDER BY KZ91, rowid LIMIT 1"),
                     {venueId}, "KZ88");
}

// Neither firstUserVenue nor eventUsingVenue is consulted here; the caller settles both before
// deleting.
bool deleteVenue(Database &d, qint64 venueId)
{
    return d.exec(QStringLiteral("DELETE FROM DAKZ10 WHERE KZ77 = ?"), {venueId}) > 0;
}

// The unit is read first because it doubles as the existence test: without a row nothing is
// updated. A venue with a blank unit still counts as found.
std::optional<QString> setVenueSize(Database &d, qint64 venueId, int size)
{
    const auto unit =
        firstName(d, QStringLiteral("SELECT KZ80 FROM DAKZ10 WHERE KZ77 = ? ORDER BY rowid LIMIT 1"), {venueId}, "KZ80");
    if (!unit)
        return std::nullopt;
    d.exec(QStringLiteral("UPDATE DAKZ10 SET KZ79 = ? WHERE KZ77 = ?"), {size, venueId});
    return unit;
}

// --- scoring systems ------------------------------------------------------------

std::vector<ScoringRow> scoringSystems(Database &d)
{
    std::vector<ScoringRow> out;
    // A NULL number of places stays an empty optional, so the page can tell it from stored text.
    for (const auto row : d.query(QStringLiteral("SELECT KZ39, KZ40, KZ41 FROM DAKZ11 ORDER BY KZ41, rowid")))
        out.push_back({row["KZ39"].isNull() ? std::nullopt : std::optional<QString>(row["KZ39"].toText()),
                       row["KZ40"].toText(), row["KZ41"].toText()});
    return out;
}

// SQL equality does not match NULL, so systems stored without a number of places are not found
// here.
bool scoringSystemExists(Database &d, int places)
{
    return found(d, QStringLiteral("SELECT 1 FROM DAKZ11 WHERE KZ39 = ? ORDER BY rowid LIMIT 1"), {places});
}

qint64 addScoringSystem(Database &d, int places, const QString &points)
{
    kz::db::Transaction t(d);
    const qint64 id = d.nextId("DAKZ11", "KZ41");
    d.exec(QStringLiteral("INSERT INTO DAKZ11(KZ39, KZ40, KZ41) VALUES(?, ?, ?)"), {places, points, id});
    t.commit();
    return id;
}

bool deleteScoringSystem(Database &d, qint64 id)
{
    return d.exec(QStringLiteral("DELETE FROM DAKZ11 WHERE KZ41 = ?"), {id}) > 0;
}

}  // namespace kz::settings
