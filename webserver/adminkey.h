#pragma once
// The administrator key: made anew by each click of an administrator button
// in the manager window, it opens both administrator pages.

#include <QString>

namespace kz::webserver {

// "A" and then letters drawn from A-Z and a-z: 11 to 30 characters in all,
// from the system's cryptographic source.
QString makeAdminKey();

}  // namespace kz::webserver
