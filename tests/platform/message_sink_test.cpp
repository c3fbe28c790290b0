#include "platform/message_sink.h"

#include <thread>

#include <gtest/gtest.h>

TEST(MessageSink, RecordsFromManyThreadsAndRestoresPrevious) {
    platform::RecordingMessageSink outer;
    platform::ScopedMessageSink installOuter(outer);
    {
        platform::RecordingMessageSink inner;
        platform::ScopedMessageSink installInner(inner);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([] {
                for (int i = 0; i < 100; ++i) platform::showMessage("text", "Info");
            });
        for (auto& th : threads) th.join();
        EXPECT_EQ(inner.messages().size(), 400u);
    }
    platform::showMessage("after", "Error");
    ASSERT_EQ(outer.messages().size(), 1u);
    EXPECT_EQ(outer.messages()[0].text, "after");
    EXPECT_EQ(outer.messages()[0].caption, "Error");
}
