#include "platform/reg_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/small_disk.h"
#include "support/test_data.h"

namespace {

using namespace std::string_literals;
using platform::RegDocument;
using platform::RegStatus;
using platform::RegStore;

constexpr std::string_view kSettingsKey = "HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings";
constexpr std::string_view kPointsKey = "HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPoints";

// Written by hand: CR LF and LF lines, comments, escapes, UTF-8, a hex value
// with a continuation line, upper-case hex digits, blanks around lines.
const std::string kFixture =
    "REGEDIT4\r\n"
    "\r\n"
    "; kept by hand\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n"
    "\"PDB_CHECK\"=dword:00000001\r\n"
    "\"MP_MOVAVER\"=dword:0000025A\n"
    "\"TPS_SKIP\"=\"RD,\\\"q\\\",C:\\\\tps Z\xC3\xBCrich\"\r\n"
    "\"Blob\"=hex:01,02,\\\r\n"
    "  03,04\r\n"
    "  ; end of settings  \n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPoints]\r\n"
    "\"Site \\\"A\\\"\"=\"47.1 8.2 500\"\n"
    "\"Raw\"=hex(2):41,00\n";

// The same store as the program writes it.
const std::string kFixtureWritten =
    "REGEDIT4\r\n"
    "\r\n"
    "; kept by hand\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n"
    "\"PDB_CHECK\"=dword:00000001\r\n"
    "\"MP_MOVAVER\"=dword:0000025a\r\n"
    "\"TPS_SKIP\"=\"RD,\\\"q\\\",C:\\\\tps Z\xC3\xBCrich\"\r\n"
    "\"Blob\"=hex:01,02,\\\r\n"
    "  03,04\r\n"
    "; end of settings\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPoints]\r\n"
    "\"Site \\\"A\\\"\"=\"47.1 8.2 500\"\r\n"
    "\"Raw\"=hex(2):41,00\r\n"
    "\r\n";

RegDocument parsed(const std::string& text) {
    platform::RegParseResult r = RegDocument::parse(text);
    EXPECT_TRUE(r.document.has_value()) << "line " << r.errorLine << ": " << r.error;
    return r.document ? std::move(*r.document) : RegDocument{};
}

TEST(RegDocument, ReadsTheFixtureAndWritesItBack) {
    const RegDocument doc = parsed(kFixture);
    std::string text;
    EXPECT_EQ(doc.readString(kSettingsKey, "TPS_SKIP", text, 511), RegStatus::Ok);
    EXPECT_EQ(text, "RD,\"q\",C:\\tps Z\xC3\xBCrich");
    EXPECT_EQ(doc.readString(kPointsKey, "Site \"A\"", text, 511), RegStatus::Ok);
    EXPECT_EQ(text, "47.1 8.2 500");
    ASSERT_NE(doc.findValue(kSettingsKey, "Blob"), nullptr);
    EXPECT_EQ(doc.findValue(kSettingsKey, "Blob")->data, "hex:01,02,\\\r\n  03,04");
    EXPECT_EQ(doc.text(), kFixtureWritten);
    // What the program writes reads back to itself.
    EXPECT_EQ(parsed(kFixtureWritten).text(), kFixtureWritten);
}

TEST(RegDocument, ReadDwordStatuses) {
    const RegDocument doc = parsed(kFixture);
    struct Case {
        std::string_view key;
        std::string_view name;
        RegStatus status;
        std::uint32_t value;
    } cases[] = {
        {kSettingsKey, "PDB_CHECK", RegStatus::Ok, 1},
        {kSettingsKey, "MP_MOVAVER", RegStatus::Ok, 602},
        // Other letter case in key and name.
        {"hkey_current_user\\SOFTWARE\\skarvelin\\settings", "mp_movaver", RegStatus::Ok, 602},
        {kSettingsKey, "XSIG_CHECK", RegStatus::NotFound, 77},
        {"HKEY_CURRENT_USER\\Software\\Other", "PDB_CHECK", RegStatus::NotFound, 77},
        {kSettingsKey, "TPS_SKIP", RegStatus::InvalidData, 77},
        {kSettingsKey, "Blob", RegStatus::InvalidData, 77},
        {kPointsKey, "Raw", RegStatus::InvalidData, 77},
    };
    for (const Case& c : cases) {
        std::uint32_t v = 77;
        const RegStatus s = platform::readRegDword(doc, c.key, c.name, v);
        EXPECT_EQ(static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(c.status)) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }
    EXPECT_EQ(static_cast<std::uint32_t>(RegStatus::InvalidData), 13u);
    std::string text = "kept";
    EXPECT_EQ(doc.readString(kSettingsKey, "TPS_SKIP", text, 10), RegStatus::MoreData);
    EXPECT_EQ(doc.readString(kSettingsKey, "PDB_CHECK", text, 511), RegStatus::InvalidData);
    EXPECT_EQ(text, "kept");
}

TEST(RegDocument, RefusesTextsThatAreNotAStore) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t line;
    } cases[] = {
        {"empty", "", 1},
        {"no header", "[HKEY_CURRENT_USER\\A]\r\n", 1},
        {"other header", "Windows Registry Editor Version 5.00\r\n", 1},
        {"value before a key", "REGEDIT4\r\n\"A\"=dword:00000001\r\n", 2},
        {"unknown escape", "REGEDIT4\n[K]\n\"A\"=\"a\\nb\"\n", 3},
        {"open quote", "REGEDIT4\n[K]\n\"A\"=\"abc\n", 3},
        {"text after a string", "REGEDIT4\n[K]\n\"A\"=\"abc\" x\n", 3},
        {"nine hex digits", "REGEDIT4\n[K]\n\"A\"=dword:000000001\n", 3},
        {"not hex", "REGEDIT4\n[K]\n\"A\"=dword:0000000g\n", 3},
        {"no digits", "REGEDIT4\n[K]\n\"A\"=dword:\n", 3},
        {"no equals", "REGEDIT4\n[K]\n\"A\" dword:00000001\n", 3},
        {"key without bracket", "REGEDIT4\n[K\n", 2},
        {"key removal", "REGEDIT4\n[-K]\n", 2},
        {"empty key", "REGEDIT4\n[]\n", 2},
        {"stray line", "REGEDIT4\n[K]\nA=1\n", 3},
        {"not UTF-8", "REGEDIT4\n[K]\n\"A\"=\"\xC3\x28\"\n", 3},
        {"lone CR", "REGEDIT4\n[K]\r\"A\"=dword:00000001\n", 2},
        {"continued at the end", "REGEDIT4\n[K]\n\"A\"=hex:01,\\\n", 3},
        {"continued into a blank line", "REGEDIT4\n[K]\n\"A\"=hex:01,\\\n  02,\\\n\n\"B\"=dword:00000001\n", 4},
        {"zero byte", "REGEDIT4\n[K]\n\"A\"=\"a\0b\"\n"s, 3},
    };
    for (const Case& c : cases) {
        const platform::RegParseResult r = RegDocument::parse(c.text);
        EXPECT_FALSE(r.document.has_value()) << c.name;
        EXPECT_EQ(r.errorLine, c.line) << c.name << ": " << r.error;
        EXPECT_FALSE(r.error.empty()) << c.name;
    }
}

