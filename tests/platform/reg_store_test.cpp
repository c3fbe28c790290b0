#include "platform/reg_store.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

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
    EXPECT_FALSE(std::filesystem::exists(store.temporaryPath()));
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
        const std::filesystem::path path = dir.write("registry.reg", kFixture);
        RegStore store(path.string());
        if (renameFails) {
            store.setRenameFunction(&failingRename);
        } else {
            // A directory where the temporary file goes (root ignores modes).
            std::filesystem::create_directory(store.temporaryPath());
        }
        RegStore::Load load = store.load();
        ASSERT_TRUE(load.document.setDword(kSettingsKey, "PDB_CHECK", 0));
        const std::optional<std::string> error = store.save(load.document);
        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->empty());
        EXPECT_EQ(readFile(path), kFixture);
        EXPECT_EQ(std::filesystem::is_regular_file(store.temporaryPath()), false);
    }
}

TEST(RegStore, UnparsableFileIsReportedWithItsLine) {
    testsupport::TempDir dir;
    const std::string broken = "REGEDIT4\r\n[K]\r\n\"A\"=dword:xyz\r\n";
    const std::filesystem::path path = dir.write("registry.reg", broken);
    const RegStore::Load load = RegStore(path.string()).load();
    EXPECT_EQ(load.state, RegStore::State::Unparsable);
    EXPECT_NE(load.error.find("line 3"), std::string::npos) << load.error;
    EXPECT_TRUE(load.document.keys().empty());
    EXPECT_EQ(readFile(path), broken);
}

// Sets an environment variable for the scope and restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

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
    }
}

}  // namespace
