#include "documents/plugin.h"

#include "core/task.h"
#include "documents/booklet.h"
#include "documents/checkin.h"

namespace kz::documents {

void plugIn()
{
    // The booklet (11) and the results documents (13, 14) register here as
    // they come; until then the worker window says they are not there yet.
    kz::task::registerTask(kz::task::checkinTask, {true, QString(), makejianlubiao});
    kz::task::registerTask(kz::task::bookletTask, {true, QString(), [](kz::task::Context &context, const std::any &input) {
                               return kz::task::Output{{}, makezhixuce(context, kz::task::inputOf<kz::task::DocumentInput>(
                                                                            kz::task::bookletTask, input))};
                           }});
}

}  // namespace kz::documents
