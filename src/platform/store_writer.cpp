#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/reg_store.h"
#include "platform/replacing_file.h"
#include "platform/store_file.h"

// How a save writes the store's file: the limit on its text, the copy of a
// damaged file kept beside first, and the new text through a temporary file
// renamed over the old one.

namespace platform {

using namespace storefile;

namespace {

// Names tried for a kept file before a save gives up.
constexpr int kKeepNames = 99;

std::string overLimitText(std::size_t bytes) {
    return std::to_string(bytes) + " bytes is over the " + std::to_string(kRegStoreMaxBytes >> 20) + " MB (" +
           std::to_string(kRegStoreMaxBytes) + " bytes) a settings file may hold";
}

}  // namespace

std::string RegStore::keepPathFor(std::string_view bytes) const {
    std::string held;
    for (int n = 1; n <= kKeepNames; ++n) {
        std::string candidate = n == 1 ? path_ + ".bak" : path_ + "." + std::to_string(n) + ".bak";
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0) {
            if (errno == ENOENT) return candidate;
            continue;
        }
        if (S_ISREG(st.st_mode) && readWholeFile(candidate, held).error.empty() && held == bytes) return candidate;
    }
    return {};
}

std::string RegStore::keepPath() const {
    std::string text;
    const FileRead read = readWholeFile(path_, text);
    if (read.missing || !read.error.empty()) return {};
    return keepPathFor(text);
}

std::optional<std::string> RegStore::keepOldFile(std::string keepAt) const {
    std::string bytes;
    const FileRead read = readWholeFile(path_, bytes);
    if (read.missing) return std::nullopt;  // nothing to keep
    if (!read.error.empty()) return read.error + "; it is not replaced while it can't be kept";
    if (keepAt.empty()) keepAt = keepPathFor(bytes);
    if (keepAt.empty()) return path_ + ": no free name beside it to keep it as it stands; it is not replaced";
    std::string held;
    const FileRead there = readWholeFile(keepAt, held);
    if (!there.missing) {
        if (there.error.empty() && held == bytes) return std::nullopt;  // kept before
        return keepAt + ": holds another file; " + path_ + " is not replaced";
    }
    if (std::optional<std::string> failure = writeReplacing(keepAt, bytes, path_))
        return *failure + "; " + path_ + " couldn't be kept there and is not replaced";
    return std::nullopt;
}

std::optional<std::string> RegStore::writeReplacing(const std::string& target, std::string_view bytes,
                                                    const std::string& copyOf) const {
    ReplacingFile file(target);
    if (rename_ != nullptr) file.setRenameFunction(rename_);
    // A kept copy is as private as the store it copies.
    if (!copyOf.empty()) file.takePermissionsOf(copyOf);
    file.write(bytes);
    return file.commit();
}

std::optional<std::string> RegStore::saveDocument(const RegDocument& document, const Load& base,
                                                  std::size_t bytesBefore) const {
    if (path_.empty()) return std::string(kNoPlace);
    if (base.state == State::Unreadable) return base.error + "; it is not replaced while it can't be read";
    // Through a link, the file it points to; named when it is not the path.
    const std::string target = fileBehindLinks(path_).value_or(path_);
    if (std::optional<std::string> readOnly = readOnlyFileProblem(target))
        return target == path_ ? *readOnly : path_ + " (a link to " + *readOnly + ")";
    // Written over the limit, it grows a file that would not load again:
    // refused before anything on disk changes. A text that shrinks is
    // written, so that deleting brings a store back within the limit.
    const std::size_t bytes = document.textBytes();
    if (bytes > kRegStoreMaxBytes && bytes >= bytesBefore)
        return path_ + ": the new text of " + overLimitText(bytes) +
               (bytesBefore > kRegStoreMaxBytes
                    ? ", and not smaller than the " + std::to_string(bytesBefore) + " bytes it holds now"
                    : std::string()) +
               "; it is not replaced";
    if (base.keepBeforeSave)
        if (std::optional<std::string> failure = keepOldFile(base.keepPath)) return failure;
    return writeReplacing(path_, document.text(), {});
}
}  // namespace platform
