// A damaged store file never loses what the user keeps: every setting and
// reference point on a line that parses is read, the start-up message names
// the file, the line and the reason, the first save keeps the old file
// beside, and failed saves name the file and the reason.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/general_settings.h"
#include "app/shell/ref_coords_forms.h"
#include "app/shell/ref_points.h"
#include "model/fixed_text.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"
#include "settings_test_util.h"
#include "support/scoped_env.h"
#include "support/test_data.h"

namespace {

using model::GeneralSettings;
using platform::MessageIcon;
using settingstest::describe;
using namespace std::string_literals;

// Two points and the settings as the program writes them; the line numbers
// of the table below count in it.
const std::string kStore =
    "REGEDIT4\r\n"                                                       // 1
    "\r\n"                                                               // 2
    "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Alpha]\r\n"  // 3
    "\"name\"=\"Alpha\"\r\n"                                             // 4
    "\"x\"=\"4027894.006000\"\r\n"                                       // 5
    "\"y\"=\"307045.600000\"\r\n"                                        // 6
    "\"z\"=\"4919474.900000\"\r\n"                                       // 7
    "\"txt\"=\"Roof pillar\"\r\n"                                        // 8
    "\r\n"                                                               // 9
    "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Beta]\r\n"   // 10
    "\"name\"=\"Beta\"\r\n"                                              // 11
    "\"x\"=\"4027800.000000\"\r\n"                                       // 12
    "\"y\"=\"307000.000000\"\r\n"                                        // 13
    "\"z\"=\"4919400.000000\"\r\n"                                       // 14
    "\"txt\"=\"Garden\"\r\n"                                             // 15
    "\r\n"                                                               // 16
    "[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n"             // 17
    "\"UTC_LEGEND_CHECK\"=dword:00000001\r\n"                            // 18
    "\"PDB_CHECK\"=dword:00000001\r\n"                                   // 19
    "\"MP_MOVAVER\"=dword:00000258\r\n"                                  // 20
    "\"MATH_MA\"=dword:00000014\r\n"                                     // 21
    "\"TPS_SKIP\"=\"RD,LT\"\r\n"                                         // 22
    "\"TPS_AGE_COR_SOURCE\"=dword:00000001\r\n";                         // 23

// The block a start reads from the whole store.
GeneralSettings storedBlock() {
    GeneralSettings s;
    s.USE_CALC_ELAZ_CHECK = 2;
    s.UTC_LEGEND_CHECK = 1;
    s.PDB_CHECK = 1;
    s.MP_MOVAVER = 600;
    s.MATH_MA = 20;
    model::setFixedText(s.TPS_SKIP, "RD,LT");
    s.TPS_AGE_COR_SOURCE = 1;
    return s;
}

std::string replaced(std::string text, std::string_view what, std::string_view with) {
    return text.replace(text.find(what), what.size(), with);
}

std::string crOnly(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at + 1, 1);
    return text;
}

// The settings, the points and the messages over one store file.
struct Rig {
    testsupport::TempDir dir;
    std::filesystem::path path = dir.path() / "Skarvelin" / "registry.reg";
    platform::RegStore store{path.string()};
    std::unique_ptr<model::Workspace> workspace = std::make_unique<model::Workspace>();
    shell::ChannelSettingsSync channels{*workspace};
    shell::SettingsContext context{*workspace, store, channels, nullptr};
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink install{sink};

    void writeFile(const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        dir.write("Skarvelin/registry.reg", text);
    }
    std::vector<std::string> pointNames() const {
        std::vector<std::string> names;
        for (const shell::RefPointRow& row : shell::readRefPoints(store).rows) names.push_back(row.columns[0]);
        return names;
    }
};

// The first save after a damaged start: of the settings page, or of a new point.
enum class FirstSave { Settings, NewPoint };

