#pragma once
// Certificates: the chosen template of the program folder (Awards1.docx or
// Awards2.docx, nothing else) copied into the print run's folder, its named
// text boxes filled for each certificate record, printed once per
// certificate.

#include "printhelper/intake.h"
#include "printhelper/session.h"

#include "platform/word/word.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kz::printhelper {

struct CertificateJob {
    QString meetName;    // field 1
    QString organiser;   // field 2
    QString printer;     // field 4
    int templateNumber = 1;  // field 5: 2 for Awards2.docx, else 1
    bool mixedTeam = false;  // field 6 is "3"
    QString event;       // field 7
    QString sex;         // field 8
    QString group;       // field 9
    // One per record; nothing for a record with fewer than five cells.
    std::vector<std::optional<QStringList>> records;
};

CertificateJob readCertificateJob(const JobTree &job);

// The template's file name in the program folder.
QString templateFile(const CertificateJob &job);

// What each text box of the template carries, found once.
class CertificateFiller {
public:
    // Finds the boxes, bounds the first 日期 box and switches every fill off.
    // Empty when it worked, else the user's words (no 日期 box).
    QString prepare(kz::word::OpenedDocument &doc);
    // Writes one certificate's values into the boxes.
    void fill(const CertificateJob &job, const QStringList &cells, const QDate &today);

private:
    enum class Kind { None, Explanation, MeetName, Organiser, Group, EventName, Grade, Class, Name, Result,
                      PlaceNumber, Date, ClassAndName, Place, Competition, Sex };
    std::vector<kz::word::TextBox> boxes_;
    std::vector<Kind> kinds_;
    double lowest_ = 0;  // the lowest top of the variable boxes (日期 aside)
};

// The date as certificates show it: 2009年1月5日.
QString certificateDate(const QDate &date);

// The builder of the token "RKLAqxJJNW". programDir holds the templates; a
// job of several that fails part-way says how many were printed and from
// which certificate and athlete on the rest were not, naming as such a
// certificate that went to the print service whole without an answer (it
// may have printed). The run hears the same as the job goes on.
QString printjiangzhuang(const JobTree &job, const QString &programDir, const QDate &today, const PrintRun &run);
// The same in a print run of its own.
QString printjiangzhuang(const JobTree &job, const QString &programDir, const QDate &today);

}  // namespace kz::printhelper