TEST(RegDocument, SetKeepsPlacesAndRefusesWhatCannotStand) {
    RegDocument doc = parsed(kFixture);
    // Replaced in place under another letter case; new values go last.
    EXPECT_TRUE(doc.setDword(kSettingsKey, "mp_movaver", 600));
    EXPECT_TRUE(doc.setString(kSettingsKey, "Blob", "now a string"));
    EXPECT_TRUE(doc.setDword("HKEY_CURRENT_USER\\Software\\Skarvelin\\New", "X", 0xFFFFFFFFu));
    const std::string changed = doc.text();
    EXPECT_NE(changed.find("\"mp_movaver\"=dword:00000258\r\n\"TPS_SKIP\""), std::string::npos) << changed;
    EXPECT_NE(changed.find("\"Blob\"=\"now a string\"\r\n; end of settings"), std::string::npos) << changed;
    EXPECT_TRUE(changed.ends_with("[HKEY_CURRENT_USER\\Software\\Skarvelin\\New]\r\n\"X\"=dword:ffffffff\r\n\r\n"));

    EXPECT_FALSE(doc.setString(kSettingsKey, "TPS_SKIP", "two\nlines"));
    EXPECT_FALSE(doc.setString(kSettingsKey, "TPS_SKIP", "cr\rhere"));
    EXPECT_FALSE(doc.setString(kSettingsKey, "TPS_SKIP", std::string_view("zero\0byte", 9)));
    EXPECT_FALSE(doc.setString(kSettingsKey, "TPS_SKIP", "\xFF not UTF-8"));
    EXPECT_FALSE(doc.setDword(kSettingsKey, "A\nB", 1));
    EXPECT_FALSE(doc.setDword("HKEY_CURRENT_USER\\[x]", "A", 1));
    EXPECT_FALSE(doc.setDword("", "A", 1));
    EXPECT_EQ(platform::writeRegDword(doc, "-HKEY_CURRENT_USER\\A", "A", 1), RegStatus::InvalidData);
    EXPECT_EQ(doc.text(), changed);
}

std::string readFile(const std::filesystem::path& p) { return testsupport::readAll(p); }

