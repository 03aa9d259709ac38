#pragma once
// The certificate job of the chosen item (运动员奖状): one record per
// certificate, for the ticked placed athletes or every placed one; for a
// combined event from its results (printqnjz).
//
// Each record carries, after the five cells the print helper fills in, a
// sixth: its own athlete's sex text, so that every certificate of a mixed
// team shows its own athlete's sex (the header's sex is the last one's).

#include "core/task.h"
#include "printjob/sending.h"

#include <QString>
#include <QStringList>

namespace kz::printjob {

inline const QString certificateCaption = QStringLiteral("正在准备打印运动员奖状，请稍侯……");

kz::task::PrintJobAnswer printCertificates(kz::task::Context &ctx, const kz::task::CertificateJobInput &in);

// The job text, or empty with the messages that refuse it. Messages beside
// a text name winners who were left out.
struct BuiltCertificates : BuiltJob {
    int certificates = 0;
};
BuiltCertificates buildCertificateJob(kz::task::Context &ctx, const kz::task::CertificateJobInput &in, int &steps);

}  // namespace kz::printjob
