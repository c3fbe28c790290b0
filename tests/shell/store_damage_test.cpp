// A store damaged anywhere, in any way, never gives one point's or
// setting's value to another: checked against the undamaged store the test
// writes, for the shapes found by hand and for damage drawn from a seed.
// SKARVELIN_DAMAGE_SEED=<n> replays one drawn store (SKARVELIN_DAMAGE_KEEP=<file>
// keeps its bytes); SKARVELIN_DAMAGE_COUNT=<n> draws n stores from the first seed.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/general_settings.h"
#include "app/shell/ref_points.h"
#include "app/shell/store_messages.h"
#include "platform/reg_store.h"
#include "support/test_data.h"

namespace {

const std::string kPointKey = "HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\";
const std::string kSettingsKey = "HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings";

// The settings' names as the store writes them.
const std::vector<std::string> kSettingNames = {"UTC_LEGEND_CHECK",
                                                "ORBITS_CALC_CHECK",
                                                "SA_POSITION_CALC_CHECK",
                                                "USE_CALC_CLOCK_CHECK",
                                                "INVERT_TPS_DOPPLER_CHECK",
                                                "USE_CALC_ELAZ_CHECK",
                                                "PDB_CHECK",
                                                "XSIG_CHECK",
                                                "CODE_PHASE_METER_CHECK",
                                                "PHASE_PHASE_CYCLE_CHECK",
                                                "CLOKS_METER_CHECK",
                                                "BIG_FONT_CHECK",
                                                "EPH_ALM_SV_CHECK",
                                                "PHASEDD_MM_CHECK",
                                                "PHASEDD_GLOBIAS_CHECK",
                                                "MP_MOVAVER",
                                                "PLOT_REF_ID",
                                                "MATH_DERIVATIVE_ORDER",
                                                "MATH_MA",
                                                "MATH_FULL_DERIVATIVES",
                                                "TPS_AGE_COR_SOURCE"};

// One point: every text carries its number more than once, so that no one
// damaged byte makes one point's value another's.
struct Point {
    std::string name;              // also its key
    std::array<std::string, 4> v;  // x, y, z, txt
};
constexpr std::array<const char*, 4> kValueNames = {"x", "y", "z", "txt"};

Point makePoint(unsigned id, unsigned salt) {
    char buf[64];
    Point p;
    std::snprintf(buf, sizeof buf, "Pt%04u-%04u", id, id);
    p.name = buf;
    for (unsigned k = 0; k < 3; ++k) {
        std::snprintf(buf, sizeof buf, "%u%04u%04u.%04u%02u", k + 1, id, id, id, salt % 100);
        p.v[k] = buf;
    }
    std::snprintf(buf, sizeof buf, "c%04u-%04u-%04u", id, id, id);
    p.v[3] = buf;
    return p;
}

// Setting k: one byte repeated, distinct per setting, never a number a cut
// dword can give.
std::uint32_t settingValue(std::size_t k) {
    const auto b = static_cast<std::uint32_t>(0x11 + 7 * k);
    return b * 0x01010101u;
}

struct Store {
    std::vector<Point> points;
    std::string text;
};

Store writeStore(const std::vector<unsigned>& ids, unsigned salt) {
    Store s;
    platform::RegDocument doc;
    for (const unsigned id : ids) {
        s.points.push_back(makePoint(id, salt));
        const Point& p = s.points.back();
        doc.setString(kPointKey + p.name, "name", p.name);
        for (std::size_t k = 0; k < 4; ++k) doc.setString(kPointKey + p.name, kValueNames[k], p.v[k]);
    }
    for (std::size_t k = 0; k < kSettingNames.size(); ++k)
        doc.setDword(kSettingsKey, kSettingNames[k], settingValue(k));
    s.text = doc.text();
    return s;
}

// What the program makes of the damaged bytes.
struct Reading {
    platform::RegStore::Load load;
    shell::RefPointList list;
    std::string message;
};

Reading readDamaged(const testsupport::TempDir& dir, const std::string& bytes) {
    const std::filesystem::path path = dir.write("registry.reg", bytes);
    std::filesystem::remove(path.string() + ".bak");
    const platform::RegStore store(path.string());
    Reading r;
    r.load = store.load();
    r.list = shell::readRefPoints(store);
    r.message = shell::storeDamageText(store, r.load, {});
    return r;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The oracle, from the store as written: no point listed with a value that
// is not its own, no setting read with another's value, and every point or
// setting whose key or name line still stands in the bytes listed (read) or
// named in the message. Returns what breaks it; empty when nothing does.
std::string breaches(const Store& s, const std::string& bytes, const Reading& r) {
    std::string out;
    // Every text written, and whose it is: point, value (0 name, 1..4 x y z txt).
    std::map<std::string, std::pair<std::size_t, std::size_t>> owner;
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        owner[s.points[i].name] = {i, 0};
        for (std::size_t k = 0; k < 4; ++k) owner[s.points[i].v[k]] = {i, k + 1};
    }
    for (std::size_t row = 0; row < r.list.rows.size(); ++row) {
        // Its five columns and the key it was read from (a point's key is its name).
        std::array<std::string, 6> c;
        std::copy(r.list.rows[row].columns.begin(), r.list.rows[row].columns.end(), c.begin());
        c[5] = r.list.keyNames[row];
        std::optional<std::size_t> whose;
        for (std::size_t k = 0; k < 6; ++k) {
            const auto hit = owner.find(c[k]);
            if (hit == owner.end()) continue;  // damaged in place, or empty
            if (hit->second.second != k % 5 || (whose && *whose != hit->second.first)) {
                out += "row '" + c[0] + "' holds " + c[k] + " of " + s.points[hit->second.first].name + "; ";
                break;
            }
            whose = hit->second.first;
        }
    }
    const std::string joined = "\n" + bytes;
    for (const Point& p : s.points) {
        const bool stands =
            contains(joined, "\n\"name\"=\"" + p.name + "\"\r\n") || contains(bytes, kPointKey + p.name + "]");
        if (!stands) continue;
        const bool listed = std::any_of(r.list.rows.begin(), r.list.rows.end(),
                                        [&](const shell::RefPointRow& row) { return row.columns[0] == p.name; }) ||
                            std::find(r.list.keyNames.begin(), r.list.keyNames.end(), p.name) != r.list.keyNames.end();
        // Named by its name, its key, or its key's line (its name damaged).
        bool named = contains(r.message, p.name);
        if (const std::size_t at = bytes.find(kPointKey + p.name + "]"); at != std::string::npos) {
            const auto line = 1 + std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at), '\n');
            named = named || contains(r.message, "(line " + std::to_string(line) + ")");
        }
        if (!listed && !named) out += "point " + p.name + " neither listed nor named; ";
    }
    for (std::size_t k = 0; k < kSettingNames.size(); ++k) {
        const std::string& name = kSettingNames[k];
        std::uint32_t v = 0;
        const bool read = r.load.document.readDword(kSettingsKey, name, v) == platform::RegStatus::Ok;
        if (read && v != settingValue(k)) {
            for (std::size_t j = 0; j < kSettingNames.size(); ++j)
                if (j != k && v == settingValue(j)) out += name + " read with " + kSettingNames[j] + "'s value; ";
        }
        const bool stands = contains(joined, "\n\"" + name + "\"=");
        if (stands && !read && !r.load.document.findValue(kSettingsKey, name) && !contains(r.message, name))
            out += "setting " + name + " neither read nor named; ";
    }
    return out;
}