TEST(DamagedStore, ReadableSettingsAndPointsAreKeptAndTheOldFileStaysBeside) {
    const std::vector<std::string> both = {"Alpha", "Beta"};
    const struct Case {
        const char* name;
        std::string file;
        std::size_t line;                            // named in the message
        const char* reason;                          // named with it
        std::function<void(GeneralSettings&)> lost;  // the fields back at their defaults
        std::vector<std::string> points;
        bool valueOnly = false;  // the file reads whole: only the settings' save replaces the value
    } cases[] = {
        {"Latin-1 comment", replaced(kStore, "Settings]\r\n", "Settings]\r\n; r\xE9vis\xE9 \xE0 la main\r\n"), 18,
         "bytes that are not UTF-8", [](GeneralSettings&) {}, both},
        {"CR-only line ends", crOnly(kStore), 1, "a line ended by a carriage return alone (read as a line end)",
         [](GeneralSettings&) {}, both},
        {"a NUL byte", replaced(kStore, "RD,LT", "RD\0LT"s), 22, "a zero byte inside a line",
         [](GeneralSettings& s) {
             model::setFixedText(s.TPS_SKIP, "");
             s.TPS_AGE_COR_SOURCE = 0;
         },
         both},
        {"a cut last line", kStore.substr(0, kStore.size() - 4), 23,
         "the file ends inside this line: a dword of fewer than eight hex digits",
         [](GeneralSettings& s) { s.TPS_AGE_COR_SOURCE = 0; }, both},
        {"an empty file",
         "",
         1,
         "the file is empty",
         [](GeneralSettings& s) { s = GeneralSettings{}, s.USE_CALC_ELAZ_CHECK = 2; },
         {}},
        {"a bad switch value", replaced(kStore, "\"PDB_CHECK\"=dword:00000001", "\"PDB_CHECK\"=dword:00000002"), 19,
         "PDB_CHECK is 2, not 0 or 1; 0 is used", [](GeneralSettings& s) { s.PDB_CHECK = 0; }, both, true},
        {"a key line cut short",
         replaced(kStore, "\\Beta]", "\\Beta"),
         10,
         "a key line without its closing bracket",
         [](GeneralSettings&) {},
         {"Alpha"}},
    };
    for (const FirstSave save : {FirstSave::Settings, FirstSave::NewPoint}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (save == FirstSave::Settings ? ", settings saved" : ", point added"));
            Rig rig;
            rig.writeFile(c.file);
            EXPECT_EQ(shell::startSettings(rig.context), shell::SettingsLoad::Corrupted);
            GeneralSettings expected = storedBlock();
            c.lost(expected);
            EXPECT_EQ(describe(rig.workspace->settings), describe(expected));
            EXPECT_EQ(rig.pointNames(), c.points);

            const auto messages = rig.sink.messages();
            ASSERT_EQ(messages.size(), 1u);
            const std::string& text = messages[0].text;
            EXPECT_TRUE(text.starts_with("Settings in regestry are corrupted!\n\nFile: " + rig.path.string() + "\n"));
            EXPECT_NE(text.find("Line " + std::to_string(c.line) + ": " + c.reason + "."), std::string::npos) << text;
            EXPECT_NE(text.find("kept as " + rig.path.string() + ".bak."), std::string::npos) << text;
            EXPECT_EQ(messages[0].icon, MessageIcon::Stop);

            if (save == FirstSave::Settings) {
                // The page applied with every value changed: each one is written.
                const shell::SettingsEdit edit = settingstest::everyValueEdit(rig.workspace->settings);
                ASSERT_EQ(shell::saveSettings(rig.context, &edit), 1);
            } else {
                ASSERT_EQ(shell::addRefPoint(rig.store, shell::refPointFromTexts("New", "1", "2", "3", "")).outcome,
                          shell::RefPointAdd::Added);
            }
            if (c.valueOnly && save == FirstSave::NewPoint) {
                // A point's save keeps the bad value as it stands: nothing to keep beside.
                EXPECT_FALSE(std::filesystem::exists(rig.path.string() + ".bak"));
                EXPECT_NE(testsupport::readAll(rig.path).find("\"PDB_CHECK\"=dword:00000002"), std::string::npos);
                continue;
            }
            // The old file beside, byte for byte; the new one reads whole
            // and holds everything that was read.
            EXPECT_EQ(testsupport::readAll(rig.path.string() + ".bak"), c.file);
            EXPECT_EQ(rig.store.load().state, platform::RegStore::State::Loaded);
            std::vector<std::string> points = c.points;
            if (save == FirstSave::NewPoint) points.push_back("New");
            EXPECT_EQ(rig.pointNames(), points);
            rig.sink.clear();
            rig.workspace->settings = GeneralSettings{};
            EXPECT_EQ(shell::startSettings(rig.context), c.file.empty() && save == FirstSave::NewPoint
                                                             ? shell::SettingsLoad::NoKey
                                                             : shell::SettingsLoad::Loaded);
            EXPECT_EQ(describe(rig.workspace->settings), describe(expected));
            EXPECT_TRUE(rig.sink.messages().empty());
        }
    }
}

// ---- Damaged lines inside points -------------------------------------------------

// One point of a store as the program writes it: under a key that is not
// its name, so that a message shows which of the two it gives.
struct PointLines {
    std::string key, name, x, y, z, txt;
};
const PointLines kPoints[] = {
    {"K1", "Alpha", "4027894.006000", "307045.600000", "4919474.900000", "Roof pillar"},
    {"K2", "Beta", "4027800.000000", "307000.000000", "4919400.000000", "Garden"},
    {"K3", "Gamma", "-2.000000", "0.000000", "6356752.314245", "Pole"},
};

