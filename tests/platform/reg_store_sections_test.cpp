// A damaged key line never moves a value to another key: its section is
// left out whole and named by its lines, its key as far as it reads and its
// values; a key written again (in any letter case) is left out the same way,
// the first section kept. Checked against the sections each file was built
// of, and over files drawn from a seed.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/reg_store.h"

namespace {

using platform::RegDocument;
using platform::RegLeftOutSection;
using platform::RegLenientRead;
using namespace std::string_literals;

constexpr std::string_view kDb = "HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\";

// One section as written: its key, and "name"="value" lines.
struct Section {
    std::string path;
    std::vector<std::pair<std::string, std::string>> values;
};

enum class KeyDamage { None, Latin1, Nul, LostClosing, LostOpening, OtherCase, Repeated };

// The key line of a section, damaged as asked. A repeated key names the
// section before it (in another letter case when asked).
std::string keyLine(const Section& s, KeyDamage damage, const Section* before) {
    std::string path = s.path;
    if (damage == KeyDamage::OtherCase || damage == KeyDamage::Repeated) {
        path = before->path;
        if (damage == KeyDamage::OtherCase)
            for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    switch (damage) {
        case KeyDamage::Latin1: path.insert(path.size() - 1, "\xE9"); break;
        case KeyDamage::Nul: path.insert(path.size() - 1, "\0"s); break;
        case KeyDamage::LostClosing: return "[" + path;
        case KeyDamage::LostOpening: return path + "]";
        default: break;
    }
    return "[" + path + "]";
}

struct Built {
    std::string text;
    std::vector<std::size_t> keyLines, lastLines;
};

// The file as the program writes it (CR LF, an empty line after each section).
Built build(const std::vector<Section>& sections, const std::vector<KeyDamage>& damage) {
    Built b;
    b.text = "REGEDIT4\r\n\r\n";
    std::size_t line = 2;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        b.text += keyLine(sections[i], damage[i], i > 0 ? &sections[i - 1] : nullptr) + "\r\n";
        b.keyLines.push_back(++line);
        for (const auto& [name, value] : sections[i].values) {
            b.text += "\"" + name + "\"=\"" + value + "\"\r\n";
            ++line;
        }
        b.lastLines.push_back(line);
        b.text += "\r\n";
        ++line;
    }
    return b;
}

Section point(const std::string& key, int k) {
    return {std::string(kDb) + key,
            {{"name", key}, {"x", std::to_string(4027894 + k)}, {"y", "307045.5"}, {"z", "4919474.75"}, {"txt", ""}}};
}

const Section kSettings = {"HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings",
                           {{"MP_MOVAVER", "600"}, {"MATH_MA", "20"}, {"BIG_FONT_CHECK", "1"}}};

// Every section that is kept holds its own values and no other; a section
// left out gives no value to any key.
void expectOnlyOwnValues(const RegDocument& doc, const std::vector<Section>& sections, const std::vector<bool>& kept) {
    std::size_t keys = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (!kept[i]) continue;
        ++keys;
        SCOPED_TRACE(sections[i].path);
        const platform::RegValue* name = nullptr;
        for (const auto& [n, v] : sections[i].values) {
            name = doc.findValue(sections[i].path, n);
            ASSERT_NE(name, nullptr) << n;
            EXPECT_EQ(name->data, v) << n;
        }
        std::size_t values = 0;
        for (const platform::RegKey& k : doc.keys())
            if (platform::regNamesEqual(k.path, sections[i].path)) values += k.entries.size();
        EXPECT_EQ(values, sections[i].values.size());
    }
    EXPECT_EQ(doc.keys().size(), keys);
}