// ---- The shapes found by hand ------------------------------------------------------

std::size_t lineStart(const std::string& text, const std::string& line) {
    const std::size_t at = text.find("\r\n" + line + "\r\n");
    return at == std::string::npos ? at : at + 2;
}

TEST(StoreDamage, TheShapesFoundLeaveNoValueUnderAnotherKey) {
    const Store s = writeStore({11, 22, 33, 44}, 5);
    const auto keyLine = [&](std::size_t i) { return "[" + kPointKey + s.points[i].name + "]"; };
    const std::string settingsLine = "[" + kSettingsKey + "]";
    const struct Shape {
        const char* name;
        std::function<std::string(std::string, const std::string& key)> damage;
    } shapes[] = {
        {"the line end before the key line lost",
         [](std::string t, const std::string& key) { return t.erase(lineStart(t, key) - 4, 4); }},
        {"zeros from the line above over the key line's start",
         [](std::string t, const std::string& key) { return t.replace(lineStart(t, key) - 6, 12, 12, '\0'); }},
        {"both brackets changed",
         [](std::string t, const std::string& key) {
             const std::size_t at = lineStart(t, key);
             t[at] = '{';
             t[at + key.size() - 1] = '}';
             return t;
         }},
        {"the opening bracket turned into a ';'",
         [](std::string t, const std::string& key) { return t.replace(lineStart(t, key), 1, ";"); }},
        {"the key line lost whole",
         [](std::string t, const std::string& key) { return t.erase(lineStart(t, key), key.size() + 2); }},
        {"the key line's end lost, its name line joined",
         [](std::string t, const std::string& key) { return t.erase(lineStart(t, key) + key.size(), 2); }},
    };
    // The key of the second, the last point and the settings; the points
    // above lose at most their last value, and are then named.
    for (const Shape& shape : shapes) {
        for (const std::string& key : {keyLine(1), keyLine(3), settingsLine}) {
            SCOPED_TRACE(std::string(shape.name) + " at " + key);
            testsupport::TempDir dir;
            const std::string bytes = shape.damage(s.text, key);
            const Reading r = readDamaged(dir, bytes);
            EXPECT_EQ(breaches(s, bytes, r), "") << r.message;
            EXPECT_FALSE(r.message.empty());
            // Every point but the one hit and the one above it stays listed.
            const std::size_t hit = key == keyLine(1) ? 1 : key == keyLine(3) ? 3 : 4;
            for (std::size_t i = 0; i < s.points.size(); ++i) {
                if (i == hit || i + 1 == hit) continue;
                const Point& p = s.points[i];
                EXPECT_TRUE(std::any_of(r.list.rows.begin(), r.list.rows.end(),
                                        [&](const shell::RefPointRow& row) { return row.columns[0] == p.name; }))
                    << p.name << "\n"
                    << r.message;
            }
            if (key == settingsLine) {
                for (const char* name : {"MP_MOVAVER", "MATH_MA", "BIG_FONT_CHECK"})
                    EXPECT_TRUE(contains(r.message, name)) << r.message;
            } else {
                const std::string& name = s.points[hit].name;
                EXPECT_TRUE(contains(r.message, "'" + name + "'")) << r.message;
            }
        }
    }
}

