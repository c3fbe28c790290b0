// Two windows of the program on one settings store, each a process of its
// own, saving the settings and adding points in a loop; and an import whose
// conflict choice is applied after another window changed the store.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/general_settings.h"
#include "app/shell/ref_points.h"
#include "app/shell/ref_points_import.h"
#include "platform/reg_store.h"
#include "support/test_data.h"
#include "support/two_windows.h"

namespace {

// Every save of both windows lands: no save fails, every read between them
// gives a whole store, every point of both and of the store before is there,
// and the settings are those of the window that saved last.
TEST(TwoWindows, SavesOfBothStayWhole) {
    constexpr int kStored = 2000;
    constexpr int kRounds = 25;
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.write("registry.reg", testsupport::pointStoreText(kStored));
    const testsupport::TwoWindows run = testsupport::runTwoWindows(path.string(), kRounds);
    ASSERT_TRUE(run.ran);
    for (const testsupport::WindowTally& t : run.tally) {
        EXPECT_EQ(t.failedSaves, 0);
        EXPECT_EQ(t.tornReads, 0);
    }
    const platform::RegStore store(path.string());
    EXPECT_EQ(testsupport::lostPoints(store, kRounds, kStored), 0);
    const platform::RegStore::Load load = store.load();
    ASSERT_EQ(load.state, platform::RegStore::State::Loaded) << load.error;
    EXPECT_EQ(load.document.subkeyNames(shell::kRefPointsKeyPath).size(), std::size_t{kStored + 2 * kRounds});
    std::uint32_t value = 0;
    ASSERT_EQ(load.document.readDword(shell::kSettingsKeyPath, "MP_MOVAVER", value), platform::RegStatus::Ok);
    EXPECT_TRUE(value == testsupport::windowSetting(0, kRounds - 1) ||
                value == testsupport::windowSetting(1, kRounds - 1))
        << value;
}

// An import planned, then another window adds a point and one of the same
// name as the file's: applied, the import keeps the other window's point
// and meets the new namesake as the choice says.
TEST(TwoWindows, AnImportAppliesToTheStoreAsItIsWhenApplied) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.write("registry.reg", testsupport::pointStoreText(3));
    const std::string file =
        dir.write("import.reg",
                  "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Roof]\r\n"
                  "\"name\"=\"Roof\"\r\n\"x\"=\"1\"\r\n\"y\"=\"2\"\r\n\"z\"=\"3\"\r\n"
                  "\"txt\"=\"imported\"\r\n")
            .string();
    for (const shell::RefPointsConflictChoice choice :
         {shell::RefPointsConflictChoice::Replace, shell::RefPointsConflictChoice::KeepBoth,
          shell::RefPointsConflictChoice::Skip}) {
        SCOPED_TRACE(static_cast<int>(choice));
        std::filesystem::copy_file(path, dir.path() / "store.reg", std::filesystem::copy_options::overwrite_existing);
        const platform::RegStore store((dir.path() / "store.reg").string());
        shell::RefPointsImportPlan plan = shell::planRefPointsImport(store, file);
        ASSERT_FALSE(plan.error);
        ASSERT_TRUE(plan.conflicts.empty());
        // The other window, its own store object.
        const platform::RegStore other(store.path());
        for (const char* name : {"Other", "roof"}) {
            shell::RefPointRecord point;
            model::setFixedTextAtCharBoundary(point.name, name);
            model::setFixedTextAtCharBoundary(point.comment, "other window");
            ASSERT_EQ(shell::addRefPoint(other, point).outcome, shell::RefPointAdd::Added);
        }
        ASSERT_EQ(shell::applyRefPointsImport(store, std::move(plan), choice), std::nullopt);
        const shell::RefPointList list = shell::readRefPoints(store);
        std::vector<std::string> rows;
        for (const shell::RefPointRow& row : list.rows) rows.push_back(row.columns[0] + "/" + row.columns[4]);
        std::vector<std::string> expected = {"Other/other window", "Pillar 00000/survey 0", "Pillar 00001/survey 1",
                                             "Pillar 00002/survey 2"};
        switch (choice) {
            case shell::RefPointsConflictChoice::Replace: expected.push_back("Roof/imported"); break;
            case shell::RefPointsConflictChoice::KeepBoth:
                expected.push_back("roof/other window");
                expected.push_back("Roof (2)/imported");
                break;
            case shell::RefPointsConflictChoice::Skip: expected.push_back("roof/other window"); break;
        }
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected);
    }
}

}  // namespace
