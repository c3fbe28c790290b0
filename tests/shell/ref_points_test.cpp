// The reference-point database and its dialogs without widgets: adding
// through the new-point dialog, the list in the registry's order, export as
// REGEDIT4 byte for byte, import with its refusals, delete by the row's own
// key, selection, and numbers that ignore a comma locale.

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/coordinate_text.h"
#include "app/shell/ref_coords_forms.h"
#include "model/fixed_text.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"
#include "support/comma_locale.h"
#include "support/file_size_limit.h"
#include "support/small_disk.h"
#include "support/test_data.h"

namespace {

using platform::MessageAnswer;
using platform::MessageIcon;
using shell::AddNewRefPointForm;
using shell::i32;
using shell::RefPointsForm;
using namespace std::string_literals;
namespace RefText = shell::RefText;

const std::string kDb = "HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2";

using Choice = shell::RefPointsConflictChoice;

// The dialogs' windows as a test scripts them.
struct ScriptedUi : shell::RefDialogsUi {
    std::function<bool(RefPointsForm&)> points;
    std::function<bool(AddNewRefPointForm&)> newPoint;
    std::optional<Choice> conflictChoice;                // none: the import is cancelled
    std::vector<std::vector<std::string>> conflictRows;  // the rows of each choice dialog
    std::deque<std::optional<std::string>> files;        // answers of the file dialogs
    std::vector<std::string> fileTitles;
    bool runRefPoints(RefPointsForm& d) override { return points && points(d); }
    bool runAddNewRefPoint(AddNewRefPointForm& d) override { return newPoint && newPoint(d); }
    std::optional<Choice> runImportConflicts(const shell::ImportConflictsForm& d) override {
        conflictRows.push_back(d.rows());
        return conflictChoice;
    }
    std::optional<std::string> chooseFile(const shell::FileDialogRequest& r) override {
        fileTitles.emplace_back(r.title);
        if (files.empty()) return std::nullopt;
        std::optional<std::string> f = std::move(files.front());
        files.pop_front();
        return f;
    }
};

struct PointText {
    std::string name, x, y, z, comment;
};

struct RefPoints : ::testing::Test {
    testsupport::TempDir dir;
    std::string storePath = (dir.path() / "Skarvelin" / "registry.reg").string();
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope{sink};
    RefPointsForm db{platform::RegStore(storePath)};
    ScriptedUi ui;

    // "Add New" with the texts typed; the new-point dialog's OK decides.
    void add(const PointText& p) {
        ui.newPoint = [p](AddNewRefPointForm& d) {
            d.name = p.name;
            d.x = p.x;
            d.y = p.y;
            d.z = p.z;
            d.comment = p.comment;
            return d.accept();
        };
        db.onAddNew(ui);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const shell::RefPointRow& r : db.rows()) out.push_back(r.columns[0]);
        return out;
    }
    std::string lastMessage() const { return sink.messages().empty() ? "" : sink.messages().back().text; }
    std::string storeText() const { return testsupport::readAll(storePath); }
    i32 rowPoint(std::size_t row) const { return db.rows().at(row).point; }
};

// Three points as the round trip adds them, in the registry's order.
const PointText kAlpha{"Alpha", "4027894.1234567", "307045.6", "4919474.9", "Roof \"north\" pillar"};
const PointText kBeta{"beta", " -2 ", "0", "6356752.314245", "C:\\survey\\2024"};
const PointText kZurich{"Z\xC3\xBCrich HB", "4283100", "644000.25", "4679000", ""};

const std::string kExported =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Alpha]\r\n"
    "\"name\"=\"Alpha\"\r\n"
    "\"x\"=\"4027894.123457\"\r\n"
    "\"y\"=\"307045.600000\"\r\n"
    "\"z\"=\"4919474.900000\"\r\n"
    "\"txt\"=\"Roof \\\"north\\\" pillar\"\r\n"
    "\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\beta]\r\n"
    "\"name\"=\"beta\"\r\n"
    "\"x\"=\"-2.000000\"\r\n"
    "\"y\"=\"0.000000\"\r\n"
    "\"z\"=\"6356752.314245\"\r\n"
    "\"txt\"=\"C:\\\\survey\\\\2024\"\r\n"
    "\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Z\xC3\xBCrich HB]\r\n"
    "\"name\"=\"Z\xC3\xBCrich HB\"\r\n"
    "\"x\"=\"4283100.000000\"\r\n"
    "\"y\"=\"644000.250000\"\r\n"
    "\"z\"=\"4679000.000000\"\r\n"
    "\"txt\"=\"\"\r\n"
    "\r\n"
    "\r\n";

TEST_F(RefPoints, RoundTripThroughAnExportedFile) {
    db.onInit();
    EXPECT_TRUE(db.rows().empty()) << "no database key yet";
    for (const PointText& p : {kZurich, kAlpha, kBeta}) {
        add(p);
        EXPECT_EQ(lastMessage(), RefText::kAdded);
        EXPECT_EQ(sink.messages().back().icon, MessageIcon::Information);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "beta", "Z\xC3\xBCrich HB"}));
    // The first point created the key with its parents.
    EXPECT_NE(storeText().find("[HKEY_CURRENT_USER\\Software\\Skarvelin]\r\n"), std::string::npos);
    EXPECT_EQ(db.rows()[0].columns[1], "4027894.123457");
    EXPECT_EQ(db.rows()[0].columns[4], "Roof \"north\" pillar");

    const std::string file = (dir.path() / "points.reg").string();
    ui.files = {file};
    db.onExport(ui);
    EXPECT_EQ(ui.fileTitles.back(), " Save as...");
    EXPECT_EQ(testsupport::readAll(file), kExported);

    // Every point deleted, then the file imported.
    while (!db.rows().empty()) {
        const std::vector<i32> one = {rowPoint(0)};
        db.onDelete(one);
        ASSERT_EQ(sink.messages().back().text, RefText::kDeleteQuestion);
        EXPECT_EQ(sink.messages().back().defaultButton, platform::DefaultButton::Cancel);
    }
    ui.files = {file};
    db.onImport(ui);
    EXPECT_EQ(ui.fileTitles.back(), " Select DataBase file...");
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "beta", "Z\xC3\xBCrich HB"}));
    EXPECT_EQ(db.points()[1].x, -2.0);
    EXPECT_EQ(model::fixedText(db.points()[1].comment), "C:\\survey\\2024");
    EXPECT_EQ(db.points()[0].x, 4027894.123457);
    ui.files = {file};
    db.onExport(ui);
    EXPECT_EQ(testsupport::readAll(file), kExported);
}

// The whole list: rows as stored, records, and the key of each.
void expectSameList(const shell::RefPointList& got, const shell::RefPointList& want) {
    ASSERT_EQ(got.rows.size(), want.rows.size());
    ASSERT_EQ(got.points.size(), want.points.size());
    EXPECT_EQ(got.keyNames, want.keyNames);
    for (std::size_t i = 0; i < want.rows.size(); ++i) {
        SCOPED_TRACE(want.rows[i].columns[0]);
        EXPECT_EQ(got.rows[i].columns, want.rows[i].columns);
        EXPECT_EQ(got.rows[i].point, want.rows[i].point);
        const shell::RefPointRecord &a = got.points[i], &b = want.points[i];
        EXPECT_EQ(model::fixedText(a.name), model::fixedText(b.name));
        EXPECT_EQ(model::fixedText(a.comment), model::fixedText(b.comment));
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
    }
}

// Points whose names no key could carry, as a store may hold them after an
// import from another computer: each under a key of its own.
struct StoredPoint {
    std::string key, name, comment;
};
const StoredPoint kAwkwardPoints[] = {
    {"P01", "a[b", "["},
    {"P02", "x]y", "]"},
    {"P03", "[HKEY_CURRENT_USER]", "a key line as a name"},
    {"P04", "  blanks around  ", " and here "},
    {"P05", "", ""},
    {"Case", "Case", "first"},
    {"P06", "CASE", "equal but for letter case"},
    {"dup1", "dup", "one name"},
    {"dup2", "dup", "two keys"},
    {"P07", "C:\\dir\\", "ends in a backslash\\"},
    {"P08", "say \"hi\"", "\"quoted\""},
    {"Z\xC3\xBCrich", "Z\xC3\xBCrich HB", "a key not in ASCII"},
    {"P09", "\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1"},
    {"P10", std::string(31, 'n'), std::string(63, 'c')},
    {"P11", ";no comment", "=not a value="},
    {"P12", "@", "-"},
};

