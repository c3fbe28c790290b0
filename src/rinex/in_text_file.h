#pragma once
// Buffered line reader for text files of any size. Lines are split with memchr
// in large blocks and handed out as views into the block, so reading a line
// allocates nothing.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/spare_block.h"

namespace rinex {

class InTextFile {
public:
    static constexpr std::size_t kDefaultBlockSize = 256 * 1024;

    // `blockSize` is the size of one file read (at least 16 bytes). A smaller
    // file takes a block of its own size; the block is kept for the next
    // open and grows only when a larger file needs it. A reader gone leaves
    // its block to the next one made on the same thread.
    explicit InTextFile(std::size_t blockSize = kDefaultBlockSize);
    ~InTextFile();
    InTextFile(const InTextFile&) = delete;
    InTextFile& operator=(const InTextFile&) = delete;

    // Closes any file held and opens `path` for reading. Answers false, stays
    // closed and leaves the reason in openError() when the path is not a
    // readable regular file; never throws.
    bool open(const std::filesystem::path& path);
    void close();
    // Restricts reading to bytes [begin, end) of the open file, counting
    // lines on from `linesBefore`; consumed() stays a file offset. The next
    // read starts afresh at `begin` (mid-line if it is not a line start); a
    // file that ends before `end` ends early. False when closed, the range
    // is reversed or the seek fails.
    bool selectRange(std::uint64_t begin, std::uint64_t end, std::uint64_t linesBefore);

    bool isOpen() const { return file_ != nullptr; }
    // A file is held and every byte has been handed out.
    bool isEof() const { return file_ != nullptr && consumed_ == size_; }
    // 0 when closed, 100 at the end of the file.
    double progressPercent() const;

    // Next line without its line end. CR LF and LF end a line; a CR not
    // followed by LF stays in the line; Ctrl-Z is dropped. Empty at the end
    // of the file (isEof tells it from an empty line); the line count then
    // stays unchanged. The view is valid until the next read or close.
    std::string_view readLine();
    // The same, copied into `line`.
    void readLine(std::string& line);

    // End of the bytes handed out (the file size unless a range is selected).
    std::uint64_t size() const { return size_; }
    // Offset in the file of the next byte to hand out.
    std::uint64_t consumed() const { return consumed_; }
    // Number of the line read last, counted from 1.
    std::uint64_t lineCount() const { return lines_; }
    // The line read last had its line end (a LF, or a CR as the file's last
    // byte), or nothing was read yet; false for a last line that the file
    // ends inside, as a file cut off while it was written does.
    bool lastLineEnded() const { return lastLineEnded_; }
    const std::string& path() const { return path_; }
    // The file delivered fewer bytes than its size at opening (a read error,
    // or it shrank), so it ended early.
    bool endedEarly() const { return endedEarly_; }
    // Why the last open failed; empty after a successful open.
    const std::string& openError() const { return openError_; }
    // Bytes of the read block held (0 before the first open): at least the
    // size of the file opened last, up to blockSize; more when a larger one
    // was read before, or a block was taken over from a reader gone.
    std::size_t blockBytes() const { return block_.size; }

private:
    // Moves the unread bytes to the front of the block and reads more after
    // them. False when nothing more can be read (a short read ends the file).
    bool refill();
    // Makes the block at least as large as the file, up to maxBlock_.
    void holdBlock(std::uintmax_t fileSize);
    std::string_view finishLine(std::string_view raw, bool spilled);

    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> fileHolder_;
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;      // offset at which the bytes handed out end
    std::uint64_t fileRead_ = 0;  // bytes taken from the file into the block
    std::uint64_t consumed_ = 0;  // bytes handed out, line ends included
    std::uint64_t lines_ = 0;
    std::size_t maxBlock_;              // the largest block a file is read in
    platform::SpareBlock<char> block_;  // a small file's size, up to maxBlock_

    std::size_t cursor_ = 0;
    std::size_t end_ = 0;
    bool blockHasCtrlZ_ = false;
    bool endedEarly_ = false;
    bool lastLineEnded_ = true;
    std::string scratch_;  // lines that span more than a block, or lose Ctrl-Z
    std::string path_;
    std::string openError_;
};

}  // namespace rinex
