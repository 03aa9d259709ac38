#include "imports/plugin.h"

#include "core/task.h"
#include "imports/webfile.h"
#include "imports/wordform.h"

namespace kz::imports {

void plugIn()
{
    using namespace kz::task;
    registerTask(registrationFormsTask,
                 {true, QStringLiteral("正在生成电子报名表……"), [](Context &context, const std::any &input) {
                      const auto &in = inputOf<RegistrationFormsInput>(registrationFormsTask, input);
                      makedocbm(database(in.db), in.meet, in.meetName, in.folder, context, in.asker);
                      return Output{};
                  }});
    registerTask(registrationFormsImportTask, {false, QString(), [](Context &context, const std::any &input) {
                                                   const auto &in =
                                                       inputOf<RegistrationImportInput>(registrationFormsImportTask, input);
                                                   Output out;
                                                   out.value = readdocbm(database(in.db), in.meet, in.files, context,
                                                                         in.asker);
                                                   return out;
                                               }});
    registerTask(webRegistrationImportTask, {false, QString(), [](Context &context, const std::any &input) {
                                                 const auto &in =
                                                     inputOf<RegistrationImportInput>(webRegistrationImportTask, input);
                                                 Output out;
                                                 out.value = readwebbm(database(in.db), in.meet, in.files.value(0),
                                                                       context, in.asker);
                                                 return out;
                                             }});
}

}  // namespace kz::imports
