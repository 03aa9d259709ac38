#pragma once
// The GB2312/GBK code page (CP936) for texts in files and on the wire.
// A text the code page cannot hold is never dropped silently: the caller
// gets an error naming the first character that does not fit.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace kz::text {

class EncodingError : public std::runtime_error {
public:
    EncodingError(const QString &message, qsizetype position);
    QString message() const { return message_; }
    // Index (in UTF-16 units) of the first character that failed, or the byte
    // offset when decoding.
    qsizetype position() const { return position_; }

private:
    QString message_;
    qsizetype position_;
};

// The system cannot convert at all: the conversion would not open (too many
// open files, no memory, a conversion module missing). Not a fault of the
// text: the try forms below pass it on rather than take it for one.
class ConversionUnavailable : public std::runtime_error {
public:
    explicit ConversionUnavailable(const QString &message);
    QString message() const { return message_; }

private:
    QString message_;
};

// UTF-16 text → CP936 bytes. Throws EncodingError on a character CP936 lacks
// and on a broken one (half of a surrogate pair).
QByteArray toGbk(const QString &text);
// CP936 bytes → text. Throws EncodingError on bytes that are not valid CP936.
QString fromGbk(const QByteArray &bytes);

// Forms that give nothing for a text that is no such text, instead of an
// EncodingError (ConversionUnavailable still goes on up).
std::optional<QByteArray> tryToGbk(const QString &text);
std::optional<QString> tryFromGbk(const QByteArray &bytes);

// Bytes from outside written for GB2312/GBK (what a browser posts from our
// pages, a web registration file) → text. Read as GB18030, which holds all
// of GBK as browsers write it: the row FE50–FEA0 that CP936 lacks (䶮, 㑳),
// the user-defined areas as private use characters, and the single byte
// 0x80 as "€"; and four-byte codes for every other character. A byte order
// mark is kept as a character. Throws EncodingError (the byte offset) on
// bytes that are no such text.
QString fromGb18030(const QByteArray &bytes);
std::optional<QString> tryFromGb18030(const QByteArray &bytes);
// How many bytes from the start are whole characters, by GB18030's
// grammar: what stays of a value cut to a length in the middle of one.
qsizetype wholeGb18030(const QByteArray &bytes);

// For web pages: characters CP936 cannot hold become HTML numeric references
// (&#NNNNN;, the code point in decimal) instead of being lost. A broken
// character (half of a surrogate pair) is still an EncodingError.
QByteArray toGbkHtml(const QString &text);

// The length of a text as the user counts it: characters, not bytes.
int charCount(const QString &text);

// Index (in UTF-16 units) of the first half of a surrogate pair without its
// other half, or -1. Converted to UTF-8 such a unit would become "?".
qsizetype brokenCharacter(const QString &text);

// Why a text cannot be stored as it came in, in words for the user; empty
// when it can: a broken character (half of a surrogate pair), which no
// conversion keeps. Used where a text is typed or imported and by the data
// file layer itself. The stricter rule for names is in namerule.h.
QString textProblem(const QString &text);

// Points kept in whole hundredths (an event's points, a combined event's,
// a class total) in their shortest decimal form, exactly: 800 "8", 750
// "7.5", 267 "2.67", 5 "0.05", 0 "0". The one writer of points for the
// results grid, the browser, the documents and the printed sheets. For
// the points one event gives (at most 32767 hundredths) it is the shortest
// form of the single-precision value hundredths / 100 too.
QString pointsText(qint64 hundredths);

// The Chinese numeral of a heat or a place: "零" to "十" for 0 to 10, the
// decimal digits above 10, the empty text below 0.
QString chineseNumeral(qint16 n);

// A text that came from outside, as a message quotes it: whole when it has
// at most `most` characters, else its first `most` and "……", so that a
// hostile file cannot fill a box with megabytes.
QString excerpt(const QString &text, int most = 40);

}  // namespace kz::text
