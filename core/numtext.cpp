/*
 * Parses, rounds and steps numbers held in user-style texts. isNumericText() is the gate:
 * numericValue() converts only what it accepts, and headnum() and stepnum() fall back to a leading
 * number when the whole text fails it. getnumintext() cleans a label with delfuhao() and hands the
 * rest to headnum(). Results pass through the rounding helpers, which refuse what does not fit
 * instead of wrapping round.
 */
#include "core/numtext.h"

#include "platform/text/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace Module1 {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

void removeBlanks(QString &text) { text.remove(QLatin1Char(' ')); }

const QString &tooBigMessage()
{
    static const QString m = QStringLiteral("数字太大，出错了。");
    return m;
}

}  // namespace

bool isNumericText(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

double numericValue(const QString &text)
{
    if (!isNumericText(text))
        return 0;
    std::string s = text.toStdString();  // ASCII only, checked above
    bool negative = false;
    // std::from_chars accepts no leading "+", so the sign is cut off here and applied again at the
    // return.
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // Too large when a non-zero digit stands before the point, else too
        // small to tell from 0.
        const std::string whole = s.substr(0, s.find('.'));
        const bool large = whole.find_first_not_of('0') != std::string::npos;
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

std::optional<qint16> roundEven16(double value)
{
    const double r = std::nearbyint(value);
    // The range is tested after rounding: 32767.4 becomes 32767 and fits, 32767.5 becomes 32768
    // and is refused.
    if (!(r >= -32768.0 && r <= 32767.0))  // also refuses NaN
        return std::nullopt;
    return static_cast<qint16>(r);
}

std::optional<qint32> roundEven32(double value)
{
    const double r = std::nearbyint(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return std::nullopt;
    return static_cast<qint32>(r);
}

qint16 headnum(QString &text, kz::Problems &problems)
{
    removeBlanks(text);
    if (text.isEmpty())
        return 0;
    if (isNumericText(text)) {
        if (const auto v = roundEven16(numericValue(text)))
            return *v;
        problems << tooBigMessage();
        return 0;
    }
    // From here on the text has something besides a number in it, and only its leading digits
    // count: "13.5人" gives 13, while "13.5" alone was rounded to 14 above.
    if (!isDigit(text[0]))
        return 0;
    qsizetype digits = 0;
    while (digits < text.size() && isDigit(text[digits]))
        ++digits;
    // Four digits always fit; five or more count as too big even with
    // leading zeros.
    if (digits >= 5) {
        problems << tooBigMessage();
        return 0;
    }
    return static_cast<qint16>(text.left(digits).toInt());
}

QString stepnum(const QString &text, qint16 bound, qint16 step)
{
    double number = 0;
    qsizetype lead = 0;
    if (isNumericText(text)) {
        number = numericValue(text);
        lead = text.size();
    } else {
        if (text.isEmpty() || !isDigit(text[0]))
            return text;
        // The longest prefix that is a number as a whole ("12.5米" -> "12.5").
        lead = 1;
        // Growing one character at a time works because each prefix of an accepted number that
        // starts with a digit is itself accepted, including "12." on the way to "12.5".
        while (lead < text.size() && isNumericText(text.left(lead + 1)))
            ++lead;
        number = numericValue(text.left(lead));
    }
    const auto value = roundEven16(number);
    if (!value)
        return text;
    // A step of 0 is treated as a downward one. The bound only stops further steps and does not
    // clamp: 7 with bound 8 and step 5 gives 12.
    if ((step > 0 && *value >= bound) || (step <= 0 && *value <= bound))
        return text;
    const int stepped = int(*value) + int(step);
    if (stepped < -32768 || stepped > 32767)
        return text;
    // The whole number prefix is replaced, fraction included: "12.5米" stepped by 1 rounds to 12
    // and becomes "13米".
    return QString::number(stepped) + text.mid(lead);
}

qint16 getnumintext(QString &text, kz::Problems &problems)
{
    delfuhao(text);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            // headnum() strips blanks from its argument, so it gets a copy and the caller's text
            // keeps its full label.
            QString rest = text.mid(i);
            return headnum(rest, problems);
        }
    }
    return 0;
}

QString delfuhao(QString &text)
{
    for (const char c : {' ', '|', '(', ')', '[', ']', '{', '}', '`', '~'})
        text.remove(QLatin1Char(c));
    return text;
}

QString cnnum(qint16 n) { return kz::text::chineseNumeral(n); }

}  // namespace Module1
