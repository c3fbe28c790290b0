// Keys of the store as the registry treats them: created with their parents,
// enumerated in the registry's order, deleted only without subkeys, a second
// document merged in, and keys and values found by name in any letter case
// after every change.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/reg_store.h"

namespace {

using platform::RegDocument;
using platform::RegStatus;

constexpr std::string_view kDb = "HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2";

RegDocument parsed(const std::string& text) {
    platform::RegParseResult r = RegDocument::parse(text);
    EXPECT_TRUE(r.document.has_value()) << "line " << r.errorLine << ": " << r.error;
    return r.document ? std::move(*r.document) : RegDocument{};
}

std::vector<std::string> paths(const RegDocument& doc) {
    std::vector<std::string> out;
    for (const platform::RegKey& k : doc.keys()) out.push_back(k.path);
    return out;
}

TEST(RegDocumentKeys, CreateWithParentsMakesEachMissingKeyBelowTheRoot) {
    RegDocument doc = parsed("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE]\r\n");
    ASSERT_TRUE(doc.createKeyWithParents(std::string(kDb) + "\\P1"));
    // The existing parent is found whatever its letter case; the root gets no section.
    EXPECT_EQ(paths(doc),
              (std::vector<std::string>{"HKEY_CURRENT_USER\\SOFTWARE", "HKEY_CURRENT_USER\\Software\\Skarvelin",
                                        std::string(kDb), std::string(kDb) + "\\P1"}));
    EXPECT_FALSE(doc.createKeyWithParents("HKEY_CURRENT_USER\\bad]key"));
}

TEST(RegDocumentKeys, SubkeysInTheRegistrysOrderAndImpliedKeysExist) {
    // Sections in file order; one subkey only implied by a key below it, one
    // named twice in different letter case.
    const std::string base(kDb);
    const RegDocument doc =
        parsed("REGEDIT4\r\n\r\n[" + base + "\\beta]\r\n[" + base + "\\_under]\r\n[" + base + "\\Alpha]\r\n[" + base +
               "\\Gamma\\deep]\r\n[" + base + "\\ALPHA\\x]\r\n[" + base + "\\a]\r\n[" + base + "\\Z\xC3\xBCrich]\r\n");
    // Upper-case forms compared: "A" < "ALPHA" < "BETA" < "GAMMA" < "Z\xC3\x9C..." < "_UNDER".
    EXPECT_EQ(doc.subkeyNames(kDb),
              (std::vector<std::string>{"a", "Alpha", "beta", "Gamma", "Z\xC3\xBCrich", "_under"}));
    EXPECT_TRUE(doc.keyExists(base + "\\gamma"));
    EXPECT_FALSE(doc.hasKey(base + "\\gamma"));
    EXPECT_TRUE(doc.keyExists(kDb));
    EXPECT_FALSE(doc.keyExists(base + "\\Gam"));
    EXPECT_EQ(doc.subkeyNames(base + "\\gamma"), std::vector<std::string>{"deep"});
    EXPECT_TRUE(doc.subkeyNames(base + "\\beta").empty());
    EXPECT_TRUE(doc.subkeyNames("HKEY_CURRENT_USER\\Nothing").empty());
}

TEST(RegDocumentKeys, DeleteOnlyALeafKey) {
    const std::string base(kDb);
    RegDocument doc = parsed("REGEDIT4\r\n\r\n[" + base + "\\P1]\r\n\"name\"=\"P1\"\r\n[" + base + "\\P2]\r\n[" + base +
                             "\\P2\\sub]\r\n");
    EXPECT_EQ(doc.deleteKey(base + "\\p2"), RegStatus::AccessDenied);
    EXPECT_EQ(doc.deleteKey(base + "\\P3"), RegStatus::NotFound);
    EXPECT_EQ(doc.deleteKey(base + "\\p1"), RegStatus::Ok);
    EXPECT_FALSE(doc.keyExists(base + "\\P1"));
    EXPECT_EQ(doc.subkeyNames(kDb), std::vector<std::string>{"P2"});
    EXPECT_EQ(doc.deleteKey(base + "\\P2\\sub"), RegStatus::Ok);
    EXPECT_EQ(doc.deleteKey(base + "\\P2"), RegStatus::Ok);
    EXPECT_FALSE(doc.keyExists(kDb));
}

TEST(RegDocumentKeys, MergeAddsKeysAndReplacesValues) {
    const std::string base(kDb);
    RegDocument doc = parsed(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n"
        "\"PDB_CHECK\"=dword:00000001\r\n[" +
        base +
        "\\P1]\r\n\"name\"=\"P1\"\r\n"
        "\"x\"=\"1.000000\"\r\n");
    const RegDocument file =
        parsed("REGEDIT4\n\n[" + base + "\\p1]\n; a note\n\"X\"=\"2.500000\"\n\"txt\"=\"a \\\"b\\\"\"\n[" + base +
               "\\P2]\n\"name\"=\"P2\"\n");
    doc.merge(file);
    std::string text;
    EXPECT_EQ(doc.readString(base + "\\P1", "x", text, 254), RegStatus::Ok);
    EXPECT_EQ(text, "2.500000");
    EXPECT_EQ(doc.readString(base + "\\P1", "txt", text, 254), RegStatus::Ok);
    EXPECT_EQ(text, "a \"b\"");
    EXPECT_EQ(doc.subkeyNames(kDb), (std::vector<std::string>{"P1", "P2"}));
    std::uint32_t v = 0;
    EXPECT_EQ(doc.readDword("HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings", "PDB_CHECK", v), RegStatus::Ok);
    // Values keep their places; the merged file's comment stays behind.
    const std::string written = doc.text();
    EXPECT_LT(written.find("\"name\"=\"P1\""), written.find("\"x\"=\"2.500000\""));
    EXPECT_EQ(written.find("; a note"), std::string::npos);
}

TEST(RegDocumentKeys, ParsedSectionsAndValuesKnowTheirLines) {
    const RegDocument doc = parsed(
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n\n[HKEY_CURRENT_USER\\B]\n"
        "\"w\"=\"2\"\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"3\"\n");
    ASSERT_EQ(doc.keys().size(), 2u);
    EXPECT_EQ(doc.keys()[0].line, 3u);
    EXPECT_EQ(doc.keys()[1].line, 6u);
    ASSERT_EQ(doc.keys()[0].entries.size(), 1u);
    EXPECT_EQ(doc.keys()[0].entries[0].line, 9u) << "the value that stands";
    EXPECT_EQ(doc.keys()[1].entries[0].line, 7u);
}

// The name with the letter case of every ASCII letter turned.
std::string swappedCase(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Every key and value, asked for in the other letter case, is found at its
// own place in the document.
void expectFoundInPlace(const RegDocument& doc) {
    for (const platform::RegKey& key : doc.keys()) {
        EXPECT_TRUE(doc.hasKey(swappedCase(key.path))) << key.path;
        for (const platform::RegKey::Entry& e : key.entries) {
            if (e.comment) continue;
            EXPECT_EQ(doc.findValue(swappedCase(key.path), swappedCase(e.value.name)), &e.value)
                << key.path << " " << e.value.name;
        }
        EXPECT_EQ(doc.findValue(key.path, "absent"), nullptr);
    }
}

// A section of the database with its values and `filler` more.
std::string section(std::string_view key, const std::string& values, int filler) {
    std::string text = "[" + std::string(kDb) + "\\" + std::string(key) + "]\r\n" + values;
    for (int i = 0; i < filler; ++i) text += "\"f" + std::to_string(i) + "\"=dword:" + std::to_string(i) + "\r\n";
    return text;
}

// The steps over keys of a few values (scanned) and of many (indexed by
// name), and over keys that grow from the one kind to the other.
TEST(RegDocumentKeys, KeysAndValuesAreFoundInPlaceAfterEveryChange) {
    const std::string base(kDb);
    for (const int filler : {0, 6, 12}) {
        SCOPED_TRACE(filler);
        RegDocument doc = parsed(
            "REGEDIT4\r\n\r\n" + section("A", "\"v\"=\"a\"\r\n; note\r\n\"w\"=dword:1\r\n", filler) +
            section("B", "\"v\"=\"b\"\r\n", 0) + section("C", "\"only_c\"=\"c\"\r\n\"v\"=\"c\"\r\n", filler) +
            section("D", "\"v\"=\"d\"\r\n", filler) + section("a", "; again\r\n\"V\"=\"a2\"\r\n\"x\"=\"ax\"\r\n", 0));
        expectFoundInPlace(doc);
        ASSERT_EQ(doc.keys().size(), 4u) << "a section met again continues its key";
        EXPECT_EQ(doc.keys()[0].entries.size(), 5u + static_cast<std::size_t>(filler));
        EXPECT_EQ(doc.findValue(base + "\\A", "v")->data, "a2");

        // The keys after a deleted one move up; nothing of it is left behind.
        ASSERT_EQ(doc.deleteKey(base + "\\c"), RegStatus::Ok);
        expectFoundInPlace(doc);
        EXPECT_EQ(doc.findValue(base + "\\D", "only_c"), nullptr);
        EXPECT_EQ(doc.findValue(base + "\\C", "v"), nullptr);
        EXPECT_EQ(doc.findValue(base + "\\D", "v")->data, "d");

        ASSERT_TRUE(doc.setString(base + "\\d", "V", "d2"));
        ASSERT_TRUE(doc.setString(base + "\\D", "only_c", "new"));
        ASSERT_TRUE(doc.setString(base + "\\C", "v", "c again"));
        EXPECT_EQ(doc.keys()[2].entries.size(), 2u + static_cast<std::size_t>(filler)) << "one replaced, one appended";
        EXPECT_EQ(doc.findValue(base + "\\D", "v")->data, "d2");
        expectFoundInPlace(doc);

        // B grows past a few values.
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(doc.setDword(base + "\\B", "g" + std::to_string(i), 1));
        doc.merge(parsed("REGEDIT4\r\n[" + base + "\\b]\r\n\"V\"=\"b2\"\r\n\"G3\"=\"b3\"\r\n[" + base +
                         "\\E]\r\n\"v\"=\"e\"\r\n" + section("F", "; left behind\r\n\"v\"=\"f\"\r\n", filler)));
        expectFoundInPlace(doc);
        ASSERT_EQ(doc.keys().back().path, base + "\\F");
        EXPECT_EQ(doc.keys().back().entries.size(), 1u + static_cast<std::size_t>(filler));
        for (const platform::RegKey::Entry& e : doc.keys().back().entries) {
            EXPECT_FALSE(e.comment);
            EXPECT_EQ(e.line, 0u) << "merged values have no line of a parsed text";
        }
        EXPECT_EQ(doc.findValue(base + "\\B", "v")->data, "b2");
        EXPECT_EQ(doc.findValue(base + "\\B", "g3")->data, "b3");
        EXPECT_EQ(doc.keys()[1].entries.size(), 11u);

        // A copy has indexes of its own.
        RegDocument copy = doc;
        ASSERT_EQ(copy.deleteKey(base + "\\A"), RegStatus::Ok);
        ASSERT_TRUE(copy.setString(base + "\\B", "z", "copy only"));
        expectFoundInPlace(copy);
        expectFoundInPlace(doc);
        EXPECT_EQ(doc.findValue(base + "\\B", "z"), nullptr);
        EXPECT_EQ(doc.findValue(base + "\\A", "x")->data, "ax");
    }
}

TEST(RegDocumentKeys, OnlyAsciiLettersIgnoreTheirCase) {
    const std::string base(kDb);
    RegDocument doc;
    ASSERT_TRUE(doc.setString(base + "\\\xC3\x84sp\xC3\xB6", "N\xC3\xA4me", "upper"));
    ASSERT_TRUE(doc.setString(base + "\\\xC3\xA4sp\xC3\xB6", "N\xC3\xA4me", "lower"));
    ASSERT_TRUE(doc.setString(base + "\\\xC3\xA4SP\xC3\xB6", "n\xC3\x84ME", "other name"));
    EXPECT_EQ(doc.subkeyNames(kDb).size(), 2u);
    EXPECT_EQ(doc.findValue(base + "\\\xC3\x84SP\xC3\xB6", "n\xC3\xA4ME")->data, "upper");
    EXPECT_EQ(doc.findValue(base + "\\\xC3\xA4sp\xC3\xB6", "N\xC3\xA4me")->data, "lower");
    EXPECT_EQ(doc.findValue(base + "\\\xC3\xA4sp\xC3\xB6", "N\xC3\x84me")->data, "other name");
    expectFoundInPlace(doc);
}

}  // namespace