// The one line of a point that is damaged, and how.
enum class Damage { CutComment, Latin1Comment, CommentCutAtEnd, LostZ, LostName };

struct DamagedFile {
    std::string text;
    std::vector<std::size_t> keyLines;  // per point, its key's line
    std::size_t damagedLine = 0;
};

// The settings, then the points; the point at `at` has its line damaged.
// A file cut inside a comment ends there.
DamagedFile damagedStore(const std::vector<PointLines>& points, std::size_t at, Damage damage) {
    DamagedFile f;
    std::size_t line = 0;
    const auto add = [&](const std::string& text) {
        f.text += text + "\r\n";
        ++line;
    };
    add("REGEDIT4");
    add("");
    add("[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]");
    add("\"PDB_CHECK\"=dword:00000001");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PointLines& p = points[i];
        add("");
        add("[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\" + p.key + "]");
        f.keyLines.push_back(line);
        const bool hit = i == at;
        add("\"name\"=\"" + (hit && damage == Damage::LostName ? p.name.substr(0, 2) : p.name + "\""));
        if (hit && damage == Damage::LostName) f.damagedLine = line;
        add("\"x\"=\"" + p.x + "\"");
        add("\"y\"=\"" + p.y + "\"");
        add("\"z\"=\"" + (hit && damage == Damage::LostZ ? p.z.substr(0, 5) : p.z + "\""));
        if (hit && damage == Damage::LostZ) f.damagedLine = line;
        if (!hit || damage == Damage::LostZ || damage == Damage::LostName) {
            add("\"txt\"=\"" + p.txt + "\"");
            continue;
        }
        f.damagedLine = line + 1;
        if (damage == Damage::Latin1Comment) {
            add("\"txt\"=\"r\xE9vis\xE9 \xE0 la main\"");
        } else if (damage == Damage::CutComment) {
            add("\"txt\"=\"" + p.txt.substr(0, 3));
        } else {
            f.text += "\"txt\"=\"" + p.txt.substr(0, 3);  // the end of the file
            return f;
        }
    }
    return f;
}

