// The wiring: every subsystem's plug-in fills its own launcher entries and
// registers its own tasks, and the tasks refuse an input of the wrong type.
#include "shell/wiring.h"

#include "browser/plugin.h"
#include "competition/plugin.h"
#include "documents/plugin.h"
#include "core/task.h"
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
        if (kz::task::findTask(code))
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

TEST_F(Wiring, ATaskGivenTheWrongInputFailsWithAMessageAndNoRows)
{
    kz::shell::wire();
    struct Case {
        int code;
        std::any input;
    };
    const std::vector<Case> cases{
        {1, 42},                                   // not a list request
        {2, std::any()},                           // nothing packed
        {2, kz::task::DrawInput{}},                // another task's input
        {3, kz::schedule::ListRequest{}},
        {5, QStringLiteral("1")},
        {5, kz::task::DrawInput{}},
        {12, std::any()},
        {9, kz::task::RecordsImportInput{}},
        {15, kz::task::RecordsExportInput{}},
        {6, QStringLiteral("/tmp/")},             // a folder alone, without the meet
        {7, QStringList{"a.docx"}},
        {16, kz::task::RegistrationFormsInput{}},
        {13, kz::task::NumberingInput{}},
        {14, std::any()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        kz::ui::Script s;
        s << kz::ui::modal([](QDialog &d) {
            static_cast<jiandu &>(d).Timer1_Timer();
            return 0;
        }) << kz::ui::reply(kz::ui::Answer::Ok);
        const auto out = Module1::runTask(c.code, c.input);
        EXPECT_TRUE(out.rows.empty());
        EXPECT_FALSE(out.value.has_value());
        EXPECT_EQ(s.messages(), QStringList{QStringLiteral("发现错误：任务 %1 收到的输入类型不对。").arg(c.code)});
    }
}

TEST_F(Wiring, TheRightInputRunsTheTask)
{
    // The same list task with its own input runs to its end: on a meet with
    // nothing scheduled, a full bar and no message.
    kz::shell::wire();
    int bar = 0;
    kz::ui::Script s;
    s << kz::ui::modal([&bar](QDialog &d) {
        auto &w = static_cast<jiandu &>(d);
        w.Timer1_Timer();
        bar = w.progressWidth();
        return 0;
    });
    Module1::runTask(2, kz::schedule::ListRequest{&Module1::db(), 1, 1, 1});
    EXPECT_TRUE(s.messages().isEmpty());
    EXPECT_EQ(bar, jiandu::fullWidth);
}

}  // namespace
