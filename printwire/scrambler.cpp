/*
 * Turns a plain job into tokens of ASCII letters and digits and back. scramble() converts the text
 * to GBK bytes, codesOf() makes one number of each character, and tokenOf() writes that number
 * plus an addend; descramble() runs the same steps backwards through valueOf() and appendCode().
 * The two directions share the alphabet, the marker letters and the addends, so a change to one
 * side needs its mirror in the other. Failures come back as a problem text when scrambling and as
 * an empty optional when descrambling.
 */
#include "printwire/scrambler.h"

#include "printwire/scramblekeys.h"
#include "platform/text/text.h"

#include <QByteArray>
#include <QStringList>

#include <array>
#include <string_view>

namespace kz::printwire {

namespace {

constexpr std::string_view kAlphabet(keys::alphabet);

// Evaluated at compile time by the static_assert below. 50 alphabet letters plus the two markers
// fill the 52 letters exactly; a repeated letter would make a token ambiguous to read back.
constexpr bool keysAreSound()
{
    if (kAlphabet.size() != 50)
        return false;
    std::array<int, 128> seen{};
    for (char c : kAlphabet)
        ++seen[std::size_t(c)];
    ++seen[std::size_t(keys::separator)];
    ++seen[std::size_t(keys::minus)];
    for (char c = 'A'; c <= 'Z'; ++c)
        if (seen[std::size_t(c)] != 1 || seen[std::size_t(c + ('a' - 'A'))] != 1)
            return false;
    return keys::addendA != keys::addendB && keys::addendA >= 100 && keys::addendA <= 999 &&
           keys::addendB >= 100 && keys::addendB <= 999;
}
static_assert(keysAreSound(), "the scrambler's keys must use each of the 52 letters once");

int alphabetIndex(QChar c)
{
    if (c.unicode() > 127)
        return -1;
    const auto at = kAlphabet.find(char(c.unicode()));
    return at == std::string_view::npos ? -1 : int(at);
}

// The GBK codes of the text's characters.
std::optional<std::vector<int>> codesOf(const QByteArray &bytes)
{
    std::vector<int> codes;
    codes.reserve(std::size_t(bytes.size()));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b <= 0x80) {  // ASCII, and the euro sign
            codes.push_back(b);
            continue;
        }
        // A lead byte at the very end has no partner, so the bytes cannot be paired into
        // characters.
        if (i + 1 >= bytes.size())
            return std::nullopt;
        const auto t = static_cast<unsigned char>(bytes[++i]);
        // Lead bytes above 0x80 set the sign bit, so two-byte codes are always negative and cannot
        // collide with one-byte codes: B0 A1 is 45217, stored as -20319.
        codes.push_back(int(static_cast<qint16>(quint16((b << 8) | t))));
    }
    return codes;
}

// Appends the character of a GBK code; false when the code is none.
bool appendCode(QByteArray &out, qint64 code)
{
    if (code >= 0 && code <= 0x80) {
        out.append(char(code));
        return true;
    }
    if (code < -32768 || code > -1)
        return false;
    const auto u = quint16(code + 65536);
    // Undoes the signed reading, -20319 + 65536 = 45217. A lead byte of 0x80 is refused because
    // codesOf() treats that byte as a character of its own.
    if ((u >> 8) < 0x81)
        return false;
    out.append(char(u >> 8));
    out.append(char(u & 0xff));
    return true;
}

}  // namespace

QString zhuanma8(int n) { return n >= 0 && n <= 48 ? QString(QChar(kAlphabet[std::size_t(n)])) : QString(); }

QString tokenOf(qint32 value)
{
    QString out;
    if (value < 0)
        out += QChar(keys::minus);
    // Widened before qAbs because the lowest qint32 has no positive counterpart in 32 bits.
    const QString digits = QString::number(qAbs(qint64(value)));
    qsizetype i = 0;
    // Pairs are taken from the left and an odd last digit stays as it is: 484 becomes the letter
    // at index 48, then 4; 797 stays 797, as 79 is above 48.
    for (; i + 1 < digits.size(); i += 2) {
        const int pair = digits.mid(i, 2).toInt();
        if (pair <= 48)
            out += zhuanma8(pair);
        else
            out += digits.mid(i, 2);
    }
    if (i < digits.size())
        out += digits[i];
    return out;
}

