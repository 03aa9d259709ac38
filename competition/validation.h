#pragma once
// Typed results: the editor's clean-up of a typed or pasted text, the check
// of a result text against its unit, and the record flag of a result.

#include <QString>
#include <QtGlobal>

namespace kz::competition {

// Trims blanks (the ASCII space only) and turns the separators people type
// or paste by mistake ("," ";" "''" "`" '"' "，" "。" "‘") into ".".
QString normaliseResult(const QString &text);

// The form a result text should have for its unit; equal to text exactly
// when text is valid, "" for an empty text. An invalid text gets the
// pattern the user is shown, both readings for a one-digit part
// ("12.05”或者“12.50"), or "0.00.00" when it cannot be read at all: core's
// kz::resultvalue::resultForm(), the check the records road shares.
QString validResultForm(const QString &text, const QString &unit);

// Whether a checked result text that holds a non-zero digit reads to the
// value 0: it is beyond what the stored integer holds (时 from about 596.32
// on), and storing it would clear the result.
bool beyondStoredRange(const QString &text, qint32 value);

// Record flag of a result value against the record value, both as stored
// and compared in the event's unit (kz::resultvalue::comparedValue: a
// record an older file stored as "9.870秒" counts as 9.87 s): 0 none,
// 1 equalled, 2 broken. sortDirection 1: lower is better. 0 is never flagged.
int recordFlag(qint32 value, qint64 record, const QString &unit, int sortDirection);

}  // namespace kz::competition
