/*
 * Draws the key's length first, then its letters.
 */
#include "webserver/adminkey.h"

#include <QRandomGenerator>

namespace kz::webserver {

QString makeAdminKey()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    auto *random = QRandomGenerator::system();
    int n = static_cast<int>(random->bounded(30)) + 1;
    // Draws of 1 to 14 become 11 to 24; 15 to 30 stay as drawn.
    if (n < 15)
        n += 10;
    QString key = QStringLiteral("A");
    for (int i = 1; i < n; ++i)
        key += QLatin1Char(letters[random->bounded(52)]);
    return key;
}

}  // namespace kz::webserver
