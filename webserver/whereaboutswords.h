#pragma once
// What a page says of an athlete it showed who no longer stands as shown:
// the words, by where he stands (whereabouts.h), for each place it is told.
// One table per place, keyed by what became of him and where the row the
// words name stands; its last column is what the teacher can do next. Every
// line is true of the class page under it, which lists only pupils with an
// entry: it sends the teacher to the list only for a pupil the list shows,
// and where he may have been deleted it never tells her not to add him
// again, nor to tick or edit the pupil on his id as him, but on a
// condition the teacher can check.

#include "webserver/whereabouts.h"

#include <QString>

namespace kz::webserver {

// A ticked athlete the class page's delete left.
struct TickSaid {
    bool gone = false;  // deleted before: told on its own, not among the ticks left
    QString line;       // no full stop
    // Whole sentences of what the teacher can do, or empty. retick: the one
    // sentence sending her back to tick again in the list, told once for
    // all the ticks it fits.
    QString ending;
    bool retick = false;
};

// The sentence sending the teacher back to tick again in the list: for the
// ticks whose TickSaid says retick, and for a tick without its name.
QString retickText();

// The words for a tick of shown left by the delete; who names him ("“甲”",
// or "勾选的另一名“甲”" when a pupil of his name went with the same ticks).
TickSaid tickWords(Site &site, const Whereabouts &w, const kz::athletewriter::Shown &shown, const QString &who);

// The whole red line of an athlete form that stored nothing because its
// athlete is not as the form knew him: an edit form opened for shown, or a
// form that stored shown before (spent). shown's name empty: not known.
QString formWords(Site &site, const Whereabouts &w, const kz::athletewriter::Shown &shown, bool spent);

}  // namespace kz::webserver
