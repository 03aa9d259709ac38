#pragma once
// Random draw order of heats, lanes and running orders.

#include <QString>
#include <QtGlobal>

namespace Module1 {

// The whole numbers lo..hi in a random order, each followed by CR LF.
// lastorder is the order remembered by the draw this call belongs to: the
// last one returned with remember = 1, in its output form, empty when that
// draw starts. Each draw (one heat-draw task, one final) owns its own.
// lo and hi below 1 count as 1 and are exchanged when hi < lo; lo = hi gives
// that one number and leaves lastorder alone. With remember = 1 the result is
// stored in lastorder, and a heat of 2 or more whose remembered order holds
// the same numbers lo..hi gets that order mirrored (x -> lo + hi - x). Any fresh
// draw that repeats the remembered order at a position holding lo or hi is
// mirrored once. Reseeds and draws from kz::rnd.
QString randorder(qint16 lo, qint16 hi, qint16 remember, qint16 heat, QString &lastorder);

}  // namespace Module1

#include <utility>

namespace kz::draw {

// The numbers a heat of `units` takes: lanes in the middle of a track of
// heatSize lanes (8 lanes: 6 units 2..7, 5 units 2..6, 1 unit 4), or running
// orders 1..units (no lanes, no heat size, or more units than lanes).
std::pair<int, int> numberRange(int heatSize, int units, bool lanes);

}  // namespace kz::draw
