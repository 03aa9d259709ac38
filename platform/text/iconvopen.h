#pragma once
// How the code page conversions are opened: iconv_open, or, in a test, a
// stand-in that fails as the system can (too many open files, a missing
// conversion module).

#include <iconv.h>

namespace kz::text {

using IconvOpen = iconv_t (*)(const char *to, const char *from);

// Conversions opened from now on, on any thread, are opened by `open`
// (nullptr: iconv_open again). Returns the one before.
IconvOpen setIconvOpen(IconvOpen open);

}  // namespace kz::text
