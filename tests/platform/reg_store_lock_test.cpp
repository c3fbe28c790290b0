// Saves of one store by several processes: a lock held by a stopped process
// ends the other's save with a message naming the store, nothing written;
// a save killed at any moment leaves a store that loads whole, and the next
// start or save removes its temporary file (never one a live save writes);
// two processes changing different values keep both. Every name of one
// store (a link from another folder, a linked folder) takes its one lock.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/reg_store.h"
#include "support/small_disk.h"
#include "support/stopped_lock_holder.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;
using platform::RegChange;
using platform::RegStore;

constexpr std::string_view kKey = "HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings";

using StoppedHolder = testsupport::StoppedLockHolder;

// A store of `points` points as the program writes them.
std::string pointStoreText(int points) {
    std::string text = "REGEDIT4\r\n\r\n";
    char block[256];
    for (int k = 0; k < points; ++k) {
        std::snprintf(block, sizeof block,
                      "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Pillar %05d]\r\n"
                      "\"name\"=\"Pillar %05d\"\r\n\"x\"=\"%d.125000\"\r\n\"txt\"=\"\"\r\n\r\n",
                      k, k, 4027894 + k);
        text += block;
    }
    return text;
}

RegChange setValue(RegStore::Load& load, std::string_view name, std::uint32_t value) {
    load.document.setDword(kKey, name, value);
    return RegChange::Save;
}

TEST(RegStoreLock, AStoppedHolderEndsTheSaveWithAMessageAndNothingWritten) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "registry.reg").string();
    RegStore store(path);
    ASSERT_EQ(store.update([](RegStore::Load& l) { return setValue(l, "A", 1); }), std::nullopt);
    const std::string before = testsupport::readAll(path);
    store.setLockWait(std::chrono::milliseconds(300));
    // Where the wait ran: the runner is given it and returns when it has.
    int waits = 0;
    store.setLockWaitRunner([&waits](const std::function<void()>& wait) {
        ++waits;
        std::thread(wait).join();
    });

    const StoppedHolder holder(store.lockPath());
    ASSERT_GT(holder.pid, 0);
    const std::optional<std::string> failure = store.update([](RegStore::Load& l) { return setValue(l, "B", 2); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->starts_with(path + ": another window or program has held its lock")) << *failure;
    EXPECT_NE(failure->find("for more than 0.3 s; nothing was written"), std::string::npos) << *failure;
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(testsupport::readAll(path), before);

    // A holder that goes on within the limit: the save waits and is written.
    store.setLockWait(RegStore::kLockWait);
    std::thread resume([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        holder.resume();
    });
    EXPECT_EQ(store.update([](RegStore::Load& l) { return setValue(l, "B", 2); }), std::nullopt);
    resume.join();
    std::uint32_t b = 0;
    EXPECT_EQ(store.load().document.readDword(kKey, "B", b), platform::RegStatus::Ok);
    EXPECT_EQ(b, 2u);
    // A free lock is taken at once: the runner is not asked.
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(store.update([](RegStore::Load& l) { return setValue(l, "C", 3); }), std::nullopt);
    EXPECT_EQ(waits, 2);
}

// The temporary names a save makes beside the store and its kept copies.
const char* const kLeftNames[] = {".registry.reg.ab12cd.tmp", ".registry.reg.bak.zz09yy.tmp",
                                  ".registry.reg.2.bak.q1w2e3.tmp"};
// Names that are not the store's temporaries: they stay.
const char* const kOtherNames[] = {".registry.reg.abc.tmp",   ".registry.reg.AB12CD.tmp",       ".other.reg.ab12cd.tmp",
                                   "registry.reg.ab12cd.tmp", ".registry.reg.x.bak.ab12cd.tmp", "notes.tmp"};