TEST_F(RefPoints, ExportThenImportGivesBackTheSameList) {
    platform::RegDocument doc;
    int k = 0;
    for (const StoredPoint& p : kAwkwardPoints) {
        const std::string key = kDb + "\\" + p.key;
        ASSERT_TRUE(doc.setString(key, "name", p.name)) << p.key;
        ASSERT_TRUE(doc.setString(key, "x", std::to_string(4027000 + k) + ".250000"));
        ASSERT_TRUE(doc.setString(key, "y", "-" + std::to_string(k) + ".500000"));
        ASSERT_TRUE(doc.setString(key, "z", "0.000001"));
        ASSERT_TRUE(doc.setString(key, "txt", p.comment));
        ++k;
    }
    ASSERT_FALSE(platform::RegStore(storePath).save(doc));
    const shell::RefPointList stored = shell::readRefPoints(platform::RegStore(storePath));
    ASSERT_EQ(stored.points.size(), std::size(kAwkwardPoints));

    db.onInit();
    const std::string file = (dir.path() / "points.reg").string();
    ui.files = {file};
    db.onExport(ui);
    const std::string exported = testsupport::readAll(file);

    // Into an empty store, and back into the one it came from.
    const std::string otherPath = (dir.path() / "other" / "registry.reg").string();
    RefPointsForm other{platform::RegStore(otherPath)};
    ui.files = {file, file};
    other.onImport(ui);
    EXPECT_TRUE(ui.conflictRows.empty()) << "an empty store meets no name";
    ui.conflictChoice = Choice::Replace;
    db.onImport(ui);
    // Every point meets itself, and each stored point of its name under
    // another key (letter case ignored): counted here from the table.
    std::size_t meetings = 0;
    for (const StoredPoint& p : kAwkwardPoints) {
        ++meetings;
        for (const StoredPoint& q : kAwkwardPoints)
            if (&q != &p && !p.name.empty() &&
                (platform::regNamesEqual(q.key, p.name) || platform::regNamesEqual(q.name, p.name)))
                ++meetings;
    }
    ASSERT_EQ(ui.conflictRows.size(), 1u);
    EXPECT_EQ(ui.conflictRows[0].size(), meetings);
    EXPECT_TRUE(sink.messages().empty()) << lastMessage();
    expectSameList(shell::readRefPoints(platform::RegStore(otherPath)), stored);
    expectSameList(shell::readRefPoints(platform::RegStore(storePath)), stored);

    // The imported list exports the same file.
    const std::string again = (dir.path() / "again.reg").string();
    ui.files = {again};
    other.onExport(ui);
    EXPECT_EQ(testsupport::readAll(again), exported);
}

TEST_F(RefPoints, AFileOfTheEarlierExportStillImports) {
    // Each point under its name, as the earlier export wrote it.
    const std::string earlier =
        "REGEDIT4\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Pillar 7]\r\n"
        "\"name\"=\"Pillar 7\"\r\n\"x\"=\"4027894.123457\"\r\n\"y\"=\"307045.600000\"\r\n"
        "\"z\"=\"4919474.900000\"\r\n\"txt\"=\"roof \\\"north\\\" C:\\\\survey\"\r\n\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\BASE]\r\n"
        "\"name\"=\"BASE\"\r\n\"x\"=\"-2.000000\"\r\n\"y\"=\"0.000000\"\r\n"
        "\"z\"=\"6356752.314245\"\r\n\"txt\"=\"\"\r\n\r\n\r\n";
    ui.files = {dir.write("earlier.reg", earlier).string()};
    db.onImport(ui);
    EXPECT_TRUE(sink.messages().empty()) << lastMessage();
    ASSERT_EQ(names(), (std::vector<std::string>{"BASE", "Pillar 7"}));
    EXPECT_EQ(db.rows()[1].columns[4], "roof \"north\" C:\\survey");
    EXPECT_EQ(db.points()[0].z, 6356752.314245);
    // Written again in the same shape, the points in the registry's order.
    const std::string file = (dir.path() / "out.reg").string();
    ui.files = {file};
    db.onExport(ui);
    const std::string base =
        earlier.substr(0, earlier.find("[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\BASE]"));
    const std::string pillar = base.substr(std::string("REGEDIT4\r\n\r\n").size());
    EXPECT_EQ(testsupport::readAll(file), "REGEDIT4\r\n\r\n" + earlier.substr(base.size()) + pillar);
}

TEST_F(RefPoints, NewPointRefusalsInTheirOrder) {
    const std::string n31(31, 'n'), c63(63, 'c');
    const struct Case {
        PointText typed;
        std::string_view refusal;  // empty: accepted
    } cases[] = {
        {{"  ", "1", "2", "3", ""}, RefText::kSpecifyName},
        {{n31 + "n", "", "", "", ""}, RefText::kNameTooLong},
        {{"P", " ", "2", "3", ""}, RefText::kSpecifyX},
        {{"P", "1", "", "3", ""}, RefText::kSpecifyY},
        {{"P", "1", "2", "", ""}, RefText::kSpecifyZ},
        {{"P", "1", "2", "3", c63 + "c"}, RefText::kCommentTooLong},
        {{" " + n31 + " ", "1", "2", "3", " " + c63 + " "}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.name);
        sink.clear();
        AddNewRefPointForm d{c.typed.name, c.typed.x, c.typed.y, c.typed.z, c.typed.comment};
        EXPECT_EQ(d.accept(), c.refusal.empty());
        if (c.refusal.empty()) {
            EXPECT_TRUE(sink.messages().empty());
            EXPECT_EQ(d.name, n31) << "blanks around removed";
        } else {
            ASSERT_EQ(sink.messages().size(), 1u);
            EXPECT_EQ(sink.messages()[0].text, c.refusal);
            EXPECT_EQ(sink.messages()[0].caption, "");
            EXPECT_EQ(sink.messages()[0].icon, MessageIcon::Exclamation);
        }
    }
    // A refused point never reaches the store; the typed texts stay for the next opening.
    add({"a\\b", "1", "4 027 894.006", "3", ""});
    EXPECT_TRUE(db.rows().empty());
    EXPECT_EQ(db.newPointDialog().name, "a\\b");
    EXPECT_EQ(db.newPointDialog().y, "4 027 894.006");
    EXPECT_EQ(db.newPointDialog().refusedField, 2);
    EXPECT_FALSE(std::filesystem::exists(storePath));
}

TEST_F(RefPoints, ANameDifferingInLetterCaseIsRefusedAndTheOldPointStays) {
    add(kAlpha);
    const std::string before = storeText();
    add({"ALPHA", "1", "2", "3", "other"});
    EXPECT_EQ(lastMessage(), RefText::kNameExists);
    EXPECT_EQ(sink.messages().back().icon, MessageIcon::Exclamation);
    EXPECT_EQ(storeText(), before);
    EXPECT_EQ(names(), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(db.points()[0].x, 4027894.123457);
}

TEST_F(RefPoints, ThreeHundredPointsAndTheLastOneSelected) {
    platform::RegDocument doc;
    for (int k = 0; k < 300; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "P%03d", k);
        const std::string key = kDb + "\\" + name;
        ASSERT_TRUE(doc.setString(key, "name", name));
        ASSERT_TRUE(doc.setString(key, "x", std::to_string(1000 + k) + ".5"));
        ASSERT_TRUE(doc.setString(key, "y", "2"));
        ASSERT_TRUE(doc.setString(key, "z", "3"));
        ASSERT_TRUE(doc.setString(key, "txt", ""));
    }
    ASSERT_FALSE(platform::RegStore(storePath).save(doc));

    shell::ReferenceCoordsForm coords{platform::RegStore(storePath)};
    ui.points = [this](RefPointsForm& d) {
        d.onInit();
        EXPECT_EQ(d.rows().size(), 300u);
        const std::vector<i32> last = {d.rows()[299].point};
        EXPECT_EQ(last[0], 299);
        return d.accept(last);
    };
    coords.source = 3;
    EXPECT_TRUE(coords.onPoints(ui));
    EXPECT_EQ(coords.pointsDialog().selectedPoint(), 299);
    EXPECT_EQ(lastMessage(), "'P299' point has been selected.");
    EXPECT_EQ(sink.messages().back().caption, "Info");
    EXPECT_EQ(coords.x, "1299.500000");
    EXPECT_EQ(coords.y, "2.000000");
    EXPECT_EQ(coords.z, "3.000000");

    // Cancel in the database changes nothing.
    ui.points = [](RefPointsForm&) { return false; };
    coords.x = "typed";
    EXPECT_FALSE(coords.onPoints(ui));
    EXPECT_EQ(coords.x, "typed");
}

TEST_F(RefPoints, SelectionMenuEditDeleteAndOk) {
    add(kAlpha);
    add(kBeta);
    const std::vector<i32> none, both = {0, 1}, first = {0};
    sink.clear();
    EXPECT_FALSE(db.contextMenu(none));
    EXPECT_TRUE(sink.messages().empty());
    EXPECT_FALSE(db.contextMenu(both));
    EXPECT_EQ(lastMessage(), RefText::kOnlyOneRecord);
    EXPECT_TRUE(db.contextMenu(first));
    db.onEdit();
    EXPECT_EQ(lastMessage(), RefText::kNotImplemented);

    db.onDelete(none);
    EXPECT_EQ(lastMessage(), RefText::kNoSelection);
    EXPECT_EQ(sink.messages().back().icon, MessageIcon::Stop);
    sink.scriptAnswer(MessageAnswer::Cancel);
    db.onDelete(first);
    EXPECT_EQ(sink.messages().back().caption, "Info");
    EXPECT_EQ(db.rows().size(), 2u) << "cancelled";

    EXPECT_FALSE(db.accept(none));
    EXPECT_EQ(lastMessage(), RefText::kSpecifyPoint);
    EXPECT_FALSE(db.accept(both));
    EXPECT_EQ(lastMessage(), RefText::kOnlyOnePoint);
    EXPECT_EQ(db.selectedPoint(), shell::kNoRefPoint) << "unchanged";
    EXPECT_TRUE(db.accept(first));
    EXPECT_EQ(db.selectedPoint(), 0);
    EXPECT_FALSE(db.accept(both));
    EXPECT_EQ(db.selectedPoint(), 0) << "a refused OK keeps the selection";
    db.onInit();
    EXPECT_EQ(db.selectedPoint(), shell::kNoRefPoint) << "each opening reloads";
}

