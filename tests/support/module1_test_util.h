#pragma once
// Small helpers for the tests of the shared helpers: readable QString output
// in failures and a run under a box script that expects at most one box.

#include "platform/ui/ui.h"
#include "printers.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace module1test {

// Runs f with a box script that answers one OK box when message is not
// empty, and checks that exactly that box (or none) was shown. A second box
// has no answer queued and fails the test with its text.
template <typename F>
auto expectBoxes(const QString &message, F &&f)
{
    kz::ui::Script script;
    if (!message.isEmpty())
        script << kz::ui::reply(kz::ui::Answer::Ok);
    auto result = f();
    EXPECT_EQ(script.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    return result;
}

}  // namespace module1test