QString jiema8(QChar c)
{
    const int at = alphabetIndex(c);
    return at < 0 ? QString(c) : QStringLiteral("%1").arg(at, 2, 10, QLatin1Char('0'));
}

std::optional<qint32> valueOf(const QString &token)
{
    QString digits;
    digits.reserve(token.size() * 2);
    for (qsizetype i = 0; i < token.size(); ++i) {
        const QChar c = token[i];
        // Further in, the minus letter falls through to alphabetIndex(), which does not know it,
        // and the token is refused.
        if (c == QChar(keys::minus) && i == 0) {
            digits += QLatin1Char('-');
            continue;
        }
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            digits += c;
            continue;
        }
        const int at = alphabetIndex(c);
        if (at < 0)
            return std::nullopt;
        digits += jiema8(c);
    }
    bool ok = false;
    // Also refuses an empty token, a lone minus and a number beyond 32 bits.
    const qint32 v = digits.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

Scrambled scramble(const QString &plain)
{
    Scrambled out;
    const auto bytes = kz::text::tryToGbk(plain);
    std::optional<std::vector<int>> codes;
    if (bytes)
        codes = codesOf(*bytes);
    if (!codes) {
        // Name the first character the code page lacks.
        for (qsizetype i = 0; i < plain.size(); ++i) {
            // A surrogate pair is tested as one character, since half of it would fail by itself
            // and be named wrongly.
            const qsizetype len = plain[i].isHighSurrogate() && i + 1 < plain.size() ? 2 : 1;
            const QString ch = plain.mid(i, len);
            if (!kz::text::tryToGbk(ch)) {
                out.problem = QStringLiteral("打印内容中的字符“%1”无法打印，请修改后再试。").arg(ch);
                return out;
            }
            i += len - 1;
        }
        out.problem = QStringLiteral("打印内容中有无法打印的字符，请修改后再试。");
        return out;
    }
    const std::size_t n = codes->size();
    const std::size_t m = n / 2;
    const QChar sep(keys::separator);
    // For "AB" the codes are 65 and 66: the first token holds 66 + 731 = 797, the second 65 + 419
    // = 484.
    for (std::size_t i = 0; i < m; ++i) {
        out.text += tokenOf((*codes)[m + i] + keys::addendA);
        out.text += sep;
        out.text += tokenOf((*codes)[i] + keys::addendB);
        out.text += sep;
    }
    if (n % 2 == 1) {
        out.text += tokenOf((*codes)[n - 1] + keys::addendA);
        out.text += sep;
    }
    return out;
}

std::optional<QString> descramble(const QString &scrambled)
{
    if (scrambled.isEmpty())
        return QString();
    QStringList tokens = scrambled.split(QChar(keys::separator));
    // Every token ends with the separator: the last piece is empty.
    if (!tokens.last().isEmpty())
        return std::nullopt;
    tokens.removeLast();
    QByteArray first, second;
    // Even positions belong to the second half and odd ones to the first. With an odd count the
    // last token has no partner and ends the second half, where scramble() took it from.
    for (qsizetype i = 0; i < tokens.size(); i += 2) {
        const auto a = valueOf(tokens[i]);
        if (!a || !appendCode(second, qint64(*a) - keys::addendA))
            return std::nullopt;
        if (i + 1 < tokens.size()) {
            const auto b = valueOf(tokens[i + 1]);
            if (!b || !appendCode(first, qint64(*b) - keys::addendB))
                return std::nullopt;
        }
    }
    return kz::text::tryFromGbk(first + second);
}

}  // namespace kz::printwire
