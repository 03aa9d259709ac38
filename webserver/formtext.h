#pragma once
// Typed text as a browser posts it from the server's GB2312 pages: percent
// escapes and "+" for blanks, GBK bytes as browsers write them (read as
// GB18030: more than the CP936 the pages are written in), and, for a
// character GBK lacks, the HTML numeric reference the browser writes in its
// place.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace kz::webserver {

// "+" gives a blank, "%" and two characters one byte (digit values 0..15
// for 0-9, a-f, A-F and 255 for any other character; the first times 16,
// OR the second, cut to 8 bits); a "%" with fewer than two characters after
// it is dropped with them. Never reads past the end.
std::string urlDecode(std::string_view text);

// The text of decoded form bytes: GB18030 read (a character cut short at
// the end of a shortened value is dropped), then numeric references
// (&#NNNN; and &#xHHHH;) of real characters turned back into them, a byte
// order mark too. Nothing when the bytes are no such text.
std::optional<QString> formText(const std::string &bytes);

}  // namespace kz::webserver
