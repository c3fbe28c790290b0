#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace platform {

namespace {

namespace fs = std::filesystem;

// Room left in a file name of 255 bytes for the temporary name's own parts.
constexpr std::size_t kNamePartMax = 200;
constexpr int kNameTries = 64;
// Links followed before a chain is taken for a loop, as the system does.
constexpr int kLinkHops = 40;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters and digits that differ from call to call and process to process.
std::string uniqueTag() {
    static std::atomic<unsigned long long> calls{0};
    const auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    unsigned long long x =
        now ^ (static_cast<unsigned long long>(::getpid()) << 32) ^ (calls.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 29;
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag += kAlphabet[x % 36];
        x /= 36;
    }
    return tag;
}

// Makes what the rename wrote durable: the folder's entry of the new file.
void syncFolder(const std::string& file) {
    const int dir = ::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

}  // namespace

std::optional<std::string> readOnlyFileProblem(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // The owner's write bit whoever runs the program (root's access() would
    // not look at it), and for another user also what access() says.
    const bool writable =
        (st.st_mode & S_IWUSR) != 0 && (st.st_uid == ::geteuid() || ::access(file.c_str(), W_OK) == 0);
    if (writable) return std::nullopt;
    return file + ": the file is read-only (its write permission is off); it is not replaced";
}

std::optional<std::string> fileBehindLinks(const std::string& path) {
    fs::path at = path;
    struct stat st {};
    for (int hops = 0; ::lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
        std::error_code ec;
        const fs::path to = fs::read_symlink(at, ec);
        if (ec || hops == kLinkHops) return std::nullopt;
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    if (at == fs::path(path)) return path;
    // The folders on the way may be links too: resolved as the system would
    // (a lexical "a/.." is not "." when "a" is a link).
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(at, ec);
    return ec ? at.string() : resolved.string();
}

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {
    if (prepareTarget()) openUnique();
}

ReplacingFile::ReplacingFile(std::string path, std::string temporaryPath)
    : path_(std::move(path)), temporary_(std::move(temporaryPath)) {
    if (prepareTarget()) openFixed();
}

ReplacingFile::~ReplacingFile() { removeTemporary(); }

void ReplacingFile::fail(const std::string& path, int error) {
    if (error_.empty()) error_ = path + ": " + std::strerror(error);
}

// Finds the file that is replaced and refuses what a rename must not replace.
bool ReplacingFile::prepareTarget() {
    target_ = path_;
    if (path_.empty()) {
        fail(path_, ENOENT);
        return false;
    }
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        fail(path_, errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // The link stays and the file it names is written, made when absent.
        const std::optional<std::string> end = fileBehindLinks(path_);
        if (!end) {
            fail(path_, ELOOP);
            return false;
        }
        target_ = *end;
        if (::stat(target_.c_str(), &st) != 0) {
            if (errno == ENOENT) return true;  // a link to a file still to be made
            fail(path_, errno);
            return false;
        }
    }
    if (S_ISDIR(st.st_mode)) {
        fail(path_, EISDIR);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error_ = path_ + ": not a regular file";
        return false;
    }
    return !refuseReadOnlyTarget();
}

// A file the user made read-only is not replaced: a rename over it would
// not ask for its write permission.
bool ReplacingFile::refuseReadOnlyTarget() {
    const std::optional<std::string> problem = readOnlyFileProblem(target_);
    if (!problem) return false;
    if (error_.empty()) error_ = target_ == path_ ? *problem : path_ + " (a link to " + *problem + ")";
    return true;
}

// The temporary file cannot be made: what needs mending is its folder.
void ReplacingFile::failCreating(int error, std::string_view fixedName) {
    if (!error_.empty()) return;
    error_ = path_;
    if (target_ != path_) error_ += " (a link to " + target_ + ")";
    error_ += ": can't write beside it in " + folderOf(target_);
    if (!fixedName.empty()) error_ += " (as " + std::string(fixedName) + ")";
    error_ += std::string(": ") + std::strerror(error);
}

void ReplacingFile::openFixed() {
    // Beside the file replaced, which a link may put in another folder or
    // file system: the rename cannot cross them.
    if (target_ != path_) temporary_ = folderOf(target_) + "/" + nameOf(temporary_);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        failCreating(errno, nameOf(temporary_));
        return;
    }
    created_ = true;
    takePermissionsOf(target_);
}

void ReplacingFile::openUnique() {
    const std::string prefix = folderOf(target_) + "/." + nameOf(target_).substr(0, kNamePartMax) + ".";
    for (int attempt = 0; attempt < kNameTries && fd_ < 0; ++attempt) {
        temporary_ = prefix + uniqueTag() + ".tmp";
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        failCreating(errno, {});
        return;
    }
    created_ = true;
    takePermissionsOf(target_);
}

bool ReplacingFile::takePermissionsOf(const std::string& file) {
    struct stat old {};
    if (fd_ < 0 || ::stat(file.c_str(), &old) != 0) return false;
    (void)::fchmod(fd_, old.st_mode & 07777);
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)::fchown(fd_, old.st_uid, old.st_gid);
    return true;
}

bool ReplacingFile::write(std::string_view bytes) {
    if (failed() || fd_ < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path_, errno);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReplacingFile::flushAndClose() {
    if (fd_ < 0) return !failed();
    if (!failed() && ::fsync(fd_) != 0) fail(path_, errno);
    if (::close(fd_) != 0) fail(path_, errno);
    fd_ = -1;
    return !failed();
}

void ReplacingFile::removeTemporary() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (created_) ::unlink(temporary_.c_str());
    created_ = false;
}

std::optional<std::string> ReplacingFile::commit() {
    // Made read-only while it was written: still not replaced.
    if (flushAndClose() && !refuseReadOnlyTarget()) {
        const RenameFunction rename = rename_ != nullptr ? rename_ : &std::rename;
        if (rename(temporary_.c_str(), target_.c_str()) == 0) {
            created_ = false;
            syncFolder(target_);
            return std::nullopt;
        }
        fail(path_, errno);
    }
    removeTemporary();
    return error_;
}

ReplacingFile::NewName ReplacingFile::commitAsNew(const std::string& path) {
    if (!flushAndClose()) {
        removeTemporary();
        return NewName::Failed;
    }
    int result = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a link fails the same way on an existing name.
        result = ::link(temporary_.c_str(), path.c_str());
        if (result == 0) ::unlink(temporary_.c_str());
    }
    if (result == 0) {
        created_ = false;
        syncFolder(path);
        return NewName::Taken;
    }
    if (errno == EEXIST) return NewName::Exists;
    fail(path, errno);
    removeTemporary();
    return NewName::Failed;
}

std::optional<std::string> replaceFile(const std::string& path, std::string_view bytes) {
    ReplacingFile file(path);
    file.write(bytes);
    return file.commit();
}

}  // namespace platform
