// Asking for a name, as every window that takes one asks: the answer as the
// name rule gives it, the rule's refusal shown in a box, nothing on Cancel.
#include "desktop/askname.h"

#include "platform/text/namerule.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

namespace askname_test {
namespace {

using kz::ui::Script;

TEST(AskName, GivesTheNameAsTheRuleMakesItOrShowsWhyNot)
{
    const struct {
        const char *what;
        std::optional<QString> typed;  // nothing: cancelled
        std::optional<QString> name;   // nothing: none given
        QString said;                  // the box shown after the input box; "" none
    } cases[] = {
        {"cancelled", std::nullopt, std::nullopt, ""},
        {"plain", QString("张三"), QString("张三"), ""},
        {"blanks of every kind go", QString("\u3000张 三\u00A0"), QString("张三"), ""},
        {"empty is the caller's", QString(" \u3000 "), QString(""), ""},
        {"punctuation stays", QString("买买提·艾力"), QString("买买提·艾力"), ""},
        {"a line break inside", QString("张\n三"), std::nullopt, kz::text::checkName("张\n三").problem},
        {"a zero-width space", QString("张三\u200B"), std::nullopt, kz::text::checkName("张三\u200B").problem},
        // The length is the caller's: eleven characters are given.
        {"eleven", QString("阿卜杜热合曼·艾买提江"), QString("阿卜杜热合曼·艾买提江"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Script s;
        s << (c.typed ? kz::ui::input(*c.typed) : kz::ui::inputCancel());
        if (!c.said.isEmpty())
            s << kz::ui::reply(kz::ui::Answer::Ok);
        EXPECT_EQ(kz::desktop::askName("请输入姓名", "标题", "初始"), c.name);
        EXPECT_EQ(s.pending(), 0u);
        ASSERT_FALSE(s.log().empty());
        EXPECT_EQ(s.log().front().text, "请输入姓名");
        EXPECT_EQ(s.log().front().title, "标题");
        EXPECT_EQ(s.messages(), c.said.isEmpty() ? QStringList{} : QStringList{c.said});
    }
}

}  // namespace
}  // namespace askname_test
