#include "webserver/formtext.h"

#include "platform/text/text.h"

#include <QRegularExpression>

namespace kz::webserver {

namespace {

unsigned hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return 255;
}

}  // namespace

std::string urlDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= text.size())
                break;  // an escape cut short: dropped
            out += static_cast<char>(((hexDigit(text[i + 1]) * 16) | hexDigit(text[i + 2])) & 0xff);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<QString> formText(const std::string &bytes)
{
    // A value shortened by the form reader may end inside a character.
    const QByteArray value(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const auto text = kz::text::tryFromGb18030(value.left(kz::text::wholeGb18030(value)));
    if (!text)
        return std::nullopt;
    static const QRegularExpression reference(QStringLiteral("&#(?:([0-9]{1,7})|[xX]([0-9a-fA-F]{1,6}));"));
    QString out;
    qsizetype last = 0;
    auto it = reference.globalMatch(*text);
    while (it.hasNext()) {
        const auto m = it.next();
        bool ok = false;
        const uint code = m.capturedLength(1) ? m.captured(1).toUInt(&ok, 10) : m.captured(2).toUInt(&ok, 16);
        // Only real characters: no NUL, no surrogate halves, nothing past Unicode.
        if (!ok || code == 0 || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            continue;
        out += text->mid(last, m.capturedStart() - last);
        // Not QString::fromUcs4: it drops a byte order mark, which the name
        // rule must see.
        if (QChar::requiresSurrogates(code)) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(static_cast<char16_t>(code));
        }
        last = m.capturedEnd();
    }
    out += text->mid(last);
    return out;
}

}  // namespace kz::webserver
