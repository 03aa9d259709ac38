#pragma once
// Small helpers for the tests of the shared helpers: readable QString output
// in failures, and a run that expects at most one problem, shown in a box
// (the desktop's forms) or handed back (core's).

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

// Runs f with a problems list to fill, under a box script with nothing
// queued (a box fails the test), and checks that exactly problem (or none)
// was handed back.
template <typename F>
auto expectProblem(const QString &problem, F &&f)
{
    kz::ui::Script script;
    QStringList problems;
    auto result = f(problems);
    EXPECT_EQ(problems, problem.isEmpty() ? QStringList() : QStringList{problem});
    EXPECT_TRUE(script.log().empty());
    return result;
}

}  // namespace module1test
