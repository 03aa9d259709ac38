/*
 * Works out the header and cell values that the job builders share, of which only the page fields
 * are read from the database.
 */
#include "printjob/headervalues.h"

#include "core/entryrules.h"
#include "core/meetdata.h"
#include "core/settingsrows.h"

namespace kz::printjob {

QString printerByNumber(const QStringList &printers, std::optional<qint64> number)
{
    // Stored numbers count from 1 and the list from 0: with two printers, 2 gives printers[1],
    // while 0 and 3 give the empty name.
    if (!number || *number < 1 || *number > printers.size())
        return QString();
    return printers[qsizetype(*number - 1)];
}

std::array<qint64, 6> pageFields(kz::db::Database &d)
{
    // These defaults and the stored columns below are paired by index, so both must keep the same
    // order.
    std::array<qint64, 6> fields{30, 30, 30, 30, 294, 210};
    if (const auto row = kz::settingsrows::readPaperRow(d, kz::settingsrows::PaperOf::Documents)) {
        const std::array<std::optional<qint64>, 6> stored{row->top, row->bottom, row->left,
                                                          row->right, row->height, row->width};
        // A Null column keeps its default rather than a zero-sized page.
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (stored[i])
                fields[i] = *stored[i];
    }
    return fields;
}

QString pageHeaderText(const QString &organiser, const QString &meetName)
{
    return organiser + QLatin1Char(' ') + meetName;
}

QString classLabel(const kz::meetdata::Athlete &a)
{
    return kz::entryrules::classLabel(a.grade.shortName, a.grade.classes, a.classNo, a.grade.unit);
}

}  // namespace kz::printjob