// A file as the registry editor of another computer may have written it.
std::string importedFile(const std::string& body) { return "REGEDIT4\n\n" + body; }

TEST_F(RefPoints, DeleteTakesTheKeyTheRowWasReadFrom) {
    // Key K1 holds a point named like the key P2.
    const std::string file = dir.write("other.reg", importedFile("[" + kDb +
                                                                 "\\K1]\n\"name\"=\"P2\"\n\"x\"=\"1\"\n"
                                                                 "\"y\"=\"2\"\n\"z\"=\"3\"\n\"txt\"=\"imported\"\n\n[" +
                                                                 kDb +
                                                                 "\\P2]\n\"name\"=\"P2\"\n\"x\"=\"4\"\n"
                                                                 "\"y\"=\"5\"\n\"z\"=\"6\"\n\"txt\"=\"own\"\n"))
                                 .string();
    ui.files = {file};
    db.onImport(ui);
    ASSERT_EQ(names(), (std::vector<std::string>{"P2", "P2"}));
    ASSERT_EQ(db.rows()[0].columns[4], "imported");
    db.onDelete(std::vector<i32>{rowPoint(0)});
    ASSERT_EQ(db.rows().size(), 1u);
    EXPECT_EQ(db.rows()[0].columns[4], "own");
    EXPECT_EQ(storeText().find("\\K1]"), std::string::npos);
}

TEST_F(RefPoints, ImportRefusalsLeaveTheStoreAsItWas) {
    std::string deepKey;
    for (int level = 0; level < 9000; ++level) deepKey += "\\k";
    add(kAlpha);
    const std::string before = storeText();
    const std::string point = "\"name\"=\"Q\"\n\"x\"=\"1\"\n\"y\"=\"2\"\n\"z\"=\"3\"\n\"txt\"=\"\"\n";
    // The refusal names the file, the line and the reason.
    const std::string refusedFile = (dir.path() / "refused.reg").string();
    const auto refused = [&](int line, const std::string& reason) {
        return "Line " + std::to_string(line) + " of '" + refusedFile + "' can't be imported: " + reason +
               ".\nImport is aborted";
    };
    const struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"settings key",
         importedFile("[" + kDb + "\\Q]\n" + point +
                      "[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\n"
                      "\"PDB_CHECK\"=dword:00000001\n"),
         refused(9, "a key outside the reference-point database")},
        {"malformed line", importedFile("[" + kDb + "\\Q]\n\"name\"=\"Q\"\nx=1\n"),
         refused(5, "not a key, value or comment line")},
        {"parent key", importedFile("[HKEY_CURRENT_USER\\Software\\Skarvelin]\n[" + kDb + "\\Q]\n" + point),
         refused(3, "a key outside the reference-point database")},
        {"long name", importedFile("[" + kDb + "\\Q]\n\"name\"=\"" + std::string(32, 'q') + "\"\n"),
         refused(4, "a point name of more than 31 bytes")},
        {"long comment", importedFile("[" + kDb + "\\Q]\n\"txt\"=\"" + std::string(64, 't') + "\"\n"),
         refused(4, "a comment of more than 63 bytes")},
        // The earlier export of a name with a backslash: the name cut the key in two.
        {"name below a point", importedFile("[" + kDb + "\\a\\b]\n\"name\"=\"a\\\\b\"\n"),
         refused(4, "a point name with a backslash")},
        {"long key", importedFile("[" + kDb + "\\" + std::string(255, 'k') + "]\n" + point),
         refused(3, "a point key of more than 254 bytes")},
        {"value deletion", importedFile("[" + kDb + "\\Alpha]\n\"txt\"=-\n"),
         refused(4, "a value deletion, which the import does not apply")},
        {"no header", "[" + kDb + "\\Q]\n" + point, refused(1, "the first line is not REGEDIT4")},
        {"coordinate with blanks", importedFile("[" + kDb + "\\Q]\n\"x\"=\"4 027 894.006\"\n"),
         refused(4, "a coordinate that is not a number")},
        // A reload reads no key below a point; each deeper level would bring
        // every key above it into the store (9,000 levels: 81 MB).
        {"two levels below a point", importedFile("[" + kDb + "\\Q]\n" + point + "[" + kDb + "\\Q\\a\\b]\n"),
         refused(9, "a key more than one level below a point")},
        {"9,000 levels below a point", importedFile("[" + kDb + deepKey + "]\n\"name\"=\"deep\"\n"),
         refused(3, "a key more than one level below a point")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.files = {dir.write("refused.reg", c.text).string()};
        db.onImport(ui);
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_EQ(sink.messages().back().icon, MessageIcon::Stop);
        EXPECT_EQ(storeText(), before);
        EXPECT_EQ(names(), std::vector<std::string>{"Alpha"});
    }
    // Files that cannot be read: the old first line, then the file and the system's reason.
    const std::string missing = (dir.path() / "missing.reg").string();
    const std::string folder = (dir.path() / "a folder.reg").string();
    std::filesystem::create_directory(folder);
    for (const auto& [file, reason] : {std::pair<std::string, std::string>{missing, "No such file or directory"},
                                       std::pair<std::string, std::string>{folder, "Is a directory"}}) {
        ui.files = {file};
        db.onImport(ui);
        EXPECT_EQ(lastMessage(), std::string(RefText::kImportUnreadable) + "\n" + file + ": " + reason);
        EXPECT_EQ(storeText(), before);
    }
    // A file larger than a store may be is said to be too large itself.
    const std::string huge = (dir.path() / "huge.reg").string();
    dir.write("huge.reg", "REGEDIT4\n\n");
    std::filesystem::resize_file(huge, platform::kRegStoreMaxBytes + 1);
    ui.files = {huge};
    db.onImport(ui);
    EXPECT_EQ(lastMessage(), "'" + huge +
                                 "' is not imported: the file itself is larger than the 64 MB the point database's "
                                 "store file may hold.\nImport is aborted");
    EXPECT_EQ(storeText(), before);
    ui.files = {""};
    db.onImport(ui);
    EXPECT_EQ(lastMessage(), RefText::kNoFileImport);
    const std::size_t shown = sink.messages().size();
    db.onImport(ui);  // cancelled
    EXPECT_EQ(sink.messages().size(), shown);

    // LF lines (and a comment) are a file like any other.
    ui.files = {dir.write("lf.reg", importedFile("; from another computer\n[" + kDb + "\\Q]\n" + point)).string()};
    db.onImport(ui);
    EXPECT_EQ(sink.messages().size(), shown);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Q"}));
}

TEST_F(RefPoints, StoredTextsLongerThanARecordAreCutAtACharacterBoundary) {
    platform::RegDocument doc;
    const std::string key = kDb + "\\Long";
    const std::string longName = std::string(30, 'n') + "\xC3\xA9" + "x";  // the letter crosses byte 31
    ASSERT_TRUE(doc.setString(key, "name", longName));
    for (const char* v : {"x", "y", "z"}) ASSERT_TRUE(doc.setString(key, v, "1"));
    ASSERT_TRUE(doc.setString(key, "txt", std::string(70, 't')));
    ASSERT_TRUE(doc.setString(kDb + "\\Bad", "name", "lacks its values"));
    ASSERT_FALSE(platform::RegStore(storePath).save(doc));
    db.reload();
    ASSERT_EQ(db.rows().size(), 1u) << "a key without the five values is skipped";
    EXPECT_EQ(db.rows()[0].columns[0], longName) << "the row shows the stored text";
    EXPECT_EQ(model::fixedText(db.points()[0].name), std::string(30, 'n'));
    EXPECT_EQ(model::fixedText(db.points()[0].comment), std::string(63, 't'));
}

TEST_F(RefPoints, ExportsEmptyAndFailed) {
    db.onInit();
    const std::string file = (dir.path() / "empty.reg").string();
    ui.files = {file};
    db.onExport(ui);
    EXPECT_EQ(testsupport::readAll(file), "REGEDIT4\r\n\r\n");
    ui.files = {""};
    db.onExport(ui);
    EXPECT_EQ(lastMessage(), RefText::kNoFileExport);

    add(kAlpha);
    const std::string missing = (dir.path() / "no such folder" / "p.reg").string();
    ui.files = {missing};
    db.onExport(ui);
    EXPECT_EQ(lastMessage(), std::string(RefText::kExportError) + "\n" + missing + ": can't write beside it in " +
                                 (dir.path() / "no such folder").string() + ": No such file or directory");
}

