// The printer list never hangs or fails when no CUPS server answers, and the
// check before printing names a server that does not answer.
#include "platform/print/print.h"

#include <gtest/gtest.h>

TEST(Print, ListAnswersWithoutServer)
{
    qputenv("CUPS_SERVER", "127.0.0.1:1");  // nothing listens there
    EXPECT_TRUE(kz::print::printers().isEmpty());
    qunsetenv("CUPS_SERVER");
}

TEST(Print, CheckWithoutServerRefusesEveryPrinter)
{
    qputenv("CUPS_SERVER", "127.0.0.1:1");
    const std::pair<const char *, const char *> cases[] = {
        {"", "无法连接打印服务（CUPS），未打印。"},  // the default printer
        {"甲", "本电脑没有名为“甲”的打印机，未打印。"},
    };
    for (const auto &[printer, message] : cases)
        EXPECT_EQ(kz::print::checkPrinter(QString::fromUtf8(printer)).message, QString::fromUtf8(message)) << printer;
    qunsetenv("CUPS_SERVER");
}
