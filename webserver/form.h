#pragma once
// Reading posted form data as the pages expect it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kz::webserver {

// The value of the first "name=" anywhere in the text, up to the next "&" or
// the end, at most maxBytes, not decoded (plus signs and percent escapes
// stay as sent). Nothing when the name is not there.
std::optional<std::string> formField(std::string_view text, std::string_view name, std::size_t maxBytes);

// The value of the field named exactly name, at the start of the text or
// after an "&" (no other field's name or value ending in it), up to the next
// "&", not decoded. Nothing when there is no such field.
std::optional<std::string_view> exactField(std::string_view text, std::string_view name);

// formField's value of at most 50 bytes; empty when the name is not there.
std::string formValue(std::string_view text, std::string_view name);

// The leading decimal digits of a text as a number (0 without any; at most
// 9 digits are read).
int leadingNumber(std::string_view text);

}  // namespace kz::webserver