// An export over an older one and under a new name while the writes fail
// part-way (`runFailing`): the older export whole, no partial file, and the
// message names the file and the system's reason.
void expectFailedExportsLeaveNoTrace(RefPoints& rig, const std::filesystem::path& folder,
                                     const std::function<void(const std::function<void()>&)>& runFailing,
                                     const std::string& reason) {
    for (int i = 0; i < 60; ++i)
        rig.add({"Pillar " + std::to_string(i), "4027894.006", "307045.600", "4919474.910", ""});
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over an older export" : "a new name");
        const std::filesystem::path file = folder / (existing ? "older.reg" : "new.reg");
        std::string older;
        if (existing) {
            rig.ui.files = {file.string()};
            rig.db.onExport(rig.ui);
            older = testsupport::readAll(file);
            ASSERT_NE(older.find("Pillar 59"), std::string::npos);
        }
        rig.add({existing ? "Roof" : "Mast", "1", "2", "3", "added since"});
        rig.sink.clear();
        rig.ui.files = {file.string()};
        runFailing([&] { rig.db.onExport(rig.ui); });
        EXPECT_EQ(rig.lastMessage(), std::string(RefText::kExportError) + "\n" + file.string() + ": " + reason);
        if (existing) {
            EXPECT_EQ(testsupport::readAll(file), older);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        EXPECT_EQ(testsupport::folderNames(folder),
                  existing ? std::vector<std::string>{"older.reg"} : std::vector<std::string>{});
        std::filesystem::remove(file);
    }
}

TEST_F(RefPoints, AFullDiskKeepsTheOlderExportWhole) {
    SKARVELIN_SMALL_DISK(disk, 1 << 20);
    expectFailedExportsLeaveNoTrace(
        *this, disk.path(),
        [&](const std::function<void()>& exportPoints) {
            disk.leaveFree(4096);
            exportPoints();
        },
        "No space left on device");
}

TEST_F(RefPoints, AWriteFailingAtByteNKeepsTheOlderExportWhole) {
    const std::filesystem::path folder = dir.path() / "exports";
    std::filesystem::create_directory(folder);
    expectFailedExportsLeaveNoTrace(
        *this, folder,
        [](const std::function<void()>& exportPoints) {
            ASSERT_TRUE(testsupport::runWithFileSizeLimit(64, exportPoints));
        },
        "File too large");
}

TEST_F(RefPoints, NumbersIgnoreACommaLocale) {
    const bool ran = testsupport::runUnderCommaLocale([this] {
        add({"Comma", "4027894.123", "-12.5", "1e3", ""});
        EXPECT_NE(storeText().find("\"x\"=\"4027894.123000\""), std::string::npos) << storeText();
        EXPECT_NE(storeText().find("\"z\"=\"1000.000000\""), std::string::npos);
        ASSERT_EQ(db.points().size(), 1u);
        EXPECT_EQ(db.points()[0].x, 4027894.123);
        EXPECT_EQ(db.points()[0].y, -12.5);
        shell::ReferenceCoordsForm coords{platform::RegStore(storePath)};
        ui.points = [](RefPointsForm& d) {
            d.onInit();
            return d.accept(std::vector<i32>{0});
        };
        ASSERT_TRUE(coords.onPoints(ui));
        EXPECT_EQ(coords.x, "4027894.123000");
    });
    EXPECT_TRUE(ran) << "de_DE.UTF-8 missing: run scripts/setup";
}

// A point file section as another computer's export writes it.
std::string pointSection(const std::string& key, const std::string& name, const std::string& x,
                         const std::string& comment) {
    return "[" + kDb + "\\" + key + "]\n\"name\"=\"" + name + "\"\n\"x\"=\"" + x +
           "\"\n\"y\"=\"2\"\n\"z\"=\"3\"\n\"txt\"=\"" + comment + "\"\n\n";
}

// The rows as "name x comment", in the registry's order.
std::vector<std::string> rowSummary(const RefPointsForm& form) {
    std::vector<std::string> out;
    for (const shell::RefPointRow& r : form.rows())
        out.push_back(r.columns[0] + " " + r.columns[1] + " " + r.columns[4]);
    return out;
}

