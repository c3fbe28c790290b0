#include "rinex/in_text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/spare_block.h"

namespace fs = std::filesystem;

namespace rinex {

namespace {
constexpr char kCtrlZ = 26;
}

InTextFile::InTextFile(std::size_t blockSize) : maxBlock_(std::max<std::size_t>(blockSize, 16)) {}

InTextFile::~InTextFile() { platform::leaveSpareBlock(std::move(block_)); }

bool InTextFile::open(const fs::path& path) {
    close();
    openError_.clear();
    try {
        std::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        if (ec) {
            openError_ = ec.message();
            return false;
        }
        if (fs::is_directory(st)) {
            openError_ = "Is a directory";
            return false;
        }
        // FIFOs, devices and sockets would block or never end.
        if (!fs::is_regular_file(st)) {
            openError_ = "Not a regular file";
            return false;
        }
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            openError_ = std::error_code(errno, std::generic_category()).message();
            return false;
        }
        fileHolder_.reset(f);
        std::setvbuf(f, nullptr, _IONBF, 0);  // we read whole blocks ourselves
        const std::uintmax_t size = fs::file_size(path, ec);
        if (ec) {
            openError_ = ec.message();
            close();
            return false;
        }
        holdBlock(size);
        file_ = f;
        size_ = size;
        path_ = path.string();
        return true;
    } catch (const std::exception& e) {
        close();
        openError_ = e.what();
    } catch (...) {
        close();
        openError_ = "Unknown error";
    }
    return false;
}

void InTextFile::holdBlock(std::uintmax_t fileSize) {
    // No more than the file: a few KB need no block of a quarter megabyte.
    const std::size_t want = static_cast<std::size_t>(std::clamp<std::uintmax_t>(fileSize, 16, maxBlock_));
    if (block_.size >= want) return;
    platform::leaveSpareBlock(std::exchange(block_, platform::takeSpareBlock<char>(want, maxBlock_)));
}

void InTextFile::close() {
    fileHolder_.reset();
    file_ = nullptr;
    size_ = 0;
    fileRead_ = 0;
    consumed_ = 0;
    lines_ = 0;
    cursor_ = 0;
    end_ = 0;
    blockHasCtrlZ_ = false;
    endedEarly_ = false;
    lastLineEnded_ = true;
    scratch_.clear();
    path_.clear();
}

bool InTextFile::selectRange(std::uint64_t begin, std::uint64_t end, std::uint64_t linesBefore) {
    if (file_ == nullptr || begin > end) return false;
    if (fseeko(file_, static_cast<off_t>(begin), SEEK_SET) != 0) return false;
    size_ = end;
    fileRead_ = begin;
    consumed_ = begin;
    lines_ = linesBefore;
    cursor_ = 0;
    end_ = 0;
    blockHasCtrlZ_ = false;
    endedEarly_ = false;
    lastLineEnded_ = true;
    scratch_.clear();
    return true;
}

double InTextFile::progressPercent() const {
    if (file_ == nullptr) return 0.0;
    if (consumed_ >= size_) return 100.0;
    return static_cast<double>(consumed_) / static_cast<double>(size_) * 100.0;
}

bool InTextFile::refill() {
    if (file_ == nullptr || fileRead_ >= size_) return false;
    char* base = block_.data.get();
    const std::size_t keep = end_ - cursor_;
    if (keep > 0 && cursor_ > 0) std::memmove(base, base + cursor_, keep);
    cursor_ = 0;
    end_ = keep;
    const std::size_t room = block_.size - keep;
    if (room == 0) return false;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(room, size_ - fileRead_));
    const std::size_t got = std::fread(base + keep, 1, want, file_);
    fileRead_ += got;
    end_ += got;
    // The file shrank or could not be read: it ends here.
    if (got < want) {
        size_ = fileRead_;
        endedEarly_ = true;
    }
    blockHasCtrlZ_ = std::memchr(base, kCtrlZ, end_) != nullptr;
    return got > 0;
}

std::string_view InTextFile::finishLine(std::string_view raw, bool spilled) {
    if ((!blockHasCtrlZ_ && !spilled) || std::memchr(raw.data(), kCtrlZ, raw.size()) == nullptr) return raw;
    // Ctrl-Z marks (old DOS end-of-file) vanish from the line.
    if (raw.data() == scratch_.data())
        scratch_.resize(raw.size());
    else
        scratch_.assign(raw);
    std::erase(scratch_, kCtrlZ);
    return scratch_;
}

std::string_view InTextFile::readLine() {
    if (file_ == nullptr || consumed_ >= size_) return {};
    ++lines_;
    bool spilled = false;  // part of the line is already in scratch_
    scratch_.clear();
    std::size_t scanFrom = cursor_;
    for (;;) {
        char* base = block_.data.get();
        const void* hit = end_ > scanFrom ? std::memchr(base + scanFrom, '\n', end_ - scanFrom) : nullptr;
        if (hit != nullptr) {
            const std::size_t nl = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
            std::string_view raw(base + cursor_, nl - cursor_);
            consumed_ += nl - cursor_ + 1;
            cursor_ = nl + 1;
            if (spilled) {
                scratch_.append(raw);
                raw = scratch_;
            }
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            lastLineEnded_ = true;
            return finishLine(raw, spilled);
        }
        if (fileRead_ < size_) {
            if (cursor_ == 0 && end_ == block_.size) {
                // A line longer than the block: keep what we have aside.
                scratch_.append(base, end_);
                consumed_ += end_;
                cursor_ = end_;
                spilled = true;
            }
            const std::size_t keep = end_ - cursor_;
            if (refill()) {
                scanFrom = keep;
                continue;
            }
        }
        // End of the file: the rest is the last line, without a line feed.
        std::string_view raw(block_.data.get() + cursor_, end_ - cursor_);
        consumed_ += end_ - cursor_;
        cursor_ = end_;
        if (spilled) {
            scratch_.append(raw);
            raw = scratch_;
        }
        const std::string_view line = finishLine(raw, spilled);
        // Cut between CR and LF, the line is whole; so is one of Ctrl-Z alone.
        lastLineEnded_ = line.empty() || line.back() == '\r';
        return line;
    }
}

void InTextFile::readLine(std::string& line) {
    const std::string_view view = readLine();
    line.assign(view.data(), view.size());
}

}  // namespace rinex
