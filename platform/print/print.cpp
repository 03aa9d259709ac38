#include "platform/print/print.h"

#include <cups/cups.h>

namespace kz::print {

QStringList printers()
{
    QStringList names;
    // Ask the local server with a short connect timeout, so a machine without
    // CUPS answers "no printers" at once instead of waiting.
    int cancel = 0;
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 1500, &cancel);
    if (!http)
        return names;
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(http, &dests);
    for (int i = 0; i < n; ++i) {
        if (dests[i].instance)
            continue;  // instances are options of a printer, not printers
        names << QString::fromUtf8(dests[i].name);
    }
    cupsFreeDests(n, dests);
    httpClose(http);
    return names;
}

}  // namespace kz::print
