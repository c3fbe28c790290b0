// Saves of one store by several processes: a lock held by a stopped process
// ends the other's save with a message naming the store, nothing written;
// a save killed at any moment leaves a store that loads whole, and the next
// start or save removes its temporary file (never one a live save writes);
// two processes changing different values keep both.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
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

// Two processes at once, each changing values of its own: all kept.
TEST(RegStoreLock, TwoProcessesChangingDifferentValuesKeepBoth) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "registry.reg").string();
    constexpr int kRounds = 40;
    pid_t pids[2];
    for (int w = 0; w < 2; ++w) {
        pids[w] = ::fork();
        ASSERT_GE(pids[w], 0);
        if (pids[w] == 0) {
            const RegStore store(path);
            for (int r = 0; r < kRounds; ++r) {
                const std::string name = std::string(1, static_cast<char>('A' + w)) + std::to_string(r);
                if (store.update([&](RegStore::Load& l) { return setValue(l, name, static_cast<std::uint32_t>(r)); }))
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

}  // namespace
