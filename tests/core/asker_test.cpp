// The asker of window-free work: a choice the caller cannot answer (the meet
// day's imports have no name correction) is cancelled, while a message or a
// question with no one to show it to fails loudly rather than vanish.
#include "core/asker.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace asker_test {
namespace {

TEST(Asker, AChoiceWithoutItsPartIsCancelled)
{
    const kz::Asker none;
    EXPECT_FALSE(none.correctName({QStringLiteral("初一(2)班"), QStringLiteral("张三(男)"), QStringLiteral("百米"),
                                   {QStringLiteral("100米")}, 0})
                     .has_value());
    EXPECT_EQ(none.tieChoice({1, {QStringLiteral("001  张三"), QStringLiteral("002  李四")}}), 0);
    EXPECT_FALSE(none.input(QStringLiteral("选择决赛运动员"), QStringLiteral("请输入号码")).has_value());
    EXPECT_THROW(none.tell(QStringLiteral("报名成功！")), std::bad_function_call);
    EXPECT_THROW(none.askYesNo(QStringLiteral("是否覆盖？"), kz::DefaultButton::No), std::bad_function_call);
}

// What was done is a message like any other to a caller that does not tell
// it apart, and its own part to one that does.
TEST(Asker, WhatWasDoneIsToldAsAMessageUnlessItHasItsPart)
{
    QStringList told;
    QStringList done;
    kz::Asker asker;
    asker.onTell = [&](const QString &text, const QString &title) { told << text + "|" + title; };
    asker.tellDone(QStringLiteral("初一(1)班报名成功！"));
    EXPECT_EQ(told, QStringList{QStringLiteral("初一(1)班报名成功！|")});
    asker.onDone = [&](const QString &text) { done << text; };
    asker.tellDone(QStringLiteral("初一(2)班报名成功！"));
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(done, QStringList{QStringLiteral("初一(2)班报名成功！")});
    EXPECT_THROW(kz::Asker().tellDone(QStringLiteral("报名成功！")), std::bad_function_call);
}

}  // namespace
}  // namespace asker_test
