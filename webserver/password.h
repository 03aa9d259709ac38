#pragma once
// The class's password page (GET /PASS) and its form (POST /PASS).

#include "webserver/routes.h"

namespace kz::webserver {

// What the page says below the form.
enum class PasswordState {
    Form = 0,         // the plain form
    Changed = 1,      // stored: counts down, then back to the class page
    WrongOld = 2,     // the old password did not match
    TooShort = 3,     // the new one has fewer than four characters
    Mismatch = 4,     // the two new ones differ (a browser that skips the page script)
    NotAlphanumeric = 5,  // the new one has a character other than a letter or digit
};

Reply passwordPage(Call &call, PasswordState state);
Reply changePassword(Call &call);

Reply passwordPageRoute(Call &call);
Reply changePasswordRoute(Call &call);

}  // namespace kz::webserver
