/*
 * Gives a test a new, connected data file in its folder, or throws when none opens.
 */
#include "datafixture.h"

#include "data/datafile.h"
#include "desktop/meet.h"

#include <stdexcept>

namespace kz::test {

void useFreshDataFile(const QString &folder)
{
    // Goes first, since the next step creates the file at dbpath.
    Module1::setAppPath(folder);
    kz::data::createDataFile(Module1::dbpath);
    Module1::binddb();
    if (!Module1::hasDb())
        throw std::runtime_error("the fresh data file did not open");
}

}  // namespace kz::test
