#include "settings/classaccounts.h"

#include "core/meetstore.h"
#include "desktop/globals.h"

namespace kz::settings {

static bool meetOpen()
{
    return Module1::ydhid != 0 && !Module1::ydhclosed;
}

int addClassAccounts(qint64 gradeId, int from, int to)
{
    if (!meetOpen())
        return 0;
    try {
        return kz::meetstore::addClassAccounts(Module1::db(), Module1::ydhid, gradeId, from, to);
    } catch (const kz::meetstore::StoreError &e) {
        // The grade window reports data-file errors: keep that one path.
        throw kz::db::Error(kz::db::Error::Kind::Logic, 0, e.message());
    }
}

}  // namespace kz::settings