TEST(RegStore, MissingFileIsAnEmptyStoreAndSaveMakesTheFolder) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.path() / "config" / "Skarvelin" / "registry.reg";
    RegStore store(path.string());
    RegStore::Load load = store.load();
    EXPECT_EQ(load.state, RegStore::State::Missing);
    EXPECT_TRUE(load.document.keys().empty());
    ASSERT_TRUE(load.document.setDword(kSettingsKey, "PDB_CHECK", 1));
    EXPECT_EQ(store.save(load.document), std::nullopt);
    EXPECT_EQ(readFile(path),
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n"
              "\"PDB_CHECK\"=dword:00000001\r\n\r\n");
    // No temporary file stays; the lock file does.
    EXPECT_EQ(testsupport::folderNames(path.parent_path()),
              (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST(RegStore, SaveKeepsOtherKeysAndValuesOfOtherTypes) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.write("registry.reg", kFixture);
    RegStore store(path.string());
    RegStore::Load load = store.load();
    ASSERT_EQ(load.state, RegStore::State::Loaded) << load.error;
    ASSERT_TRUE(load.document.setDword(kSettingsKey, "PDB_CHECK", 0));
    EXPECT_EQ(store.save(load.document), std::nullopt);
    std::string expected = kFixtureWritten;
    expected.replace(expected.find("dword:00000001"), 14, "dword:00000000");
    EXPECT_EQ(readFile(path), expected);
}

int failingRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

TEST(RegStore, FailedWriteOrRenameKeepsTheOldFile) {
    for (const bool renameFails : {false, true}) {
        SCOPED_TRACE(renameFails ? "rename fails" : "temporary file cannot be made");
        testsupport::TempDir dir;
        // A folder that takes no new file: for root, a read-only file system.
        testsupport::SmallDisk disk;
        const bool root = ::geteuid() == 0;
        if (!renameFails && root && !disk.mounted()) continue;
        const std::filesystem::path folder = !renameFails && root ? disk.path() : dir.path();
        const std::filesystem::path path = folder / "registry.reg";
        std::ofstream(path, std::ios::binary) << kFixture;
        RegStore store(path.string());
        ASSERT_EQ(store.update([](RegStore::Load&) { return platform::RegChange::Unchanged; }), std::nullopt);
        if (renameFails) {
            store.setRenameFunction(&failingRename);
        } else if (root) {
            ASSERT_TRUE(disk.makeReadOnly()) << std::strerror(errno);
        } else {
            std::filesystem::permissions(folder,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        }
        RegStore::Load load = store.load();
        ASSERT_TRUE(load.document.setDword(kSettingsKey, "PDB_CHECK", 0));
        const std::optional<std::string> error = store.save(load.document);
        if (!renameFails && !root) std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find("registry.reg"), std::string::npos) << *error;
        EXPECT_EQ(readFile(path), kFixture);
        EXPECT_EQ(testsupport::folderNames(folder), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
    }
}

// A store as the program writes it, then damaged by hand, by a cut or by a
// disk: every line that parses is kept but for the lines after a bad one up
// to the next whole key line (and the values of a key whose own line is
// bad; a comment in another encoding is left out alone); each bad line is
// noted by its line.
TEST(RegDocument, LenientReadingKeepsEveryLineThatParses) {
    const std::string whole =
        "REGEDIT4\r\n\r\n[K]\r\n\"A\"=dword:00000001\r\n\"S\"=\"text\"\r\n\r\n[L]\r\n\"B\"=dword:0000000a\r\n\r\n";
    const std::string both = whole;  // what a save writes of it
    const std::string onlyL = "REGEDIT4\r\n\r\n[L]\r\n\"B\"=dword:0000000a\r\n\r\n";
    const std::string onlyA = "REGEDIT4\r\n\r\n[K]\r\n\"A\"=dword:00000001\r\n\r\n[L]\r\n\"B\"=dword:0000000a\r\n\r\n";
    std::string crOnly = whole;
    for (std::size_t at = crOnly.find("\r\n"); at != std::string::npos; at = crOnly.find("\r\n", at + 1))
        crOnly.erase(at + 1, 1);
    // Each bad line alone in a section of its own: what follows it up to the
    // next key line is left out with it.
    std::string manyBad = "REGEDIT4\n";
    std::string manyKeys = "REGEDIT4\r\n\r\n";
    for (int i = 0; i < 20; ++i) {
        manyBad += "[K" + std::to_string(i) + "]\nbad line\n";
        if (i < 19) manyKeys += "[K" + std::to_string(i) + "]\r\n\r\n";
    }
    manyBad += "[K]\n";
    manyKeys += "[K19]\r\n\r\n[K]\r\n";
    const struct Case {
        const char* name;
        std::string text;
        std::string written;  // the document as a save writes it
        std::size_t line;     // of the first problem; 0 for none
        std::string reason;   // a part of it
        std::size_t leftOut;
    } cases[] = {
        {"whole", whole, both, 0, "", 0},
        {"Latin-1 comment",
         "REGEDIT4\r\n\r\n[K]\r\n; caf\xE9 by hand\r\n\"A\"=dword:00000001\r\n\"S\"=\"text\"\r\n"
         "[L]\r\n\"B\"=dword:0000000a\r\n",
         both, 4, "not UTF-8", 1},
        {"CR-only line ends", crOnly, both, 1, "carriage return alone", 0},
        {"zero byte in a value",
         "REGEDIT4\r\n[K]\r\n\"A\"=dword:00000001\r\n\"X\"=\"a\0b\"\r\n\"S\"=\"text\"\r\n"
         "[L]\r\n\"B\"=dword:0000000a\r\n"s,
         onlyA, 4, "zero byte", 2},
        {"zeros where the end was", whole + std::string(300, '\0'), both, 10, "zero byte", 1},
        {"cut inside a quoted text", whole + "\"C\"=\"unfini", both, 10,
         "the file ends inside this line: quoted text without its closing quote", 1},
        {"cut inside a dword",
         "REGEDIT4\r\n\r\n[K]\r\n\"A\"=dword:00000001\r\n\"S\"=\"text\"\r\n[L]\r\n"
         "\"B\"=dword:0000000a\r\n\"C\"=dword:0000",
         both, 8, "fewer than eight hex digits", 1},
        {"whole last line without its end", whole.substr(0, whole.size() - 4), both, 0, "", 0},
        {"empty file", "", "REGEDIT4\r\n\r\n", 1, "the file is empty", 0},
        {"bad key line takes its values",
         "REGEDIT4\r\n[K\r\n\"A\"=dword:00000001\r\n; note\r\n[L]\r\n"
         "\"B\"=dword:0000000a\r\n",
         onlyL, 2, "closing bracket", 3},
        {"no header", "[L]\r\n\"B\"=dword:0000000a\r\n", onlyL, 1, "not REGEDIT4", 0},
        {"value before any key", "REGEDIT4\r\n\"A\"=dword:00000001\r\n[L]\r\n\"B\"=dword:0000000a\r\n", onlyL, 2,
         "before the first key", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::RegLenientRead r = RegDocument::parseLenient(c.text);
        EXPECT_EQ(r.document.text(), c.written);
        EXPECT_EQ(r.whole(), c.line == 0);
        EXPECT_EQ(r.linesLeftOut, c.leftOut);
        if (c.line == 0) continue;
        ASSERT_FALSE(r.problems.empty());
        EXPECT_EQ(r.problems.front().line, c.line);
        EXPECT_NE(r.problems.front().reason.find(c.reason), std::string::npos) << r.problems.front().reason;
        // The strict reading refuses them, but for a cut it cannot see.
        if (c.reason.find("eight hex digits") == std::string::npos) {
            EXPECT_FALSE(RegDocument::parse(c.text).document.has_value());
        }
    }
    // Many bad lines: the first are listed in line order, all are counted,
    // each line once, whatever it was noted for.
    const struct Many {
        const char* name;
        std::string lastLine;
        std::size_t problems;
        std::size_t leftOut;
        std::string values;  // as a save writes them
    } many[] = {
        {"every line ended by LF", "", 20, 20, ""},
        {"a bad line ended by a CR alone past the listed ones", "bad line\r[K20]\n", 21, 21, "\r\n[K20]\r\n"},
        {"a good line ended by a CR alone past the listed ones", "\"B\"=dword:00000002\r", 21, 20,
         "\"B\"=dword:00000002\r\n"},
    };
    for (const Many& c : many) {
        SCOPED_TRACE(c.name);
        const platform::RegLenientRead r = RegDocument::parseLenient(manyBad + c.lastLine + "\"A\"=dword:00000001\n");
        ASSERT_EQ(r.problems.size(), platform::RegLenientRead::kListedProblems);
        EXPECT_EQ(r.problems.front().line, 3u);
        EXPECT_EQ(r.problems.back().line, 17u);
        EXPECT_EQ(r.problemCount, c.problems);
        EXPECT_EQ(r.linesLeftOut, c.leftOut);
        EXPECT_EQ(r.document.text(), manyKeys + c.values + "\"A\"=dword:00000001\r\n\r\n");
    }
}

// The reason a cut file gives its last line only when the cut can be it:
// a fault of its own (a zero byte, Latin-1) is named as it is.
TEST(RegDocument, ACutLastLineIsBlamedOnlyForWhatTheCutDid) {
    const std::string head = "REGEDIT4\r\n\r\n[K]\r\n\"A\"=dword:00000001\r\n";
    const struct Case {
        const char* name;
        std::string lastLine;  // without its line end
        std::string reason;
    } cases[] = {
        {"zero byte in the middle", "\"X\"=\"a\0b\""s, "a zero byte inside a line"},
        {"zero byte first", "\0\"X\"=\"ab\""s, "a zero byte inside a line"},
        {"zeros where the end was", std::string(40, '\0'), "a zero byte inside a line"},
        {"Latin-1 in the middle", "\"X\"=\"caf\xE9 au lait\"", "bytes that are not UTF-8"},
        {"UTF-8 character cut at the end", "\"X\"=\"caf\xC3",
         "the file ends inside this line: bytes that are not UTF-8"},
        {"quoted text cut", "\"X\"=\"caf", "the file ends inside this line: quoted text without its closing quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::RegLenientRead r = RegDocument::parseLenient(head + c.lastLine);
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_EQ(r.problems.front().line, 5u);
        EXPECT_EQ(r.problems.front().reason, c.reason);
        // The same line with its line end: never "the file ends inside".
        const platform::RegLenientRead ended = RegDocument::parseLenient(head + c.lastLine + "\r\n");
        ASSERT_EQ(ended.problems.size(), 1u);
        EXPECT_EQ(ended.problems.front().reason.find("the file ends"), std::string::npos);
    }
}

const std::string kDamaged =
    "REGEDIT4\r\n\r\n; caf\xE9\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n"
    "\"PDB_CHECK\"=dword:00000001\r\n";

TEST(RegStore, DamagedFileIsReadInPartAndKeptBesideBeforeASave) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.write("registry.reg", kDamaged);
    const RegStore store(path.string());
    RegStore::Load load = store.load();
    ASSERT_EQ(load.state, RegStore::State::Damaged);
    EXPECT_EQ(load.error, path.string() + ", line 3: bytes that are not UTF-8");
    std::uint32_t pdb = 0;
    EXPECT_EQ(load.document.readDword(kSettingsKey, "PDB_CHECK", pdb), RegStatus::Ok);
    EXPECT_EQ(pdb, 1u);
    EXPECT_TRUE(load.keepBeforeSave);
    EXPECT_EQ(load.keepPath, path.string() + ".bak");
    EXPECT_EQ(readFile(path), kDamaged) << "reading never writes";

    ASSERT_TRUE(load.document.setDword(kSettingsKey, "XSIG_CHECK", 1));
    EXPECT_EQ(store.save(load), std::nullopt);
    EXPECT_EQ(readFile(path.string() + ".bak"), kDamaged);
    const RegStore::Load again = store.load();
    EXPECT_EQ(again.state, RegStore::State::Loaded);
    EXPECT_FALSE(again.keepBeforeSave);
    EXPECT_NE(readFile(path).find("\"XSIG_CHECK\"=dword:00000001"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".bak.tmp"));

    // Another damaged file: the first kept one stays, the next name is taken;
    // the same bytes again find their kept copy.
    const std::string other = kDamaged + "\"A\"=dword:\r\n";
    dir.write("registry.reg", other);
    EXPECT_EQ(store.load().keepPath, path.string() + ".2.bak");
    ASSERT_EQ(store.save(RegDocument{}), std::nullopt) << "a save of a new document keeps the file too";
    EXPECT_EQ(readFile(path.string() + ".bak"), kDamaged);
    EXPECT_EQ(readFile(path.string() + ".2.bak"), other);
    dir.write("registry.reg", kDamaged);
    EXPECT_EQ(store.load().keepPath, path.string() + ".bak");
}

TEST(RegStore, AWholeFileIsKeptOnlyWhenTheCallerAsks) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.write("registry.reg", kFixture);
    const RegStore store(path.string());
    RegStore::Load load = store.load();
    ASSERT_EQ(load.state, RegStore::State::Loaded);
    EXPECT_EQ(store.save(load), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".bak"));
    EXPECT_EQ(store.keepPath(), path.string() + ".bak");
    load = store.load();
    load.keepBeforeSave = true;  // keepPath left empty: the save finds it
    ASSERT_TRUE(load.document.setDword(kSettingsKey, "PDB_CHECK", 0));
    EXPECT_EQ(store.save(load), std::nullopt);
    EXPECT_EQ(readFile(path.string() + ".bak"), kFixtureWritten);
}

TEST(RegStore, ASaveThatCannotKeepTheOldFileLeavesIt) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.write("registry.reg", kDamaged);
    RegStore store(path.string());
    // The kept copy is written first; its rename fails.
    store.setRenameFunction(&failingRename);
    const std::optional<std::string> error = store.save(store.load());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, path.string() + ".bak: " + std::strerror(EXDEV) + "; " + path.string() +
                          " couldn't be kept there and is not replaced");
    EXPECT_EQ(readFile(path), kDamaged);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".bak"));
}

