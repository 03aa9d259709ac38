#pragma once
// Fragments of SQL the schedule's logic files share (never used outside them).

namespace kz::schedule::sql {

// A heat row h holds a result when it has a result value or a status mark:
// either is data a user typed, and neither is deleted without asking.
inline constexpr const char *heldResult =
    "((h.KZ36 IS NOT NULL AND h.KZ36 <> '') OR COALESCE(h.KZ33, '') <> '')";

}  // namespace kz::schedule::sql
