#include <gtest/gtest.h>

#include "platform/message_sink.h"

namespace {

using platform::MessageAnswer;
using platform::MessageIcon;

TEST(MessageSink, IconsAndScriptedAnswers) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    sink.scriptAnswer(MessageAnswer::Cancel);
    sink.scriptAnswer(MessageAnswer::Ok);
    EXPECT_EQ(platform::askOkCancel("Continue?", "Info"), MessageAnswer::Cancel);
    EXPECT_EQ(platform::askOkCancel("Again?", "Info"), MessageAnswer::Ok);
    EXPECT_EQ(platform::askOkCancel("Unscripted", "Info"), MessageAnswer::Ok) << "the default answer";
    sink.setDefaultAnswer(MessageAnswer::Cancel);
    EXPECT_EQ(platform::askOkCancel("Unscripted", "Info", MessageIcon::Exclamation), MessageAnswer::Cancel);
    platform::showMessage("Stop", "Error", MessageIcon::Stop);
    platform::showMessage("Plain", "Info");

    const auto m = sink.messages();
    ASSERT_EQ(m.size(), 6u);
    EXPECT_TRUE(m[0].question);
    EXPECT_EQ(m[0].icon, MessageIcon::Question);
    EXPECT_EQ(m[3].icon, MessageIcon::Exclamation);
    EXPECT_FALSE(m[4].question);
    EXPECT_EQ(m[4].icon, MessageIcon::Stop);
    EXPECT_EQ(m[4].caption, "Error");
    EXPECT_EQ(m[5].icon, MessageIcon::None);
}

// A sink that only shows plain boxes still gets the icon boxes and answers OK.
TEST(MessageSink, PlainSinkShowsIconBoxesAndQuestions) {
    struct Plain : platform::MessageSink {
        int shown = 0;
        void show(std::string_view, std::string_view) override { ++shown; }
    } plain;
    platform::ScopedMessageSink scope(plain);
    platform::showMessage("a", "b", MessageIcon::Stop);
    EXPECT_EQ(platform::askOkCancel("c", "d"), MessageAnswer::Ok);
    EXPECT_EQ(plain.shown, 2);
}

}  // namespace