TEST_F(RefPoints, AnImportMeetingTakenNamesAsksAndAppliesTheChoice) {
    // The database holds "Roof"; the file brings "ROOF", a new "Mast", and
    // "mast" again further down, which the registry would merge into "Mast".
    const std::string fileText =
        importedFile(pointSection("ROOF", "ROOF", "10", "file roof") + pointSection("Mast", "Mast", "20", "file mast") +
                     pointSection("mast", "mast", "30", "file twin"));
    const std::string file = dir.write("points.reg", fileText).string();
    const std::vector<std::string> conflictRows = {"'ROOF' (line 3) meets 'Roof' in the database",
                                                   "'mast' (line 17) meets 'Mast' (line 10) earlier in the file"};
    const struct Case {
        std::optional<Choice> choice;
        std::vector<std::string> rows;  // after the import
    } cases[] = {
        {std::nullopt, {"Roof 4027894.123000 mine"}},
        {Choice::Replace, {"mast 30 file twin", "ROOF 10 file roof"}},
        {Choice::KeepBoth,
         {"Mast 20 file mast", "mast (2) 30 file twin", "Roof 4027894.123000 mine", "ROOF (2) 10 file roof"}},
        {Choice::Skip, {"Mast 20 file mast", "Roof 4027894.123000 mine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice ? static_cast<int>(*c.choice) : -1);
        std::filesystem::remove(storePath);
        add({"Roof", "4027894.123", "2", "3", "mine"});
        const std::string before = storeText();
        sink.clear();
        ui.conflictRows.clear();
        ui.conflictChoice = c.choice;
        ui.files = {file};
        db.onImport(ui);
        ASSERT_EQ(ui.conflictRows.size(), 1u) << "asked once, before anything changed";
        EXPECT_EQ(ui.conflictRows[0], conflictRows);
        EXPECT_TRUE(sink.messages().empty()) << lastMessage();
        EXPECT_EQ(rowSummary(db), c.rows);
        if (!c.choice) {
            EXPECT_EQ(storeText(), before) << "cancelled: the store as it was";
        }
    }
    // Again over what "Skip" left: "Mast" is taken in the database now, and
    // the names given are free ones.
    ui.conflictChoice = Choice::KeepBoth;
    ui.files = {file};
    db.onImport(ui);
    EXPECT_EQ(names(), (std::vector<std::string>{"Mast", "Mast (2)", "mast (3)", "Roof", "ROOF (2)"}));
}

// A file that holds one key twice (the registry would merge the two): the
// later section meets the earlier, both lines named, and every answer
// keeps each point whole or leaves one out as chosen, never one point's
// values under the other.
TEST_F(RefPoints, AnImportHoldingOneKeyTwiceNamesBothLinesAndMixesNoPoints) {
    for (const std::string twin : {"Mast", "MAST"}) {
        // Mast at line 3, Roof at line 10, the twin at line 17; the twin has no comment.
        const std::string fileText = importedFile(
            pointSection("Mast", "Mast", "20", "first") + pointSection("Roof", "Roof", "5", "roof") + "[" + kDb + "\\" +
            twin + "]\n\"name\"=\"" + twin + "\"\n\"x\"=\"30\"\n\"y\"=\"2\"\n\"z\"=\"3\"\n\n");
        const std::string file = dir.write("twins.reg", fileText).string();
        const struct Case {
            std::optional<Choice> choice;
            std::vector<std::string> rows;  // "name x comment", after the import
        } cases[] = {
            {std::nullopt, {}},
            // The later point whole: not the earlier one's comment.
            {Choice::Replace, {twin + " 30 ", "Roof 5 roof"}},
            {Choice::KeepBoth, {"Mast 20 first", twin + " (2) 30 ", "Roof 5 roof"}},
            {Choice::Skip, {"Mast 20 first", "Roof 5 roof"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(twin + " " + std::to_string(c.choice ? static_cast<int>(*c.choice) : -1));
            std::filesystem::remove(storePath);
            db.onInit();
            sink.clear();
            ui.conflictRows.clear();
            ui.conflictChoice = c.choice;
            ui.files = {file};
            db.onImport(ui);
            ASSERT_EQ(ui.conflictRows.size(), 1u) << "asked before anything changed";
            EXPECT_EQ(ui.conflictRows[0],
                      (std::vector<std::string>{"'" + twin + "' (line 17) meets 'Mast' (line 3) earlier in the file"}));
            EXPECT_TRUE(sink.messages().empty()) << lastMessage();
            EXPECT_EQ(rowSummary(db), c.rows);
        }
    }
}

// A section that holds one value twice is two points whose key line between
// was lost: refused, naming both lines, the store unchanged.
TEST_F(RefPoints, AnImportSectionHoldingOneValueTwiceIsRefused) {
    add({"Stored", "1", "2", "3", "mine"});
    const std::string before = storeText();
    // Mast at line 3; Roof's key line lost, so its values follow Mast's from line 10.
    std::string body = pointSection("Mast", "Mast", "20", "first") + pointSection("Roof", "Roof", "5", "roof");
    body.erase(body.find("[" + kDb + "\\Roof]\n"), kDb.size() + 8);
    const std::string file = dir.write("joined.reg", importedFile(body)).string();
    for (const Choice choice : {Choice::Replace, Choice::KeepBoth, Choice::Skip}) {
        sink.clear();
        ui.conflictRows.clear();
        ui.conflictChoice = choice;
        ui.files = {file};
        db.onImport(ui);
        EXPECT_TRUE(ui.conflictRows.empty());
        EXPECT_EQ(lastMessage(), "Line 10 of '" + file +
                                     "' can't be imported: the value \"name\" of line 4 again in its section: two "
                                     "points run together.\nImport is aborted");
        EXPECT_EQ(storeText(), before);
    }
}

TEST_F(RefPoints, KeepBothCutsALongNameToFitARecord) {
    const std::string name = std::string(29, 'n') + "\xC3\xA9";  // 31 bytes, the last letter two of them
    add({name, "1", "2", "3", ""});
    ui.conflictChoice = Choice::KeepBoth;
    ui.files = {dir.write("long.reg", importedFile(pointSection(name, name, "5", "again"))).string()};
    db.onImport(ui);
    ASSERT_EQ(db.rows().size(), 2u);
    EXPECT_EQ(db.rows()[1].columns[0], std::string(27, 'n') + " (2)");
    EXPECT_EQ(model::fixedText(db.points()[1].name), std::string(27, 'n') + " (2)");
}

// A point kept under a new name takes one that no point of the database
// or the file has, as key or as name.
TEST_F(RefPoints, KeepBothTakesANameNoPointHas) {
    platform::RegDocument doc;
    const StoredPoint stored[] = {{"Roof", "Roof", "mine"},
                                  {"K2", "Roof (2)", "named"},
                                  {"Mast", "Mast", "mine"},
                                  {"Mast (2)", "Mast (2)", "second"}};
    for (const StoredPoint& p : stored)
        for (const auto& [name, value] : {std::pair<const char*, std::string>{"name", p.name},
                                          {"x", "1"},
                                          {"y", "2"},
                                          {"z", "3"},
                                          {"txt", p.comment}})
            ASSERT_TRUE(doc.setString(kDb + "\\" + p.key, name, value));
    ASSERT_FALSE(platform::RegStore(storePath).save(doc));
    ui.conflictChoice = Choice::KeepBoth;
    ui.files = {dir.write("again.reg", importedFile(pointSection("Roof", "Roof", "9", "filed") +
                                                    pointSection("Mast", "Mast", "8", "filed")))
                    .string()};
    db.onImport(ui);
    EXPECT_TRUE(sink.messages().empty()) << lastMessage();
    std::vector<std::string> rows = rowSummary(db);
    std::sort(rows.begin(), rows.end());
    // "Roof (2)" is free as a key but taken as a name; "Mast (2)" is taken as both.
    EXPECT_EQ(rows, (std::vector<std::string>{"Mast (2) 1 second", "Mast (3) 8 filed", "Mast 1 mine",
                                              "Roof (2) 1 named", "Roof (3) 9 filed", "Roof 1 mine"}));
    EXPECT_EQ(shell::readRefPoints(db.store()).keyNames,
              (std::vector<std::string>{"K2", "Mast", "Mast (2)", "Mast (3)", "Roof", "Roof (2)"}));
}

// Any name a record holds is a point name, typed or imported; a name no
// key can carry is placed under a key that can.
TEST_F(RefPoints, AddNewAndImportTakeTheSameNames) {
    const std::vector<std::string> awkward = {"Pillar [2]", "C:\\survey\\", "]x["};
    for (const std::string& name : awkward) {
        add({name, "1", "2", "3", "typed"});
        EXPECT_EQ(lastMessage(), RefText::kAdded) << name;
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"C:\\survey\\", "Pillar [2]", "]x["}));
    EXPECT_EQ(shell::readRefPoints(platform::RegStore(storePath)).keyNames,
              (std::vector<std::string>{"C:_survey_", "Pillar _2_", "_x_"}));
    // Taken, letter case ignored, by name or by the key it would get.
    for (const std::string name : {"PILLAR [2]", "pillar _2_"}) {
        add({name, "1", "2", "3", ""});
        EXPECT_EQ(lastMessage(), RefText::kNameExists) << name;
    }
    // Exported and imported into an empty store: the same points.
    const std::string file = (dir.path() / "names.reg").string();
    ui.files = {file};
    db.onExport(ui);
    RefPointsForm other{platform::RegStore((dir.path() / "other" / "registry.reg").string())};
    ui.files = {file};
    other.onImport(ui);
    expectSameList(shell::readRefPoints(other.store()), shell::readRefPoints(db.store()));
}

TEST(CoordinateText, ReadWholeOrRefused) {
    using Status = shell::CoordinateRead::Status;
    const struct Case {
        const char* text;
        Status status;
        double metres;
    } cases[] = {
        {"4027894.006", Status::Ok, 4027894.006},
        {"  -4027894.006\t", Status::Ok, -4027894.006},
        {"+12", Status::Ok, 12},
        {"4027894,006", Status::Ok, 4027894.006},  // a single decimal comma
        {"1e3", Status::Ok, 1000},
        {".5", Status::Ok, 0.5},
        {"5.", Status::Ok, 5},
        {"-1E+8", Status::Ok, -1e8},
        {"4 027 894.006", Status::NotANumber, 0},
        {"4,027,894.006", Status::NotANumber, 0},
        {"4,027.5", Status::NotANumber, 0},
        {"abc", Status::NotANumber, 0},
        {"12abc", Status::NotANumber, 0},
        {"1e", Status::NotANumber, 0},
        {"-", Status::NotANumber, 0},
        {"inf", Status::NotANumber, 0},
        {"nan", Status::NotANumber, 0},
        {"0x10", Status::NotANumber, 0},
        {"", Status::Empty, 0},
        {"   ", Status::Empty, 0},
        {"100000000.000001", Status::OutOfRange, 100000000.000001},
        {"1e250", Status::OutOfRange, 1e250},
        {"1e999", Status::OutOfRange, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const shell::CoordinateRead read = shell::readCoordinate(c.text);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.metres, c.metres);
    }
}

// While typed or pasted: what may still become a number is let through, and
// so is a pasted number with blanks at its ends (left without them) or with
// group separators (which OK refuses naming the field): a paste the edit
// refuses is lost without a word.
TEST(CoordinateText, EntryStatesLetPastedNumbersThrough) {
    using shell::EntryState;
    const struct Case {
        const char* text;
        EntryState state;
        const char* left;  // the text once the edit is left
    } cases[] = {
        {"4027894.006", EntryState::Acceptable, "4027894.006"},
        {"-0,5", EntryState::Acceptable, "-0,5"},
        {"", EntryState::Intermediate, ""},
        {"-", EntryState::Intermediate, "-"},
        {",", EntryState::Intermediate, ","},
        {"1e-", EntryState::Intermediate, "1e-"},
        {"1e250", EntryState::Intermediate, "1e250"},
        {"4027894.006 ", EntryState::Intermediate, "4027894.006"},
        {" 4027894.006", EntryState::Intermediate, "4027894.006"},
        {"4027894.006\n", EntryState::Intermediate, "4027894.006"},  // a spreadsheet cell
        {"\t-4027894.006\r\n", EntryState::Intermediate, "-4027894.006"},
        {"  ", EntryState::Intermediate, ""},
        {"4 027 894.006", EntryState::Intermediate, "4 027 894.006"},
        {"4,027,894.006", EntryState::Intermediate, "4,027,894.006"},
        {"-4 027 894,006", EntryState::Intermediate, "-4 027 894,006"},
        {"4,027,", EntryState::Intermediate, "4,027,"},
        {"abc", EntryState::Invalid, "abc"},
        {"4027894.006x", EntryState::Invalid, "4027894.006x"},
        {"1e5e", EntryState::Invalid, "1e5e"},
        {"--1", EntryState::Invalid, "--1"},
        {"4  027", EntryState::Invalid, "4  027"},
        {"4,,027", EntryState::Invalid, "4,,027"},
        {"4027894.006\n307045.6", EntryState::Invalid, "4027894.006\n307045.6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shell::coordinateEntryState(c.text), c.state);
        EXPECT_EQ(shell::entryWithoutEndBlanks(c.text), c.left);
    }
}

TEST_F(RefPoints, TypedNumbersAreReadWholeOrRefusedNamingTheField) {
    const struct Case {
        PointText typed;
        int field;  // refused edit; -1: accepted
        std::string message;
        double x;  // stored when accepted
    } cases[] = {
        {{"A", "4027894,006", "2", "3", ""}, -1, "", 4027894.006},
        {{"B", "4 027 894.006", "2", "3", ""},
         1,
         "X value \"4 027 894.006\" is not a number.\nType metres with a decimal point, without blanks or thousands "
         "separators.",
         0},
        {{"C", "1", "4,027,894.006", "3", ""},
         2,
         "Y value \"4,027,894.006\" is not a number.\nType metres with a decimal point, without blanks or thousands "
         "separators.",
         0},
        {{"D", "1", "2", "abc", ""},
         3,
         "Z value \"abc\" is not a number.\nType metres with a decimal point, without blanks or thousands separators.",
         0},
        {{"E", "1e250", "2", "3", ""},
         1,
         "X value \"1e250\" is out of range.\nAn Earth-centred coordinate lies within +-100000000 m.",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.name);
        sink.clear();
        add(c.typed);
        EXPECT_EQ(db.newPointDialog().refusedField, c.field);
        if (c.field < 0) {
            EXPECT_EQ(lastMessage(), RefText::kAdded);
            EXPECT_EQ(db.points().back().x, c.x);
            continue;
        }
        ASSERT_EQ(sink.messages().size(), 1u) << "one message, no save";
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_EQ(db.newPointDialog().x, c.typed.x) << "what was typed stays";
    }
    EXPECT_EQ(names(), std::vector<std::string>{"A"});

    // The Reference Coordinates dialog reads its X, Y and Z the same way.
    shell::ReferenceCoordsForm coords{platform::RegStore(storePath)};
    coords.onSpecified();
    const struct Typed {
        std::string x, y, z;
        int field;
        std::string message;
    } typed[] = {
        {"4027894,006", " 307045.6 ", "4919474.9", -1, ""},
        {"4 027 894.006", "1", "1", 0, std::string("X value \"4 027 894.006\" is not a number.")},
        {"1", "1", "-1e9", 2, std::string("Z value \"-1e9\" is out of range.")},
        // An empty text is 0, the origin; only what is not a number is refused.
        {"1", "", "1", -1, ""},
        {"", " ", "", -1, ""},
        {"", "abc", "", 1, std::string("Y value \"abc\" is not a number.")},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.x + "|" + t.y + "|" + t.z);
        sink.clear();
        coords.x = t.x;
        coords.y = t.y;
        coords.z = t.z;
        EXPECT_EQ(coords.onApply(), t.field < 0);
        EXPECT_EQ(coords.refusedField, t.field);
        if (t.field >= 0) {
            EXPECT_EQ(lastMessage().substr(0, t.message.size()), t.message);
        } else {
            EXPECT_TRUE(sink.messages().empty()) << lastMessage();
        }
    }
    coords.onAverage();
    coords.x = "abc";
    EXPECT_TRUE(coords.onApply()) << "the mean position reads no field";
}

// A store file its reader refuses (over 64 MB) is never written: a store of
// 40 MB takes no import of 25 MB, and stays as it was.
TEST_F(RefPoints, AnImportThatWouldOutgrowTheStoreIsRefusedBeforeAnythingChanges) {
    // One point carrying a binary value of that many MB, which the store keeps as it stands.
    const auto pointFile = [&](const std::string& name, std::size_t megabytes) {
        std::string text = importedFile(pointSection(name, name, "1", ""));
        text.pop_back();
        text += "\"blob\"=hex:";
        text.reserve(text.size() + (megabytes << 20) + 4);
        for (std::size_t i = 0; i < (megabytes << 20) / 3; ++i) text += "00,";
        text += "00\n";
        return text;
    };
    const std::string first = pointFile("First", 40);
    std::filesystem::create_directories(std::filesystem::path(storePath).parent_path());
    dir.write("Skarvelin/registry.reg", first);
    db.reload();
    ASSERT_EQ(names(), std::vector<std::string>{"First"});
    const std::string second = dir.write("Second.reg", pointFile("Second", 25)).string();
    ui.files = {second};
    db.onImport(ui);
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_TRUE(lastMessage().starts_with("'" + second + "' is not imported: the point database would grow to 6"))
        << lastMessage();
    EXPECT_NE(lastMessage().find("past the 64 MB its store file may hold"), std::string::npos) << lastMessage();
    EXPECT_TRUE(storeText() == first) << "the store as it was";
    EXPECT_EQ(names(), std::vector<std::string>{"First"});
}

// Points that earlier versions stored with coordinates off the Earth are
// exported as they are; the import leaves out only those points, naming
// each with its line, and takes the others in.
TEST_F(RefPoints, AnExportWithPointsOffTheEarthImportsTheOthers) {
    platform::RegDocument doc;
    const struct {
        const char* key;
        const char* x;
        const char* z;
    } stored[] = {{"Near", "4027894.006", "4919474.9"},
                  {"Far", "1e9", "4919474.9"},
                  {"Mid", "-2", "6356752.314245"},
                  {"Up", "1", "-1e250"}};
    for (const auto& p : stored) {
        const std::string key = kDb + "\\" + p.key;
        ASSERT_TRUE(doc.setString(key, "name", p.key));
        ASSERT_TRUE(doc.setString(key, "x", p.x));
        ASSERT_TRUE(doc.setString(key, "y", "307045.6"));
        ASSERT_TRUE(doc.setString(key, "z", p.z));
        ASSERT_TRUE(doc.setString(key, "txt", ""));
    }
    ASSERT_FALSE(platform::RegStore(storePath).save(doc));
    db.onInit();
    ASSERT_EQ(names(), (std::vector<std::string>{"Far", "Mid", "Near", "Up"}));
    const std::string file = (dir.path() / "points.reg").string();
    ui.files = {file};
    db.onExport(ui);
    // The lines of the coordinates off the Earth, as the exported text has them.
    const std::string exported = testsupport::readAll(file);
    const std::vector<std::string_view> lines = platform::splitRegLines(exported);
    const auto lineOf = [&](std::string_view text) {
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), text) - lines.begin()) + 1;
    };
    const std::size_t farLine = lineOf("\"x\"=\"1000000000.000000\"");
    // "%.6f" of -1e250: 251 digits.
    const std::size_t upLine =
        static_cast<std::size_t>(
            std::find_if(lines.begin(), lines.end(),
                         [](std::string_view line) { return line.starts_with("\"z\"=\"-") && line.size() > 250; }) -
            lines.begin()) +
        1;
    ASSERT_LT(farLine, lines.size());
    ASSERT_LT(upLine, lines.size());

    RefPointsForm other{platform::RegStore((dir.path() / "other" / "registry.reg").string())};
    ui.files = {file};
    other.onImport(ui);
    EXPECT_TRUE(ui.conflictRows.empty());
    EXPECT_EQ(lastMessage(),
              "'points.reg': 2 points are left out, with a coordinate outside +-100000000 m; the "
              "other points are imported.\n'Far' (line " +
                  std::to_string(farLine) + ")\n'Up' (line " + std::to_string(upLine) + ")");
    EXPECT_EQ(sink.messages().back().icon, MessageIcon::Exclamation);
    std::vector<std::string> imported;
    for (const shell::RefPointRow& r : other.rows()) imported.push_back(r.columns[0] + " " + r.columns[1]);
    EXPECT_EQ(imported, (std::vector<std::string>{"Mid -2.000000", "Near 4027894.006000"}));

    // Into the store it came from, where every point meets itself: the
    // points left out are not put to the user, and stay as they were.
    sink.clear();
    ui.files = {file};
    ui.conflictChoice = Choice::Replace;
    db.onImport(ui);
    ASSERT_EQ(ui.conflictRows.size(), 1u);
    EXPECT_EQ(ui.conflictRows[0], (std::vector<std::string>{"'Mid' (line 11) meets 'Mid' in the database",
                                                            "'Near' (line 19) meets 'Near' in the database"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"Far", "Mid", "Near", "Up"}));
    EXPECT_EQ(db.rows()[0].columns[1], "1e9");
}