// A document whose text is `bytes` long, of a long string value "Fill" and
// an empty one, "Pad", that a byte more takes over.
RegDocument documentOfSize(std::size_t bytes) {
    RegDocument document;
    EXPECT_TRUE(document.setString(kSettingsKey, "Fill", ""));
    EXPECT_TRUE(document.setString(kSettingsKey, "Pad", ""));
    const std::size_t frame = document.text().size();
    EXPECT_TRUE(document.setString(kSettingsKey, "Fill", std::string(bytes - frame, 'x')));
    return document;
}

// The byte count a refusal names; 0 when it is not one.
std::size_t refusedBytes(const std::string& path, const std::optional<std::string>& error) {
    const std::string head = path + ": the new text of ";
    const std::string limit = " bytes is over the 64 MB (67108864 bytes) a settings file may hold";
    const std::size_t at = error ? error->find(limit) : std::string::npos;
    if (at == std::string::npos || !error->starts_with(head) || !error->ends_with("; it is not replaced")) return 0;
    return std::stoull(error->substr(head.size(), at - head.size()));
}

// A text the reader would refuse (over its limit: what a small import of
// a deeply nested key merges into) is not saved: the file, and the copy a
// damaged file asks to be kept, stay as they were. A text of the limit is
// saved and loads again. (Texts of 64 MB: each built once.)
TEST(RegStore, ATextTooBigToLoadAgainIsNotSaved) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.write("registry.reg", kDamaged);
    const RegStore store(path.string());
    RegStore::Load load = store.load();
    ASSERT_TRUE(load.keepBeforeSave);
    load.document = documentOfSize(platform::kRegStoreMaxBytes);
    ASSERT_TRUE(load.document.setString(kSettingsKey, "Pad", "x"));
    EXPECT_EQ(refusedBytes(path.string(), store.save(load)), platform::kRegStoreMaxBytes + 1) << "one byte over";
    EXPECT_TRUE(readFile(path) == kDamaged) << "the file was replaced";
    EXPECT_EQ(testsupport::folderNames(dir.path()), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));

    ASSERT_TRUE(load.document.setString(kSettingsKey, "Pad", ""));
    ASSERT_EQ(store.save(load), std::nullopt) << "at the limit";
    EXPECT_TRUE(readFile(path.string() + ".bak") == kDamaged) << "the old file was not kept";
    const RegStore::Load again = store.load();
    EXPECT_EQ(again.state, RegStore::State::Loaded) << again.error;
    const platform::RegValue* fill = again.document.findValue(kSettingsKey, "Fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->data.size(), load.document.findValue(kSettingsKey, "Fill")->data.size());
}

