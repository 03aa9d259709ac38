#pragma once
// The class registration form: one Word document per class, with the
// meet's rules, a class table (grade, class, leaders) and one athlete table
// per sex, written for class teachers to fill in and read back.
//
// The athlete tables are laid out with the limits of their own sex, and the
// import reads them with the same limits (formLimits), so a form the system
// wrote is always read back as it was filled in.

#include "imports/classstore.h"
#include "platform/text/namerule.h"
#include "platform/word/word.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace kz::imports {

// The page of every form, in whole centimetres.
struct FormPage {
    int width = 21;
    int height = 30;
    int top = 3;
    int bottom = 3;
    int left = 3;
    int right = 3;
};
// From the settings row of the documents' paper (millimetres, rounded half
// to even to centimetres); the defaults when the row or a column is missing.
FormPage formPage(kz::db::Database &d);

struct FormGrade {
    QString name;
    QString unitWord;
    int classes = 1;
};

// What the forms of one grade group share.
struct FormGroup {
    QString name;
    SexLimits rules;                   // the limits the rules text names
    std::array<SexLimits, 2> limits;   // each athlete table's own
    int teamColumns = 0;               // T
    QString eventText;
    std::vector<FormGrade> grades;
};
std::vector<FormGroup> formGroups(kz::db::Database &d, int meet);

// The rows after the header and the individual-event columns of a sex's
// athlete table: what the writer lays out and what the import requires.
struct TableShape {
    int rows = 1;        // slots; a sex that takes no athlete gets one, ignored
    int individual = 0;  // P
};
TableShape formLimits(const SexLimits &limits);

// One form as a document, not yet saved: tables[0] the class table,
// tables[1] the men's, tables[2] the women's.
struct FormDocument {
    kz::word::Document document;
    std::vector<kz::word::Table> tables;
};
FormDocument buildForm(const QString &meetName, const FormGroup &group, const QString &gradeName,
                       const QString &classLabel, const FormPage &page);

// "(3)班", or "" for a grade of one class.
QString formClassLabel(const FormGrade &grade, int classNo);
// The file of a class's form in folder (ending with "/").
QString formPath(const QString &folder, const QString &gradeName, const QString &classLabel);

// Task 6.
void makedocbm(kz::db::Database &d, int meet, const QString &meetName, const QString &folder,
               kz::task::Context &context, const Asker &asker);

// An event cell of an athlete table as the import reads it: line ends,
// blanks of every kind (as the name rule removes them), punctuation and the
// mixed-team mark removed, and white space at its ends.
QString trimcell(const QString &text);
// The name cell of an athlete table as the import reads it: the name as
// every path takes it (kz::text::checkName), for the rule to refuse what is
// no name (two paragraphs are two lines); its punctuation stays.
kz::text::Name namecell(const QString &text);

// Reads, checks and stores one filled-in form; false when it was not stored.
// Every message names the file. A file that cannot be read as a form (the
// document layer refuses it, cells merged or deleted, too few columns, no
// grade) is passed over without a message: unreadable then says why, for the
// caller to name after the import.
bool savedocbm(kz::db::Database &d, int meet, const QString &path, ImportRun &run, QString *storedLabel = nullptr,
               QString *unreadable = nullptr);

// Task 7.
kz::task::RegistrationImportOutput readdocbm(kz::db::Database &d, int meet, const QStringList &files,
                                             kz::task::Context &context, const Asker &asker);

}  // namespace kz::imports