// Add New and the import ask one question of the database's names: a point
// meets another whose key is its name or key, or whose name is its name.
TEST_F(RefPoints, ImportMeetsTheNamesAddNewRefuses) {
    const struct Case {
        const char* what;
        const char *storedKey, *storedName;  // in the database
        const char *fileKey, *fileName;      // in the import file
        std::string row;                     // the conflict listed
    } cases[] = {
        {"name under another key", "Roof", "Roof", "R2", "Roof", "'Roof' (line 3) meets 'Roof' in the database"},
        {"a stored key that is not the name", "K1", "Roof", "Roof", "Roof",
         "'Roof' (line 3) meets 'Roof' in the database"},
        {"names in other letter case", "K1", "roof", "R2", "ROOF", "'ROOF' (line 3) meets 'roof' in the database"},
        {"a name that is a stored key", "Roof", "Mast", "R2", "roof", "'roof' (line 3) meets 'Roof' in the database"},
    };
    for (const Case& c : cases) {
        for (const Choice choice : {Choice::Replace, Choice::KeepBoth, Choice::Skip}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(static_cast<int>(choice)));
            std::filesystem::remove(storePath);
            platform::RegDocument doc;
            const std::string key = kDb + "\\" + c.storedKey;
            for (const auto& [name, value] : {std::pair<const char*, const char*>{"name", c.storedName},
                                              {"x", "1"},
                                              {"y", "2"},
                                              {"z", "3"},
                                              {"txt", "stored"}})
                ASSERT_TRUE(doc.setString(key, name, value));
            ASSERT_FALSE(platform::RegStore(storePath).save(doc));
            // Add New takes the file's name as taken.
            sink.clear();
            add({c.fileName, "5", "6", "7", ""});
            EXPECT_EQ(lastMessage(), RefText::kNameExists);

            ui.conflictRows.clear();
            ui.conflictChoice = choice;
            ui.files = {
                dir.write("named.reg", importedFile(pointSection(c.fileKey, c.fileName, "9", "filed"))).string()};
            db.onImport(ui);
            ASSERT_EQ(ui.conflictRows.size(), 1u);
            EXPECT_EQ(ui.conflictRows[0], std::vector<std::string>{c.row});
            std::vector<std::string> want = {std::string(c.storedName) + " 1 stored"};
            if (choice == Choice::Replace) want = {std::string(c.fileName) + " 9 filed"};
            if (choice == Choice::KeepBoth) want.push_back(std::string(c.fileName) + " (2) 9 filed");
            std::vector<std::string> got = rowSummary(db);
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);
        }
    }
}

