#include "app/shell/new_project_form.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/file_name.h"
#include "model/project.h"
#include "platform/message_sink.h"
#include "support/test_data.h"

namespace {

using platform::MessageIcon;
using shell::NewProjectForm;

class NewProjectFormTest : public ::testing::Test {
protected:
    NewProjectFormTest() : scope_(sink_) {}

    // A readable file of the temporary folder.
    std::string file(const std::string& name) const { return dir_.write(name, std::string(100, 'x')).string(); }

    std::vector<platform::RecordingMessageSink::Message> messages() const { return sink_.messages(); }

    testsupport::TempDir dir_;
    platform::RecordingMessageSink sink_;
    platform::ScopedMessageSink scope_;
};

// A readable file whose full path is exactly `bytes` long, below nested folders.
std::string fileWithPathLength(const std::filesystem::path& base, std::size_t bytes) {
    std::filesystem::path folder = base;
    while (folder.string().size() + 1 + 200 + 1 + 10 < bytes) folder /= std::string(200, 'd');
    std::filesystem::create_directories(folder);
    const std::size_t nameLength = bytes - folder.string().size() - 1;
    const std::filesystem::path path = folder / std::string(nameLength, 'f');
    std::ofstream(path, std::ios::binary) << "data";
    return path.string();
}

TEST_F(NewProjectFormTest, ConstructionAndStart) {
    NewProjectForm form;
    for (int r = 0; r < shell::kProjectRows; ++r) {
        EXPECT_EQ(form.row(r).channelName, "Channel_" + std::to_string(r + 1));
        EXPECT_EQ(form.row(r).sourceType, 0);
        EXPECT_EQ(form.row(r).decoderIndex, 0);
    }
    EXPECT_FALSE(form.syncLess());
    EXPECT_EQ(form.acceptedCount(), 0);

    // A second start keeps paths, names and SyncLess; decoders and navigation files go.
    form.row(2).path = "/data/base.obs";
    form.row(2).channelName = "base";
    form.row(2).decoderIndex = 3;
    form.onSyncLessClicked(true);
    const std::vector<std::string> nav = {"/nav/a.21n"};
    form.onNavigationFilesChosen(nav);
    form.onInitDialog();
    EXPECT_EQ(form.row(2).path, "/data/base.obs");
    EXPECT_EQ(form.row(2).channelName, "base");
    EXPECT_EQ(form.row(2).decoderIndex, 0);
    EXPECT_TRUE(form.syncLess());
    EXPECT_TRUE(form.navigationFiles().empty());
    EXPECT_EQ(form.navigationText(), "");
}

TEST_F(NewProjectFormTest, FileChoiceAndNameFromFile) {
    NewProjectForm form;
    form.onFileChosen(1, "/data/rover.ubx");
    EXPECT_EQ(form.row(1).path, "/data/rover.ubx");
    EXPECT_TRUE(messages().empty());

    form.onFileChosen(1, "");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "No FILE selected :(");
    EXPECT_EQ(messages()[0].caption, "Error");
    EXPECT_EQ(messages()[0].icon, MessageIcon::Stop);
    EXPECT_EQ(form.row(1).path, "/data/rover.ubx") << "an empty choice changes nothing";

    struct Case {
        const char* path;
        const char* name;  // channel name after "<<"
    };
    const Case cases[] = {
        {"/home/user/rover.ubx", "rover.ubx"},
        {"rover.ubx", "rover.ubx"},
        {"/home/user/logs/", "logs"},                        // trailing separators are skipped
        {"/data/C:\\gnss\\base.obs", "C:\\gnss\\base.obs"},  // a backslash belongs to the name
        {"", "Channel_1"},                                   // no path: the name stays
        {"///", "Channel_1"},                                // no component: the name stays
    };
    for (const Case& c : cases) {
        NewProjectForm f;
        f.row(0).path = c.path;
        f.onNameFromFile(0);
        EXPECT_EQ(f.row(0).channelName, c.name) << c.path;
    }
}

