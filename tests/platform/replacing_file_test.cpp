#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_size_limit.h"
#include "support/small_disk.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;
using platform::replaceFile;
using platform::ReplacingFile;
using testsupport::folderNames;

const std::string kOld = "the file as the user kept it\n";

std::string bigText() { return std::string(256 * 1024, 'n'); }

std::string reasonText(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// Replacing an existing file and writing a new name, both cut short by
// `runFailing`: the old file whole or no file, nothing else in the folder,
// and the reason named with the path.
void expectCutShortWritesLeaveNoTrace(const fs::path& folder,
                                      const std::function<void(std::function<void()>)>& runFailing, int error) {
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over an existing file" : "a new name");
        const fs::path path = folder / (existing ? "kept.png" : "new.png");
        if (existing) {
            ASSERT_FALSE(replaceFile(path.string(), kOld).has_value());
        }
        std::optional<std::string> failure;
        runFailing([&] { failure = replaceFile(path.string(), bigText()); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(*failure, reasonText(path.string(), error));
        if (existing) {
            EXPECT_EQ(testsupport::readAll(path), kOld);
        } else {
            EXPECT_FALSE(fs::exists(path));
        }
        EXPECT_EQ(folderNames(folder), existing ? std::vector<std::string>{"kept.png"} : std::vector<std::string>{})
            << "a partial file was left";
        fs::remove(path);
    }
}

TEST(ReplacingFile, FullDiskLeavesTheOldFileWholeAndNoPartialFile) {
    SKARVELIN_SMALL_DISK(disk, 1 << 20);
    expectCutShortWritesLeaveNoTrace(
        disk.path(),
        [&](const std::function<void()>& write) {
            disk.leaveFree(16 * 1024);
            write();
        },
        ENOSPC);
}

TEST(ReplacingFile, WriteFailingAtByteNLeavesTheOldFileWholeAndNoPartialFile) {
    testsupport::TempDir dir;
    expectCutShortWritesLeaveNoTrace(
        dir.path(),
        [](const std::function<void()>& write) { ASSERT_TRUE(testsupport::runWithFileSizeLimit(1000, write)); }, EFBIG);
}

// The file, written with a unique or with a fixed temporary name.
std::optional<std::string> writeFile(bool fixedName, const fs::path& path, std::string_view text) {
    if (!fixedName) return replaceFile(path.string(), text);
    ReplacingFile file(path.string(), path.string() + ".tmp");
    file.write(text);
    return file.commit();
}

// The file replaced keeps its permissions; through a link the file it points
// to is replaced, also in another folder (on another file system when the
// test may mount one), and the link stays.
TEST(ReplacingFile, ReplacesTheWholeFileKeepingItsPermissionsAndLinks) {
    const testsupport::SmallDisk disk;  // mounted only where permitted (root)
    const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    for (const bool fixedName : {false, true}) {
        SCOPED_TRACE(fixedName ? "a fixed temporary name" : "a unique temporary name");
        testsupport::TempDir dir;
        const fs::path path = dir.write("points.reg", std::string(5000, 'o'));
        fs::permissions(path, kept);
        EXPECT_EQ(writeFile(fixedName, path, "short"), std::nullopt);
        EXPECT_EQ(testsupport::readAll(path), "short");
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, kept);

        // Through a link: the file it points to is replaced, the link stays.
        const fs::path link = dir.path() / "latest.reg";
        fs::create_symlink("points.reg", link);
        EXPECT_EQ(writeFile(fixedName, link, "through the link"), std::nullopt);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(testsupport::readAll(path), "through the link");

        testsupport::TempDir elsewhere;
        const fs::path otherFolder = disk.mounted() ? disk.path() : elsewhere.path();
        const fs::path far = otherFolder / "far.reg";
        std::ofstream(far, std::ios::binary) << kOld;
        fs::permissions(far, fs::perms::owner_read | fs::perms::owner_write);
        const fs::path farLink = dir.path() / "far.reg";
        fs::create_symlink(far, farLink);
        EXPECT_EQ(writeFile(fixedName, farLink, "across"), std::nullopt);
        EXPECT_TRUE(fs::is_symlink(farLink));
        EXPECT_EQ(testsupport::readAll(far), "across");
        EXPECT_EQ(fs::status(far).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"far.reg", "latest.reg", "points.reg"}));
        EXPECT_EQ(folderNames(otherFolder), std::vector<std::string>{"far.reg"});
        fs::remove(far);
    }
}

// A folder that takes no new file (one the user may not write; for root, a
// read-only file system): the failure names the folder, which is what the
// user must mend, and the old file stays.
TEST(ReplacingFile, AFolderThatTakesNoNewFileIsNamed) {
    testsupport::TempDir dir;
    testsupport::SmallDisk disk;  // mounted only where permitted (root)
    const bool root = ::geteuid() == 0;
    if (root && !disk.mounted()) GTEST_SKIP() << disk.why;
    const fs::path folder = root ? disk.path() : dir.path() / "locked";
    fs::create_directories(folder);
    const fs::path kept = folder / "kept.png";
    std::ofstream(kept, std::ios::binary) << kOld;
    if (root) {
        ASSERT_TRUE(disk.makeReadOnly()) << std::strerror(errno);
    } else {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const std::string reason = std::strerror(root ? EROFS : EACCES);
    for (const char* name : {"kept.png", "new.png"}) {
        SCOPED_TRACE(name);
        const fs::path path = folder / name;
        EXPECT_EQ(replaceFile(path.string(), "new"),
                  path.string() + ": can't write beside it in " + folder.string() + ": " + reason);
    }
    EXPECT_EQ(testsupport::readAll(kept), kOld);
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"kept.png"});
    if (!root) fs::permissions(folder, fs::perms::owner_all);
}

int failingRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

TEST(ReplacingFile, RefusalsNameThePathAndTheReason) {
    testsupport::TempDir dir;
    const fs::path kept = dir.write("kept.txt", kOld);
    const fs::path folder = dir.path() / "folder";
    fs::create_directory(folder);
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = (dir.path() / "no such folder" / "x.txt").string();
    const struct Case {
        const char* name;
        std::string path;
        ReplacingFile::RenameFunction rename;
        std::string error;
    } cases[] = {
        {"a folder of the name", folder.string(), nullptr, reasonText(folder.string(), EISDIR)},
        {"a special file", fifo.string(), nullptr, fifo.string() + ": not a regular file"},
        {"a folder that does not exist", missing, nullptr,
         missing + ": can't write beside it in " + (dir.path() / "no such folder").string() + ": " +
             std::strerror(ENOENT)},
        {"the rename refused", kept.string(), &failingRename, reasonText(kept.string(), EXDEV)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplacingFile file(c.path);
        if (c.rename != nullptr) file.setRenameFunction(c.rename);
        file.write("new");
        EXPECT_EQ(file.commit(), c.error);
        EXPECT_EQ(testsupport::readAll(kept), kOld);
        EXPECT_TRUE(fs::is_fifo(fifo));
        EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"fifo", "folder", "kept.txt"}));
    }
}

TEST(ReplacingFile, ANewNameIsTakenOnlyWhenFree) {
    testsupport::TempDir dir;
    const fs::path taken = dir.write("plrm_000.kml", kOld);
    const fs::path free = dir.path() / "plrm_001.kml";
    ReplacingFile file(taken.string());
    ASSERT_TRUE(file.write("<kml/>"));
    EXPECT_EQ(file.commitAsNew(taken.string()), ReplacingFile::NewName::Exists);
    EXPECT_EQ(file.commitAsNew(free.string()), ReplacingFile::NewName::Taken);
    EXPECT_EQ(testsupport::readAll(taken), kOld);
    EXPECT_EQ(testsupport::readAll(free), "<kml/>");
    EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"plrm_000.kml", "plrm_001.kml"}));
}

}  // namespace

// A file the user made read-only is not replaced (a rename over it would not
// ask for its write permission): refused naming the file, also through a
// link and when made read-only while the new bytes were written; the old
// bytes and mode stay and nothing is left beside it. Root is refused too.
TEST(ReplacingFile, AFileMadeReadOnlyIsNotReplaced) {
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read;
    const struct Case {
        const char* name;
        bool linked;
        bool duringWrite;  // made read-only after the file was opened
        bool fixedName;
    } cases[] = {
        {"a read-only file", false, false, false},
        {"a link to a read-only file", true, false, false},
        {"made read-only while written", false, true, false},
        {"a fixed temporary name", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path file = dir.write("export.csv", kOld);
        const fs::path path = c.linked ? dir.path() / "latest.csv" : file;
        if (c.linked) fs::create_symlink("export.csv", path);
        if (!c.duringWrite) fs::permissions(file, readOnly);
        ReplacingFile writer =
            c.fixedName ? ReplacingFile(path.string(), path.string() + ".tmp") : ReplacingFile(path.string());
        if (c.duringWrite) fs::permissions(file, readOnly);
        writer.write(bigText());
        const std::string problem =
            file.string() + ": the file is read-only (its write permission is off); it is not replaced";
        EXPECT_EQ(writer.commit(), c.linked ? path.string() + " (a link to " + problem + ")" : problem);
        EXPECT_EQ(testsupport::readAll(file), kOld);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, readOnly);
        EXPECT_EQ(folderNames(dir.path()), c.linked ? (std::vector<std::string>{"export.csv", "latest.csv"})
                                                    : std::vector<std::string>{"export.csv"});
        EXPECT_EQ(platform::readOnlyFileProblem(file.string()), problem);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(platform::readOnlyFileProblem(file.string()), std::nullopt);
    }
    EXPECT_EQ(platform::readOnlyFileProblem("/no/such/file"), std::nullopt);
}

// The owner's write bit decides, whoever runs the program: root is refused
// a file of another user whose owner may not write it, as it is its own.
// Another user's file that its owner may write is replaced by root only.
TEST(ReplacingFile, AFileItsOwnerMayNotWriteIsRefusedWhoeverRuns) {
    const bool root = ::geteuid() == 0;
    constexpr uid_t kOtherUser = 4242;
    const struct Case {
        const char* name;
        bool otherOwner;
        mode_t mode;
        bool replaced;
    } cases[] = {
        {"own, 0444", false, 0444, false},      {"own, 0644", false, 0644, true},
        {"another's, 0444", true, 0444, false}, {"another's, 0544", true, 0544, false},
        {"another's, 0466", true, 0466, false}, {"another's, 0400", true, 0400, false},
        {"another's, 0644", true, 0644, root},  {"another's, 0200", true, 0200, root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && !root) continue;  // only root gives a file away
        testsupport::TempDir dir;
        const fs::path file = dir.write("export.csv", kOld);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0) << std::strerror(errno);
        }
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const std::string problem =
            file.string() + ": the file is read-only (its write permission is off); it is not replaced";
        EXPECT_EQ(platform::readOnlyFileProblem(file.string()),
                  c.replaced ? std::nullopt : std::optional<std::string>(problem));
        EXPECT_EQ(replaceFile(file.string(), "new"), c.replaced ? std::nullopt : std::optional<std::string>(problem));
        EXPECT_EQ(testsupport::readAll(file), c.replaced ? "new" : kOld);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // Replaced or not, the file keeps its owner and mode.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.otherOwner ? kOtherUser : ::geteuid());
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"export.csv"});
    }
}
