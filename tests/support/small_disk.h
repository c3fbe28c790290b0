#pragma once
// A disk that fills up: a small tmpfs mounted for the test on a folder of
// its own (which needs root; tests run as root in CI), the test's files in
// its "files" folder and a filler beside it that leaves only as many bytes
// free as a test asks. Where mounting is not permitted mounted() is false
// and the test skips.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

// The names in a folder, sorted; empty when it cannot be read.
inline std::vector<std::string> folderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes = std::size_t{1} << 20) {
        char pattern[] = "/tmp/skarvelin-disk-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            why = std::strerror(errno);
            return;
        }
        mountPoint_ = pattern;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", pattern, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            std::filesystem::remove(mountPoint_);
            return;
        }
        mounted_ = true;
        std::filesystem::create_directory(path());
        std::filesystem::create_directory(mountPoint_ / "filler");
    }
    ~SmallDisk() {
        if (mountPoint_.empty()) return;
        if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove(mountPoint_, ec);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // The folder of the test's files.
    std::filesystem::path path() const { return mountPoint_ / "files"; }

    // Fills the disk up to `bytes` (whole pages) of free space.
    void leaveFree(std::size_t bytes) {
        const std::string filler = (mountPoint_ / "filler" / "filler").string();
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        static const std::vector<char> block(4096, 'f');
        off_t written = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), block.size());
            if (n <= 0) break;
            written += n;
        }
        const off_t page = ::sysconf(_SC_PAGESIZE);
        const off_t freed = static_cast<off_t>((bytes + static_cast<std::size_t>(page) - 1) / page * page);
        (void)::ftruncate(fd, std::max<off_t>(0, written / page * page - freed));
        ::close(fd);
    }

    // Mounts the disk again read-only: no file can be made or changed on it.
    bool makeReadOnly() {
        return mounted_ && ::mount(nullptr, mountPoint_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                                   nullptr) == 0;
    }

    std::string why;  // why nothing was mounted

private:
    std::filesystem::path mountPoint_;
    bool mounted_ = false;
};

}  // namespace testsupport

// Declares `var` as a SmallDisk of `bytes`, or skips the test.
#define SKARVELIN_SMALL_DISK(var, bytes) \
    ::testsupport::SmallDisk var(bytes); \
    if (!var.mounted()) GTEST_SKIP() << var.why