// A value of another type goes on over lines that may begin with "[": they
// are not sections, so they meet no name and are never rewritten.
TEST_F(RefPoints, AContinuationLineIsNoSection) {
    add({"Roof", "1", "2", "3", "mine"});
    add({"A", "1", "2", "3", "mine"});
    const std::string blob = "hex:00,\\\r\n  [" + kDb + "\\Roof]";
    const std::string fileText =
        importedFile("[" + kDb + "\\A]\n\"name\"=\"A\"\n\"x\"=\"4\"\n\"y\"=\"5\"\n" +
                     "\"z\"=\"6\"\n\"txt\"=\"filed\"\n\"blob\"=hex:00,\\\n  [" + kDb + "\\Roof]\n\n[" + kDb +
                     "\\B]\n\"name\"=\"B\"\n\"x\"=\"1\"\n\"y\"=\"2\"\n\"z\"=\"3\"\n");
    const std::string file = dir.write("continued.reg", fileText).string();
    const struct Case {
        Choice choice;
        std::string movedTo;  // the key that holds the file's A
    } cases[] = {{Choice::Replace, "A"}, {Choice::KeepBoth, "A (2)"}, {Choice::Skip, ""}};
    sink.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        ui.conflictRows.clear();
        ui.conflictChoice = c.choice;
        ui.files = {file};
        db.onImport(ui);
        ASSERT_EQ(ui.conflictRows.size(), 1u);
        EXPECT_EQ(ui.conflictRows[0], std::vector<std::string>{"'A' (line 3) meets 'A' in the database"});
        EXPECT_TRUE(sink.messages().empty()) << lastMessage();
        const platform::RegStore::Load load = platform::RegStore(storePath).load();
        if (!c.movedTo.empty()) {
            const platform::RegValue* value = load.document.findValue(kDb + "\\" + c.movedTo, "blob");
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->data, blob);
        }
        EXPECT_EQ(load.document.findValue(kDb + "\\Roof", "txt")->data, "mine");
        EXPECT_TRUE(load.document.hasKey(kDb + "\\B"));
        std::filesystem::remove(storePath);
        add({"Roof", "1", "2", "3", "mine"});
        add({"A", "1", "2", "3", "mine"});
        sink.clear();
    }
}

// The choice dialog lists the first 50 points whose names are taken and
// says how many more there are.
TEST_F(RefPoints, TheConflictListShowsFiftyAndCountsTheRest) {
    for (const std::size_t count : {std::size_t{50}, std::size_t{51}, std::size_t{120}}) {
        SCOPED_TRACE(count);
        std::filesystem::remove(storePath);
        platform::RegDocument doc;
        std::string body;
        for (std::size_t k = 0; k < count; ++k) {
            char name[24];
            std::snprintf(name, sizeof name, "P%03u", static_cast<unsigned>(k));
            for (const char* v : {"name", "x", "y", "z", "txt"})
                ASSERT_TRUE(doc.setString(kDb + "\\" + name, v, v[0] == 'n' ? name : "1"));
            body += pointSection(name, name, "4", "");
        }
        ASSERT_FALSE(platform::RegStore(storePath).save(doc));
        ui.conflictRows.clear();
        ui.conflictChoice = std::nullopt;
        ui.files = {dir.write("same.reg", importedFile(body)).string()};
        db.onImport(ui);
        ASSERT_EQ(ui.conflictRows.size(), 1u);
        const std::vector<std::string>& rows = ui.conflictRows[0];
        ASSERT_EQ(rows.size(), count > 50 ? 51u : 50u);
        EXPECT_EQ(rows[0], "'P000' (line 3) meets 'P000' in the database");
        EXPECT_EQ(rows[49], "'P049' (line 346) meets 'P049' in the database");
        if (count > 50) {
            EXPECT_EQ(rows[50], "and " + std::to_string(count - 50) + " more");
        }
    }
}

// ---- Points the list could not show ------------------------------------------------

// A point of an import file, one value a line, each value optional.
struct FilePoint {
    std::string key;
    std::vector<std::string> values;  // whole lines: "\"x\"=\"1\""
};

std::vector<std::string> wholeValues(const std::string& name, const std::string& x, const std::string& comment) {
    return {"\"name\"=\"" + name + "\"", "\"x\"=\"" + x + "\"", "\"y\"=\"2\"", "\"z\"=\"3\"",
            "\"txt\"=\"" + comment + "\""};
}

// The file's text; the lines of each point's key and values as numbered there.
std::string filePoints(const std::vector<FilePoint>& points, std::vector<std::size_t>* keyLines = nullptr) {
    std::string text = "REGEDIT4\n\n";
    std::size_t line = 2;
    for (const FilePoint& p : points) {
        text += "[" + kDb + "\\" + p.key + "]\n";
        if (keyLines != nullptr) keyLines->push_back(++line);
        for (const std::string& v : p.values) text += v + "\n", ++line;
        text += "\n", ++line;
    }
    return text;
}

// A point without its comment comes in with an empty one, new or over a
// point that had one, whatever the choice.
TEST_F(RefPoints, AnImportTakesAPointWithoutItsCommentAsOneWithAnEmptyComment) {
    const std::vector<std::string> noComment = {"\"name\"=\"Roof\"", "\"x\"=\"7\"", "\"y\"=\"2\"", "\"z\"=\"3\""};
    const struct Case {
        const char* what;
        bool stored;  // the database holds "Roof" with a comment
        Choice choice;
        std::vector<std::string> rows;  // "name x comment" of the points named Roof, after the import
    } cases[] = {
        {"new point", false, Choice::Replace, {"Roof 7 "}},
        {"over a point with a comment", true, Choice::Replace, {"Roof 7 "}},
        {"kept beside", true, Choice::KeepBoth, {"Roof 1.000000 mine", "Roof (2) 7 "}},
    };
    for (const Case& c : cases) {
        for (const std::size_t at : {0, 1, 2}) {  // before and after a whole point, alone
            SCOPED_TRACE(std::string(c.what) + (at == 2 ? ", alone" : at == 0 ? ", first" : ", last"));
            std::filesystem::remove(storePath);
            sink.clear();
            if (c.stored) add({"Roof", "1", "2", "3", "mine"});
            std::vector<FilePoint> points = {{"Mast", wholeValues("Mast", "1", "mast")}};
            if (at == 2) {
                points.clear();
            }
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(at, points.size())),
                          FilePoint{"Roof", noComment});
            ui.conflictChoice = c.choice;
            ui.files = {dir.write("nocomment.reg", filePoints(points)).string()};
            db.onImport(ui);
            std::vector<std::string> rows = rowSummary(db);
            std::erase_if(rows, [](const std::string& row) { return !row.starts_with("Roof"); });
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(db.rows().size(), c.rows.size() + (at == 2 ? 0 : 1)) << "and Mast beside";
            EXPECT_TRUE(sink.messages().empty() || sink.messages().back().text == RefText::kAdded) << lastMessage();
            // The store holds the empty comment, as Add New would write it.
            EXPECT_NE(storeText().find("\"z\"=\"3\"\r\n\"txt\"=\"\"\r\n"), std::string::npos) << storeText();
        }
    }
}

