#include "rinex/in_text_file.h"

#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_data.h"

using rinex::InTextFile;

namespace {

// The line rule written byte by byte: LF ends a line, CR LF ends a line, a
// CR followed by anything else stays, Ctrl-Z vanishes.
std::vector<std::string> referenceLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::string line;
        for (;;) {
            if (i >= bytes.size()) break;
            const char c = bytes[i++];
            if (c == '\n') break;
            if (c == 26) continue;
            if (c == '\r' && i < bytes.size() && bytes[i] == '\n') {
                ++i;
                break;
            }
            line += c;
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> readAllLines(InTextFile& f) {
    std::vector<std::string> lines;
    while (!f.isEof()) lines.emplace_back(f.readLine());
    return lines;
}

}  // namespace

TEST(InTextFile, LineEndingsGiveTheSameTextAtEveryBlockSize) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        bool lastEnded;  // the last line has its line end (a file cut inside it has none)
    };
    const std::vector<Case> cases = {
        {"lf", "ab\ncd\nef\n", {"ab", "cd", "ef"}, true},
        {"crlf", "ab\r\ncd\r\nef\r\n", {"ab", "cd", "ef"}, true},
        {"no final end", "ab\ncd\r\nef", {"ab", "cd", "ef"}, false},
        {"lone cr stays", "a\rb\nc\r", {"a\rb", "c\r"}, true},
        {"cr cr lf", "a\r\r\nb\n", {"a\r", "b"}, true},
        {"ctrl-z at end", "ab\ncd\x1a", {"ab", "cd"}, false},
        {"ctrl-z inside", "a\x1a" "b\ncd\n", {"ab", "cd"}, true},
        {"ctrl-z after last line", "ab\n\x1a", {"ab", ""}, true},
        {"empty line inside", "a\n\nb\n", {"a", "", "b"}, true},
    };
    for (const Case& c : cases) {
        const auto path = dir.write("f.txt", c.bytes);
        for (std::size_t block : {16u, 17u, 512u, 1u << 18}) {
            InTextFile f(block);
            ASSERT_TRUE(f.open(path));
            EXPECT_EQ(readAllLines(f), c.lines) << c.name << " block " << block;
            EXPECT_EQ(f.lastLineEnded(), c.lastEnded) << c.name << " block " << block;
            EXPECT_EQ(f.lineCount(), c.lines.size()) << c.name;
            EXPECT_EQ(f.consumed(), c.bytes.size()) << c.name;
            EXPECT_DOUBLE_EQ(f.progressPercent(), 100.0);
            EXPECT_TRUE(f.readLine().empty());
            EXPECT_EQ(f.lineCount(), c.lines.size()) << "no line counted at the end";
        }
    }
}

TEST(InTextFile, CarriageReturnAtBlockEdgeAndLongLinesMatchTheByteRule) {
    testsupport::TempDir dir;
    // CR as the last byte of a 512-byte block, LF first of the next.
    std::string bytes(511, 'x');
    bytes += "\r\nnext\n";
    auto path = dir.write("edge.txt", bytes);
    InTextFile f(512);
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.readLine(), std::string(511, 'x'));
    EXPECT_EQ(f.readLine(), "next");

    // Random mixes of line ends, Ctrl-Z and long lines against the byte rule.
    std::mt19937 rng(7);
    const char alphabet[] = {'a', 'b', '\r', '\n', 26, ' '};
    for (int round = 0; round < 60; ++round) {
        std::string data;
        const int n = 1 + static_cast<int>(rng() % 400);
        for (int i = 0; i < n; ++i) {
            const unsigned r = rng() % 20;
            data += r < 14 ? 'a' + static_cast<char>(r % 3) : alphabet[r % 6];
        }
        path = dir.write("rand.txt", data);
        for (std::size_t block : {16u, 23u, 64u}) {
            InTextFile g(block);
            ASSERT_TRUE(g.open(path));
            EXPECT_EQ(readAllLines(g), referenceLines(data)) << "round " << round << " block " << block;
        }
    }
}

// A file smaller than the block size is read through a block of its own
// size (16 bytes at least); the block is kept for the next file and grows
// only for a larger one, never past the block size; every file reads whole.
// A reader gone leaves its block to the next reader on its thread that may
// read in blocks that large.
TEST(InTextFile, HoldsABlockNoLargerThanItsFilesAndHandsItOn) {
    testsupport::TempDir dir;
    const auto write = [&](std::size_t size) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) bytes += i % 23 == 22 ? '\n' : static_cast<char>('a' + i % 7);
        return std::pair(dir.write("f" + std::to_string(size) + ".txt", bytes), bytes);
    };
    // A thread of its own: no block left there by another test's readers.
    std::async(std::launch::async, [&] {
        struct Step {
            std::size_t fileBytes;
            std::size_t blockBytes;
        };
        const Step steps[] = {{0, 16}, {100, 100}, {40, 100}, {3000, 3000}, {10000, 4096}, {5, 4096}};
        {
            InTextFile f(4096);
            EXPECT_EQ(f.blockBytes(), 0u);
            for (const Step& step : steps) {
                SCOPED_TRACE(step.fileBytes);
                const auto [path, bytes] = write(step.fileBytes);
                ASSERT_TRUE(f.open(path));
                EXPECT_EQ(f.blockBytes(), step.blockBytes);
                EXPECT_EQ(readAllLines(f), referenceLines(bytes));
                EXPECT_EQ(f.consumed(), bytes.size());
            }
        }
        InTextFile smaller(1024);
        ASSERT_TRUE(smaller.open(write(5).first));
        EXPECT_EQ(smaller.blockBytes(), 16u);
        InTextFile next(4096);
        ASSERT_TRUE(next.open(write(5).first));
        EXPECT_EQ(next.blockBytes(), 4096u);
        EXPECT_EQ(readAllLines(next), referenceLines(write(5).second));
    }).get();
}

