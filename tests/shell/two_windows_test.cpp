// Two windows of the program on one settings store, each a process of its
// own, applying the settings page and adding points in a loop; and an import
// whose plan is checked again when it is applied, after another window
// changed the store.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/general_settings.h"
#include "app/shell/ref_coords_forms.h"
#include "app/shell/ref_points.h"
#include "app/shell/ref_points_import.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"
#include "support/ordered_windows.h"
#include "support/test_data.h"
#include "support/two_windows.h"

namespace {

// No save of either window failed, read a torn store or found its setting undone.
void expectEverySaveWhole(const testsupport::TwoWindows& run) {
    for (const testsupport::WindowTally& t : run.tally) {
        EXPECT_EQ(t.failedSaves, 0);
        EXPECT_EQ(t.tornReads, 0);
        EXPECT_EQ(t.lostSettings, 0);
    }
}

// Every save of both windows lands: no save fails, every read between them
// gives a whole store, no window finds its setting undone by the other's
// save, every point of both and of the store before is there, and the store
// holds each window's last setting.
TEST(TwoWindows, SavesOfBothStayWhole) {
    constexpr int kStored = 2000;
    constexpr int kRounds = 25;
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.write("registry.reg", testsupport::pointStoreText(kStored));
    const testsupport::TwoWindows run = testsupport::runTwoWindows(path.string(), kRounds);
    ASSERT_TRUE(run.ran);
    expectEverySaveWhole(run);
    const platform::RegStore store(path.string());
    EXPECT_EQ(testsupport::lostPoints(store, kRounds, kStored), 0);
    const platform::RegStore::Load load = store.load();
    ASSERT_EQ(load.state, platform::RegStore::State::Loaded) << load.error;
    EXPECT_EQ(load.document.subkeyNames(shell::kRefPointsKeyPath).size(), std::size_t{kStored + 2 * kRounds});
    // Read as text here: each window's last value on its own line.
    const std::string text = testsupport::readAll(path);
    for (int w = 0; w < 2; ++w) {
        char line[64];
        std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\r\n", testsupport::windowSettingName(w),
                      testsupport::windowSetting(w, kRounds - 1));
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

// One window opens the store through a link from another configuration
// folder, the other by its real path: one store, one lock, both windows'
// settings and points kept, whichever window is the link's.
TEST(TwoWindows, SavesThroughALinkAndTheRealPathStayWhole) {
    constexpr int kStored = 200;
    constexpr int kRounds = 15;
    for (const int linkWindow : {0, 1}) {
        SCOPED_TRACE("window " + std::to_string(linkWindow) + " through the link");
        testsupport::TempDir dir;
        std::filesystem::create_directories(dir.path() / "config");
        std::filesystem::create_directories(dir.path() / "other");
        const std::filesystem::path path = dir.write("config/registry.reg", testsupport::pointStoreText(kStored));
        const std::filesystem::path link = dir.path() / "other" / "registry.reg";
        std::filesystem::create_symlink(path, link);
        std::string paths[2] = {path.string(), path.string()};
        paths[linkWindow] = link.string();
        const testsupport::TwoWindows run = testsupport::runTwoWindows(paths, kRounds);
        ASSERT_TRUE(run.ran);
        expectEverySaveWhole(run);
        const platform::RegStore store(path.string());
        EXPECT_EQ(testsupport::lostPoints(store, kRounds, kStored), 0);
        EXPECT_EQ(testsupport::lostLastSettings(store, kRounds), 0);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
}

std::string pointSection(const char* key, const char* name, const char* x, const char* comment) {
    return std::string("[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\") + key + "]\r\n\"name\"=\"" + name +
           "\"\r\n\"x\"=\"" + x + "\"\r\n\"y\"=\"2\"\r\n\"z\"=\"3\"\r\n\"txt\"=\"" + comment + "\"\r\n\r\n";
}

// The rows of the list: "name/comment", sorted.
std::vector<std::string> listedRows(const platform::RegStore& store) {
    std::vector<std::string> rows;
    for (const shell::RefPointRow& row : shell::readRefPoints(store).rows)
        rows.push_back(row.columns[0] + "/" + row.columns[4]);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Another window, a process of its own, adds a point (after deleting the
// one of its name when asked).
bool otherWindowAdds(const std::string& storePath, const char* name, bool deleteFirst) {
    return testsupport::inAnotherProcess([&] {
        const platform::RegStore other(storePath);
        if (deleteFirst && shell::deleteRefPoint(other, name).outcome != shell::RefPointDelete::Deleted) return false;
        const shell::RefPointRecord point = shell::refPointFromTexts(name, "7", "8", "9", "other window");
        return shell::addRefPoint(other, point).outcome == shell::RefPointAdd::Added;
    });
}

// An import planned, then another window brings a point that the file's
// point meets, or changes a point the plan listed: applied, the import
// asks again (the plan lists the conflict) and changes nothing; applied
// again with the user's answer, it meets the new point as chosen. A point
// that meets nothing of the file comes in unasked.
TEST(TwoWindows, AnImportAsksAgainAboutPointsThatCameSinceItsPlan) {
    const struct Case {
        const char* name;
        std::string store;      // before the plan
        std::string file;       // the import
        const char* otherAdds;  // the point the other window adds between plan and apply
        bool otherReplaces;     // it deletes its namesake first: a listed point changed
        std::vector<std::string> listedAtPlan;
        std::vector<std::string> listedAtApply;
    } cases[] = {
        {"a namesake in another letter case, the plan saw no conflict",
         "REGEDIT4\r\n\r\n" + pointSection("Pillar", "Pillar", "1", "kept"),
         "REGEDIT4\r\n\r\n" + pointSection("Roof", "Roof", "1", "imported"),
         "roof",
         false,
         {},
         {"roof"}},
        {"Replace chosen for a listed point, an unlisted one comes",
         "REGEDIT4\r\n\r\n" + pointSection("Roof", "Roof", "5", "old roof"),
         "REGEDIT4\r\n\r\n" + pointSection("Roof", "Roof", "1", "imported") +
             pointSection("Shed", "Shed", "1", "imported"),
         "Shed",
         false,
         {"Roof"},
         {"Roof", "Shed"}},
        {"a listed point deleted and added again with other values",
         "REGEDIT4\r\n\r\n" + pointSection("Roof", "Roof", "5", "old roof"),
         "REGEDIT4\r\n\r\n" + pointSection("Roof", "Roof", "1", "imported"),
         "Roof",
         true,
         {"Roof"},
         {"Roof"}},
    };
    using Choice = shell::RefPointsConflictChoice;
    for (const Case& c : cases) {
        for (const Choice choice : {Choice::Replace, Choice::KeepBoth, Choice::Skip}) {
            SCOPED_TRACE(std::string(c.name) + ", then " + std::to_string(static_cast<int>(choice)));
            testsupport::TempDir dir;
            const std::string storePath = dir.write("registry.reg", c.store).string();
            const std::string file = dir.write("import.reg", c.file).string();
            const platform::RegStore store(storePath);
            shell::RefPointsImportPlan plan = shell::planRefPointsImport(store, file);
            ASSERT_FALSE(plan.error);
            std::vector<std::string> listed;
            for (const shell::RefPointsConflict& k : plan.conflicts) listed.push_back(k.taken);
            EXPECT_EQ(listed, c.listedAtPlan);
            ASSERT_TRUE(otherWindowAdds(storePath, c.otherAdds, c.otherReplaces));
            ASSERT_TRUE(otherWindowAdds(storePath, "Other", false));
            const std::string before = testsupport::readAll(storePath);

            // Replace, as chosen for the listed points (or taken when none was listed).
            const std::optional<shell::RefPointsImportError> asked =
                shell::applyRefPointsImport(store, plan, Choice::Replace);
            ASSERT_TRUE(asked);
            EXPECT_EQ(asked->kind, shell::RefPointsImportError::Kind::ConflictsChanged);
            EXPECT_EQ(testsupport::readAll(storePath), before);
            listed.clear();
            for (const shell::RefPointsConflict& k : plan.conflicts) listed.push_back(k.taken);
            EXPECT_EQ(listed, c.listedAtApply);

            // Asked again: the answer applies to the store as it stands.
            ASSERT_EQ(shell::applyRefPointsImport(store, plan, choice), std::nullopt);
            const std::vector<std::string> rows = listedRows(store);
            const std::string theirs = std::string(c.otherAdds) + "/other window";
            EXPECT_TRUE(std::find(rows.begin(), rows.end(), "Other/other window") != rows.end());
            const bool othersKept = std::find(rows.begin(), rows.end(), theirs) != rows.end();
            EXPECT_EQ(othersKept, choice != Choice::Replace) << ::testing::PrintToString(rows);
        }
    }
}

// The points dialog asks again when a point came between its question and
// the apply, and applies the second answer only.
TEST(TwoWindows, ThePointsDialogAsksAgainAboutAPointThatCame) {
    testsupport::TempDir dir;
    const std::string storePath =
        dir.write("registry.reg", "REGEDIT4\r\n\r\n" + pointSection("Roof", "Roof", "5", "old roof")).string();
    const std::string file =
        dir.write("import.reg", "REGEDIT4\r\n\r\n" + pointSection("Roof", "Roof", "1", "imported") +
                                    pointSection("Shed", "Shed", "1", "imported"))
            .string();
    struct Ui : shell::RefDialogsUi {
        std::string storePath, file;
        std::vector<std::vector<std::string>> asked;
        std::optional<shell::RefPointsConflictChoice> runImportConflicts(const shell::ImportConflictsForm& d) override {
            std::vector<std::string> taken;
            for (const shell::RefPointsConflict& k : d.conflicts) taken.push_back(k.taken);
            asked.push_back(taken);
            // While the first question is open, another window adds Shed.
            if (asked.size() == 1 && !otherWindowAdds(storePath, "Shed", false)) return std::nullopt;
            return asked.size() == 1 ? shell::RefPointsConflictChoice::Replace : shell::RefPointsConflictChoice::Skip;
        }
        bool runRefPoints(shell::RefPointsForm&) override { return false; }
        bool runAddNewRefPoint(shell::AddNewRefPointForm&) override { return false; }
        std::optional<std::string> chooseFile(const shell::FileDialogRequest&) override { return file; }
    } ui;
    ui.storePath = storePath;
    ui.file = file;
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink install(sink);
    shell::RefPointsForm points{platform::RegStore(storePath)};
    points.onInit();
    points.onImport(ui);
    EXPECT_EQ(ui.asked, (std::vector<std::vector<std::string>>{{"Roof"}, {"Roof", "Shed"}}));
    EXPECT_EQ(listedRows(platform::RegStore(storePath)),
              (std::vector<std::string>{"Roof/old roof", "Shed/other window"}));
    EXPECT_TRUE(sink.messages().empty());
}

}  // namespace