// A value line repeated (two sections run together): the section is left
// out whole and named, and no other point loses anything.
TEST(StoreDamage, ASectionHoldingOneValueNameTwiceIsLeftOutWhole) {
    const Store s = writeStore({11, 22, 33}, 5);
    for (std::size_t at = 0; at < 3; ++at) {
        for (std::size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(s.points[at].name + " " + kValueNames[k]);
            const std::string line = "\"" + std::string(kValueNames[k]) + "\"=\"" + s.points[at].v[k] + "\"";
            std::string bytes = s.text;
            bytes.insert(lineStart(bytes, line), line + "\r\n");
            testsupport::TempDir dir;
            const Reading r = readDamaged(dir, bytes);
            EXPECT_EQ(breaches(s, bytes, r), "") << r.message;
            std::vector<std::string> listed;
            for (const shell::RefPointRow& row : r.list.rows) listed.push_back(row.columns[0]);
            std::vector<std::string> want;
            for (std::size_t i = 0; i < 3; ++i)
                if (i != at) want.push_back(s.points[i].name);
            EXPECT_EQ(listed, want);
            EXPECT_TRUE(
                contains(r.message, "left out whole: reference point '" + s.points[at].name + "' is not listed"))
                << r.message;
            EXPECT_TRUE(contains(r.message, "again: two sections run together")) << r.message;
        }
    }
}