TEST(DamagedStore, APointWithADamagedLineKeepsWhatWasRead) {
    const struct Kind {
        Damage damage;
        const char* name;
        const char* reason;  // of the damaged line
        const char* lost;    // what keeps the point from the list; empty: only its comment is lost
        // The damaged line and those after it in its section: they may be another key's.
        const char* leftOut;
    } kinds[] = {
        {Damage::CutComment, "cut comment", "quoted text without its closing quote", "", "1 line was"},
        {Damage::Latin1Comment, "Latin-1 comment", "bytes that are not UTF-8", "", "1 line was"},
        {Damage::CommentCutAtEnd, "file cut inside a comment",
         "the file ends inside this line: quoted text without its closing quote", "", "1 line was"},
        {Damage::LostZ, "lost coordinate", "quoted text without its closing quote", "it has no \"z\" value",
         "2 lines were"},
        {Damage::LostName, "lost name", "quoted text without its closing quote",
         "it has no \"name\", \"x\", \"y\" or \"z\" value", "5 lines were"},
    };
    // Alone, and beside whole points: the damaged one first, in the middle and last.
    const struct Layout {
        const char* name;
        std::vector<PointLines> points;
        std::size_t at;
    } layouts[] = {
        {"alone", {kPoints[1]}, 0},
        {"first", {kPoints[0], kPoints[1], kPoints[2]}, 0},
        {"middle", {kPoints[0], kPoints[1], kPoints[2]}, 1},
        {"last", {kPoints[0], kPoints[1], kPoints[2]}, 2},
        {"beside one whole point", {kPoints[0], kPoints[1]}, 1},
    };
    for (const Kind& kind : kinds) {
        for (const Layout& layout : layouts) {
            if (kind.damage == Damage::CommentCutAtEnd && layout.at + 1 != layout.points.size()) continue;
            SCOPED_TRACE(std::string(kind.name) + ", " + layout.name);
            const DamagedFile file = damagedStore(layout.points, layout.at, kind.damage);
            const PointLines& hit = layout.points[layout.at];
            const bool listed = *kind.lost == '\0';
            // What the file holds, counted from the points written: every
            // point but one that lost a coordinate or its name, in key order.
            std::vector<std::string> wantNames, wantComments;
            for (std::size_t i = 0; i < layout.points.size(); ++i) {
                if (i == layout.at && !listed) continue;
                wantNames.push_back(layout.points[i].name);
                wantComments.push_back(i == layout.at ? "" : layout.points[i].txt);
            }
            // A point that lost its name is named by its key.
            const std::string label = kind.damage == Damage::LostName ? hit.key : hit.name;
            const std::string pointSaid =
                "Reference point '" + label + "' (line " + std::to_string(file.keyLines[layout.at]) + ")";

            Rig rig;
            rig.writeFile(file.text);
            EXPECT_EQ(shell::startSettings(rig.context), shell::SettingsLoad::Corrupted);
            EXPECT_EQ(rig.workspace->settings.PDB_CHECK, 1);
            const shell::RefPointList list = shell::readRefPoints(rig.store);
            std::vector<std::string> names, comments;
            for (const shell::RefPointRow& row : list.rows) {
                names.push_back(row.columns[0]);
                comments.push_back(row.columns[4]);
            }
            EXPECT_EQ(names, wantNames);
            EXPECT_EQ(comments, wantComments);

            ASSERT_EQ(rig.sink.messages().size(), 1u);
            const std::string text = rig.sink.messages()[0].text;
            EXPECT_NE(text.find("Line " + std::to_string(file.damagedLine) + ": " + kind.reason + "."),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("\n" + std::string(kind.leftOut) + " left out; every other line was read.\n"),
                      std::string::npos)
                << text;
            EXPECT_EQ(text.find("every other setting"), std::string::npos) << text;
            EXPECT_EQ(text.find("Every setting"), std::string::npos) << text;
            const std::string pointLine = listed ? pointSaid + " is listed without its comment."
                                                 : pointSaid + " is not listed: " + kind.lost + ".";
            EXPECT_NE(text.find("\n" + pointLine + "\n"), std::string::npos) << text;
            // No other point is named.
            std::size_t named = 0;
            for (std::size_t at = text.find("Reference point '"); at != std::string::npos;
                 at = text.find("Reference point '", at + 1))
                ++named;
            EXPECT_EQ(named, 1u) << text;

            // Add New of the name the point holds says why nobody sees it.
            rig.sink.clear();
            ASSERT_EQ(shell::addRefPoint(rig.store, shell::refPointFromTexts(label, "1", "2", "3", "")).outcome,
                      shell::RefPointAdd::NameExists);
            shell::RefPointsForm form{rig.store};
            struct Ui : shell::RefDialogsUi {
                std::string name;
                bool runRefPoints(shell::RefPointsForm&) override { return false; }
                bool runAddNewRefPoint(shell::AddNewRefPointForm& d) override {
                    d.name = name, d.x = "1", d.y = "2", d.z = "3";
                    return d.accept();
                }
                std::optional<std::string> chooseFile(const shell::FileDialogRequest&) override { return {}; }
                std::optional<shell::RefPointsConflictChoice> runImportConflicts(
                    const shell::ImportConflictsForm&) override {
                    return std::nullopt;
                }
            } ui;
            ui.name = label;
            form.onAddNew(ui);
            ASSERT_EQ(rig.sink.messages().size(), 1u);
            const std::string exists = "Point with such name already exists in the database.\nAdding is aborted";
            EXPECT_EQ(rig.sink.messages()[0].text,
                      listed ? exists
                             : exists + "\n\nThe point '" + label + "' is kept in " + rig.path.string() + " (line " +
                                   std::to_string(file.keyLines[layout.at]) + ") but is not listed: " + kind.lost +
                                   ".\nAn import of a file that holds the whole point replaces it.");

            // After a save the file reads whole: a point that is not listed
            // is named at every start; one that lost its comment stays listed.
            ASSERT_EQ(shell::addRefPoint(rig.store, shell::refPointFromTexts("New", "1", "2", "3", "")).outcome,
                      shell::RefPointAdd::Added);
            ASSERT_EQ(rig.store.load().state, platform::RegStore::State::Loaded);
            rig.sink.clear();
            shell::startSettings(rig.context);
            std::vector<std::string> after = wantNames;
            after.push_back("New");
            std::sort(after.begin(), after.end());
            std::vector<std::string> afterNames = rig.pointNames();
            std::sort(afterNames.begin(), afterNames.end());
            EXPECT_EQ(afterNames, after);
            if (listed) {
                EXPECT_TRUE(rig.sink.messages().empty());
                continue;
            }
            ASSERT_EQ(rig.sink.messages().size(), 1u);
            const std::string again = rig.sink.messages()[0].text;
            EXPECT_NE(again.find("\nReference point '" + label + "' (line "), std::string::npos) << again;
            EXPECT_NE(again.find(std::string(") is not listed: ") + kind.lost + "."), std::string::npos) << again;
            EXPECT_EQ(again.find("kept as"), std::string::npos) << "nothing to keep beside: " << again;
        }
    }
}

