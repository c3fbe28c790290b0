// An import measured against the store's limit on the text as the store
// writes it (CR LF), not on the file's bytes (LF here): one that reaches the
// limit exactly is applied, one a byte over it is refused and nothing is
// written, whatever the choice for conflicts (the file's point meets none).
// (A store near 64 MB, made here.)

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/ref_points_import.h"
#include "platform/reg_store.h"
#include "support/test_data.h"

namespace {

const std::string kPointSection =
    "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Roof]\r\n"
    "\"name\"=\"Roof\"\r\n\"x\"=\"1\"\r\n\"y\"=\"2\"\r\n\"z\"=\"3\"\r\n\"txt\"=\"\"\r\n\r\n";

// A store in the writer's own layout of `bytes` bytes: the keys above the
// database, the database key and a key of one long value.
std::string storeOfSize(std::size_t bytes) {
    const std::string head =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin]\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2]\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Skarvelin\\Fill]\r\n\"f\"=\"";
    const std::string tail = "\"\r\n\r\n";
    return head + std::string(bytes - head.size() - tail.size(), 'f') + tail;
}

TEST(ImportLimit, TheTextAsWrittenDecides) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.path() / "registry.reg";
    const std::string file = dir.write("roof.reg", "REGEDIT4\n\n" + kPointSection).string();
    const platform::RegStore store(path.string());
    for (const shell::RefPointsConflictChoice choice :
         {shell::RefPointsConflictChoice::Replace, shell::RefPointsConflictChoice::KeepBoth,
          shell::RefPointsConflictChoice::Skip}) {
        SCOPED_TRACE(static_cast<int>(choice));
        for (const std::size_t over : {std::size_t{1}, std::size_t{0}}) {
            SCOPED_TRACE(over ? "a byte over" : "at the limit");
            // The store's file with LF line ends: fewer bytes than its text as written.
            const std::string written = storeOfSize(platform::kRegStoreMaxBytes - kPointSection.size() + over);
            std::string before = written;
            std::erase(before, '\r');
            std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
            const std::optional<shell::RefPointsImportError> error = shell::importRefPointsFile(store, file, choice);
            if (over == 0) {
                EXPECT_FALSE(error.has_value());
                EXPECT_TRUE(testsupport::readAll(path) == written + kPointSection) << "not the text as written";
                continue;
            }
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind, shell::RefPointsImportError::Kind::StoreTooLarge);
            EXPECT_EQ(error->storeBytes, platform::kRegStoreMaxBytes + 1);
            EXPECT_TRUE(testsupport::readAll(path) == before) << "the store was replaced";
        }
    }
}

}  // namespace