// The store file as a user may keep it: private (0600), perhaps a link to a
// file in another folder (on another file system when the test may mount
// one). A save keeps both, and the copy kept of a damaged file is as private.
TEST(RegStore, ASaveKeepsTheFilesPermissionsAndItsLink) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    testsupport::TempDir elsewhere;
    const testsupport::SmallDisk disk;  // mounted only where permitted (root)
    const fs::path otherFolder = disk.mounted() ? disk.path() : elsewhere.path();
    const fs::perms priv = fs::perms::owner_read | fs::perms::owner_write;
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link to a file in another folder" : "a file");
        const fs::path folder = dir.path() / (linked ? "linked" : "plain");
        fs::create_directory(folder);
        const fs::path path = folder / "registry.reg";
        const fs::path file = linked ? otherFolder / "settings.reg" : path;
        if (linked) fs::create_symlink(file, path);
        std::ofstream(file, std::ios::binary) << kDamaged;
        fs::permissions(file, priv);
        const RegStore store(path.string());
        RegStore::Load load = store.load();
        ASSERT_EQ(load.state, RegStore::State::Damaged);
        ASSERT_TRUE(load.document.setDword(kSettingsKey, "XSIG_CHECK", 1));
        EXPECT_EQ(store.save(load), std::nullopt);
        EXPECT_EQ(fs::is_symlink(path), linked);
        EXPECT_NE(readFile(file).find("\"XSIG_CHECK\"=dword:00000001"), std::string::npos);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, priv);
        EXPECT_EQ(readFile(path.string() + ".bak"), kDamaged);
        EXPECT_EQ(fs::status(path.string() + ".bak").permissions() & fs::perms::all, priv);
        // The lock is the real file's, whatever name reached it.
        EXPECT_EQ(testsupport::folderNames(folder),
                  linked ? (std::vector<std::string>{"registry.reg", "registry.reg.bak"})
                         : (std::vector<std::string>{"registry.reg", "registry.reg.bak", "registry.reg.lock"}));
        if (linked) {
            EXPECT_EQ(testsupport::folderNames(otherFolder),
                      (std::vector<std::string>{"settings.reg", "settings.reg.lock"}));
        }
    }
}