TEST(RegStoreLock, StartAndSaveRemoveOnlyTheTemporariesOfKilledSaves) {
    for (const bool bySave : {false, true}) {
        SCOPED_TRACE(bySave ? "a save" : "a start");
        testsupport::TempDir dir;
        const std::string path = (dir.path() / "registry.reg").string();
        const RegStore store(path);
        ASSERT_EQ(store.update([](RegStore::Load& l) { return setValue(l, "A", 1); }), std::nullopt);
        std::vector<std::string> expected = testsupport::folderNames(dir.path());
        for (const char* name : kLeftNames) dir.write(name, "partial");
        for (const char* name : kOtherNames) {
            dir.write(name, "other");
            expected.push_back(name);
        }
        std::sort(expected.begin(), expected.end());
        {
            // While another process holds the lock a save may be writing
            // them: a start leaves them.
            const StoppedHolder holder(store.lockPath());
            ASSERT_GT(holder.pid, 0);
            EXPECT_EQ(store.load().state, RegStore::State::Loaded);
            EXPECT_TRUE(fs::exists(dir.path() / kLeftNames[0]));
        }
        if (bySave) {
            EXPECT_EQ(store.update([](RegStore::Load& l) { return setValue(l, "B", 2); }), std::nullopt);
        } else {
            EXPECT_EQ(store.load().state, RegStore::State::Loaded);
        }
        EXPECT_EQ(testsupport::folderNames(dir.path()), expected);
    }
}

