#include "platform/vector_state.h"

#include <gtest/gtest.h>

#include "support/vector_upper.h"

namespace platform {
namespace {

TEST(VectorState, ClearingMarksTheUpperHalvesUnused) {
    if (!testsupport::canSeeUpperVectorState()) GTEST_SKIP() << "the CPU does not report the AVX state in use";
    testsupport::setUpperVectorState();
    ASSERT_TRUE(testsupport::upperVectorStateInUse());
    clearUpperVectorState();
    EXPECT_FALSE(testsupport::upperVectorStateInUse());
}

// A thread inherits its starter's state; a started worker begins clear and
// still runs its body.
TEST(VectorState, StartedThreadBeginsClearWhenItsStarterIsNot) {
    if (!testsupport::canSeeUpperVectorState()) GTEST_SKIP() << "the CPU does not report the AVX state in use";
    bool ran = false;
    bool inUse = true;
    testsupport::setUpperVectorState();
    startThread([&] {
        inUse = testsupport::upperVectorStateInUse();
        ran = true;
    }).join();
    clearUpperVectorState();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(inUse);
}

}  // namespace
}  // namespace platform
