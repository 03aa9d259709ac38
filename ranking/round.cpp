/*
 * Builds the parameters of one round: core's round facts are flattened into RoundParams, settings
 * kept as text become numbers, and the current school record is looked up last, because that
 * search uses parameters already filled in. A round whose facts are missing or incomplete gives
 * nothing at all, not a half-filled set.
 */
#include "ranking/round.h"

#include "core/meetdata.h"
#include "core/numtext.h"
#include "core/records.h"

namespace kz::ranking {

namespace {

int numberIn(QString text)
{
    kz::Problems ignored;  // a number too big for a setting counts as none
    return Module1::headnum(text, ignored);
}
int numberIn(const kz::db::Value &v) { return numberIn(v.toText()); }

}  // namespace

QString meetName(kz::db::Database &d, int meet)
{
    return d.query("SELECT KZ22 FROM DAKZ7 WHERE KZ20 = ? ORDER BY rowid LIMIT 1", {meet}).scalar().toText();
}

std::optional<RoundParams> roundParams(kz::db::Database &d, int meet, int round)
{
    const auto f = kz::meetdata::roundFacts(d, meet, round);
    // This test has to come first: the catalogue entry is dereferenced just below, the event and
    // group further down.
    if (!f || !f->complete())
        return std::nullopt;
    const kz::meetdata::CatalogueEvent &k = *f->catalogue();
    RoundParams p;
    p.round = round;
    p.entryForm = k.entryForm;
    p.type = f->round.type;
    p.places = numberIn(f->round.qualifiers);
    p.oneFewer = !f->competition.oneFewer.isEmpty();
    p.equalBonus = numberIn(f->group->equalBonus);
    p.breakBonus = numberIn(f->group->breakBonus);
    p.scoring = numberIn(f->competition.scoring);
    p.multiplier = numberIn(f->competition.multiplier);
    p.tieRule = numberIn(k.tieRule);
    p.sortDirection = k.sortDirection;
    p.heatRule = k.heatRule;
    p.unit = k.unit;
    p.combined = f->competition.combined;

    // The record a result must equal or beat.
    const auto rec = kz::records::currentRecord(
        d, {f->event->name, f->group->name, f->group->sex, p.entryForm == 3, k.unit},
        p.type == 1, meetName(d, meet), p.sortDirection == 2);
    // When no row is found currentRecord stays unset, which callers can tell from a stored 0.
    if (!rec.empty())
        p.currentRecord = rec[0]["KZ63"].toInt();
    return p;
}

}  // namespace kz::ranking
