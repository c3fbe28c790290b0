// The picture command's rules over a scripted window: the file name from the
// filter index, the question about the name written, and every message.

#include "app/shell/plot_picture.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message_sink.h"

namespace {

using platform::MessageAnswer;
using platform::MessageIcon;

class ScriptedPicture : public shell::PlotPictureHost {
public:
    void copyPlot(platform::Size size) override { copies.push_back(size); }
    std::optional<shell::PictureChoice> chooseFile() override { return choice; }
    bool fileExists(const std::string& path) override { return existing.contains(path); }
    std::optional<std::string> writePicture(const std::string& path) override {
        written.push_back(path);
        if (writes) return std::nullopt;
        return path + ": No space left on device";
    }
    std::optional<shell::PictureChoice> choice;
    std::set<std::string> existing;
    bool writes = true;
    std::vector<platform::Size> copies;
    std::vector<std::string> written;
};

TEST(PlotPictureName, TheFiltersExtensionIsAlwaysAppended) {
    const struct {
        const char* chosen;
        int index;
        std::optional<std::string> path;
    } cases[] = {
        {"plot", 1, "plot.png"},   {"plot", 2, "plot.bmp"},         {"/d/plot", 3, "/d/plot.jpg"},
        {"plot", 4, "plot.gif"},   {"plot.png", 1, "plot.png.png"}, {"a.b/plot.gif", 3, "a.b/plot.gif.jpg"},
        {"plot", 0, std::nullopt}, {"plot", 5, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::picturePath(c.chosen, c.index), c.path) << c.chosen << " " << c.index;
}

TEST(PlotPictureCommand, WritesTheCopyAtTheClientSizeUnderTheNameWithItsExtension) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    ScriptedPicture host;
    host.choice = shell::PictureChoice{"/tmp/plot", 3};
    shell::savePlotPicture(host, {1024, 700});
    EXPECT_EQ(host.copies, (std::vector<platform::Size>{{1024, 700}}));
    EXPECT_EQ(host.written, std::vector<std::string>{"/tmp/plot.jpg"});
    EXPECT_TRUE(sink.messages().empty());
}

TEST(PlotPictureCommand, CancelNamesAndFailures) {
    const char* const noFile = "No File selected";
    const char* const badFilter = "Incorrect Filter selected";
    const char* const saveError = "ERROR! Can't save the picture.\nplot.bmp: No space left on device";
    const struct {
        const char* what;
        std::optional<shell::PictureChoice> choice;
        bool writes;
        const char* message;  // null: none
        const char* caption;
        bool written;
    } cases[] = {
        {"cancelled", std::nullopt, true, nullptr, "", false},
        {"no name", shell::PictureChoice{"", 1}, true, noFile, "", false},
        {"no filter", shell::PictureChoice{"plot", 0}, true, badFilter, "", false},
        {"encoder or write failed", shell::PictureChoice{"plot", 2}, false, saveError, "Error", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::RecordingMessageSink sink;
        platform::ScopedMessageSink scoped(sink);
        ScriptedPicture host;
        host.choice = c.choice;
        host.writes = c.writes;
        shell::savePlotPicture(host, {10, 10});
        EXPECT_EQ(host.written.size(), c.written ? 1u : 0u);
        if (c.message == nullptr) {
            EXPECT_TRUE(sink.messages().empty());
            continue;
        }
        ASSERT_EQ(sink.messages().size(), 1u);
        EXPECT_EQ(sink.messages()[0].text, c.message);
        EXPECT_EQ(sink.messages()[0].caption, c.caption);
        EXPECT_EQ(sink.messages()[0].icon, MessageIcon::Stop);
    }
}

TEST(PlotPictureCommand, AsksBeforeReplacingTheFileActuallyWritten) {
    for (const MessageAnswer answer : {MessageAnswer::Cancel, MessageAnswer::Ok}) {
        platform::RecordingMessageSink sink;
        platform::ScopedMessageSink scoped(sink);
        sink.scriptAnswer(answer);
        ScriptedPicture host;
        host.choice = shell::PictureChoice{"/pics/plot.png", 1};
        host.existing = {"/pics/plot.png"};  // the name typed: no question
        shell::savePlotPicture(host, {10, 10});
        EXPECT_TRUE(sink.messages().empty());
        EXPECT_EQ(host.written, std::vector<std::string>{"/pics/plot.png.png"});

        host.written.clear();
        host.existing.insert("/pics/plot.png.png");
        shell::savePlotPicture(host, {10, 10});
        ASSERT_EQ(sink.messages().size(), 1u);
        EXPECT_TRUE(sink.messages()[0].question);
        EXPECT_EQ(sink.messages()[0].text, "plot.png.png already exists.\nDo you want to replace it?");
        EXPECT_EQ(sink.messages()[0].caption, " Save as...");
        EXPECT_EQ(host.written.size(), answer == MessageAnswer::Ok ? 1u : 0u);
    }
}

}  // namespace
