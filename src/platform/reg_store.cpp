#include "platform/reg_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/parsed_stores.h"
#include "platform/replacing_file.h"
#include "platform/store_file.h"
#include "platform/store_lock.h"

// The store's save path: update takes the lock (store_lock), removes what
// killed saves left, reads the file (the parse kept in parsed_stores while
// the file stays the same), lets the change work and writes the document
// (store_writer). The text itself is read by reg_text_reader and held by
// reg_document.

namespace platform {

using namespace storefile;

RegStore defaultRegStore() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return RegStore(std::string(xdg) + "/Skarvelin/registry.reg", "$XDG_CONFIG_HOME/Skarvelin");
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return RegStore(std::string(home) + "/.config/Skarvelin/registry.reg", "$HOME/.config/Skarvelin");
    return RegStore(std::string());
}

std::optional<std::string> defaultRegStorePath() {
    RegStore store = defaultRegStore();
    if (store.path().empty()) return std::nullopt;
    return store.path();
}

std::string RegStore::realPath() const {
    if (path_.empty()) return path_;
    namespace fs = std::filesystem;
    // The file's own links first (a link to a link in another folder), then
    // every link of the folders on the way; a file still to be made keeps
    // its name in the real folder.
    const std::string end = fileBehindLinks(path_).value_or(path_);
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::absolute(end, ec), ec);
    return ec ? end : real.string();
}

RegStore::Load RegStore::read(bool take) const {
    Load result;
    if (path_.empty()) return result;
    ParsedStores& parsed = parsedStores();
    // The kept parse while the file is the one it was made of.
    if (FileRead opened = openFile(path_); opened.error.empty() && !opened.missing) {
        if (std::optional<RegDocument> kept = parsed.find(path_, opened.identity, take)) {
            result.state = State::Loaded;
            result.document = std::move(*kept);
            return result;
        }
    }
    std::string text;
    FileRead read = readWholeFile(path_, text);
    if (read.missing) {
        parsed.forget(path_);
        return result;
    }
    if (!read.error.empty()) {
        parsed.forget(path_);
        result.state = State::Unreadable;
        result.error = read.error;
        return result;
    }
    RegLenientRead lenient = RegDocument::parseLenient(text);
    result.document = std::move(lenient.document);
    if (lenient.whole()) {
        // A file whose text as written would pass the limit (LF line ends
        // grow into CR LF) still shows what it holds; a save is written only
        // once its text is back within the limit.
        result.state = State::Loaded;
        if (!take) parsed.keep(path_, read.identity, std::move(read.file), result.document, hashOf(text));
        return result;
    }
    parsed.forget(path_);
    result.state = State::Damaged;
    result.error =
        path_ + ", line " + std::to_string(lenient.problems.front().line) + ": " + lenient.problems.front().reason;
    result.problems = std::move(lenient.problems);
    result.problemCount = lenient.problemCount;
    result.linesLeftOut = lenient.linesLeftOut;
    result.sectionsLeftOut = std::move(lenient.sectionsLeftOut);
    result.keepBeforeSave = true;
    result.keepPath = keepPathFor(text);
    return result;
}

namespace {

// Makes the store's folder; the reason when it can't.
std::optional<std::string> makeFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) return std::nullopt;
    fs::create_directories(folder, ec);
    if (ec) return folder.string() + ": " + ec.message();
    return std::nullopt;
}

// The limit of the lock wait, for a message: "5 s", "0.2 s".
std::string secondsText(std::chrono::milliseconds wait) {
    const long long ms = wait.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        char tenths[8];
        std::snprintf(tenths, sizeof tenths, ".%03lld", ms % 1000);
        std::string t(tenths);
        while (t.back() == '0') t.pop_back();
        text += t;
    }
    return text + " s";
}

}  // namespace

// A save killed before its rename leaves its temporary file; it is ours to
// remove only while no save of the store runs, which the lock tells.
void RegStore::removeLeftTemporaries(bool lockHeld) const {
    std::vector<std::string> left = storeTemporaries(path_);
    if (left.empty()) return;
    std::optional<StoreLock> lock;
    if (!lockHeld) {
        lock.emplace(lockPath());
        if (!lock->held()) return;  // a save runs now: it or the next one removes them
        left = storeTemporaries(path_);
    }
    for (const std::string& file : left) ::unlink(file.c_str());
}

