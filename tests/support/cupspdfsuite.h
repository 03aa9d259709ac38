#pragma once
// A suite of tests on the cups-pdf queue (tools/cupspdf): the queue is
// started once before the suite's first test and stopped after its last;
// each test skips, saying why, where no cupsd can run, and fails where
// something that should be there is not.
#include "cupspdf.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <string>

namespace kz::test {

class CupsPdfSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        queue = new kz::cupspdf::Queue;
        started = kz::cupspdf::startForTests(*queue, kz::test::freshDir(QStringLiteral("fonts")));
    }
    static void TearDownTestSuite()
    {
        delete queue;
        queue = nullptr;
    }
    // A test's own SetUp calls it first, and goes on only when the test is
    // neither skipped nor failed.
    void SetUp() override
    {
        if (!started.skipReason.empty())
            GTEST_SKIP() << "Skipped: " << started.skipReason;
        ASSERT_EQ(started.setupFailure, "");
    }
    bool ready() const { return !IsSkipped() && !HasFatalFailure(); }

    static inline kz::cupspdf::Queue *queue = nullptr;
    static inline kz::cupspdf::TestStart started;
};

}  // namespace kz::test
