// The asker as the desktop answers it (the ranking's, and the imports' and
// documents' with their own parts): each part shows its own box, a question
// with the default button it is asked with, the input box with its title and
// prompt in their places, and the tie choice and the name correction over
// the window that asks.
#include "desktop/boxasker.h"
#include "desktop/launcher.h"
#include "platform/ui/ui.h"

#include <QWidget>

#include <optional>

#include <gtest/gtest.h>

namespace boxasker_test {
namespace {

using kz::ui::Answer;
using kz::ui::Shown;

TEST(BoxAsker, EachPartShowsItsBox)
{
    QWidget window;
    QWidget *tieOwner = nullptr;
    kz::launch::TieQuestion tie;
    kz::launch::launchers().tieChoice = [&](QWidget *owner, const kz::launch::TieQuestion &question) {
        tieOwner = owner;
        tie = question;
        return 2;
    };
    QWidget *nameOwner = nullptr;
    kz::launch::NameQuestion name;
    kz::launch::launchers().nameCorrection = [&](QWidget *owner, const kz::launch::NameQuestion &question) {
        nameOwner = owner;
        name = question;
        return std::optional<kz::launch::NameAnswer>(kz::launch::NameAnswer{1, false});
    };
    const kz::Asker asker = kz::desktop::boxAsker(&window);

    kz::ui::Script s;
    s << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::No) << kz::ui::reply(Answer::Yes)
      << kz::ui::input(QStringLiteral("003,005"));
    asker.tell(QStringLiteral("已生成该比赛的决赛安排。"));
    EXPECT_FALSE(asker.askYesNo(QStringLiteral("是否覆盖？"), kz::DefaultButton::Yes));
    EXPECT_TRUE(asker.askYesNo(QStringLiteral("是否删除？"), kz::DefaultButton::No));
    EXPECT_EQ(asker.input(QStringLiteral("选择决赛运动员"), QStringLiteral("请输入号码")), QStringLiteral("003,005"));
    EXPECT_EQ(asker.tieChoice({3, {QStringLiteral("001  张三"), QStringLiteral("002  李四")}}), 2);
    const auto answer = asker.correctName(
        {QStringLiteral("初一(1)班"), QStringLiteral("张三(男)"), QStringLiteral("百米"), {"100米", "200米"}, 0});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->chosen, 1);
    EXPECT_EQ(s.pending(), 0u);

    const struct {
        Shown::Kind kind;
        const char *text;
        const char *title;
        Answer defaultButton;  // of a message box
    } expected[] = {
        {Shown::Kind::Message, "已生成该比赛的决赛安排。", "", Answer::Ok},
        {Shown::Kind::Message, "是否覆盖？", "", Answer::Yes},
        {Shown::Kind::Message, "是否删除？", "", Answer::No},
        {Shown::Kind::Input, "请输入号码", "选择决赛运动员", Answer::Ok},
    };
    ASSERT_EQ(s.log().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].text);
        const Shown &shown = s.log()[i];
        EXPECT_EQ(shown.kind, expected[i].kind);
        EXPECT_EQ(shown.text, QString::fromUtf8(expected[i].text));
        EXPECT_EQ(shown.title, QString::fromUtf8(expected[i].title));
        if (shown.kind == Shown::Kind::Message) {
            EXPECT_EQ(shown.defaultButton, expected[i].defaultButton);
        }
    }
    EXPECT_EQ(tieOwner, &window);
    EXPECT_EQ(tie.place, 3);
    EXPECT_EQ(tie.choices, (QStringList{QStringLiteral("001  张三"), QStringLiteral("002  李四")}));
    EXPECT_EQ(nameOwner, &window);
    EXPECT_EQ(name.unknownName, QStringLiteral("百米"));
    kz::launch::launchers() = {};
}

}  // namespace
}  // namespace boxasker_test
