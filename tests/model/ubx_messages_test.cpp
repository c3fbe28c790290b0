#include "model/ubx_messages.h"

#include <set>
#include <utility>

#include <gtest/gtest.h>

using namespace model;

TEST(UbxMessages, IndexAndRows) {
    EXPECT_EQ(ubxMessageIndex(0x01, 0x07), 77);
    EXPECT_EQ(UbxMessageTable[77].className, "NAV");
    EXPECT_EQ(UbxMessageTable[77].messageName, "PVT");
    EXPECT_EQ(UbxMessageTable[77].description, "Navigation position velocity time solution(Periodic / polled)");
    EXPECT_EQ(ubxMessageIndex(0x05, 0x01), 0);
    EXPECT_EQ(ubxMessageIndex(0x09, 0x14), kUbxMessageCount - 1);
    const i32 rawx = ubxMessageIndex(0x02, 0x15);
    ASSERT_GE(rawx, 0);
    EXPECT_EQ(UbxMessageTable[rawx].description, "Multi - GNSS raw measurements(Periodic / polled)");
    EXPECT_EQ(ubxMessageIndex(0x01, 0x99), -1);
    EXPECT_EQ(ubxMessageIndex(0x00, 0x00), -1);  // the terminating row is no message
    EXPECT_EQ(ubxMessageIndex(-1, 0x07), -1);
    EXPECT_EQ(ubxMessageIndex(0x101, 0x07), -1);

    // Every row is a distinct message with names and a description.
    std::set<std::pair<int, int>> ids;
    for (int i = 0; i < kUbxMessageCount; ++i) {
        const UbxMessageRow& r = UbxMessageTable[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << r.className << "-" << r.messageName);
        EXPECT_FALSE(r.className.empty());
        EXPECT_FALSE(r.messageName.empty());
        EXPECT_FALSE(r.description.empty());
        EXPECT_TRUE(ids.insert({r.classId, r.messageId}).second);
        EXPECT_EQ(ubxMessageIndex(r.classId, r.messageId), i);
    }
    EXPECT_EQ(UbxMessageTable[kUbxMessageCount].classId, 0);
    EXPECT_EQ(UbxMessageTable[kUbxMessageCount].messageId, 0);
}