TEST(RegStore, UnreadableFileIsNamedAndNotReplaced) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.path() / "registry.reg";
    std::filesystem::create_directory(path);  // reading it fails
    const RegStore store(path.string());
    const RegStore::Load load = store.load();
    EXPECT_EQ(load.state, RegStore::State::Unreadable);
    EXPECT_EQ(load.error, path.string() + ": Is a directory");
    const std::optional<std::string> error = store.save(RegDocument{});
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, path.string() + ": Is a directory; it is not replaced while it can't be read");
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(RegStore, FolderProblemNamesTheFolder) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.write("plain", "x");
    const std::filesystem::path taken = dir.path() / "taken";
    std::filesystem::create_directories(taken / "registry.reg");
    const struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> problem;
    } cases[] = {
        {"folder exists", (dir.path() / "registry.reg").string(), std::nullopt},
        {"folders to be made", (dir.path() / "a" / "b" / "registry.reg").string(), std::nullopt},
        {"a file in the folder's place", (file / "registry.reg").string(), file.string() + ": not a folder"},
        {"a file above the folder", (file / "Skarvelin" / "registry.reg").string(), file.string() + ": not a folder"},
        {"a folder in the file's place", (taken / "registry.reg").string(),
         (taken / "registry.reg").string() + ": a folder in the file's place"},
        {"no place at all", "", "no settings file: neither XDG_CONFIG_HOME nor HOME is an absolute path"},
    };
    for (const Case& c : cases) EXPECT_EQ(RegStore(c.path).folderProblem(), c.problem) << c.name;
    EXPECT_EQ(RegStore("").save(RegDocument{}), cases[5].problem);
}

// A file the user made read-only is not replaced, also behind a link; the
// refusal names the file.
TEST(RegStore, AReadOnlyFileIsNotReplaced) {
    namespace fs = std::filesystem;
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link to a read-only file" : "a read-only file");
        testsupport::TempDir dir;
        const fs::path path = dir.path() / "registry.reg";
        const fs::path file = linked ? dir.path() / "settings.reg" : path;
        std::ofstream(file, std::ios::binary) << kFixture;
        if (linked) fs::create_symlink("settings.reg", path);
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        const RegStore store(path.string());
        const std::string refusal =
            file.string() + ": the file is read-only (its write permission is off); it is not replaced";
        const std::string expected = linked ? path.string() + " (a link to " + refusal + ")" : refusal;
        EXPECT_EQ(store.update([](RegStore::Load& load) {
            load.document.setDword(kSettingsKey, "PDB_CHECK", 0);
            return platform::RegChange::Save;
        }),
                  expected);
        EXPECT_EQ(store.save(RegDocument{}), expected);
        EXPECT_EQ(readFile(file), kFixture);
        EXPECT_EQ(fs::is_symlink(path), linked);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read);
    }
}

// A link to a file not yet there stays a link: the save makes the file it
// names, or, when that file's folder is missing, is refused naming it.
TEST(RegStore, ADanglingLinkStaysALink) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "registry.reg";
    const fs::path target = dir.path() / "kept" / "settings.reg";
    fs::create_symlink(target, path);
    const RegStore store(path.string());
    const auto setPdb = [](RegStore::Load& load) {
        load.document.setDword(kSettingsKey, "PDB_CHECK", 1);
        return platform::RegChange::Save;
    };
    const std::optional<std::string> refused = store.update(setPdb);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, path.string() + " (a link to " + target.string() + "): can't write beside it in " +
                            target.parent_path().string() + ": " + std::strerror(ENOENT));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_FALSE(fs::exists(target.parent_path()));

    fs::create_directory(target.parent_path());
    EXPECT_EQ(store.update(setPdb), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), target);
    EXPECT_EQ(readFile(target),
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n"
              "\"PDB_CHECK\"=dword:00000001\r\n\r\n");
    EXPECT_EQ(testsupport::folderNames(target.parent_path()),
              (std::vector<std::string>{"settings.reg", "settings.reg.lock"}));

    // A relative link in a folder reached through a link: ".." is taken
    // from the folder the link is in, as the system takes it.
    fs::create_directories(dir.path() / "deep" / "real");
    fs::create_directories(dir.path() / "deep" / "kept");
    fs::create_directory_symlink(dir.path() / "deep" / "real", dir.path() / "via");
    const fs::path relative = dir.path() / "via" / "registry.reg";
    fs::create_symlink("../kept/settings.reg", relative);
    EXPECT_EQ(RegStore(relative.string()).update(setPdb), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(relative));
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "deep" / "kept" / "settings.reg"));
    EXPECT_EQ(testsupport::folderNames(dir.path() / "kept"),
              (std::vector<std::string>{"settings.reg", "settings.reg.lock"}));
}