// Many points that lost a coordinate: the first are named in line order and
// the rest counted, none listed.
TEST(DamagedStore, ManyDamagedPointsAreNamedFirstAndCounted) {
    for (const std::size_t count : {std::size_t{3}, std::size_t{8}, std::size_t{11}}) {
        SCOPED_TRACE(count);
        std::string file = "REGEDIT4\r\n\r\n";
        std::vector<std::string> said;
        std::size_t line = 2;
        for (std::size_t k = 0; k < count; ++k) {
            // Keys in reverse: the registry's order is not the file's.
            const std::string key = "Q" + std::to_string(100 - k);
            file += "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\" + key + "]\r\n\"name\"=\"" + key +
                    "\"\r\n\"x\"=\"1\"\r\n\"y\"=\"2\"\r\n\"z\"=\"3\r\n\"txt\"=\"\"\r\n\r\n";
            said.push_back("Reference point '" + key + "' (line " + std::to_string(line + 1) +
                           ") is not listed: it has no \"z\" value.");
            line += 7;
        }
        Rig rig;
        rig.writeFile(file);
        shell::startSettings(rig.context);
        EXPECT_TRUE(rig.pointNames().empty());
        ASSERT_EQ(rig.sink.messages().size(), 1u);
        const std::string text = rig.sink.messages()[0].text;
        std::string named;
        for (std::size_t k = 0; k < std::min<std::size_t>(count, 8); ++k) named += "\n" + said[k];
        if (count > 8) named += "\nAnd " + std::to_string(count - 8) + " more reference points are not listed.";
        // Each damaged "z" takes the comment after it along.
        EXPECT_NE(text.find(std::to_string(2 * count) + " lines were left out; every other line was read.\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(named + "\n"), std::string::npos) << text;
    }
}

// A store with many bad lines: the message lists the first and counts the rest.
TEST(DamagedStore, ManyBadLinesAreListedFirstAndCounted) {
    Rig rig;
    std::string file;
    int bad = 0;
    for (std::size_t at = 0, end = 0; at < kStore.size(); at = end + 2) {
        end = kStore.find("\r\n", at);
        if (kStore[at] == '"' && bad < 12) file += "; \xFF\r\n", ++bad;  // a Latin-1 comment before a value
        file += kStore.substr(at, end + 2 - at);
    }
    rig.writeFile(file);
    shell::startSettings(rig.context);
    EXPECT_EQ(rig.pointNames(), (std::vector<std::string>{"Alpha", "Beta"}));
    ASSERT_EQ(rig.sink.messages().size(), 1u);
    const std::string text = rig.sink.messages()[0].text;
    EXPECT_NE(text.find("Line 4: bytes that are not UTF-8.\nLine 6: bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("And 4 more lines like these.\n\n12 lines were left out; every other line was read.\n"),
              std::string::npos)
        << text;
}

int failingRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

// Saves of points that fail: the old text first, then the file and the reason.
TEST(DamagedStore, PointSaveErrorsNameTheFileAndTheReason) {
    Rig rig;
    rig.writeFile(kStore);
    rig.store.setRenameFunction(&failingRename);  // the new text cannot take the file's place
    shell::RefPointsForm db{rig.store};
    db.onInit();
    const std::string reason = "\n" + rig.store.path() + ": " + std::strerror(EXDEV);

    struct Ui : shell::RefDialogsUi {
        std::string file;
        bool runRefPoints(shell::RefPointsForm&) override { return false; }
        bool runAddNewRefPoint(shell::AddNewRefPointForm& d) override {
            d.name = "New", d.x = "1", d.y = "2", d.z = "3";
            return d.accept();
        }
        std::optional<std::string> chooseFile(const shell::FileDialogRequest&) override { return file; }
        std::optional<shell::RefPointsConflictChoice> runImportConflicts(const shell::ImportConflictsForm&) override {
            return shell::RefPointsConflictChoice::Replace;
        }
    } ui;
    db.onAddNew(ui);
    EXPECT_EQ(rig.sink.messages().back().text, std::string(shell::RefText::kSaveError) + reason);

    rig.sink.setDefaultAnswer(platform::MessageAnswer::Ok);
    db.onDelete(std::vector<shell::i32>{0});
    EXPECT_EQ(rig.sink.messages().back().text, std::string(shell::RefText::kDeleteKeyError) + reason);

    ui.file = rig.dir
                  .write("points.reg",
                         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Q]\r\n"
                         "\"name\"=\"Q\"\r\n\"x\"=\"1\"\r\n\"y\"=\"2\"\r\n\"z\"=\"3\"\r\n\"txt\"=\"\"\r\n")
                  .string();
    db.onImport(ui);
    EXPECT_EQ(rig.sink.messages().back().text, std::string(shell::RefText::kSaveError) + reason);
    EXPECT_EQ(testsupport::readAll(rig.path), kStore);
    EXPECT_EQ(rig.pointNames(), (std::vector<std::string>{"Alpha", "Beta"}));
}

// A settings folder that a save cannot write is said at start, with the
// variable that placed it.
TEST(DamagedStore, UnwritableSettingsFolderIsSaidAtStart) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.write("not-a-folder", "x");
    const std::filesystem::path readOnly = dir.path() / "read-only";
    std::filesystem::create_directory(readOnly);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const struct Case {
        const char* name;
        const char* xdg;
        const char* home;
        std::string said;
    } cases[] = {
        {"XDG_CONFIG_HOME is a file", file.c_str(), "/home/u",
         "The settings folder " + file.string() +
             "/Skarvelin ($XDG_CONFIG_HOME/Skarvelin) can't be written: " + file.string() + ": not a folder."},
        {"HOME/.config is a file", nullptr, dir.path().c_str(), ""},
        {"neither variable", nullptr, nullptr,
         "There is no settings folder: neither XDG_CONFIG_HOME nor HOME is an absolute path."},
        {"read-only folder", readOnly.c_str(), "/home/u",
         "The settings folder " + readOnly.string() +
             "/Skarvelin ($XDG_CONFIG_HOME/Skarvelin) can't be written: " + readOnly.string() + ": Permission denied."},
    };
    std::filesystem::create_directory(dir.path() / ".config");
    dir.write(".config/Skarvelin", "x");
    const std::string homeSaid =
        "The settings folder " + dir.path().string() +
        "/.config/Skarvelin ($HOME/.config/Skarvelin) can't be written: " + dir.path().string() +
        "/.config/Skarvelin: not a folder.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.xdg == readOnly.c_str() && ::geteuid() == 0) continue;  // root writes anywhere
        testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        testsupport::ScopedEnv home("HOME", c.home);
        platform::RegStore store = platform::defaultRegStore();
        auto workspace = std::make_unique<model::Workspace>();
        shell::ChannelSettingsSync channels(*workspace);
        shell::SettingsContext context{*workspace, store, channels, nullptr};
        platform::RecordingMessageSink sink;
        platform::ScopedMessageSink install(sink);
        EXPECT_EQ(shell::startSettings(context), shell::SettingsLoad::NoKey);
        ASSERT_EQ(sink.messages().size(), 1u);
        EXPECT_EQ(sink.messages()[0].text,
                  (c.said.empty() ? homeSaid : c.said) + "\nSettings and reference points can't be saved.");
        EXPECT_EQ(sink.messages()[0].caption, "Warning");
        EXPECT_EQ(sink.messages()[0].icon, MessageIcon::Exclamation);
        // The save then names the same folder.
        const shell::SettingsEdit edit = settingstest::everyValueEdit(workspace->settings);
        EXPECT_EQ(shell::saveSettings(context, &edit), 0);
        EXPECT_TRUE(sink.messages().back().text.starts_with("Error occured while saving Settings in the regestry\n"));
    }
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

