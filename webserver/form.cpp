/*
 * Cuts single values out of posted form text without decoding them; the two field readers differ
 * in how strictly the name must match.
 */
#include "webserver/form.h"

namespace kz::webserver {

std::optional<std::string> formField(std::string_view text, std::string_view name, std::size_t maxBytes)
{
    if (name.empty())
        return std::nullopt;
    const std::string key = std::string(name) + '=';
    const auto at = text.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view value = text.substr(at + key.size());
    value = value.substr(0, value.find('&'));
    return std::string(value.substr(0, maxBytes));
}

std::optional<std::string_view> exactField(std::string_view text, std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    const std::string key = std::string(name) + '=';
    const std::string after = '&' + key;
    std::size_t at = 0;
    // Each test is made at the start of a field: in "xTP=1&TP=2" the name TP fails at 0, "&TP=" is
    // found at 5, and 6 passes, giving "2".
    while (text.substr(at, key.size()) != key) {
        at = text.find(after, at);
        if (at == std::string_view::npos)
            return std::nullopt;
        ++at;
    }
    const std::string_view value = text.substr(at + key.size());
    return value.substr(0, value.find('&'));
}

std::string formValue(std::string_view text, std::string_view name)
{
    return formField(text, name, 50).value_or(std::string());
}

int leadingNumber(std::string_view text)
{
    int n = 0;
    // Stopping at nine digits keeps n within 999999999, which a 32-bit int holds; "12,3" gives 12.
    for (std::size_t i = 0; i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i)
        n = n * 10 + (text[i] - '0');
    return n;
}

}  // namespace kz::webserver