TEST_F(NewProjectFormTest, NavigationChoicesAddUp) {
    NewProjectForm form;
    const std::vector<std::string> first = {"/nav/brdc0910.09g", "/nav/07590920.05n"};
    const std::vector<std::string> second = {"/other/AMEL00NLD_R_20210010000_01D_MN.rnx"};
    form.onNavigationFilesChosen(first);
    EXPECT_EQ(form.navigationText(), "brdc0910.09g 07590920.05n ");
    form.onNavigationFilesChosen(second);
    EXPECT_EQ(form.navigationFiles(), (std::vector<std::string>{"/nav/brdc0910.09g", "/nav/07590920.05n",
                                                                "/other/AMEL00NLD_R_20210010000_01D_MN.rnx"}));
    EXPECT_EQ(form.navigationText(), "AMEL00NLD_R_20210010000_01D_MN.rnx ");
}

TEST_F(NewProjectFormTest, CleanResetsRowsAndSyncLessButKeepsAcceptedFlags) {
    NewProjectForm form;
    form.row(0).path = file("a.obs");
    form.row(0).channelName = "rover";
    form.row(0).decoderIndex = 2;
    form.onSyncLessClicked(true);
    const std::vector<std::string> nav = {"/nav/a.21n"};
    form.onNavigationFilesChosen(nav);
    ASSERT_TRUE(form.onUpload());
    EXPECT_EQ(form.row(0).sourceType, model::SourceType::kRinex);

    form.onClean();
    EXPECT_EQ(form.row(0).path, "");
    EXPECT_EQ(form.row(0).channelName, "Channel_1");
    EXPECT_EQ(form.row(0).decoderIndex, 0);
    EXPECT_EQ(form.row(0).sourceType, 0);
    EXPECT_TRUE(form.row(0).accepted);
    EXPECT_EQ(form.acceptedCount(), 0);
    EXPECT_FALSE(form.syncLess());
    EXPECT_TRUE(form.navigationFiles().empty());
    EXPECT_EQ(form.navigationText(), "");

    // The project loads with SyncLess 0.
    form.row(5).path = file("b.obs");
    ASSERT_TRUE(form.onUpload());
    model::ProcessingJob job;
    job.syncLess = 7;
    shell::fillProcessingJob(form, job);
    EXPECT_EQ(job.syncLess, 0u);
}

// UPLOAD over rows of typical cases: the first bad row stops it with its
// message, rows walked before it keep their flags.
TEST_F(NewProjectFormTest, UploadChecksRowsInOrder) {
    const std::string readable = file("rover.ubx");
    const std::string missing = (dir_.path() / "missing.obs").string();
    const std::string folder = dir_.path().string();
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> paths;  // row, path
        bool ok;
        int accepted;
        std::vector<int> acceptedRows;
        const char* text;  // the message, or "" for none
        const char* caption;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"only row 4", {{3, readable}}, true, 1, {3}, "", ""},
        {"rows 1 and 6: every row is walked", {{0, readable}, {5, readable}}, true, 2, {0, 5}, "", ""},
        {"too short after a good row", {{0, readable}, {1, "/a/b"}}, false, 1, {0},
         "Channel 2. Path to the file is incorrect (too short). Please verify.", "Warning"},
        {"four characters in seven bytes are too short", {{0, "/\xC3\xA9\xC3\xA9\xC3\xA9"}}, false, 0, {},
         "Channel 1. Path to the file is incorrect (too short). Please verify.", "Warning"},
        {"unreadable after a good row", {{0, readable}, {2, missing}}, false, 1, {0},
         "Channel 3. Can't open FILE.", "Error"},
        {"a directory", {{1, folder}}, false, 0, {}, "Channel 2. Can't open FILE.", "Error"},
        {"all rows empty", {}, false, 0, {}, "No valid files specifyed. Nothing to process", "Warning"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink_.clear();
        NewProjectForm form;
        for (auto& r : form.rows()) r.accepted = true;  // flags of an earlier UPLOAD
        for (const auto& [row, path] : c.paths) form.row(row).path = path;
        EXPECT_EQ(form.onUpload(), c.ok);
        EXPECT_EQ(form.acceptedCount(), c.accepted);
        int walkedThrough = shell::kProjectRows;
        if (!c.ok && !c.paths.empty()) walkedThrough = c.paths.back().first + 1;
        for (int r = 0; r < walkedThrough; ++r) {
            const bool expected = std::find(c.acceptedRows.begin(), c.acceptedRows.end(), r) != c.acceptedRows.end();
            EXPECT_EQ(form.row(r).accepted, expected) << "row " << r + 1;
        }
        for (int r = walkedThrough; r < shell::kProjectRows; ++r)
            EXPECT_TRUE(form.row(r).accepted) << "row " << r + 1 << " is not walked after the stop";
        const auto shown = messages();
        if (*c.text == '\0') {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, c.text);
            EXPECT_EQ(shown[0].caption, c.caption);
            EXPECT_EQ(shown[0].icon, MessageIcon::Exclamation);
        }
    }
}