// A file that cannot be read in a folder that cannot take a save: one
// message says both.
TEST(DamagedStore, UnreadableFileAndItsFolderInOneMessage) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.path() / "Skarvelin" / "registry.reg";
    std::filesystem::create_directories(path);  // a folder in the file's place
    testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
    platform::RegStore store = platform::defaultRegStore();
    auto workspace = std::make_unique<model::Workspace>();
    shell::ChannelSettingsSync channels(*workspace);
    shell::SettingsContext context{*workspace, store, channels, nullptr};
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink install(sink);
    EXPECT_EQ(shell::startSettings(context), shell::SettingsLoad::NoKey);
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text,
              "The settings file can't be read: " + path.string() +
                  ": Is a directory.\nThe default settings are used and no reference point is listed; the file is "
                  "not replaced while it can't be read.\n\nThe settings folder " +
                  path.parent_path().string() + " ($XDG_CONFIG_HOME/Skarvelin) can't be written: " + path.string() +
                  ": a folder in the file's place.\nSettings and reference points can't be saved.");
    EXPECT_EQ(sink.messages()[0].caption, "Error");
}

// ---- Damaged key lines ---------------------------------------------------------

enum class KeyFault { Latin1, Nul, LostBracket, LostOpening, OtherCase, Repeated };

struct KeyedSection {
    std::string key;  // below HKEY_CURRENT_USER\Software\Skarvelin
    std::vector<std::string> lines;
};

KeyedSection pointSection(const std::string& name, int k) {
    return {"RefPointsDB2\\" + name,
            {"\"name\"=\"" + name + "\"", "\"x\"=\"" + std::to_string(4027000 + k) + ".000000\"",
             "\"y\"=\"307000.000000\"", "\"z\"=\"4919400.000000\"", "\"txt\"=\"\""}};
}

