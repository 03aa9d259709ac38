/*
 * Binds the form writer and the two importers to their task types: each handler opens the database
 * from the task's input, calls one import function with the meet, context and asker, and wraps
 * what comes back as that task's output.
 */
#include "imports/plugin.h"

#include "core/tasks/registration.h"
#include "imports/webfile.h"
#include "imports/wordform.h"

namespace kz::imports {

void plugIn()
{
    using kz::task::Context;
    using kz::task::database;
    using kz::task::OutputOf;
    using kz::task::RegistrationImportInput;
    kz::task::registerTask<kz::task::RegistrationForms>(
        {true, QStringLiteral("正在生成电子报名表……"),
         [](Context &context, const kz::task::RegistrationFormsInput &in) {
             makedocbm(database(in.db), in.meet, in.meetName, in.folder, context, in.asker);
             return OutputOf<kz::task::RegistrationForms>{};
         }});
    kz::task::registerTask<kz::task::RegistrationFormsImport>(
        {false, QString(), [](Context &context, const RegistrationImportInput &in) {
             return OutputOf<kz::task::RegistrationFormsImport>{
                 {}, readdocbm(database(in.db), in.meet, in.files, context, in.asker)};
         }});
    kz::task::registerTask<kz::task::WebRegistrationImport>(
        {false, QString(), [](Context &context, const RegistrationImportInput &in) {
             // Only the first chosen file is read. An empty list gives value(0) an empty path,
             // which fails to open with a message, where files[0] would be out of range.
             return OutputOf<kz::task::WebRegistrationImport>{
                 {}, readwebbm(database(in.db), in.meet, in.files.value(0), context, in.asker)};
         }});
}

}  // namespace kz::imports