// The parse kept of a file is not given once the file changed: replaced by
// another process (a value of the same length, so the size stays), or
// written in place by hand (same size, another modification time).
TEST(RegStore, AFileChangedElsewhereIsReadAgain) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.write("registry.reg", kFixture);
    const RegStore store(path.string());
    ASSERT_EQ(store.save(store.load()), std::nullopt);  // as the writer writes it, and kept parsed
    std::uint32_t pdb = 9;
    ASSERT_EQ(store.load().document.readDword(kSettingsKey, "PDB_CHECK", pdb), RegStatus::Ok);
    ASSERT_EQ(pdb, 1u);
    const std::uintmax_t size = std::filesystem::file_size(path);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool saved = RegStore(path.string()).update([](RegStore::Load& load) {
            load.document.setDword(kSettingsKey, "PDB_CHECK", 2);
            return platform::RegChange::Save;
        }) == std::nullopt;
        ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string replaced = readFile(path);
    ASSERT_NE(replaced.find("\"PDB_CHECK\"=dword:00000002"), std::string::npos);
    ASSERT_EQ(std::filesystem::file_size(path), size);
    EXPECT_EQ(store.load().document.readDword(kSettingsKey, "PDB_CHECK", pdb), RegStatus::Ok);
    EXPECT_EQ(pdb, 2u) << "the other process's change was not seen";
    // A change of this process goes over the other's.
    ASSERT_EQ(store.update([](RegStore::Load& load) {
        load.document.setDword(kSettingsKey, "XSIG_CHECK", 1);
        return platform::RegChange::Save;
    }),
              std::nullopt);
    EXPECT_NE(readFile(path).find("\"PDB_CHECK\"=dword:00000002"), std::string::npos);

    // In place, same size: with a later modification time, and with the
    // very same time (a write within one tick of the file system's clock).
    for (const int later : {1, 0}) {
        SCOPED_TRACE(later ? "a later time" : "the same time");
        const std::uint32_t next = pdb + 1;
        std::string edited = readFile(path);
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x", next);
        edited.replace(edited.find("\"PDB_CHECK\"=") + 12, 14, digits);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        {
            std::fstream inPlace(path, std::ios::in | std::ios::out | std::ios::binary);
            inPlace.write(edited.data(), static_cast<std::streamsize>(edited.size()));
        }
        const struct timespec times[2] = {before.st_atim, {before.st_mtim.tv_sec + later, before.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(store.load().document.readDword(kSettingsKey, "PDB_CHECK", pdb), RegStatus::Ok);
        EXPECT_EQ(pdb, next) << "the edit in place was not seen";
    }
}

// A store text in the writer's own layout with LF line ends, whose text as
// the writer writes it (each LF a CR LF) is `written` bytes long: keys of
// eight values, then one key whose one value fills the rest.
std::string lfTextOfWrittenSize(std::size_t written) {
    std::string text = "REGEDIT4\n\n";
    std::size_t lineEnds = 2;
    const std::string lastHead = "[HKEY_CURRENT_USER\\Software\\Skarvelin\\Fill\\last]\n";
    const std::size_t lastFrame = lastHead.size() + 11;  // "\"v\"=\"" "\"\n" "\n" and three CR
    const std::string value = "=\"" + std::string(120, 'p') + "\"\n";
    char head[96];
    for (int k = 0;; ++k) {
        std::snprintf(head, sizeof head, "[HKEY_CURRENT_USER\\Software\\Skarvelin\\Fill\\%07d]\n", k);
        std::string section = head;
        for (int v = 0; v < 8; ++v) section += "\"v" + std::to_string(v) + "\"" + value;
        section += "\n";
        if (text.size() + lineEnds + section.size() + 10 + lastFrame > written) break;
        text += section;
        lineEnds += 10;
    }
    const std::size_t fill = written - (text.size() + lineEnds + lastFrame);
    text += lastHead + "\"v\"=\"" + std::string(fill, 'q') + "\"\n\n";
    return text;
}

// The limit holds for the text as the writer writes it: an LF file whose
// CR LF text is over it loads whole (what the user has shows), but is
// replaced only by a save that brings it back within the limit; one at the
// limit loads, and a save that shrinks it is written and loads again, one
// that grows it is refused. (LF texts near 64 MB, made here.)
TEST(RegStore, TheLimitHoldsForTheTextAsWritten) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "registry.reg";
    const RegStore store(path.string());
    const std::string first = "HKEY_CURRENT_USER\\Software\\Skarvelin\\Fill\\0000000";
    const auto deleteFirst = [&first](RegStore::Load& load) {
        return load.document.deleteKey(first) == RegStatus::Ok ? platform::RegChange::Save
                                                               : platform::RegChange::Unchanged;
    };
    {
        const std::string over = lfTextOfWrittenSize(platform::kRegStoreMaxBytes + 1);
        ASSERT_LT(over.size(), platform::kRegStoreMaxBytes);
        ASSERT_EQ(over.size() + static_cast<std::size_t>(std::count(over.begin(), over.end(), '\n')),
                  platform::kRegStoreMaxBytes + 1);
        std::ofstream(path, std::ios::binary) << over;
        const RegStore::Load load = store.load();
        EXPECT_EQ(load.state, RegStore::State::Loaded);
        EXPECT_NE(load.document.findValue("HKEY_CURRENT_USER\\Software\\Skarvelin\\Fill\\last", "v"), nullptr);
        // Saved as it is, it would pass the limit: refused, the file kept.
        EXPECT_EQ(refusedBytes(path.string(), store.update([](RegStore::Load&) { return platform::RegChange::Save; })),
                  platform::kRegStoreMaxBytes + 1);
        EXPECT_EQ(fs::file_size(path), over.size());
        // A delete brings it back within the limit: written, and it loads again.
        ASSERT_EQ(store.update(deleteFirst), std::nullopt);
        EXPECT_LT(fs::file_size(path), platform::kRegStoreMaxBytes);
        EXPECT_EQ(RegStore(path.string()).load().state, RegStore::State::Loaded);
    }
    const std::string at = lfTextOfWrittenSize(platform::kRegStoreMaxBytes);
    std::ofstream(path, std::ios::binary) << at;
    ASSERT_EQ(store.load().state, RegStore::State::Loaded);
    const std::optional<std::string> grown = store.update([](RegStore::Load& load) {
        load.document.setString(kSettingsKey, "Pad", "");
        return platform::RegChange::Save;
    });
    // Its section: the key's line, "Pad"="" and the empty line, with CR LF.
    EXPECT_EQ(refusedBytes(path.string(), grown), platform::kRegStoreMaxBytes + kSettingsKey.size() + 4 + 10 + 2);
    EXPECT_EQ(fs::file_size(path), at.size());
    ASSERT_EQ(store.update(deleteFirst), std::nullopt);
    // The key's ten lines, each with a CR now: what the file lost.
    const std::size_t section = first.size() + 3 + 8 * (4 + 2 + 120 + 2) + 1 + 10;
    EXPECT_EQ(fs::file_size(path), platform::kRegStoreMaxBytes - section);
    const std::string head = testsupport::readAll(path).substr(0, 12);
    EXPECT_EQ(head, "REGEDIT4\r\n\r\n");
    EXPECT_EQ(RegStore(path.string()).load().state, RegStore::State::Loaded);
}