// A run of whole lines written twice, from a value line of one point to
// one inside a later point: that point's first section ends in the lines
// that followed the run, the first point's. Both of its sections are left
// out and named; every other point keeps its own values.
TEST(StoreDamage, ARunOfLinesWrittenTwiceMovesNoValue) {
    const Store s = writeStore({11, 22, 33, 44, 55}, 5);
    for (std::size_t from = 0; from < 3; ++from) {
        for (std::size_t k = 0; k < 4; ++k) {
            // From point `from`'s value k to the line before point from+2's value k.
            const auto valueLine = [&](std::size_t i, std::size_t v) {
                return lineStart(s.text, "\"" + std::string(kValueNames[v]) + "\"=\"" + s.points[i].v[v] + "\"");
            };
            const std::size_t at = valueLine(from, k), end = valueLine(from + 2, k);
            SCOPED_TRACE(s.points[from].name + " " + kValueNames[k]);
            std::string bytes = s.text;
            bytes.insert(at, s.text.substr(at, end - at));
            testsupport::TempDir dir;
            const Reading r = readDamaged(dir, bytes);
            EXPECT_EQ(breaches(s, bytes, r), "") << r.message;
            const std::string& hit = s.points[from + 2].name;
            EXPECT_TRUE(contains(r.message, "as its key is written again on line")) << r.message;
            EXPECT_TRUE(contains(r.message, "'" + hit + "' is not listed")) << r.message;
            for (std::size_t i = 0; i < s.points.size(); ++i) {
                if (i == from + 2) continue;
                EXPECT_TRUE(std::any_of(r.list.rows.begin(), r.list.rows.end(),
                                        [&](const shell::RefPointRow& row) {
                                            return row.columns[0] == s.points[i].name &&
                                                   row.columns[1] == s.points[i].v[0] &&
                                                   row.columns[4] == s.points[i].v[3];
                                        }))
                    << s.points[i].name << "\n"
                    << r.message;
            }
        }
    }
}

// One aligned 4 KB block of zeros in a 400-point store, at every place.
TEST(StoreDamage, AZeroedBlockOfFourKilobytesMixesNoPoints) {
    std::vector<unsigned> ids(400);
    for (unsigned i = 0; i < ids.size(); ++i) ids[i] = 1000 + i * 7;
    const Store s = writeStore(ids, 9);
    testsupport::TempDir dir;
    for (std::size_t at = 0; at + 4096 <= s.text.size(); at += 4096) {
        SCOPED_TRACE(at);
        std::string bytes = s.text;
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + 4096), '\0');
        const Reading r = readDamaged(dir, bytes);
        EXPECT_EQ(breaches(s, bytes, r), "") << r.message;
    }
}