TEST(RegSections, ADamagedOrRepeatedKeyLineLeavesItsSectionOutWhole) {
    const struct Kind {
        KeyDamage damage;
        const char* name;
        const char* reason;
        const char* shownKeyEnd;  // how the path left out ends, as the message shows it
    } kinds[] = {
        {KeyDamage::Latin1, "Latin-1 byte", "bytes that are not UTF-8", "?]"},
        {KeyDamage::Nul, "zero byte", "a zero byte inside a line", "?]"},
        {KeyDamage::LostClosing, "lost closing bracket", "a key line without its closing bracket", ""},
        {KeyDamage::LostOpening, "lost opening bracket", "a key line without its opening bracket", ""},
        {KeyDamage::OtherCase, "key in another letter case", "again, written in another letter case", ""},
        {KeyDamage::Repeated, "key written twice", "again", ""},
    };
    // Points and the settings: the damaged section first, in the middle, last.
    for (const bool settingsHit : {false, true}) {
        for (const std::size_t at : {std::size_t{0}, std::size_t{2}, std::size_t{4}}) {
            for (const Kind& kind : kinds) {
                const bool repeat = kind.damage == KeyDamage::OtherCase || kind.damage == KeyDamage::Repeated;
                if (repeat && at == 0) continue;  // nothing before it to repeat
                SCOPED_TRACE(std::string(kind.name) + (settingsHit ? ", settings" : ", point") + " at section " +
                             std::to_string(at));
                std::vector<Section> sections = {point("Aaa", 0), point("Bbb", 1), point("Ccc", 2), point("Ddd", 3),
                                                 point("Eee", 4)};
                if (settingsHit) sections[at] = kSettings;
                std::vector<KeyDamage> damage(sections.size(), KeyDamage::None);
                damage[at] = kind.damage;
                const Built file = build(sections, damage);
                const RegLenientRead r = RegDocument::parseLenient(file.text);

                std::vector<bool> kept(sections.size(), true);
                kept[at] = false;
                expectOnlyOwnValues(r.document, sections, kept);
                EXPECT_EQ(r.linesLeftOut, file.lastLines[at] - file.keyLines[at] + 1);
                ASSERT_EQ(r.sectionsLeftOut.size(), 1u);
                const RegLeftOutSection& s = r.sectionsLeftOut[0];
                EXPECT_EQ(s.firstLine, file.keyLines[at]);
                EXPECT_EQ(s.lastLine, file.lastLines[at]);
                EXPECT_NE(s.reason.find(kind.reason), std::string::npos) << s.reason;
                ASSERT_EQ(s.values.size(), sections[at].values.size());
                for (std::size_t v = 0; v < s.values.size(); ++v) {
                    EXPECT_EQ(s.values[v].name, sections[at].values[v].first);
                    EXPECT_EQ(s.values[v].data, sections[at].values[v].second);
                }
                if (repeat) {
                    EXPECT_EQ(s.repeatsLine, file.keyLines[at - 1]);
                    EXPECT_EQ(s.otherCase, kind.damage == KeyDamage::OtherCase);
                } else {
                    // The key as far as it reads: every byte but the bad one.
                    std::string shown = sections[at].path;
                    if (*kind.shownKeyEnd == '?') shown.insert(shown.size() - 1, "?");
                    EXPECT_EQ(s.path, shown);
                }
                ASSERT_FALSE(r.problems.empty());
                EXPECT_EQ(r.problems.front().line, file.keyLines[at]);
                // A save writes what was read: the next read holds the same, whole.
                const RegLenientRead again = RegDocument::parseLenient(r.document.text());
                EXPECT_TRUE(again.whole());
                expectOnlyOwnValues(again.document, sections, kept);
            }
        }
    }
}

// Files of sections drawn from a seed, some key lines damaged or repeating
// an earlier key. The oracle, from the words of the README: a section whose
// key line is damaged, or whose key was met before in any letter case, is
// left out whole; every other section is read with its own values.
TEST(RegSections, DrawnFilesKeepEachValueOnItsOwnKey) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const KeyDamage damages[] = {KeyDamage::Latin1,      KeyDamage::Nul,       KeyDamage::LostClosing,
                                 KeyDamage::LostOpening, KeyDamage::OtherCase, KeyDamage::Repeated};
    for (int round = 0; round < 200; ++round) {
        const std::size_t count = 1 + rng() % 8;
        std::vector<Section> sections;
        std::vector<KeyDamage> damage;
        for (std::size_t i = 0; i < count; ++i) {
            sections.push_back(point("P" + std::to_string(round) + "_" + std::to_string(i), static_cast<int>(i)));
            KeyDamage d = rng() % 3 == 0 ? damages[rng() % 6] : KeyDamage::None;
            if (i == 0 && (d == KeyDamage::OtherCase || d == KeyDamage::Repeated)) d = KeyDamage::None;
            damage.push_back(d);
        }
        // The oracle: which sections are read, under the key their line names.
        std::vector<bool> kept(count);
        std::vector<Section> expected = sections;
        std::vector<std::string> met;  // the keys read, in lower case
        for (std::size_t i = 0; i < count; ++i) {
            const bool repeat = damage[i] == KeyDamage::OtherCase || damage[i] == KeyDamage::Repeated;
            if (repeat) expected[i].path = sections[i - 1].path;
            std::string lower = expected[i].path;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            kept[i] = (damage[i] == KeyDamage::None || repeat) && std::find(met.begin(), met.end(), lower) == met.end();
            if (kept[i]) met.push_back(lower);
        }
        const Built file = build(sections, damage);
        const RegLenientRead r = RegDocument::parseLenient(file.text);
        SCOPED_TRACE("round " + std::to_string(round));
        expectOnlyOwnValues(r.document, expected, kept);
        std::size_t leftOut = 0, lines = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (kept[i]) continue;
            ++leftOut;
            lines += file.lastLines[i] - file.keyLines[i] + 1;
        }
        EXPECT_EQ(r.sectionsLeftOut.size(), leftOut);
        EXPECT_EQ(r.linesLeftOut, lines);
        if (testing::Test::HasFailure()) return;
    }
}

}  // namespace
