// The scripted box layer: answers come from the queue, every text is logged,
// an unexpected box fails loudly.
#include "platform/ui/ui.h"

#include <QDialog>

#include <gtest/gtest.h>

using namespace kz::ui;

TEST(UiScript, AnswersInOrderAndLogsTexts)
{
    Script s;
    s << reply(Answer::Yes) << input("张三") << inputCancel() << file("/tmp/x.kzbk") << shell(false);
    EXPECT_TRUE(askYesNo("真的要退出嘛?"));
    EXPECT_EQ(inputbox("姓名").value(), "张三");
    EXPECT_FALSE(inputbox("再来").has_value());
    EXPECT_EQ(saveFile("保存数据备份文件", "数据备份文件|*.kzbk").value(), "/tmp/x.kzbk");
    EXPECT_FALSE(shellOpen("/nowhere/help/index.htm"));
    EXPECT_EQ(s.pending(), 0u);
    ASSERT_EQ(s.log().size(), 5u);
    EXPECT_EQ(s.log()[0].text, "真的要退出嘛?");
    EXPECT_EQ(s.log()[3].kind, Shown::Kind::SaveFile);
    EXPECT_TRUE(s.saw("/nowhere/help/index.htm"));
}

TEST(UiScript, UnqueuedOrWrongKindThrows)
{
    Script s;
    EXPECT_THROW(message("没有答案"), Unscripted);
    s << input("x");
    EXPECT_THROW(message("种类不对"), Unscripted);
    EXPECT_EQ(s.messages(), QStringList({"没有答案", "种类不对"}));
}

TEST(UiScript, ModalDrivesTheWindowAndEndThrows)
{
    Script s;
    QDialog d;
    d.setWindowTitle("运动员管理");
    s << modal([](QDialog &w) { return w.windowTitle() == "运动员管理" ? 7 : 0; }) << modal(3);
    EXPECT_EQ(showModal(d), 7);
    EXPECT_EQ(showModal(d), 3);
    try {
        endProgram(2);
        FAIL();
    } catch (const EndProgram &e) {
        EXPECT_EQ(e.code, 2);
    }
    EXPECT_EQ(s.log().back().kind, Shown::Kind::End);
}

TEST(UiScript, ScriptsNest)
{
    Script outer;
    outer << reply(Answer::Ok);
    {
        Script inner;
        inner << reply(Answer::No);
        EXPECT_FALSE(askYesNo("内层"));
    }
    message("外层");
    EXPECT_EQ(outer.messages(), QStringList({"外层"}));
}
