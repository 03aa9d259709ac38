#include "documents/plugin.h"

#include "core/task.h"
#include "documents/booklet.h"
#include "documents/checkin.h"
#include "documents/results.h"

namespace kz::documents {

void plugIn()
{
    kz::task::registerTask(kz::task::checkinTask, {true, QString(), makejianlubiao});
    kz::task::registerTask(kz::task::bookletTask, {true, QString(), [](kz::task::Context &context, const std::any &input) {
                               kz::task::Output out;
                               out.value = makezhixuce(
                                   context, kz::task::inputOf<kz::task::DocumentInput>(kz::task::bookletTask, input),
                                   out.inner);
                               return out;
                           }});
    kz::task::registerTask(kz::task::eventResultsTask, {true, QString(), makedanxiang});
    kz::task::registerTask(kz::task::totalScoreTask, {false, QString(), makezongfen});
}

}  // namespace kz::documents