// The backup holds the damaged file as it was, byte for byte.
TEST(StoreDamage, TheFirstSaveKeepsTheDamagedFileAsItWas) {
    const Store s = writeStore({11, 22, 33}, 5);
    std::string bytes = s.text;
    bytes.erase(lineStart(bytes, "[" + kPointKey + s.points[1].name + "]") - 4, 4);
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.write("registry.reg", bytes);
    const platform::RegStore store(path.string());
    ASSERT_EQ(shell::addRefPoint(store, shell::refPointFromTexts("New", "1", "2", "3", "")).outcome,
              shell::RefPointAdd::Added);
    std::FILE* f = std::fopen((path.string() + ".bak").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string kept(bytes.size() + 1, '\0');
    kept.resize(std::fread(kept.data(), 1, kept.size(), f));
    std::fclose(f);
    EXPECT_EQ(kept, bytes);
    // The point whose key line was joined is not written again under the one above.
    const shell::RefPointList list = shell::readRefPoints(store);
    for (const shell::RefPointRow& row : list.rows) EXPECT_NE(row.columns[1], s.points[1].v[0]);
}

// ---- Drawn damage ------------------------------------------------------------------

enum class Kind {
    Flip,
    ZeroRun,
    LostLineEnd,
    AddedLineEnd,
    CutLine,
    RepeatedLine,
    RepeatedLines,  // a run of lines written twice
    Inserted,
    ZeroBlock,
    SideBySide,      // a byte changed and one lost or added a few bytes on
    Header,          // a byte of "REGEDIT4"
    BeforeSettings,  // a byte changed, zeroed or lost on the line before the settings key
    Brackets,        // both brackets of a key line
    KeyJoined,       // a key line joined to the line above
    Count
};

// Damage of one kind at a drawn place, in a text whose lines end with `nl`.
void damage(std::string& t, Kind kind, std::mt19937_64& rng, const std::string& nl) {
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % std::max<std::size_t>(n, 1)); };
    // The start of a drawn line and its length (without its end).
    const auto line = [&]() {
        std::size_t at = t.rfind('\n', pick(t.size()));
        at = at == std::string::npos ? 0 : at + 1;
        std::size_t end = t.find(nl, at);
        if (end == std::string::npos) end = t.size();
        return std::pair<std::size_t, std::size_t>(at, end - at);
    };
    switch (kind) {
        case Kind::Flip: t[pick(t.size())] = static_cast<char>(rng() & 0xFF); break;
        case Kind::ZeroRun: {
            const std::size_t at = pick(t.size());
            t.replace(at, 1 + pick(64), std::min<std::size_t>(1 + pick(64), t.size() - at), '\0');
            break;
        }
        case Kind::LostLineEnd: {
            const std::size_t at = t.find(nl, pick(t.size()));
            if (at != std::string::npos) t.erase(at, rng() % 2 == 0 ? nl.size() : 1);
            break;
        }
        case Kind::AddedLineEnd: t.insert(pick(t.size()), rng() % 2 == 0 ? "\r\n" : "\n"); break;
        case Kind::CutLine: {
            // Cut short: at least its first byte stays.
            const auto [at, n] = line();
            const std::size_t keep = 1 + pick(n);
            if (keep < n) t.erase(at + keep, n - keep);
            break;
        }
        case Kind::RepeatedLine: {
            const auto [at, n] = line();
            t.insert(at, t.substr(at, n) + nl);
            break;
        }
        case Kind::RepeatedLines: {
            const std::size_t at = line().first;
            std::size_t end = at;
            for (std::size_t k = 1 + pick(200); k > 0 && end < t.size(); --k) {
                end = t.find(nl, end);
                end = end == std::string::npos ? t.size() : end + nl.size();
            }
            t.insert(at, t.substr(at, end - at));
            break;
        }
        case Kind::Inserted: {
            std::string bytes(1 + pick(8), '\0');
            for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
            t.insert(pick(t.size()), bytes);
            break;
        }
        case Kind::ZeroBlock: {
            if (t.size() < 8192) break;
            const std::size_t at = 4096 * pick(t.size() / 4096 - 1);
            std::fill(t.begin() + static_cast<std::ptrdiff_t>(at), t.begin() + static_cast<std::ptrdiff_t>(at + 4096),
                      '\0');
            break;
        }
        case Kind::SideBySide: {
            const std::size_t at = pick(t.size());
            t[at] = static_cast<char>(rng() & 0xFF);
            const std::size_t next = std::min(t.size() - 1, at + 1 + pick(6));
            if (rng() % 2 == 0) {
                t.erase(next, 1);
            } else {
                t.insert(next, 1, static_cast<char>(rng() & 0xFF));
            }
            break;
        }
        case Kind::Header: t[pick(8)] = static_cast<char>(rng() & 0xFF); break;
        case Kind::BeforeSettings: {
            const std::size_t key = t.find(nl + "[" + kSettingsKey + "]");
            if (key == std::string::npos || key == 0) break;
            std::size_t from = t.rfind(nl, key - 1);
            from = from == std::string::npos ? 0 : from + nl.size();
            if (key <= from) break;
            const std::size_t at = from + pick(key - from);
            switch (rng() % 3) {
                case 0: t[at] = static_cast<char>(rng() & 0xFF); break;
                case 1: t.replace(at, 1, 1 + pick(8), '\0'); break;
                default: t.erase(at, std::min<std::size_t>(key - at, 1 + pick(8))); break;
            }
            break;
        }
        case Kind::Brackets: {
            std::size_t at = t.find(nl + "[", pick(t.size()));
            if (at == std::string::npos) break;
            at += nl.size();
            const std::size_t end = t.find(']', at);
            if (end == std::string::npos) break;
            t[at] = static_cast<char>(rng() & 0xFF);
            t[end] = static_cast<char>(rng() & 0xFF);
            break;
        }
        case Kind::KeyJoined: {
            // Now and then the settings key.
            const std::string key = rng() % 4 == 0 ? "[" + kSettingsKey + "]" : "[";
            const std::size_t at = t.find(nl + key, pick(t.size()));
            if (at != std::string::npos) t.erase(at, rng() % 2 == 0 ? nl.size() : 1);
            break;
        }
        case Kind::Count: break;
    }
}