// A point the list could not show is refused at its line, whatever its
// place in the file, and nothing changes; one whose sections together
// hold it whole comes in.
TEST_F(RefPoints, AnImportRefusesAPointTheListCouldNotShowNamingTheLine) {
    const struct Case {
        const char* what;
        std::vector<std::string> values;
        std::size_t badValue;  // the refused value's index; its key line when past the values
        std::string reason;    // empty: accepted
    } cases[] = {
        {"a dword coordinate",
         {"\"name\"=\"Bad\"", "\"x\"=dword:00000001", "\"y\"=\"2\"", "\"z\"=\"3\"", "\"txt\"=\"\""},
         1,
         "a coordinate that is a dword, not a string"},
        {"a hex coordinate",
         {"\"name\"=\"Bad\"", "\"x\"=\"1\"", "\"y\"=\"2\"", "\"z\"=hex:33", "\"txt\"=\"\""},
         3,
         "a coordinate that is not a string"},
        {"a dword name",
         {"\"name\"=dword:00000007", "\"x\"=\"1\"", "\"y\"=\"2\"", "\"z\"=\"3\""},
         0,
         "a point name that is a dword, not a string"},
        {"a dword comment",
         {"\"name\"=\"Bad\"", "\"x\"=\"1\"", "\"y\"=\"2\"", "\"z\"=\"3\"", "\"txt\"=dword:00000000"},
         4,
         "a comment that is a dword, not a string"},
        {"no z",
         {"\"name\"=\"Bad\"", "\"x\"=\"1\"", "\"y\"=\"2\"", "\"txt\"=\"\""},
         9,
         "point 'Bad' has no \"z\" value, so the list could not show it"},
        {"no name",
         {"\"x\"=\"1\"", "\"y\"=\"2\"", "\"z\"=\"3\"", "\"txt\"=\"\""},
         9,
         "point 'Bad' has no \"name\" value, so the list could not show it"},
        {"nothing", {}, 9, "point 'Bad' has no \"name\", \"x\", \"y\" or \"z\" value, so the list could not show it"},
        {"a coordinate of 255 bytes",
         {"\"name\"=\"Bad\"", "\"x\"=\"1." + std::string(253, '0') + "\"", "\"y\"=\"2\"", "\"z\"=\"3\""},
         1,
         "a coordinate of more than 254 bytes"},
        {"a whole point without its comment", {"\"name\"=\"Bad\"", "\"x\"=\"1\"", "\"y\"=\"2\"", "\"z\"=\"3\""}, 0, ""},
    };
    add({"Stored", "1", "2", "3", "mine"});
    const std::string before = storeText();
    for (const Case& c : cases) {
        for (const std::size_t at : {0, 1, 2, 3}) {  // first, middle, last of three; alone
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(at));
            std::vector<FilePoint> points = {{"P1", wholeValues("P1", "1", "one")},
                                             {"P2", wholeValues("P2", "1", "two")}};
            if (at == 3) points.clear();
            const std::size_t place = std::min<std::size_t>(at, points.size());
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(place), FilePoint{"Bad", c.values});
            std::vector<std::size_t> keyLines;
            const std::string file = dir.write("bad.reg", filePoints(points, &keyLines)).string();
            const std::size_t line = keyLines[place] + (c.badValue < c.values.size() ? c.badValue + 1 : 0);
            sink.clear();
            ui.files = {file};
            db.onImport(ui);
            if (c.reason.empty()) {
                EXPECT_TRUE(sink.messages().empty()) << lastMessage();
                EXPECT_EQ(names(), at == 3 ? (std::vector<std::string>{"Bad", "Stored"})
                                           : (std::vector<std::string>{"Bad", "P1", "P2", "Stored"}));
                std::filesystem::remove(storePath);
                add({"Stored", "1", "2", "3", "mine"});
                continue;
            }
            ASSERT_EQ(sink.messages().size(), 1u);
            EXPECT_EQ(sink.messages()[0].text, "Line " + std::to_string(line) + " of '" + file +
                                                   "' can't be imported: " + c.reason + ".\nImport is aborted");
            EXPECT_EQ(sink.messages()[0].icon, MessageIcon::Stop);
            EXPECT_EQ(storeText(), before);
            EXPECT_EQ(names(), std::vector<std::string>{"Stored"});
        }
    }
    // Two sections of one point that together hold it whole: it comes in.
    sink.clear();
    ui.conflictChoice = Choice::Replace;
    ui.files = {dir.write("split.reg", filePoints({{"Split", {"\"name\"=\"Split\"", "\"x\"=\"1\""}},
                                                   {"P1", wholeValues("P1", "1", "one")},
                                                   {"SPLIT", {"\"y\"=\"2\"", "\"z\"=\"3\""}}}))
                    .string()};
    db.onImport(ui);
    ASSERT_EQ(ui.conflictRows.size(), 1u) << "the second spelling meets the first";
    EXPECT_EQ(names(), (std::vector<std::string>{"P1", "Split", "Stored"})) << lastMessage();
}

// A file point whose key is one stored point's and whose name is another's
// meets both, and the list names both; Replace removes the one under
// another key and nothing that is not listed. A point met that the list
// does not show says so.
TEST_F(RefPoints, AnImportPointMeetingOneStoredPointByKeyAndAnotherByNameListsBoth) {
    const std::vector<StoredPoint> stored = {{"A", "Alpha", "by key"},
                                             {"K2", "Roof", "by name"},
                                             {"K3", "roof", "by name too"},
                                             {"Roof", "Mast", "its key is the name"},
                                             {"Other", "Other", "untouched"}};
    const struct Case {
        Choice choice;
        std::vector<std::string> rows;  // "name x comment", after the import
    } cases[] = {
        {Choice::Replace, {"Roof 9 filed", "Other 1 untouched"}},
        {Choice::KeepBoth,
         {"Alpha 1 by key", "Roof (2) 9 filed", "Roof 1 by name", "roof 1 by name too", "Other 1 untouched",
          "Mast 1 its key is the name"}},
        {Choice::Skip,
         {"Alpha 1 by key", "Roof 1 by name", "roof 1 by name too", "Other 1 untouched", "Mast 1 its key is the name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        std::filesystem::remove(storePath);
        platform::RegDocument doc;
        for (const StoredPoint& p : stored)
            for (const auto& [name, value] : {std::pair<const char*, std::string>{"name", p.name},
                                              {"x", "1"},
                                              {"y", "2"},
                                              {"z", "3"},
                                              {"txt", p.comment}})
                ASSERT_TRUE(doc.setString(kDb + "\\" + p.key, name, value));
        // A point that lost its "z": met by its name, not listed.
        for (const char* v : {"name", "x", "y"})
            ASSERT_TRUE(doc.setString(kDb + "\\K4", v, v[0] == 'n' ? "ROOF" : "1"));
        ASSERT_FALSE(platform::RegStore(storePath).save(doc));
        sink.clear();
        ui.conflictRows.clear();
        ui.conflictChoice = c.choice;
        ui.files = {dir.write("both.reg", importedFile(pointSection("A", "Roof", "9", "filed"))).string()};
        db.onImport(ui);
        ASSERT_EQ(ui.conflictRows.size(), 1u);
        EXPECT_EQ(ui.conflictRows[0],
                  (std::vector<std::string>{
                      "'A' (line 3) meets 'A' in the database", "'Roof' (line 3) meets 'Roof' in the database",
                      "'Roof' (line 3) meets 'Roof' in the database", "'Roof' (line 3) meets 'roof' in the database",
                      "'Roof' (line 3) meets 'ROOF' in the database, a point not listed: it "
                      "has no \"z\" value"}));
        EXPECT_TRUE(sink.messages().empty()) << lastMessage();
        std::vector<std::string> rows = rowSummary(db), want = c.rows;
        std::sort(rows.begin(), rows.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(rows, want);
        // The keys left are those stored less the listed ones under other keys.
        const bool replaced = c.choice == Choice::Replace;
        EXPECT_EQ(platform::RegStore(storePath).load().document.hasKey(kDb + "\\K4"), !replaced);
        if (replaced) {
            EXPECT_EQ(shell::readRefPoints(db.store()).keyNames, (std::vector<std::string>{"A", "Other"}));
        }
    }
}

}  // namespace

// A point written in two sections with no value name in both, under one
// key in either letter case: named with both lines in the question, and
// one point whatever the answer, as the registry reads it; beside a stored
// point of its name the answer moves or leaves out both sections.
TEST_F(RefPoints, AnImportOfAPointWrittenInTwoSectionsNamesBothAndKeepsItWhole) {
    for (const std::string twin : {"Mast", "MAST"}) {
        // Mast's name and x at line 3, Roof at line 7, the rest of Mast at line 14.
        const std::string fileText = importedFile("[" + kDb + "\\Mast]\n\"name\"=\"Mast\"\n\"x\"=\"20\"\n\n" +
                                                  pointSection("Roof", "Roof", "5", "roof") + "[" + kDb + "\\" + twin +
                                                  "]\n\"y\"=\"2\"\n\"z\"=\"3\"\n\"txt\"=\"later\"\n\n");
        const std::string file = dir.write("split.reg", fileText).string();
        const std::string joined = "'" + twin +
                                   "' (line 14) meets 'Mast' (line 3) earlier in the file, whose values it adds to: "
                                   "one point, whatever the answer";
        const struct Case {
            bool stored;  // the database holds "Mast"
            std::optional<Choice> choice;
            std::vector<std::string> rows;  // "name x comment", after the import
        } cases[] = {
            {false, std::nullopt, {}},
            {false, Choice::Replace, {"Mast 20 later", "Roof 5 roof"}},
            {false, Choice::KeepBoth, {"Mast 20 later", "Roof 5 roof"}},
            {false, Choice::Skip, {"Mast 20 later", "Roof 5 roof"}},
            {true, Choice::Replace, {"Mast 20 later", "Roof 5 roof"}},
            {true, Choice::KeepBoth, {"Mast 1.000000 mine", "Mast (2) 20 later", "Roof 5 roof"}},
            {true, Choice::Skip, {"Mast 1.000000 mine", "Roof 5 roof"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(twin + (c.stored ? " stored " : " ") +
                         std::to_string(c.choice ? static_cast<int>(*c.choice) : -1));
            std::filesystem::remove(storePath);
            db.onInit();
            if (c.stored) add({"Mast", "1", "2", "3", "mine"});
            sink.clear();
            ui.conflictRows.clear();
            ui.conflictChoice = c.choice;
            ui.files = {file};
            db.onImport(ui);
            ASSERT_EQ(ui.conflictRows.size(), 1u) << "asked before anything changed";
            std::vector<std::string> asked = {joined};
            if (c.stored) asked.insert(asked.begin(), "'Mast' (line 3) meets 'Mast' in the database");
            EXPECT_EQ(ui.conflictRows[0], asked);
            EXPECT_TRUE(sink.messages().empty()) << lastMessage();
            EXPECT_EQ(rowSummary(db), c.rows);
        }
    }
}
