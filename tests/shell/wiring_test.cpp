// The wiring: every subsystem's plug-in fills its own launcher entries and
// registers its own tasks.
#include "shell/wiring.h"

#include "browser/plugin.h"
#include "competition/plugin.h"
#include "documents/plugin.h"
#include "core/task.h"
#include "core/tasks/draw.h"
#include "core/tasks/numbering.h"
#include "core/tasks/registration.h"
#include "desktop/jiandu.h"
#include "desktop/launcher.h"
#include "imports/plugin.h"
#include "platform/ui/ui.h"
#include "ranking/plugin.h"
#include "records/plugin.h"
#include "registration/plugin.h"
#include "schedule/plugin.h"
#include "schedule/tasks.h"
#include "settings/plugin.h"
#include "wizard/plugin.h"

#include "datafixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <type_traits>

namespace wiring_test {
namespace {

using Launchers = kz::launch::Launchers;

// Which entries of the table are filled, by name.
std::set<std::string> filled(const Launchers &l)
{
    std::set<std::string> names;
    const auto note = [&names](const char *name, bool set) {
        if (set)
            names.insert(name);
    };
    note("registration", bool(l.registration));
    note("output", bool(l.output));
    note("scheduleView", bool(l.scheduleView));
    note("competition", bool(l.competition));
    note("browser", bool(l.browser));
    note("addCompetition", bool(l.addCompetition));
    note("settings", bool(l.settings));
    note("wizard", bool(l.wizard));
    note("manualNumbering", bool(l.manualNumbering));
    note("tieChoice", bool(l.tieChoice));
    note("nameCorrection", bool(l.nameCorrection));
    note("rankRound", bool(l.rankRound));
    note("records", bool(l.records));
    return names;
}

std::set<int> registeredTasks()
{
    std::set<int> codes;
    for (int code = 1; code <= 16; ++code)
        if (kz::task::taskInfo(code))
            codes.insert(code);
    return codes;
}

class Wiring : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        kz::launch::launchers() = {};
        kz::task::clearTasks();
    }
    void TearDown() override
    {
        kz::launch::launchers() = {};
        kz::task::clearTasks();
        DataFileTest::TearDown();
    }
};

TEST_F(Wiring, EachPlugInFillsItsOwnEntriesAndTasks)
{
    struct Case {
        const char *subsystem;
        std::function<void()> plugIn;
        std::set<std::string> entries;
        std::set<int> tasks;
    };
    const std::vector<Case> cases{
        {"registration", [] { kz::registration::plugIn(); }, {"registration", "manualNumbering"}, {5}},
        {"schedule", [] { kz::schedule::plugIn(); }, {"output", "scheduleView"}, {1, 2, 3}},
        {"competition", [] { kz::competition::plugIn(); }, {"competition"}, {}},
        {"ranking", [] { kz::ranking::plugIn(); }, {"rankRound"}, {}},
        {"browser", [] { kz::browser::plugIn(); }, {"browser"}, {10}},
        {"settings", [] { kz::settings::plugIn(); }, {"settings", "addCompetition", "tieChoice", "nameCorrection"}, {}},
        {"wizard", [] { kz::wizard::plugIn(); }, {"wizard"}, {}},
        {"records", [] { kz::records::plugIn(); }, {"records"}, {9, 12, 15}},
        {"imports", [] { kz::imports::plugIn(); }, {}, {6, 7, 16}},
        {"documents", [] { kz::documents::plugIn(); }, {}, {8, 11, 13, 14}},
    };
    std::set<std::string> allEntries;
    std::set<int> allTasks;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subsystem);
        kz::launch::launchers() = {};
        kz::task::clearTasks();
        c.plugIn();
        EXPECT_EQ(filled(kz::launch::launchers()), c.entries);
        EXPECT_EQ(registeredTasks(), c.tasks);
        allEntries.insert(c.entries.begin(), c.entries.end());
        allTasks.insert(c.tasks.begin(), c.tasks.end());
    }
    // The shell's wiring is those calls and nothing besides: every entry
    // filled, each task of the subsystem that owns it.
    kz::launch::launchers() = {};
    kz::task::clearTasks();
    kz::shell::wire();
    EXPECT_EQ(filled(kz::launch::launchers()), allEntries);
    EXPECT_EQ(allEntries.size(), 13u);
    EXPECT_EQ(registeredTasks(), allTasks);
}

// A task's code, input and answer are one descriptor: a caller that packs
// another task's input, or a task that takes or gives another's, does not
// compile (what the worker window used to report at run time).
template <typename Descriptor, typename Input>
constexpr bool runsWith = requires(const Input &in) { Module1::runTask<Descriptor>(in); };
template <typename Descriptor, typename Run>
constexpr bool registersWith = std::is_constructible_v<decltype(kz::task::Task<Descriptor>::run), Run>;

// A mistaken second descriptor of task 5's code.
struct AnotherFive : kz::task::TaskTypes<5, int, kz::task::NoAnswer> {};

TEST(TaskTypes, AWrongInputOrAnswerDoesNotCompile)
{
    static_assert(runsWith<kz::task::Numbering, kz::task::NumberingInput>);
    static_assert(!runsWith<kz::task::Numbering, kz::task::DrawInput>);
    static_assert(!runsWith<kz::schedule::ScheduledListTask, int>);
    static_assert(!runsWith<kz::task::RegistrationForms, kz::task::RegistrationImportInput>);
    using TakesDraw = kz::task::OutputOf<kz::task::Numbering> (*)(kz::task::Context &, const kz::task::DrawInput &);
    using GivesDraw = kz::task::OutputOf<kz::task::Draw> (*)(kz::task::Context &, const kz::task::NumberingInput &);
    using Right = kz::task::OutputOf<kz::task::Numbering> (*)(kz::task::Context &, const kz::task::NumberingInput &);
    static_assert(registersWith<kz::task::Numbering, Right>);
    static_assert(!registersWith<kz::task::Numbering, TakesDraw>);
    static_assert(!registersWith<kz::task::Numbering, GivesDraw>);
    // Two descriptors of one code: the table gives each only its own task.
    kz::task::clearTasks();
    kz::task::registerTask<AnotherFive>({false, QString(), [](kz::task::Context &, const int &) {
                                             return kz::task::OutputOf<AnotherFive>{};
                                         }});
    EXPECT_TRUE(kz::task::findTask<AnotherFive>());
    EXPECT_FALSE(kz::task::findTask<kz::task::Numbering>());
    EXPECT_TRUE(kz::task::taskInfo(5));
    kz::task::clearTasks();
}

TEST_F(Wiring, TheRightInputRunsTheTask)
{
    // The list task, wired and given its input, runs to its end: on a meet
    // with nothing scheduled, a full bar and no message.
    kz::shell::wire();
    int bar = 0;
    kz::ui::Script s;
    s << kz::ui::modal([&bar](QDialog &d) {
        auto &w = static_cast<jiandu &>(d);
        w.Timer1_Timer();
        bar = w.progressWidth();
        return 0;
    });
    Module1::runTask<kz::schedule::ScheduledListTask>(kz::schedule::ListRequest{&Module1::db(), 1, 1, 1});
    EXPECT_TRUE(s.messages().isEmpty());
    EXPECT_EQ(bar, jiandu::fullWidth);
}

}  // namespace
}  // namespace wiring_test
