#pragma once
// The check-in sheet job of one round: header, one record per heat, sent to
// the print helper.

#include "core/task.h"
#include "printjob/sending.h"

namespace kz::printjob {

inline const QString checkInCaption = QStringLiteral("正在准备打印检录表，请稍侯……");

// Builds and sends the job; progress steps go to ctx. The answer holds every
// message for the user (in order) and the helper's process id when it
// started.
kz::task::PrintJobAnswer printCheckInSheets(kz::task::Context &ctx, const kz::task::CheckInSheetJobInput &in);

// The job text alone, or the message that refuses it (steps 3 to 12).
BuiltJob buildCheckInJob(kz::task::Context &ctx, const kz::task::CheckInSheetJobInput &in, int &steps);

}  // namespace kz::printjob