const KeyedSection kSettingsSection = {
    "Settings", {"\"MP_MOVAVER\"=dword:00000258", "\"MATH_MA\"=dword:00000014", "\"BIG_FONT_CHECK\"=dword:00000001"}};

// A damaged key line, or one that names the key of the section before it.
std::string faultyKeyLine(const std::string& path, const std::string& before, KeyFault fault) {
    std::string p = fault == KeyFault::OtherCase || fault == KeyFault::Repeated ? before : path;
    if (fault == KeyFault::OtherCase)
        for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    switch (fault) {
        case KeyFault::Latin1: return "[" + p.substr(0, p.size() - 1) + "\xE9" + p.back() + "]";
        case KeyFault::Nul: return "[" + p.substr(0, p.size() - 1) + "\0"s + p.back() + "]";
        case KeyFault::LostBracket: return "[" + p;
        case KeyFault::LostOpening: return p + "]";
        default: return "[" + p + "]";
    }
}

// Every point and setting a damaged key line touches is named, and none of
// its values lands on another key, at start or after the next save; the
// file as it was stays beside. The damaged section first, in the middle and
// last; a point's and the settings' (a section that repeats the key before
// it cannot be the first).
TEST(DamagedStore, ADamagedKeyLineNamesWhatItHoldsAndMovesNoValue) {
    const struct Fault {
        KeyFault fault;
        const char* name;
        const char* how;  // how the message says it was left out
    } faults[] = {
        {KeyFault::Latin1, "Latin-1 byte", "were left out whole: "},
        {KeyFault::Nul, "zero byte", "were left out whole: "},
        {KeyFault::LostBracket, "lost closing bracket", "were left out whole: "},
        {KeyFault::LostOpening, "lost opening bracket", "were left out whole: "},
        {KeyFault::OtherCase, "key in another letter case", "were left out whole, as a key written before on line "},
        {KeyFault::Repeated, "key written twice", "were left out whole, as a key written before on line "},
    };
    const std::string root = "HKEY_CURRENT_USER\\Software\\Skarvelin\\";
    for (const bool settingsHit : {false, true}) {
        for (const std::size_t at : {std::size_t{0}, std::size_t{2}, std::size_t{4}}) {
            for (const Fault& f : faults) {
                const bool repeat = f.fault == KeyFault::OtherCase || f.fault == KeyFault::Repeated;
                if (repeat && at == 0) continue;
                SCOPED_TRACE(std::string(f.name) + (settingsHit ? ", settings" : ", point") + " at section " +
                             std::to_string(at));
                std::vector<KeyedSection> sections = {pointSection("Aaa", 0), pointSection("Bbb", 1),
                                                      pointSection("Ccc", 2), pointSection("Ddd", 3),
                                                      pointSection("Eee", 4)};
                // The settings elsewhere when a point is hit; the hit point is Dmg.
                if (settingsHit && repeat) {
                    // The settings key twice: the second holds other values.
                    sections[at - 1] = kSettingsSection;
                    sections[at] = {"Settings",
                                    {"\"MP_MOVAVER\"=dword:0000007b", "\"MATH_MA\"=dword:0000004d",
                                     "\"BIG_FONT_CHECK\"=dword:00000000"}};
                } else if (settingsHit) {
                    sections[at] = kSettingsSection;
                } else {
                    sections[at] = pointSection("Dmg", 9);
                    sections[at == 0 ? 1 : 0] = kSettingsSection;
                }
                std::string file = "REGEDIT4\r\n\r\n";
                std::size_t line = 2, first = 0, last = 0, beforeLine = 0;
                for (std::size_t i = 0; i < sections.size(); ++i) {
                    const std::string path = root + sections[i].key;
                    if (i + 1 == at) beforeLine = line + 1;
                    file += (i == at ? faultyKeyLine(path, i > 0 ? root + sections[i - 1].key : "", f.fault)
                                     : "[" + path + "]") +
                            "\r\n";
                    if (i == at) first = line + 1;
                    line += 1 + sections[i].lines.size();
                    if (i == at) last = line;
                    for (const std::string& l : sections[i].lines) file += l + "\r\n";
                    file += "\r\n";
                    ++line;
                }
                // What the store holds, counted from the sections written.
                std::vector<std::string> wantPoints;
                for (std::size_t i = 0; i < sections.size(); ++i)
                    if (i != at && sections[i].key.starts_with("RefPointsDB2"))
                        wantPoints.push_back(sections[i].key.substr(13));
                std::sort(wantPoints.begin(), wantPoints.end());
                GeneralSettings want;
                want.USE_CALC_ELAZ_CHECK = 2;
                // The settings hit keep their defaults; a second settings key leaves the first's.
                const bool defaults = settingsHit && !repeat;
                want.MP_MOVAVER = defaults ? 900 : 600;
                want.MATH_MA = defaults ? 50 : 20;
                want.BIG_FONT_CHECK = defaults ? 0 : 1;
                want.MATH_DERIVATIVE_ORDER = 2;

                Rig rig;
                rig.writeFile(file);
                EXPECT_EQ(shell::startSettings(rig.context), shell::SettingsLoad::Corrupted);
                EXPECT_EQ(describe(rig.workspace->settings), describe(want));
                EXPECT_EQ(rig.pointNames(), wantPoints);
                // Each listed point with its own x: nothing moved to it.
                for (const shell::RefPointRow& row : shell::readRefPoints(rig.store).rows) {
                    const std::string& name = row.columns[0];
                    EXPECT_EQ(row.columns[1], std::to_string(4027000 + (name[0] - 'A')) + ".000000") << name;
                }
                ASSERT_EQ(rig.sink.messages().size(), 1u);
                const std::string text = rig.sink.messages()[0].text;
                const std::string lines = "Lines " + std::to_string(first) + "-" + std::to_string(last) + " (key ";
                EXPECT_NE(text.find(lines), std::string::npos) << text;
                std::string said = f.how;
                if (repeat) said += std::to_string(beforeLine);
                EXPECT_NE(text.find(said), std::string::npos) << text;
                const std::string touched =
                    settingsHit ? (repeat ? "the settings MP_MOVAVER, MATH_MA and BIG_FONT_CHECK are not read; "
                                            "those of line " +
                                                std::to_string(beforeLine) + " are."
                                          : "the settings MP_MOVAVER, MATH_MA and BIG_FONT_CHECK are not read: they "
                                            "keep their defaults.")
                    : repeat ? "reference point 'Dmg' is not listed; the point of line " + std::to_string(beforeLine) +
                                   " is."
                             : "reference point 'Dmg' is not listed.";
                EXPECT_NE(text.find(touched), std::string::npos) << text;
                EXPECT_NE(text.find(std::to_string(last - first + 1) + " lines were left out"), std::string::npos)
                    << text;

                // The next save (one value changed on the page) writes what was
                // read with its change; the old file stays beside.
                shell::SettingsEdit edit{rig.workspace->settings, rig.workspace->settings};
                edit.edited.CLOKS_METER_CHECK = 1;
                ASSERT_EQ(shell::saveSettings(rig.context, &edit), 1);
                EXPECT_EQ(testsupport::readAll(rig.path.string() + ".bak"), file);
                const std::string written = testsupport::readAll(rig.path);
                EXPECT_EQ(written.find("Dmg"), std::string::npos);
                EXPECT_EQ(written.find("4027009"), std::string::npos);
                EXPECT_NE(written.find("\"CLOKS_METER_CHECK\"=dword:00000001\r\n"), std::string::npos);
                EXPECT_EQ(rig.store.load().state, platform::RegStore::State::Loaded);
                EXPECT_EQ(rig.pointNames(), wantPoints);
            }
        }
    }
}

