// The edge of a slot: what a handler throws is shown there and never crosses
// the toolkit's signal frames; "end the program" reaches the end handler.
#include "desktop/guard.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

using kz::desktop::guarded;
using kz::ui::Answer;
using kz::ui::Script;

TEST(Guard, WhatASlotThrowsIsShownAndTheProgramGoesOn)
{
    const struct {
        std::function<void()> body;
        QString shown;
    } cases[] = {
        {[] { throw kz::db::Error(kz::db::Error::Kind::Full, 13, "数据文件操作失败：磁盘已满。"); },
         "数据文件操作失败：磁盘已满。"},
        {[] { throw std::runtime_error("bad index"); }, "发现错误：bad index"},
    };
    for (const auto &c : cases) {
        QPushButton button;
        int after = 0;
        QObject::connect(&button, &QPushButton::clicked, &button, guarded(c.body));
        QObject::connect(&button, &QPushButton::clicked, &button, [&] { ++after; });
        Script s;
        s << kz::ui::reply(Answer::Ok);
        button.click();
        EXPECT_EQ(s.messages(), QStringList{c.shown});
        // The signal went on to its next slot: nothing unwound through it.
        EXPECT_EQ(after, 1);
    }
}

TEST(Guard, EndingTheProgramReachesTheEndHandler)
{
    int ended = -1;
    kz::desktop::setEndHandler([&](int code) { ended = code; });
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button, guarded([] { kz::ui::endProgram(3); }));
    Script s;
    button.click();
    EXPECT_EQ(ended, 3);
    kz::desktop::setEndHandler({});
}

TEST(Guard, TakesTheSignalArgumentsTheHandlerWants)
{
    QComboBox combo;
    combo.addItems({"甲", "乙"});
    int seen = -1;
    bool ran = false;
    QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo, guarded([&](int i) { seen = i; }));
    QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo, guarded([&] { ran = true; }));
    combo.setCurrentIndex(1);
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(kz::desktop::runGuarded([] {}));
}
