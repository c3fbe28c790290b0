#pragma once
// The store's files on disk: which file a path holds, reading it whole,
// and what keeps a save from replacing it.

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/reg_store.h"

namespace platform::storefile {

// A file read at all: an LF file's text as written is longer than the file,
// and the limit applies to that; twice the limit is more than any can be.
inline constexpr std::size_t kMaxFileBytes = 2 * kRegStoreMaxBytes;
inline constexpr std::string_view kNoPlace = "no settings file: neither XDG_CONFIG_HOME nor HOME is an absolute path";

// Which file a path holds: the same device and inode, of the same size and
// modification time, is the same file while nobody writes it in place (the
// store's saves never do: they rename a new file over it).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtimeSeconds = 0;
    long mtimeNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const struct stat& st);

// An open descriptor, closed with the object.
class OpenFile {
public:
    OpenFile() = default;
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFile& operator=(OpenFile&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { reset(); }
    int fd() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// The bytes of an open file from its start; none when they can't be read.
std::optional<std::string> bytesOf(int fd);
std::size_t hashOf(std::string_view bytes);
// A modification time this close to now may be shared by a later write in
// place (file systems keep it in ticks, some in whole seconds or two).
bool recentlyModified(const FileIdentity& identity);

struct FileRead {
    bool missing = false;
    std::string error;  // the file and why it could not be read
    OpenFile file;      // the file read, still open
    FileIdentity identity;
};

// The file opened, and which it is; nothing read yet.
FileRead openFile(const std::string& path);
// The whole file, of at most `maxBytes`.
FileRead readWholeFile(const std::string& path, std::string& text, std::size_t maxBytes = kMaxFileBytes);

}  // namespace platform::storefile

namespace platform::storefile {

// The temporary files a save of the store at `path` makes through a unique
// name (beside the file, beside the file its link points to, and for its
// kept copies) that are there now: ".registry.reg.<6 letters or digits>.tmp",
// ".registry.reg.bak.<...>.tmp", ".registry.reg.2.bak.<...>.tmp".
std::vector<std::string> storeTemporaries(const std::string& path);

}  // namespace platform::storefile
