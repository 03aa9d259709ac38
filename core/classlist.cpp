/*
 * Expands the grades that a meet's competition groups reach into one row per class, with one query
 * and one pass over it. The query's ORDER BY settles both the order of the list and which row of a
 * grade is kept.
 */
#include "core/classlist.h"

#include <QSet>

namespace kz::classlist {

std::vector<ClassRow> listbanji(kz::db::Database &d, int meet)
{
    const auto r = d.query(QStringLiteral("SELECT gr.KZ109, gr.KZ107, gr.KZ111, gr.KZ113, gr.KZ110, g.KZ106 FROM DAKZ6 g "
                                          "JOIN DAKZ17 gg ON gg.KZ200 = g.KZ96 "
                                          "JOIN DAKZ13 gr ON gr.KZ121 = gg.KZ201 "
                                          "WHERE g.KZ99 = ? ORDER BY g.KZ100, gr.KZ109, g.rowid, gr.rowid"),
                           {meet});
    std::vector<ClassRow> out;
    QSet<QString> seen;  // grades are told apart by name
    for (const auto row : r) {
        const QString name = row["KZ107"].toText();
        // A grade reached through two competition groups comes twice; the row with the lower KZ100
        // wins and supplies the limit.
        if (seen.contains(name))
            continue;
        seen.insert(name);
        const int classes = static_cast<int>(row["KZ111"].toInt());
        for (int n = 1; n <= classes; ++n)
            out.push_back({row["KZ109"].toInt(), n, static_cast<int>(row["KZ106"].toInt()), name, classes,
                           row["KZ113"].toText(), row["KZ110"].toText()});
    }
    return out;
}

}  // namespace kz::classlist