TEST_F(NewProjectFormTest, UploadWithoutDecoderCountsTheRow) {
    NewProjectForm form;
    form.row(0).path = file("a.obs");
    form.row(0).decoderIndex = -1;
    EXPECT_FALSE(form.onUpload());
    EXPECT_EQ(form.acceptedCount(), 1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "Decoder is not specifyed correctly for Channel 1.");
    EXPECT_EQ(messages()[0].caption, "Error");
}

TEST_F(NewProjectFormTest, DecoderItemsGiveSourceTypes) {
    const model::SourceTypeCode expected[] = {19, 5, 6, 8, 12, 14};  // AUTO NMEA RINEX RTCM3 BINEX UBLOX
    NewProjectForm form;
    for (int r = 0; r < shell::kProjectRows; ++r) {
        form.row(r).path = file("in" + std::to_string(r));
        form.row(r).decoderIndex = r;
    }
    ASSERT_TRUE(form.onUpload());
    for (int r = 0; r < shell::kProjectRows; ++r) EXPECT_EQ(form.row(r).sourceType, expected[r]) << r;
}

// A path that does not fit the project record's 511 bytes would be cut into
// the name of another file: UPLOAD refuses it.
TEST_F(NewProjectFormTest, PathLongerThanTheRecordIsRefused) {
    const std::string fits = fileWithPathLength(dir_.path() / "a", 511);
    const std::string tooLong = fileWithPathLength(dir_.path() / "b", 600);
    ASSERT_EQ(fits.size(), 511u);
    ASSERT_EQ(tooLong.size(), 600u);
    ASSERT_TRUE(std::filesystem::is_regular_file(tooLong));

    NewProjectForm form;
    form.row(0).path = fits;
    form.row(1).path = tooLong;
    EXPECT_FALSE(form.onUpload());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "Channel 2. Can't open FILE.");
    EXPECT_TRUE(form.row(0).accepted);

    form.row(1).path.clear();
    ASSERT_TRUE(form.onUpload());
    model::ProcessingJob job;
    ASSERT_EQ(shell::fillProcessingJob(form, job), 1);
    EXPECT_EQ(job.inputs[0].pathText(), fits);
}