// A store over the limit (a file written by hand or by an older save) is
// brought back by deleting: each delete that makes its text smaller is
// written, though the text is still over; a save that would not make it
// smaller is refused naming the file and the limit, the file as it was.
TEST(RegStore, AStoreOverTheLimitShrinksByDeletesAndNeverGrows) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "registry.reg";
    const RegStore store(path.string());
    const std::string over = lfTextOfWrittenSize(platform::kRegStoreMaxBytes + 5000);
    std::ofstream(path, std::ios::binary) << over;
    const auto deleteKey = [](int k) {
        char key[96];
        std::snprintf(key, sizeof key, "HKEY_CURRENT_USER\\Software\\Skarvelin\\Fill\\%07d", k);
        return [path = std::string(key)](RegStore::Load& load) {
            return load.document.deleteKey(path) == RegStatus::Ok ? platform::RegChange::Save
                                                                  : platform::RegChange::Unchanged;
        };
    };
    const std::optional<std::string> grown = store.update([](RegStore::Load& load) {
        load.document.setString(kSettingsKey, "Pad", "");
        return platform::RegChange::Save;
    });
    ASSERT_TRUE(grown.has_value());
    EXPECT_GT(refusedBytes(path.string(), grown), platform::kRegStoreMaxBytes) << *grown;
    EXPECT_NE(grown->find("not smaller than the " + std::to_string(platform::kRegStoreMaxBytes + 5000) +
                          " bytes it holds now"),
              std::string::npos)
        << *grown;
    EXPECT_EQ(testsupport::readAll(path), over);
    // One section of about a kilobyte: still over the limit, smaller, written.
    ASSERT_EQ(store.update(deleteKey(0)), std::nullopt);
    const std::size_t afterOne = fs::file_size(path);
    EXPECT_GT(afterOne, platform::kRegStoreMaxBytes);
    EXPECT_EQ(RegStore(path.string()).load().state, RegStore::State::Loaded);
    // A change that keeps its size is not a shrink: refused, as a grow.
    EXPECT_GT(refusedBytes(path.string(), store.update([](RegStore::Load&) { return platform::RegChange::Save; })),
              platform::kRegStoreMaxBytes);
    EXPECT_EQ(fs::file_size(path), afterOne);
    for (int k = 1; fs::file_size(path) > platform::kRegStoreMaxBytes; ++k)
        ASSERT_EQ(store.update(deleteKey(k)), std::nullopt);
    EXPECT_EQ(RegStore(path.string()).load().state, RegStore::State::Loaded);
}

using testsupport::ScopedEnv;

TEST(RegStore, DefaultPathFollowsTheConfigurationFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::string> path;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/Skarvelin/registry.reg"},
        {nullptr, "/home/u", "/home/u/.config/Skarvelin/registry.reg"},
        {"", "/home/u", "/home/u/.config/Skarvelin/registry.reg"},
        {"relative", "/home/u", "/home/u/.config/Skarvelin/registry.reg"},
        {nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::defaultRegStorePath(), c.path) << (c.xdg ? c.xdg : "(unset)");
        // Messages name the variable that placed the folder.
        const std::string origin = !c.path                       ? ""
                                   : c.path->starts_with("/cfg") ? "$XDG_CONFIG_HOME/Skarvelin"
                                                                 : "$HOME/.config/Skarvelin";
        EXPECT_EQ(platform::defaultRegStore().folderOrigin(), origin);
    }
}

}  // namespace
