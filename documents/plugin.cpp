/*
 * Ties the document tasks to the functions that make them. plugIn() only registers; the making
 * functions run later, when a task is called with its context and input.
 */
#include "documents/plugin.h"

#include "core/tasks/documents.h"
#include "documents/booklet.h"
#include "documents/checkin.h"
#include "documents/results.h"

namespace kz::documents {

namespace {

// A document task whose answer is its document alone.
template <typename Descriptor>
void registerDocument(bool cancellable,
                      kz::task::DocumentOutput (*make)(kz::task::Context &, const kz::task::DocumentInput &))
{
    kz::task::registerTask<Descriptor>(
        {cancellable, QString(), [make](kz::task::Context &context, const kz::task::DocumentInput &input) {
             // The empty braces leave the answer's inner part at its default; the document output
             // fills the other part.
             return kz::task::OutputOf<Descriptor>{{}, make(context, input)};
         }});
}

}  // namespace

void plugIn()
{
    registerDocument<kz::task::CheckIn>(true, makejianlubiao);
    // Registered by hand because makezhixuce() also fills the answer's inner part, which
    // registerDocument() leaves empty.
    kz::task::registerTask<kz::task::Booklet>(
        {true, QString(), [](kz::task::Context &context, const kz::task::DocumentInput &input) {
             kz::task::OutputOf<kz::task::Booklet> out;
             out.value = makezhixuce(context, input, out.inner);
             return out;
         }});
    registerDocument<kz::task::EventResults>(true, makedanxiang);
    registerDocument<kz::task::TotalScore>(false, makezongfen);
}

}  // namespace kz::documents