TEST_F(NewProjectFormTest, FillProcessingJobTakesAcceptedRowsInOrder) {
    NewProjectForm form;
    form.row(1).path = file("base.obs");
    form.row(1).channelName = "base";
    form.row(1).decoderIndex = 2;
    form.row(4).path = file("rover.ubx");
    form.row(4).channelName.clear();
    for (int i = 0; i < 35; ++i) form.row(4).channelName += "\xC3\xA9";  // 70 bytes of two-byte characters
    form.row(4).decoderIndex = 5;
    form.onSyncLessClicked(true);
    ASSERT_TRUE(form.onUpload());

    model::ProcessingJob job;
    model::resetProcessingJob(job);
    ASSERT_EQ(shell::fillProcessingJob(form, job), 2);
    EXPECT_EQ(job.inputCount, 2);
    EXPECT_EQ(job.syncLess, 1u);
    EXPECT_EQ(job.referenceSource, model::ReferenceSource::kMeanPosition);
    EXPECT_EQ(job.inputs[0].pathText(), form.row(1).path);
    EXPECT_EQ(job.inputs[0].channelNameText(), "base");
    EXPECT_EQ(job.inputs[0].sourceType, model::SourceType::kRinex);
    EXPECT_EQ(job.inputs[1].pathText(), form.row(4).path);
    EXPECT_EQ(job.inputs[1].sourceType, model::SourceType::kUblox);
    // Cut to 62 bytes: the 63rd would split a character.
    std::string cut;
    for (int i = 0; i < 31; ++i) cut += "\xC3\xA9";
    EXPECT_EQ(job.inputs[1].channelNameText(), cut);
}

TEST_F(NewProjectFormTest, UploadForgetsRowsAcceptedBefore) {
    NewProjectForm form;
    form.row(0).path = file("a.obs");
    form.row(1).path = file("b.obs");
    ASSERT_TRUE(form.onUpload());
    form.row(0).path.clear();
    ASSERT_TRUE(form.onUpload());
    EXPECT_FALSE(form.row(0).accepted);
    model::ProcessingJob job;
    ASSERT_EQ(shell::fillProcessingJob(form, job), 1);
    EXPECT_EQ(job.inputs[0].pathText(), form.row(1).path);
}

TEST(CutAtCharBoundary, KeepsWholeCharacters) {
    struct Case {
        std::string_view text;
        std::size_t max;
        std::string_view cut;
    };
    const Case cases[] = {
        {"abc", 63, "abc"},
        {"abcdef", 3, "abc"},
        {"a\xC3\xA9", 2, "a"},  // é would be split
        {"a\xC3\xA9", 3, "a\xC3\xA9"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},  // euro signs, three bytes each
        {"\xF0\x9F\x9B\xB0x", 3, ""},                     // a four-byte character
    };
    for (const Case& c : cases) EXPECT_EQ(shell::cutAtCharBoundary(c.text, c.max), c.cut) << c.text;
}

// The navigation filter matches the names of navigation files in either
// letter case; Galileo's ".e" is not among the dialog's patterns.
TEST(NavigationNameFilters, MatchNavigationFileNames) {
    const std::vector<std::string> filters = shell::navigationNameFilters();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[1], "All Files (*)");
    const std::string& nav = filters[0];
    ASSERT_EQ(nav.rfind("RINEX NAV (", 0), 0u);
    ASSERT_EQ(nav.back(), ')');
    std::vector<std::string> patterns;
    {
        const std::string list = nav.substr(11, nav.size() - 12);
        std::size_t start = 0;
        while (start <= list.size()) {
            const std::size_t blank = std::min(list.find(' ', start), list.size());
            patterns.push_back(list.substr(start, blank - start));
            start = blank + 1;
        }
    }
    EXPECT_EQ(patterns.size(), 10u);
    const auto matches = [&](const char* name) {
        for (const std::string& p : patterns)
            if (fnmatch(p.c_str(), name, 0) == 0) return true;
        return false;
    };
    struct Case {
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"07590920.05n", true},  {"07590920.05N", true},
        {"brdc0910.09g", true},  {"AMEL0010.21G", true},
        {"brdc.nav", true},      {"BRDC.NAV", true},
        {"a.Nav", true},         {"x.21p", true},
        {"x.21l", true},         {"x.21H", true},
        {"x.21c", true},         {"x.21J", true},
        {"x.21q", true},         {"BRD400DLR_S_20230710000_01D_MN.rnx", true},
        {"X.RNX", true},         {"ceda2100.18e", false},
        {"07590920.05o", false}, {"x.n", false},
        {"nav", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matches(c.name), c.match) << c.name;
}

}  // namespace
