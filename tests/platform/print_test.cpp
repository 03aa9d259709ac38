// The printer list never hangs or fails when no CUPS server answers.
#include "platform/print/print.h"

#include <gtest/gtest.h>

TEST(Print, ListAnswersWithoutServer)
{
    qputenv("CUPS_SERVER", "127.0.0.1:1");  // nothing listens there
    EXPECT_TRUE(kz::print::printers().isEmpty());
    qunsetenv("CUPS_SERVER");
}