// Saves of a store of a few MB killed at moments drawn from a seed; each
// time a start then finds the store whole, with the last value a save was
// told it wrote or the one after, and no temporary file.
TEST(RegStoreLock, ASaveKilledAtAnyMomentLeavesTheStoreWholeAndNoTemporary) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "registry.reg").string();
    dir.write("registry.reg", pointStoreText(8000));
    std::uint32_t previous = 0;
    for (int kill = 0; kill < 15; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFds[0]);
            const RegStore store(path);
            for (std::uint32_t v = 1;; ++v) {
                if (store.update([v](RegStore::Load& l) { return setValue(l, "Round", v); })) ::_exit(1);
                if (::write(pipeFds[1], &v, sizeof v) != sizeof v) ::_exit(1);
            }
        }
        ::close(pipeFds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 400000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::uint32_t told = 0, v = 0;
        while (::read(pipeFds[0], &v, sizeof v) == sizeof v) told = v;
        ::close(pipeFds[0]);

        const RegStore::Load load = RegStore(path).load();
        ASSERT_EQ(load.state, RegStore::State::Loaded);
        EXPECT_TRUE(load.document.hasKey("HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Pillar 07999"));
        std::uint32_t round = 0;
        load.document.readDword(kKey, "Round", round);
        // Each child counts from 1: killed before its first save, the last kill's value stays.
        EXPECT_TRUE(round == told || round == told + 1 || (told == 0 && round == previous))
            << round << " after " << told;
        previous = round;
        EXPECT_EQ(testsupport::folderNames(dir.path()),
                  (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
    }
}

// The names one store is reached by: its real path, and the names another
// configuration folder gives it through links.
struct StoreNames {
    std::string real;
    std::string linked;      // a link in another folder to the real file
    std::string relative;    // the same through a relative link
    std::string folderLink;  // the file in a folder that links to the real folder
    std::string linkToLink;  // a link to the first link
    explicit StoreNames(const fs::path& root) {
        fs::create_directories(root / "config");
        fs::create_directories(root / "other");
        fs::create_directories(root / "third");
        real = (root / "config" / "registry.reg").string();
        linked = (root / "other" / "registry.reg").string();
        relative = (root / "other" / "relative.reg").string();
        folderLink = (root / "config-link" / "registry.reg").string();
        linkToLink = (root / "third" / "registry.reg").string();
        fs::create_symlink(real, linked);
        fs::create_symlink("../config/registry.reg", relative);
        fs::create_directory_symlink(root / "config", root / "config-link");
        fs::create_symlink(linked, linkToLink);
    }
    // Each name that is not the real path, with how it reaches the file.
    std::vector<std::pair<const char*, std::string>> others() const {
        return {{"a link in another folder", linked},
                {"a relative link", relative},
                {"a linked folder", folderLink},
                {"a link to a link", linkToLink}};
    }
};

// Every name of one store gives one lock file, beside the real file, and
// a lock taken through one name holds saves through the others.
TEST(RegStoreLock, EveryNameOfAStoreTakesItsOneLock) {
    testsupport::TempDir dir;
    const StoreNames names(dir.path());
    const std::string lock = RegStore(names.real).lockPath();
    EXPECT_EQ(lock, fs::weakly_canonical(names.real).string() + ".lock");
    for (const auto& [how, name] : names.others()) {
        SCOPED_TRACE(how);
        EXPECT_EQ(RegStore(name).lockPath(), lock);
        // Held by a stopped window through the real name: the save through this one waits and writes nothing.
        RegStore store(name);
        store.setLockWait(std::chrono::milliseconds(100));
        const StoppedHolder holder(RegStore(names.real).lockPath());
        ASSERT_GT(holder.pid, 0);
        const std::optional<std::string> failure =
            store.update([](RegStore::Load& l) { return setValue(l, "Held", 1); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_NE(failure->find("another window or program has held its lock (" + lock + ")"), std::string::npos)
            << *failure;
        EXPECT_FALSE(fs::exists(names.real));
    }
}

// A byte through a pipe; false when the other end is gone.
bool sendByte(int fd) {
    const char c = 1;
    return ::write(fd, &c, 1) == 1;
}
bool receiveByte(int fd) {
    char c = 0;
    return ::read(fd, &c, 1) == 1;
}
// Whether a byte comes within `limit` (a save that did not wait for a lock).
bool byteWithin(int fd, std::chrono::milliseconds limit) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(limit.count())) == 1 && receiveByte(fd);
}

// One window is inside its save (the file read, its change made) when the
// other saves through another name of the store: the other waits for the
// lock, reads the first one's save and adds its own. Both orders, each name.
TEST(RegStoreLock, SavesThroughALinkAndTheRealPathKeepBoth) {
    testsupport::TempDir dir;
    const StoreNames names(dir.path());
    for (const auto& [how, name] : names.others())
        for (const bool linkFirst : {true, false}) {
            SCOPED_TRACE(std::string(how) + (linkFirst ? ", the link's save first" : ", the real path's save first"));
            fs::remove(names.real);
            const std::string first = linkFirst ? name : names.real;
            const std::string second = linkFirst ? names.real : name;
            int inside[2], go[2], done[2];
            ASSERT_EQ(::pipe(inside), 0);
            ASSERT_EQ(::pipe(go), 0);
            ASSERT_EQ(::pipe(done), 0);
            const pid_t firstPid = ::fork();
            ASSERT_GE(firstPid, 0);
            if (firstPid == 0) {
                const std::optional<std::string> failure = RegStore(first).update([&](RegStore::Load& l) {
                    setValue(l, "First", 1);
                    if (!sendByte(inside[1]) || !receiveByte(go[0])) ::_exit(2);
                    return RegChange::Save;
                });
                ::_exit(failure ? 1 : 0);
            }
            ASSERT_TRUE(receiveByte(inside[0]));
            const pid_t secondPid = ::fork();
            ASSERT_GE(secondPid, 0);
            if (secondPid == 0) {
                const std::optional<std::string> failure =
                    RegStore(second).update([](RegStore::Load& l) { return setValue(l, "Second", 2); });
                ::_exit(failure || !sendByte(done[1]) ? 1 : 0);
            }
            // A second save that took a lock of its own ends meanwhile; one that waits does not.
            const bool secondDidNotWait = byteWithin(done[0], std::chrono::milliseconds(300));
            EXPECT_FALSE(secondDidNotWait) << "the second save did not wait for the first one's lock";
            ASSERT_TRUE(sendByte(go[1]));
            for (const pid_t pid : {firstPid, secondPid}) {
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
            for (int fd : {inside[0], inside[1], go[0], go[1], done[0], done[1]}) ::close(fd);
            // Counted in the text itself.
            const std::string text = testsupport::readAll(names.real);
            EXPECT_NE(text.find("\r\n\"First\"=dword:00000001\r\n"), std::string::npos) << text;
            EXPECT_NE(text.find("\r\n\"Second\"=dword:00000002\r\n"), std::string::npos) << text;
            EXPECT_TRUE(fs::is_symlink(names.linked));
        }
}

// The rename of a save that stops with its temporary file whole: it tells
// the parent and goes on when told.
int gPausedOut = -1, gPausedIn = -1;
int pausedRename(const char* from, const char* to) {
    if (!sendByte(gPausedOut) || !receiveByte(gPausedIn)) return -1;
    return std::rename(from, to);
}

std::vector<std::string> temporariesIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (const std::string& name : testsupport::folderNames(folder))
        if (name.ends_with(".tmp")) out.push_back(name);
    return out;
}

// A start through one name while a save through another is writing its
// temporary file: the start leaves it, and the save ends written.
TEST(RegStoreLock, AStartThroughAnotherNameLeavesALiveSaveAlone) {
    testsupport::TempDir dir;
    const StoreNames names(dir.path());
    const fs::path realFolder = fs::path(names.real).parent_path();
    for (const auto& [how, name] : names.others())
        for (const bool startThroughLink : {true, false}) {
            SCOPED_TRACE(std::string(how) + (startThroughLink ? ", the start through it" : ", the save through it"));
            dir.write("config/registry.reg", pointStoreText(3));
            const std::string saver = startThroughLink ? names.real : name;
            const std::string starter = startThroughLink ? name : names.real;
            int mid[2], go[2];
            ASSERT_EQ(::pipe(mid), 0);
            ASSERT_EQ(::pipe(go), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                gPausedOut = mid[1];
                gPausedIn = go[0];
                RegStore store(saver);
                store.setRenameFunction(&pausedRename);
                ::_exit(store.update([](RegStore::Load& l) { return setValue(l, "Saved", 7); }) ? 1 : 0);
            }
            ASSERT_TRUE(receiveByte(mid[0]));
            const std::vector<std::string> live = temporariesIn(realFolder);
            ASSERT_EQ(live.size(), 1u);
            EXPECT_EQ(RegStore(starter).load().state, RegStore::State::Loaded);
            EXPECT_EQ(temporariesIn(realFolder), live);
            ASSERT_TRUE(sendByte(go[1]));
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed";
            for (int fd : {mid[0], mid[1], go[0], go[1]}) ::close(fd);
            const std::string text = testsupport::readAll(names.real);
            EXPECT_NE(text.find("\r\n\"Saved\"=dword:00000007\r\n"), std::string::npos) << text;
            EXPECT_TRUE(temporariesIn(realFolder).empty());
        }
}

// A folder the save may not write in (tried as another user where the
// test runs as root): the refusal names the folder and why, not the lock
// file it lacks.
TEST(RegStoreLock, AFolderThatTakesNoFileIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    testsupport::TempDir dir;
    const StoreNames names(dir.path());
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const std::string realFolder = fs::weakly_canonical(fs::path(names.real).parent_path()).string();
    const struct Case {
        const char* how;
        std::string path;
        std::string expected;
    } cases[] = {
        {"the real path", names.real,
         names.real + ": can't write beside it in " + realFolder + ": " + std::strerror(EACCES)},
        {"a link in another folder", names.linked,
         names.linked + " (a link to " + names.real + "): can't write beside it in " + realFolder + ": " +
             std::strerror(EACCES)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(out[0]);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
            const std::optional<std::string> failure =
                RegStore(c.path).update([](RegStore::Load& l) { return setValue(l, "A", 1); });
            const std::string text = failure.value_or("written");
            ::_exit(::write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
        }
        ::close(out[1]);
        std::string text;
        char buf[512];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(testsupport::folderNames(realFolder), std::vector<std::string>{});
    }
}

// Two processes at once, each changing values of its own: all kept, also
// when one reaches the store through a link.
TEST(RegStoreLock, TwoProcessesChangingDifferentValuesKeepBoth) {
    testsupport::TempDir dir;
    const StoreNames names(dir.path());
    const std::string& path = names.real;
    for (const auto& [how, otherName] : {std::pair<const char*, std::string>{"both by the real path", path},
                                         {"one through a link", names.linked},
                                         {"one through a linked folder", names.folderLink}}) {
        SCOPED_TRACE(how);
        fs::remove(path);
        constexpr int kRounds = 40;
        pid_t pids[2];
        for (int w = 0; w < 2; ++w) {
            pids[w] = ::fork();
            ASSERT_GE(pids[w], 0);
            if (pids[w] == 0) {
                const RegStore store(w == 0 ? path : otherName);
                for (int r = 0; r < kRounds; ++r) {
                    const std::string name = std::string(1, static_cast<char>('A' + w)) + std::to_string(r);
                    if (store.update(
                            [&](RegStore::Load& l) { return setValue(l, name, static_cast<std::uint32_t>(r)); }))
                        ::_exit(1);
                }
                ::_exit(0);
            }
        }
        for (const pid_t pid : pids) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // Counted in the text itself, without the store's reader.
        const std::string text = testsupport::readAll(path);
        for (int w = 0; w < 2; ++w)
            for (int r = 0; r < kRounds; ++r) {
                char line[64];
                std::snprintf(line, sizeof line, "\r\n\"%c%d\"=dword:%08x\r\n", 'A' + w, r, r);
                EXPECT_NE(text.find(line), std::string::npos) << line;
            }
    }
}

}  // namespace