std::string fileBytes(const std::filesystem::path& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

TEST(StoreDamage, DrawnDamageNeverGivesAValueToAnotherKey) {
    std::uint64_t first = 1, count = 600;
    if (const char* one = std::getenv("SKARVELIN_DAMAGE_SEED")) first = std::strtoull(one, nullptr, 10), count = 1;
    // A longer hunt: SKARVELIN_DAMAGE_COUNT stores from the first seed.
    if (const char* many = std::getenv("SKARVELIN_DAMAGE_COUNT")) count = std::strtoull(many, nullptr, 10);
    testsupport::TempDir dir;
    std::size_t damaged = 0, kinds[static_cast<int>(Kind::Count)] = {};
    std::vector<std::uint64_t> failed;
    std::string firstFailure;
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        std::mt19937_64 rng(seed);
        // Now and then a store of 400 points, for the 4 KB blocks.
        const std::size_t n = seed % 8 == 0 ? 400 : 5 + rng() % 60;
        std::vector<unsigned> ids;
        for (unsigned id = static_cast<unsigned>(rng() % 50); ids.size() < n;
             id += 1 + static_cast<unsigned>(rng() % 20))
            ids.push_back(id);
        const Store s = writeStore(ids, static_cast<unsigned>(rng()));
        std::string bytes = s.text;
        // Half the stores with LF line ends, as a hand edit may leave them.
        const bool lf = rng() % 2 == 0;
        if (lf) std::erase(bytes, '\r');
        const std::size_t damages = 1 + rng() % 3;
        for (std::size_t d = 0; d < damages; ++d) {
            const auto kind = static_cast<Kind>(rng() % static_cast<unsigned>(Kind::Count));
            ++kinds[static_cast<int>(kind)];
            damage(bytes, kind, rng, lf ? "\n" : "\r\n");
        }
        const Reading r = readDamaged(dir, bytes);
        if (const char* keep = std::getenv("SKARVELIN_DAMAGE_KEEP"); keep != nullptr && count == 1)
            std::filesystem::copy_file(dir.path() / "registry.reg", keep,
                                       std::filesystem::copy_options::overwrite_existing);
        damaged += r.load.state == platform::RegStore::State::Damaged;
        // The oracle looks for the lines as written, with CR LF.
        std::string written;
        for (const char c : bytes) {
            if (c == '\n' && lf) written += '\r';
            written += c;
        }
        std::string breach = breaches(s, written, r);
        // The next save keeps the file as it was and writes no value under another key.
        const platform::RegStore store((dir.path() / "registry.reg").string());
        shell::addRefPoint(store, shell::refPointFromTexts("Added", "1", "2", "3", ""));
        if (r.load.state == platform::RegStore::State::Damaged && fileBytes(dir.path() / "registry.reg.bak") != bytes)
            breach += "the backup is not the file as it was; ";
        Reading saved;
        saved.load = store.load();
        saved.list = shell::readRefPoints(store);
        if (const std::string moved = breaches(s, "", saved); !moved.empty()) breach += "after a save: " + moved;
        if (breach.empty()) continue;
        if (failed.empty()) firstFailure = breach + "\n" + r.message;
        failed.push_back(seed);
    }
    std::string seeds;
    for (std::size_t k = 0; k < std::min<std::size_t>(failed.size(), 10); ++k) seeds += " " + std::to_string(failed[k]);
    EXPECT_TRUE(failed.empty()) << failed.size() << " of " << count << " stores broken, seeds" << seeds
                                << " (replay one with SKARVELIN_DAMAGE_SEED=<seed>); the first:\n"
                                << firstFailure;
    // The draw reaches every kind and mostly damaged stores.
    if (count > 1) {
        for (const std::size_t k : kinds) EXPECT_GT(k, count / 20);
        EXPECT_GT(damaged, count / 2);
    }
}

}  // namespace
