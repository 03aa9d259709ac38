#pragma once
// The class page's small forms: deleting ticked athletes of one sex with
// their entries (POST /DEL1 men, /DEL2 women), each only while he stands as
// the page showed him, and storing the class's leader names (POST
// /ADDLINGDUI).

#include "webserver/routes.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::webserver {

// A ticked athlete as the class page shows him: his id and his name, in the
// tick's value "id.name". The delete takes him only while a row of the
// page's class and sex still has that id and name.
QString tickValue(qint64 id, const QString &name);

// A tick as posted: the id, and the name the page showed him by; a page of
// before, or a client of its own, posts the id alone (name empty).
struct PostedTick {
    int id = 0;
    QString name;
    bool operator==(const PostedTick &) const = default;
};
// The ticks of every "field=" in a posted form, in order; nothing when one
// of them is no id (empty, not all digits, 0, or too large) or its name
// cannot be read (empty, no text, over longestTickName characters, or its
// value over longestTickValue bytes as sent).
inline constexpr int longestTickName = 64;
inline constexpr std::size_t longestTickValue = 1024;
std::optional<std::vector<PostedTick>> postedTicks(std::string_view body, std::string_view field);

Reply deleteMenRoute(Call &call);
Reply deleteWomenRoute(Call &call);
Reply setLeaderRoute(Call &call);

}  // namespace kz::webserver
