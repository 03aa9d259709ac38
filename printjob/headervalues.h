#pragma once
// Values that every kind of print job computes the same way.

#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kz::meetdata {
struct Athlete;
}

namespace kz::printjob {

// The printer of a stored printer number k: the k-th name (from 1) of the
// installed printers; empty (the default printer) for no number, 0, or a
// number beyond the list.
QString printerByNumber(const QStringList &printers, std::optional<qint64> number);

// Top, bottom, left, right margin, page height, page width in mm, from
// settings row 3; 30, 30, 30, 30, 294, 210 without it.
std::array<qint64, 6> pageFields(kz::db::Database &d);

// The page header: organiser, one blank, meet name.
QString pageHeaderText(const QString &organiser, const QString &meetName);

// An athlete's class label: his grade's short name, with the class and its
// unit word where the grade has more than one class.
QString classLabel(const kz::meetdata::Athlete &a);

}  // namespace kz::printjob
