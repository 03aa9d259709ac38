#pragma once
// The class registration forms and the web registration file: the imports'
// tasks, run by the registration window. They ask the user nothing
// themselves: every message, question and name correction goes to the
// caller's asker.

#include "core/asker.h"
#include "core/task.h"

#include <QString>
#include <QStringList>

namespace kz::task {

// One form per class of the meet, into folder (ending with "/").
struct RegistrationFormsInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    QString meetName;
    QString folder;
    kz::Asker asker;
};

// The chosen form files, or one web registration file.
struct RegistrationImportInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    QStringList files;
    kz::Asker asker;
};
// Their answer: the class stored last, by its label in the registration
// window's class list (empty when none was stored), for the caller to select.
struct RegistrationImportOutput {
    QString lastStoredClass;
    int storedClasses = 0;
};

// Task 6: the registration forms written.
struct RegistrationForms : TaskTypes<6, RegistrationFormsInput, NoAnswer> {};
// Task 7: the chosen forms read in.
struct RegistrationFormsImport : TaskTypes<7, RegistrationImportInput, RegistrationImportOutput> {};
// Task 16: the first of the files, a web registration file, read in.
struct WebRegistrationImport : TaskTypes<16, RegistrationImportInput, RegistrationImportOutput> {};

}  // namespace kz::task
