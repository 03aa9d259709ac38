// Compiled into every test program with the desktop code: a test that ends
// the program (an "end the program" reaching a handler's edge with no
// handler of the test's own) fails there, instead of the program quitting
// with code 0 and every test after it never run.
#include "desktop/guard.h"

#include <gtest/gtest.h>

namespace {

class EndOfProgramGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        kz::desktop::setEndHandler([](int code) {
            ADD_FAILURE() << "the program would have ended here (code " << code
                          << "); a test that expects it sets its own end handler";
        });
    }
    void OnTestEnd(const ::testing::TestInfo &) override { kz::desktop::setEndHandler({}); }
};

const bool endOfProgramGuarded = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndOfProgramGuard);
    return true;
}();

}  // namespace