RegStore::Load RegStore::load() const {
    removeLeftTemporaries(false);
    return read(false);
}

std::optional<std::string> RegStore::takeLock(storefile::StoreLock& lock) const {
    if (!lock.held() && lock.error().empty()) {
        const auto wait = [&] { lock.wait(lockWait_); };
        if (lockWaitRunner_) {
            lockWaitRunner_(wait);
        } else {
            wait();
        }
    }
    if (lock.notMade()) {
        // What needs mending is the folder, not the lock file it lacks: named
        // as a file that can't be written beside is.
        std::string text = path_;
        if (const std::string end = fileBehindLinks(path_).value_or(path_); end != path_)
            text += " (a link to " + end + ")";
        return text + ": can't write beside it in " + std::filesystem::path(lock.path()).parent_path().string() + ": " +
               std::strerror(lock.errorNumber());
    }
    if (!lock.error().empty()) return path_ + ": can't lock it for the save: " + lock.error();
    if (!lock.held())
        return path_ + ": another window or program has held its lock (" + lock.path() + ") for more than " +
               secondsText(lockWait_) + "; nothing was written";
    return std::nullopt;
}

// The text a save of the file as it stands would write, where the limit
// may matter: a save over the limit is written only when it shrinks that.
std::size_t RegStore::bytesNow(const Load& current) const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || static_cast<std::size_t>(st.st_size) <= kRegStoreMaxBytes / 2) return 0;
    return std::max(static_cast<std::size_t>(st.st_size), current.document.textBytes());
}

std::optional<std::string> RegStore::update(const std::function<RegChange(Load&)>& change) const {
    if (path_.empty()) return std::string(kNoPlace);
    if (std::optional<std::string> failure = makeFolder(path_)) return failure;
    StoreLock lock(lockPath());
    if (std::optional<std::string> failure = takeLock(lock)) return failure;
    removeLeftTemporaries(true);
    Load current = read(true);
    const bool whole = current.state == State::Loaded;
    const std::size_t before = bytesNow(current);
    const RegChange step = change(current);
    if (step == RegChange::Abandoned) return std::nullopt;
    if (step == RegChange::Save)
        if (std::optional<std::string> failure = saveDocument(current.document, current, before)) return failure;
    // The parse is kept for the file now there, which the lock keeps as it is.
    if (!whole && step == RegChange::Unchanged) return std::nullopt;
    OpenFile file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (file.fd() >= 0 && ::fstat(file.fd(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (step == RegChange::Save) current.document.numberAsWritten();
        if (const std::optional<std::string> bytes = bytesOf(file.fd()))
            parsedStores().keep(path_, identityOf(st), std::move(file), std::move(current.document), hashOf(*bytes));
    }
    return std::nullopt;
}

std::optional<std::string> RegStore::save(const Load& load) const {
    return update([&](Load& current) {
        // The caller's document and keeping over the file as it stands;
        // a file either found unreadable is not replaced.
        current.document = load.document;
        if (load.state == State::Unreadable && current.state != State::Unreadable) {
            current.state = State::Unreadable;
            current.error = load.error;
        }
        if (load.keepBeforeSave) {
            current.keepBeforeSave = true;
            if (!load.keepPath.empty()) current.keepPath = load.keepPath;
        }
        return RegChange::Save;
    });
}

std::optional<std::string> RegStore::save(const RegDocument& document) const {
    return update([&](Load& current) {
        current.document = document;
        return RegChange::Save;
    });
}

std::optional<std::string> RegStore::folderProblem() const {
    if (path_.empty()) return std::string(kNoPlace);
    namespace fs = std::filesystem;
    // The folder, or the first one above it that exists: a save makes the rest.
    fs::path folder = fs::path(path_).parent_path();
    if (folder.empty()) folder = ".";
    struct stat st {};
    while (::stat(folder.c_str(), &st) != 0) {
        if ((errno != ENOENT && errno != ENOTDIR) || !folder.has_relative_path())
            return folder.string() + ": " + std::strerror(errno);
        folder = folder.parent_path();
    }
    if (!S_ISDIR(st.st_mode)) return folder.string() + ": not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return folder.string() + ": " + std::strerror(errno);
    if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path_ + ": a folder in the file's place";
    return std::nullopt;
}
}  // namespace platform
