#include "documents/plugin.h"

#include "core/task.h"
#include "documents/checkin.h"

namespace kz::documents {

void plugIn()
{
    // The booklet (11) and the results documents (13, 14) register here as
    // they come; until then the worker window says they are not there yet.
    kz::task::registerTask(kz::task::checkinTask, {true, QString(), makejianlubiao});
}

}  // namespace kz::documents
