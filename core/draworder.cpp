#include "core/draworder.h"

#include "core/random.h"

#include <QStringList>

#include <cmath>
#include <utility>
#include <vector>

namespace Module1 {

namespace {

const QString crlf = QStringLiteral("\r\n");

QString orderText(const std::vector<int> &order)
{
    QString out;
    for (const int x : order)
        out += QString::number(x) + crlf;
    return out;
}

// Whether pieces hold exactly the numbers lo..hi. A remembered order of the
// same size but another range (a heat on another venue after a one-entrant
// heat that was not remembered) would mirror to lanes outside lo..hi, even 0.
bool isOrderOf(const QStringList &pieces, int lo, int hi)
{
    if (pieces.size() != hi - lo + 1)
        return false;
    std::vector<bool> seen(std::size_t(hi - lo + 1), false);
    for (const QString &p : pieces) {
        bool ok = false;
        const int x = p.toInt(&ok);
        if (!ok || x < lo || x > hi || seen[std::size_t(x - lo)])
            return false;
        seen[std::size_t(x - lo)] = true;
    }
    return true;
}

}  // namespace

QString randorder(qint16 lo16, qint16 hi16, qint16 remember, qint16 heat, QString &lastorder)
{
    int lo = qMax<int>(lo16, 1);
    int hi = qMax<int>(hi16, 1);
    if (hi < lo)
        std::swap(lo, hi);
    if (lo == hi)
        return QString::number(lo) + crlf;

    // Each pick takes position round-half-even(m * r) of the m + 1 numbers
    // left, so the first and the last are taken half as often as the others.
    kz::rnd::reseed();
    const int k = hi - lo;
    std::vector<int> pool;
    pool.reserve(std::size_t(k) + 1);
    for (int x = lo; x <= hi; ++x)
        pool.push_back(x);
    std::vector<int> draw;
    draw.reserve(pool.size());
    for (int j = 0; j <= k; ++j) {
        const int m = k - j;
        const double pos = std::nearbyint(m * kz::rnd::next());
        // An injected source may stray outside [0, 1) (or give NaN); keep the
        // index valid.
        const int index = !(pos > 0) ? 0 : pos >= m ? m : int(pos);
        draw.push_back(pool[std::size_t(index)]);
        pool.erase(pool.begin() + index);
    }

    const auto mirror = [lo, hi](std::vector<int> &order) {
        for (int &x : order)
            x = lo + hi - x;
    };

    std::vector<int> result = std::move(draw);
    if (lastorder.size() > 3) {
        QStringList previous = lastorder.split(crlf);
        if (!previous.isEmpty() && previous.last().isEmpty())
            previous.removeLast();
        if (remember == 1 && heat >= 2 && isOrderOf(previous, lo, hi)) {
            // The next heat of the same size runs the previous pattern mirrored.
            result.clear();
            for (const QString &p : previous)
                result.push_back(lo + hi - p.toInt());
        } else {
            const qsizetype n = qMin<qsizetype>(k, previous.size() - 1);
            for (qsizetype i = 0; i <= n; ++i) {
                const int x = result[std::size_t(i)];
                if ((x == lo || x == hi) && previous[i] == QString::number(x)) {
                    mirror(result);
                    break;
                }
            }
        }
    }

    const QString text = orderText(result);
    if (remember == 1)
        lastorder = text;
    return text;
}

}  // namespace Module1

namespace kz::draw {

std::pair<int, int> numberRange(int heatSize, int units, bool lanes)
{
    if (!lanes || heatSize <= 0 || units > heatSize)
        return {1, units};
    const int lo = (heatSize - units) / 2 + 1;
    return {lo, lo + units - 1};
}

}  // namespace kz::draw
