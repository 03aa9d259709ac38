/*
 * Ties each print function to its task descriptor, so that running the task calls it with the
 * task's input and wraps its answer as the output.
 */
#include "printjob/plugin.h"

#include "printjob/certificate.h"
#include "printjob/checkin.h"
#include "printjob/scoresheet.h"
#include "printjob/sending.h"

namespace kz::printjob {

namespace {

// A print job task: its answer the task's value.
template <class Descriptor>
void registerJob(const QString &caption,
                 kz::task::PrintJobAnswer (*print)(kz::task::Context &, const typename Descriptor::In &))
{
    // The lambda holds the function pointer by value, so it stays usable after registerJob has
    // returned.
    kz::task::registerTask<Descriptor>(
        {false, caption, [print](kz::task::Context &ctx, const typename Descriptor::In &input) {
             return kz::task::OutputOf<Descriptor>{{}, print(ctx, input)};
         }});
}

}  // namespace

void plugIn()
{
    registerJob<kz::task::CheckInSheetJob>(checkInCaption, &printCheckInSheets);
    registerJob<kz::task::ScoreSheetJob>(scoreSheetCaption, &printScoreSheet);
    registerJob<kz::task::CertificateJob>(certificateCaption, &printCertificates);
    // Registered directly, as its answer carries a hold instead of messages and a process id; a
    // null hold is passed on unchanged.
    kz::task::registerTask<kz::task::PrintServerWarm>(
        {false, QString(), [](kz::task::Context &, const kz::task::PrintServerWarmInput &input) {
             return kz::task::OutputOf<kz::task::PrintServerWarm>{{}, kz::task::PrintServerWarmAnswer{keepServerWarm(input.programDir)}};
         }});
}

}  // namespace kz::printjob
