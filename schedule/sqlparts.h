#pragma once
// Fragments of SQL the schedule's logic files share (never used outside them).

namespace kz::schedule::sql {

// A heat row h holds a result when it has a result value or a status mark:
// either is data a user typed, and neither is deleted without asking.
inline constexpr const char *heldResult =
    "((h.KZ36 IS NOT NULL AND h.KZ36 <> '') OR COALESCE(h.KZ33, '') <> '')";

// A round r's competition c with its meet event e and the catalogue event k.
inline constexpr const char *roundEvent = " JOIN DAKZ16 c ON c.KZ3 = r.KZ72 AND c.KZ9 = r.KZ69"
                                          " JOIN DAKZ2 e ON e.KZ44 = r.KZ72 AND e.KZ45 = c.KZ8"
                                          " JOIN DAKZ8 k ON k.KZ88 = e.KZ43";

}  // namespace kz::schedule::sql