// Many sections left out: the first are named in line order, the rest
// counted, their points and settings still named.
TEST(DamagedStore, ManySectionsLeftOutAreNamedFirstAndCounted) {
    std::string file = "REGEDIT4\r\n\r\n";
    for (int k = 0; k < 11; ++k) {
        const std::string name = "Q" + std::to_string(10 + k);
        file += "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\" + name + "\r\n\"name\"=\"" + name +
                "\"\r\n\"x\"=\"1\"\r\n\"y\"=\"2\"\r\n\"z\"=\"3\"\r\n\r\n";
    }
    // The settings key lost its bracket too, the last section left out.
    file +=
        "[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings\r\n\"MATH_MA\"=dword:00000005\r\n"
        "\"MP_MOVAVER\"=dword:00000001\r\n";
    Rig rig;
    rig.writeFile(file);
    shell::startSettings(rig.context);
    EXPECT_TRUE(rig.pointNames().empty());
    ASSERT_EQ(rig.sink.messages().size(), 1u);
    const std::string text = rig.sink.messages()[0].text;
    EXPECT_NE(text.find("\n58 lines were left out; every other line was read.\nLines 3-7 "), std::string::npos) << text;
    EXPECT_NE(text.find("reference point 'Q17' is not listed.\nAnd 4 more sections were left out whole, holding "
                        "reference points 'Q18', 'Q19' and 'Q20' and the settings MATH_MA and "
                        "MP_MOVAVER.\n"),
              std::string::npos)
        << text;
}

}  // namespace
