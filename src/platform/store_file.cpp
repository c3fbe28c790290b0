/*
 * Opens and reads store files and finds temporary files that saves left beside them. openFile
 * records a file's identity from the open descriptor, and readWholeFile builds on it and reads
 * through that same descriptor, so identity and text belong to one file even if the path is
 * renamed over meanwhile. The descriptor stays open in the returned FileRead, where bytesOf can
 * read the content again. storeTemporaries works on names instead: it scans the path's folder and,
 * through a link, the target's folder too.
 */
#include "platform/store_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/replacing_file.h"

namespace platform::storefile {

FileIdentity identityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, static_cast<std::int64_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

// pread takes its own offset and leaves the descriptor's position alone, so this starts at byte 0
// even after readWholeFile has read to the end.
std::optional<std::string> bytesOf(int fd) {
    std::string bytes;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
}

std::size_t hashOf(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

// A modification time this close to now may be shared by a later write in
// place (file systems keep it in ticks, some in whole seconds or two).
bool recentlyModified(const FileIdentity& identity) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // With a modification time in second 100 this is true through second 102 and false from 103; a
    // time in the future counts as recent too.
    return static_cast<std::int64_t>(now.tv_sec) < identity.mtimeSeconds + 3;
}
// The file opened, and which it is; nothing read yet.
FileRead openFile(const std::string& path) {
    FileRead result;
    result.file = OpenFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (result.file.fd() < 0 || ::fstat(result.file.fd(), &st) != 0) {
        // A file where a folder of the path should be: no store file either.
        result.missing = errno == ENOENT || errno == ENOTDIR;
        // A missing file leaves the error empty, so callers have to look at `missing` as well.
        if (!result.missing) result.error = path + ": " + std::strerror(errno);
        return result;
    }
    result.identity = identityOf(st);
    return result;
}

// The whole file, of at most `maxBytes`.
FileRead readWholeFile(const std::string& path, std::string& text, std::size_t maxBytes) {
    text.clear();
    FileRead result = openFile(path);
    struct stat st {};
    if (result.file.fd() < 0 || !result.error.empty()) return result;
    if (::fstat(result.file.fd(), &st) != 0) {
        result.error = path + ": " + std::strerror(errno);
        return result;
    }
    if (S_ISDIR(st.st_mode)) {
        result.error = path + ": " + std::strerror(EISDIR);
        return result;
    }
    // Only a hint that saves reallocations: the loop below reads to the end of the file whatever
    // size was reported.
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) <= maxBytes)
        text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(result.file.fd(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = path + ": " + std::strerror(errno);
            break;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        // Checked after the append: exactly `maxBytes` is accepted, and on this error `text` still
        // holds what was read so far.
        if (text.size() > maxBytes) {
            result.error = path + ": file too large (more than " + std::to_string(maxBytes >> 20) + " MB)";
            break;
        }
    }
    return result;
}

}  // namespace platform::storefile

namespace platform::storefile {

namespace {

// A save's unique tag: six letters and digits.
bool isTag(std::string_view s) {
    return s.size() == 6 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// "<tag>", "bak.<tag>" or "<digits>.bak.<tag>".
bool isTemporaryMiddle(std::string_view middle) {
    if (isTag(middle)) return true;
    // For "2.bak.a1b2c3" `bak` is 2, the tag starts at 6 and the number part is "2.", which needs
    // at least one digit before its dot.
    const std::size_t bak = middle.find("bak.");
    if (bak == std::string_view::npos || !isTag(middle.substr(bak + 4))) return false;
    if (bak == 0) return true;
    const std::string_view number = middle.substr(0, bak);
    return number.size() >= 2 && number.back() == '.' &&
           std::all_of(number.begin(), number.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

bool isTemporaryOf(std::string_view name, std::string_view storeName) {
    const std::string prefix = "." + std::string(storeName) + ".";
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) return false;
    // In ".registry.reg.tmp" prefix and suffix share a dot, so the length wraps round and the
    // middle becomes "tmp", which is no tag and is turned down.
    return isTemporaryMiddle(name.substr(prefix.size(), name.size() - prefix.size() - 4));
}

void addTemporaries(const std::filesystem::path& file, std::vector<std::string>& out) {
    std::error_code ec;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isTemporaryOf(it->path().filename().native(), file.filename().native())) continue;
        // is_regular_file follows links, hence the second test. An error set here doesn't end the
        // scan, as increment overwrites `ec` before the loop looks at it.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        std::string path = it->path().string();
        if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(std::move(path));
    }
}

}  // namespace

std::vector<std::string> storeTemporaries(const std::string& path) {
    std::vector<std::string> out;
    if (path.empty()) return out;
    addTemporaries(path, out);
    // A save through a link puts its temporary file beside the target, under the target's name. A
    // loop of links gives no target, and only the first scan counts.
    if (const std::optional<std::string> target = fileBehindLinks(path); target && *target != path)
        addTemporaries(*target, out);
    return out;
}

}  // namespace platform::storefile