TEST(InTextFile, EmptyFileIsAtItsEndAtOnce) {
    testsupport::TempDir dir;
    InTextFile f;
    ASSERT_TRUE(f.open(dir.write("empty.txt", "")));
    EXPECT_TRUE(f.isEof());
    EXPECT_TRUE(f.readLine().empty());
    EXPECT_EQ(f.lineCount(), 0u);
    EXPECT_DOUBLE_EQ(f.progressPercent(), 100.0);
    f.close();
    EXPECT_FALSE(f.isOpen());
    EXPECT_DOUBLE_EQ(f.progressPercent(), 0.0);
    EXPECT_TRUE(f.readLine().empty());
}

TEST(InTextFile, OpeningFailuresAreReportedNotThrown) {
    testsupport::TempDir dir;
    InTextFile f;
    EXPECT_FALSE(f.open(dir.path() / "missing.txt"));
    EXPECT_FALSE(f.isOpen());
    EXPECT_FALSE(f.openError().empty());

    EXPECT_FALSE(f.open(dir.path()));  // a directory
    EXPECT_FALSE(f.openError().empty());

    const auto fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(f.open(fifo));  // must not block waiting for a writer
    EXPECT_FALSE(f.openError().empty());

    const auto locked = dir.write("locked.txt", "x\n");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    if (::access(locked.c_str(), R_OK) == 0) GTEST_SKIP() << "running with rights that ignore file modes";
    EXPECT_FALSE(f.open(locked));
    EXPECT_FALSE(f.openError().empty());
}

TEST(InTextFile, FileThatShrinksAfterOpeningEndsWithoutOverrun) {
    testsupport::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes += "line " + std::to_string(i) + "\n";
    const auto path = dir.write("shrink.txt", bytes);
    InTextFile f(64);
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.readLine(), "line 0");
    EXPECT_FALSE(f.endedEarly());
    std::filesystem::resize_file(path, 100);
    int lines = 1;
    while (!f.isEof() && lines < 1000) {
        f.readLine();
        ++lines;
    }
    EXPECT_TRUE(f.isEof());
    EXPECT_LT(lines, 30);
    EXPECT_LE(f.consumed(), 100u + 64u);
    EXPECT_DOUBLE_EQ(f.progressPercent(), 100.0);
    EXPECT_TRUE(f.endedEarly());
    // Read whole, the same file does not end early.
    ASSERT_TRUE(f.open(path));
    while (!f.isEof()) f.readLine();
    EXPECT_FALSE(f.endedEarly());
}

// A selected byte range gives the lines of those bytes (a range starting
// mid-line gives the rest of that line), its line numbers continue from the
// number given, and consumed() stays an offset in the file, at every block
// size.
TEST(InTextFile, SelectedRangeGivesItsOwnLines) {
    testsupport::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), 'x') + "\r\n";
    const auto path = dir.write("range.txt", bytes);
    const std::vector<std::pair<std::size_t, std::size_t>> ranges = {{0, bytes.size()}, {100, 2000}, {1234, 1234},
                                                                     {bytes.size() - 5, bytes.size()}};
    for (const std::size_t block : {16u, 64u, 4096u}) {
        for (const auto& [begin, end] : ranges) {
            SCOPED_TRACE(std::to_string(block) + " " + std::to_string(begin) + ".." + std::to_string(end));
            InTextFile f(block);
            ASSERT_TRUE(f.open(path));
            f.readLine();
            ASSERT_TRUE(f.selectRange(begin, end, 41));
            EXPECT_EQ(f.consumed(), begin);
            EXPECT_EQ(readAllLines(f), referenceLines(bytes.substr(begin, end - begin)));
            EXPECT_EQ(f.consumed(), end);
            EXPECT_EQ(f.lineCount(), 41 + referenceLines(bytes.substr(begin, end - begin)).size());
            EXPECT_FALSE(f.endedEarly());
        }
    }
    InTextFile f;
    ASSERT_TRUE(f.open(path));
    EXPECT_FALSE(f.selectRange(20, 10, 0));
    // A range past the end of the file ends early at the file's end.
    ASSERT_TRUE(f.selectRange(bytes.size() - 4, bytes.size() + 100, 0));
    readAllLines(f);
    EXPECT_TRUE(f.endedEarly());
}
