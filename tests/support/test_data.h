#pragma once
// Locates the public GNSS sample files the tests read.
//
// SKARVELIN_TEST_DATA names the folder; otherwise ../shared/data beside the
// source tree. Tests that need a file skip with a clear message when the
// folder or the file is missing.

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// The data folder, if it exists.
std::optional<std::filesystem::path> dataDir();

// Full path of a file below the data folder, or nullopt when it is absent.
std::optional<std::filesystem::path> dataFile(const std::string& relative);

// A file of the program's resources folder (resources/ of the source tree).
std::filesystem::path resourceFile(const std::string& relative);

// A file of the source tree (e.g. a fuzz input kept as a fixture).
std::filesystem::path sourceFile(const std::string& relative);

// Whole file as bytes (empty when it cannot be read).
std::string readAll(const std::filesystem::path& path);

// A fresh, empty temporary folder removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes bytes to a file in the folder and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace testsupport

// Declares `var` as the std::filesystem::path of a data file, or skips the test.
#define SKARVELIN_DATA_FILE(var, relative)                                          \
    const auto var##_opt = ::testsupport::dataFile(relative);                      \
    if (!var##_opt) GTEST_SKIP() << "test data not found: " << (relative)           \
                                 << " (set SKARVELIN_TEST_DATA)";                   \
    const std::filesystem::path var = *var##_opt
