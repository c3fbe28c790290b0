/*
 * Drives the loading and saving of the general settings against a real store file in a temporary
 * folder. Loading tests write the file's text, call startSettings and compare the block, the
 * channels' copies, the view's calls and the messages with what is expected. Saving tests send an
 * edit, either built from a whole block or taken from the settings page, through saveSettings and
 * compare the file byte for byte. The last test drives a headless view instead, to show that
 * channel copies wait until its loading worker has ended. Files, settings and messages are checked
 * as whole texts, so a change of order, wording or line ending fails here.
 */
#include "app/shell/general_settings.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/settings_page.h"
#include "platform/message_sink.h"
#include "settings_test_util.h"
#include "support/small_disk.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using model::GeneralSettings;
using platform::MessageIcon;
using settingstest::describe;
using shell::SettingsLoad;

constexpr const char* kHeader = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n";

// Records what the settings ask of the view.
class RecordingView final : public shell::SettingsView {
public:
    // Kept in call order, so a test can require that the fonts are made before the plots are
    // redrawn.
    std::vector<std::string> calls;
    void createPlotFonts(bool bigFonts) override { calls.push_back(bigFonts ? "fonts big" : "fonts normal"); }
    void redrawAllPanels() override { calls.push_back("redraw"); }
};

// A view, a workspace and a store file in a fresh folder.
struct Rig {
    // The order of the members matters, as they are initialised in the order they are declared:
    // path needs dir, store needs path, channels needs workspace, and context needs all of these
    // and the view. The sink must come before its installation, which is then undone first when
    // the rig is destroyed.
    testsupport::TempDir dir;
    std::filesystem::path path = dir.path() / "Skarvelin" / "registry.reg";
    platform::RegStore store{path.string()};
    std::unique_ptr<model::Workspace> workspace = std::make_unique<model::Workspace>();
    shell::ChannelSettingsSync channels{*workspace};
    RecordingView view;
    shell::SettingsContext context{*workspace, store, channels, &view};
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink install{sink};

    // Gives the live block inside the workspace, not a copy, so a test that assigns to it changes
    // what the next load or save starts from.
    GeneralSettings& block() { return workspace->settings; }
    // Can be called again in the same test to play another window's save, since create_directories
    // accepts a folder that is already there. The name given to dir.write must stay in step with
    // path, or the store would look at a different file.
    void writeFile(const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        dir.write("Skarvelin/registry.reg", text);
    }
    // Reads the disk at each call, so the comparisons see what was really stored and not what the
    // store object remembers.
    std::string file() const { return testsupport::readAll(path); }
    void expectChannelsEqualBlock() {
        for (const model::ChannelRecord& c : workspace->channels)
            EXPECT_EQ(describe(c.settings), describe(workspace->settings));
    }
};

// The block of a first start: the defaults over a zero block, then 2.
GeneralSettings startBlock() {
    // Default construction already gives the settings' defaults, for example 900 for MP_MOVAVER,
    // 50 for MATH_MA and 2 for MATH_DERIVATIVE_ORDER.
    GeneralSettings s;
    // A start ends with 2 here whatever the file holds: the cases below that store 2 and 7 both
    // expect this block unchanged.
    s.USE_CALC_ELAZ_CHECK = 2;
    return s;
}

// The three numbers are set to zero by hand because empty braces still give them their defaults.
// PDB_CHECK starts at 1 to show that the defaults also clear a switch that is on, while
// UTC_LEGEND_CHECK must come through untouched.
TEST(GeneralSettings, DefaultsOverAZeroBlock) {
    GeneralSettings s{};
    s.MP_MOVAVER = 0;
    s.MATH_MA = 0;
    s.MATH_DERIVATIVE_ORDER = 0;
    s.PDB_CHECK = 1;
    s.UTC_LEGEND_CHECK = 1;
    shell::setDefaultSettings(s);
    GeneralSettings expected;
    expected.UTC_LEGEND_CHECK = 1;  // not a field the defaults touch
    EXPECT_EQ(describe(s), describe(expected));
}

// Each case gives the text of a store file and what a start makes of it. A bad value costs only
// itself, but a line that can't be parsed also takes the rest of its section along. Only the
// Corrupted outcome brings a message; NoKey and Loaded are silent.
TEST(GeneralSettings, StartUpTable) {
    // The two lengths lie on either side of the limit for TPS_SKIP: 511 bytes are taken whole,
    // while 600 are refused and leave the text empty instead of being cut to fit.
    const std::string tps600(600, 'x');
    const std::string tps511(511, 'y');
    // The file holds hex and the messages show decimals: 0x103 is reported as 259 and 0x3e9 as
    // 1001. The far values also show that the whole dword is judged, since the low bytes of 0x103
    // and 0x20a, 3 and 10, would lie inside their ranges.
    const struct Case {
        const char* name;
        // With nullopt no file is written at all, so the start also meets a missing folder.
        std::optional<std::string> file;
        SettingsLoad outcome;
        // Applied to a fresh startBlock() for each case, so a case lists only what the file
        // changes. An empty function means that the start leaves nothing but defaults.
        std::function<void(GeneralSettings&)> expect;  // changes to the start block
        std::vector<std::string> viewCalls;
        // Each part is searched for anywhere in the text. Parts that end in a blank line also show
        // that no further value is named after the last one listed.
        std::vector<std::string> said{};  // parts of the one message after its first line
    } cases[] = {
        {"no file", std::nullopt, SettingsLoad::NoKey, [](GeneralSettings&) {}, {}},
        {"no settings key",
         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPoints]\r\n\"P\"=\"1 2 3\"\r\n",
         SettingsLoad::NoKey,
         [](GeneralSettings&) {},
         {}},
        // A line that does not parse is left out with the lines after it in
        // its section (they may be another key's), each setting named.
        {"file that does not parse",
         std::string(kHeader) + "\"PDB_CHECK\"=dword:1x\r\n\"UTC_LEGEND_CHECK\"=dword:00000001\r\n",
         SettingsLoad::Corrupted,
         [](GeneralSettings&) {},
         {},
         {"Line 4: a dword without one to eight hex digits.", "2 lines were left out",
          "the settings PDB_CHECK and UTC_LEGEND_CHECK are not read: they keep their defaults."}},
        // After the last setting, a bad line takes nothing along.
        {"last line does not parse",
         std::string(kHeader) + "\"UTC_LEGEND_CHECK\"=dword:00000001\r\n\"PDB_CHECK\"=dword:1x\r\n",
         SettingsLoad::Corrupted,
         [](GeneralSettings& s) { s.UTC_LEGEND_CHECK = 1; },
         {},
         {"Line 5: a dword without one to eight hex digits.", "1 line was left out"}},
        // A switch above 1 keeps its default alone; the values after it are read.
        {"stored PDB_CHECK of 2",
         std::string(kHeader) + "\"UTC_LEGEND_CHECK\"=dword:00000001\r\n\"PDB_CHECK\"=dword:00000002\r\n"
                                "\"MP_MOVAVER\"=dword:00000258\r\n\"BIG_FONT_CHECK\"=dword:00000001\r\n",
         SettingsLoad::Corrupted,
         [](GeneralSettings& s) { s.UTC_LEGEND_CHECK = 1, s.MP_MOVAVER = 600, s.BIG_FONT_CHECK = 1; },
         {"fonts big"},
         {"Line 5: PDB_CHECK is 2, not 0 or 1; 0 is used."}},
        {"corrupted switch after others",
         std::string(kHeader) + "\"PDB_CHECK\"=dword:00000001\r\n\"UTC_LEGEND_CHECK\"=dword:00000001\r\n"
                                "\"XSIG_CHECK\"=dword:00000005\r\n\"MP_MOVAVER\"=dword:00000258\r\n",
         SettingsLoad::Corrupted,
         [](GeneralSettings& s) { s.PDB_CHECK = 1, s.UTC_LEGEND_CHECK = 1, s.MP_MOVAVER = 600; },
         {},
         {"Line 6: XSIG_CHECK is 5, not 0 or 1; 0 is used."}},
        {"stored USE_CALC_ELAZ_CHECK of 2",
         std::string(kHeader) + "\"USE_CALC_ELAZ_CHECK\"=dword:00000002\r\n",
         SettingsLoad::Loaded,
         [](GeneralSettings&) {},
         {}},
        {"stored USE_CALC_ELAZ_CHECK of 7",
         std::string(kHeader) + "\"USE_CALC_ELAZ_CHECK\"=dword:00000007\r\n",
         SettingsLoad::Loaded,
         [](GeneralSettings&) {},
         {}},
        // A number outside its page's range keeps its default and is named,
        // as a bad switch is: beyond it by far, and just beyond either end
        // at the first, a middle and the last place, alone and beside another.
        {"page ranges at their ends are taken",
         std::string(kHeader) + "\"PLOT_REF_ID\"=dword:00000005\r\n\"MATH_DERIVATIVE_ORDER\"=dword:0000000a\r\n"
                                "\"MATH_MA\"=dword:00000001\r\n\"MP_MOVAVER\"=dword:00000002\r\n",
         SettingsLoad::Loaded,
         [](GeneralSettings& s) { s.PLOT_REF_ID = 5, s.MATH_DERIVATIVE_ORDER = 10, s.MATH_MA = 1, s.MP_MOVAVER = 2; },
         {}},
        {"values far beyond the page's ranges",
         std::string(kHeader) + "\"PLOT_REF_ID\"=dword:00000103\r\n\"MATH_DERIVATIVE_ORDER\"=dword:0000020a\r\n"
                                "\"MATH_MA\"=dword:12345678\r\n\"MP_MOVAVER\"=dword:ffffffff\r\n",
         SettingsLoad::Corrupted,
         [](GeneralSettings&) {},
         {},
         {"Line 4: PLOT_REF_ID is 259, not in [0 - 5]; 0 is used.\n"
          "Line 5: MATH_DERIVATIVE_ORDER is 522, not in [2 - 10]; 2 is used.\n"
          "Line 6: MATH_MA is 305419896, not in [1 - 10000]; 50 is used.\n"
          "Line 7: MP_MOVAVER is 4294967295, not in [2 - 1000]; 900 is used.\n"}},
        {"just beyond, first",
         std::string(kHeader) + "\"PLOT_REF_ID\"=dword:00000006\r\n\"MATH_DERIVATIVE_ORDER\"=dword:00000003\r\n"
                                "\"MATH_MA\"=dword:00000014\r\n\"MP_MOVAVER\"=dword:00000258\r\n",
         SettingsLoad::Corrupted,
         [](GeneralSettings& s) { s.MATH_DERIVATIVE_ORDER = 3, s.MATH_MA = 20, s.MP_MOVAVER = 600; },
         {},
         {"\nLine 4: PLOT_REF_ID is 6, not in [0 - 5]; 0 is used.\n\n"}},
        {"just beyond, in the middle",
         std::string(kHeader) + "\"PLOT_REF_ID\"=dword:00000001\r\n\"MATH_DERIVATIVE_ORDER\"=dword:00000001\r\n"
                                "\"MATH_MA\"=dword:00000000\r\n\"MP_MOVAVER\"=dword:00000258\r\n",
         SettingsLoad::Corrupted,
         [](GeneralSettings& s) { s.PLOT_REF_ID = 1, s.MP_MOVAVER = 600; },
         {},
         {"\nLine 5: MATH_DERIVATIVE_ORDER is 1, not in [2 - 10]; 2 is used.\n"
          "Line 6: MATH_MA is 0, not in [1 - 10000]; 50 is used.\n\n"}},
        {"just beyond, last, beside a bad switch",
         std::string(kHeader) + "\"PLOT_REF_ID\"=dword:00000002\r\n\"MATH_MA\"=dword:00002710\r\n"
                                "\"PDB_CHECK\"=dword:00000003\r\n\"MP_MOVAVER\"=dword:000003e9\r\n",
         SettingsLoad::Corrupted,
         [](GeneralSettings& s) { s.PLOT_REF_ID = 2, s.MATH_MA = 10000; },
         {},
         {"\nLine 6: PDB_CHECK is 3, not 0 or 1; 0 is used.\n"
          "Line 7: MP_MOVAVER is 1001, not in [2 - 1000]; 900 is used.\n\n"}},
        {"switches and fonts",
         std::string(kHeader) + "\"BIG_FONT_CHECK\"=dword:00000001\r\n\"CLOKS_METER_CHECK\"=dword:00000001\r\n"
                                "\"INVERT_TPS_DOPPLER_CHECK\"=dword:00000001\r\n\"TPS_AGE_COR_SOURCE\"=dword:1\r\n",
         SettingsLoad::Loaded,
         [](GeneralSettings& s) {
             // Of these four switches only BIG_FONT_CHECK reaches the view; the others change the
             // block alone. The last one is stored as dword:1, which shows that a single hex digit
             // is enough.
             s.BIG_FONT_CHECK = 1, s.CLOKS_METER_CHECK = 1, s.INVERT_TPS_DOPPLER_CHECK = 1, s.TPS_AGE_COR_SOURCE = 1;
         },
         {"fonts big"}},
        {"values of another type are skipped",
         std::string(kHeader) +
             "\"PDB_CHECK\"=\"1\"\r\n\"MP_MOVAVER\"=hex:58,02,00,00\r\n\"TPS_SKIP\"=dword:00000001\r\n",
         SettingsLoad::Corrupted,
         [](GeneralSettings&) {},
         {},
         {"Line 4: PDB_CHECK is not a dword value; 0 is used.\nLine 5: MP_MOVAVER is not a dword value; 900 is "
          "used.\nLine 6: TPS_SKIP is not a string value; \"\" is used."}},
        {"TPS_SKIP of 600 bytes is skipped",
         std::string(kHeader) + "\"TPS_SKIP\"=\"" + tps600 + "\"\r\n",
         SettingsLoad::Corrupted,
         [](GeneralSettings&) {},
         {},
         {"Line 4: TPS_SKIP is longer than 511 bytes; \"\" is used."}},
        {"TPS_SKIP of 511 bytes is taken",
         std::string(kHeader) + "\"TPS_SKIP\"=\"" + tps511 + "\"\r\n",
         SettingsLoad::Loaded,
         [t = tps511](GeneralSettings& s) { model::setFixedText(s.TPS_SKIP, t); },
         {}},
        {"names in other letter case",
         "REGEDIT4\n\n[hkey_current_user\\software\\skarvelin\\settings]\n\"pdb_check\"=dword:00000001\n"
         "\"Tps_Skip\"=\"RD,\\\"\xC3\xA9\\\"\"\n",
         SettingsLoad::Loaded,
         [](GeneralSettings& s) { s.PDB_CHECK = 1, model::setFixedText(s.TPS_SKIP, "RD,\"\xC3\xA9\""); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case gives it its own folder, view and message sink, so nothing is
        // carried over from the case before.
        Rig rig;
        if (c.file) rig.writeFile(*c.file);
        // The block starts all zero, the channels with something else.
        rig.block() = GeneralSettings{};
        // Zero lies below the allowed range of all three numbers, so a start that left one of them
        // alone would show up in the comparison.
        rig.block().MP_MOVAVER = rig.block().MATH_MA = 0;
        rig.block().MATH_DERIVATIVE_ORDER = 0;
        // Makes the channels differ from the block beforehand. In the cases that end with
        // PDB_CHECK at 0, such as the one without a file, a copy that was not refreshed would
        // still hold 1.
        for (model::ChannelRecord& ch : rig.workspace->channels) ch.settings.PDB_CHECK = 1;

        EXPECT_EQ(shell::startSettings(rig.context), c.outcome);
        GeneralSettings expected = startBlock();
        c.expect(expected);
        // Good values must survive beside bad ones. With PDB_CHECK stored as 2, the switch falls
        // back to 0, while UTC_LEGEND_CHECK is read as 1 and 0x258 gives 600 for MP_MOVAVER.
        EXPECT_EQ(describe(rig.block()), describe(expected));
        rig.expectChannelsEqualBlock();
        // The exact comparison also shows what is not asked for: a start with normal fonts makes
        // no call to the view, and no start asks for a redraw.
        EXPECT_EQ(rig.view.calls, c.viewCalls);

        const auto messages = rig.sink.messages();
        if (c.outcome == SettingsLoad::Corrupted) {
            // One message covers the whole load, even when four values are bad. The test must stop
            // here if the count is wrong, because messages[0] is read next.
            ASSERT_EQ(messages.size(), 1u);
            const std::string& text = messages[0].text;
            EXPECT_TRUE(text.starts_with("Settings in regestry are corrupted!\n\nFile: " + rig.path.string() + "\n"))
                << text;
            for (const std::string& part : c.said) EXPECT_NE(text.find(part), std::string::npos) << text;
            // The user is told of the backup at load time because the damaged file is still
            // untouched then; it is the next save that would replace it.
            EXPECT_NE(text.find("Before the next save the file is kept as " + rig.path.string() + ".bak."),
                      std::string::npos)
                << text;
            EXPECT_EQ(messages[0].caption, "Error");
            EXPECT_EQ(messages[0].icon, MessageIcon::Stop);
        } else {
            // A first start without a file or without the settings key is normal and must not
            // alarm the user.
            EXPECT_TRUE(messages.empty());
        }
        // Loading never writes the file.
        if (c.file) {
            // Holds for corrupted files too: the defaults used in place of bad values stay in
            // memory and are not written back.
            EXPECT_EQ(rig.file(), *c.file);
        }
    }
}

// Every field away from its default, in the order and types of a save.
GeneralSettings changedBlock() {
    // The numbers must stay inside the page's ranges, since the save test reads them back and
    // expects Loaded. PLOT_REF_ID 5 and MATH_MA 10000 sit exactly on their upper ends. Switches
    // not set here stay 0 and are saved as zeros.
    GeneralSettings s;
    s.UTC_LEGEND_CHECK = 1;
    // Must be 2, because a start puts 2 here anyway and any other value would not compare equal
    // after being read back.
    s.USE_CALC_ELAZ_CHECK = 2;
    s.PDB_CHECK = 1;
    s.BIG_FONT_CHECK = 1;
    s.XSIG_CHECK = 1;
    s.PHASEDD_GLOBIAS_CHECK = 1;
    s.MP_MOVAVER = 600;
    s.PLOT_REF_ID = 5;
    s.MATH_MA = 10000;
    s.MATH_DERIVATIVE_ORDER = 3;
    s.MATH_FULL_DERIVATIVES = 1;
    // Holds a quote, a backslash and a two-byte UTF-8 character. In the file the quotes and the
    // backslash each get a backslash in front, while the two bytes are stored as they are.
    model::setFixedText(s.TPS_SKIP, "RD,\"C:\\x\" \xC3\xA9");
    return s;
}

// The exact bytes of a save into an empty store. The order of the lines is the save's own and
// differs from that of the assignments above. Numbers are stored as eight hex digits, so 600
// becomes 00000258 and 10000 becomes 00002710, and a blank line closes the section.
const std::string kChangedFile = std::string(kHeader) +
                                 "\"UTC_LEGEND_CHECK\"=dword:00000001\r\n"
                                 "\"ORBITS_CALC_CHECK\"=dword:00000000\r\n"
                                 "\"SA_POSITION_CALC_CHECK\"=dword:00000000\r\n"
                                 "\"USE_CALC_CLOCK_CHECK\"=dword:00000000\r\n"
                                 "\"INVERT_TPS_DOPPLER_CHECK\"=dword:00000000\r\n"
                                 "\"USE_CALC_ELAZ_CHECK\"=dword:00000002\r\n"
                                 "\"PDB_CHECK\"=dword:00000001\r\n"
                                 "\"XSIG_CHECK\"=dword:00000001\r\n"
                                 "\"CODE_PHASE_METER_CHECK\"=dword:00000000\r\n"
                                 "\"PHASE_PHASE_CYCLE_CHECK\"=dword:00000000\r\n"
                                 "\"CLOKS_METER_CHECK\"=dword:00000000\r\n"
                                 "\"BIG_FONT_CHECK\"=dword:00000001\r\n"
                                 "\"EPH_ALM_SV_CHECK\"=dword:00000000\r\n"
                                 "\"PHASEDD_MM_CHECK\"=dword:00000000\r\n"
                                 "\"PHASEDD_GLOBIAS_CHECK\"=dword:00000001\r\n"
                                 "\"MP_MOVAVER\"=dword:00000258\r\n"
                                 "\"PLOT_REF_ID\"=dword:00000005\r\n"
                                 "\"MATH_DERIVATIVE_ORDER\"=dword:00000003\r\n"
                                 "\"MATH_MA\"=dword:00002710\r\n"
                                 "\"TPS_SKIP\"=\"RD,\\\"C:\\\\x\\\" \xC3\xA9\"\r\n"
                                 "\"MATH_FULL_DERIVATIVES\"=dword:00000001\r\n"
                                 "\"TPS_AGE_COR_SOURCE\"=dword:00000000\r\n"
                                 "\r\n";

// The rig starts without a file or its folder, so the first save has to create both.
TEST(GeneralSettings, SaveWritesOrderAndTypesAndAppliesEverywhere) {
    Rig rig;
    const GeneralSettings page = changedBlock();
    // The edit carries every value of the block, so switches that are still 0 are written out as
    // well.
    const shell::SettingsEdit edit = settingstest::everyValueEdit(page);
    EXPECT_EQ(shell::saveSettings(rig.context, &edit), 1);
    EXPECT_EQ(rig.file(), kChangedFile);
    EXPECT_EQ(describe(rig.block()), describe(page));
    rig.expectChannelsEqualBlock();
    // The redraw has to come after the fonts, so that the plots are drawn with the new size.
    EXPECT_EQ(rig.view.calls, (std::vector<std::string>{"fonts big", "redraw"}));
    EXPECT_TRUE(rig.sink.messages().empty());

    // A second save gives the same bytes; a start reads the block back.
    EXPECT_EQ(shell::saveSettings(rig.context, &edit), 1);
    EXPECT_EQ(rig.file(), kChangedFile);
    // A separate rig with its own folder, so the file's text is the only thing that passes from
    // the save to the start.
    Rig next;
    next.writeFile(rig.file());
    // Loaded rather than Corrupted means that each saved value passes the checks of a load. The
    // comparison after it shows that the escaped text comes back unchanged.
    EXPECT_EQ(shell::startSettings(next.context), SettingsLoad::Loaded);
    EXPECT_EQ(describe(next.block()), describe(page));
}

// The comment, the other section and the unknown hex value must all survive a save. The input
// mixes line endings, and the saved file uses \r\n throughout.
TEST(GeneralSettings, SaveKeepsWhatElseTheFileHolds) {
    Rig rig;
    const std::string points =
        "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPoints]\r\n\"Site A\"=\"47.1 8.2 500\"\r\n\r\n";
    // Cutting two characters removes the blank line at the end of points, so the settings section
    // follows its last value directly. The save puts that blank line back, which is why the
    // expected text uses points whole.
    rig.writeFile("REGEDIT4\n\n; by hand\n\n" + points.substr(0, points.size() - 2) +
                  "[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\n\"Extra\"=hex:01,02\n"
                  "\"MP_MOVAVER\"=dword:00000384\n");
    const shell::SettingsEdit edit = settingstest::everyValueEdit(changedBlock());
    ASSERT_EQ(shell::saveSettings(rig.context, &edit), 1);
    // The settings values replace their namesakes in place; the new ones follow.
    const std::string movaver = "\"MP_MOVAVER\"=dword:00000258\r\n";
    // The expected tail is built from the full save: the header is dropped, and the MP_MOVAVER
    // line is taken out because it stays in its old place after Extra, with 0x384 (900) replaced
    // by 0x258 (600).
    std::string newValues = kChangedFile.substr(std::string_view(kHeader).size());
    // The text in movaver must match the line in kChangedFile exactly. Otherwise find returns npos
    // and erase throws.
    newValues.erase(newValues.find(movaver), movaver.size());
    const std::string expected = "REGEDIT4\r\n\r\n; by hand\r\n\r\n" + points +
                                 "[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n\"Extra\"=hex:01,02\r\n" +
                                 movaver + newValues;
    EXPECT_EQ(rig.file(), expected);
}

// Takes the place of the store's rename. It has to set errno as well as return -1, because the
// expected message ends with the text for EIO, "Input/output error".
int failingRename(const char*, const char*) {
    errno = EIO;
    return -1;
}

// A failed save returns 0, leaves the file alone and gives one message, yet the new settings still
// take effect in the block and the channels. Trouble with the file and text that can't be stored
// have different first lines. The lock file is expected to remain in the folder.
TEST(GeneralSettings, FailedSavesAreReportedAndKeepTheFile) {
    const std::string oldFile = std::string(kHeader) + "\"PDB_CHECK\"=dword:00000000\r\n\r\n";
    // The message: the old text, then the file and the reason.
    const struct Case {
        const char* name;
        // Receives the rig and the page: the first cases change the file or the store, the last
        // two put text on the page that can't be stored.
        std::function<void(Rig&, GeneralSettings&)> arrange;
        const char* message;
        // A function and not a fixed text, because the path is known only once the case's rig
        // exists.
        std::function<std::string(const Rig&)> reason;
    } cases[] = {
        {"file that cannot be read",
         [](Rig& rig, GeneralSettings&) {
             // A folder under the file's name makes reading fail. The save must then refuse, as it
             // can't know what it would be replacing.
             std::filesystem::remove(rig.path);
             std::filesystem::create_directory(rig.path);
         },
         "Error occured while saving Settings in the regestry",
         [](const Rig& rig) {
             return rig.path.string() + ": Is a directory; it is not replaced while it can't be read";
         }},
        {"file the user made read-only",
         [](Rig& rig, GeneralSettings&) {
             // Only the file loses its write permission, not the folder. A rename needs just the
             // folder to be writable, so the save has to look at the file's own permission to
             // respect the user's choice.
             std::filesystem::permissions(rig.path, std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::remove);
         },
         "Error occured while saving Settings in the regestry",
         [](const Rig& rig) {
             return rig.path.string() + ": the file is read-only (its write permission is off); it is not replaced";
         }},
        {"rename fails", [](Rig& rig, GeneralSettings&) { rig.store.setRenameFunction(&failingRename); },
         "Error occured while saving Settings in the regestry",
         [](const Rig& rig) { return rig.path.string() + ": Input/output error"; }},
        {"text with a line break", [](Rig&, GeneralSettings& page) { model::setFixedText(page.TPS_SKIP, "RD\nLT"); },
         "Error occured while updating record",
         [](const Rig& rig) {
             return "TPS_SKIP can't be kept in " + rig.path.string() +
                    ": it holds a line break, a zero byte or bytes that are not UTF-8";
         }},
        {"text that is not UTF-8", [](Rig&, GeneralSettings& page) { model::setFixedText(page.TPS_SKIP, "RD\xFF"); },
         "Error occured while updating record",
         [](const Rig& rig) {
             // The byte 0xFF never occurs in valid UTF-8, so this text is refused with the same
             // reason as the line break.
             return "TPS_SKIP can't be kept in " + rig.path.string() +
                    ": it holds a line break, a zero byte or bytes that are not UTF-8";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.writeFile(oldFile);
        GeneralSettings page = changedBlock();
        // Must run after the old file is written, since some cases change that file, and before
        // the edit is built, since others change the page.
        c.arrange(rig, page);
        // Read after the arrangement, so the comparison is with the state that the save actually
        // met.
        const std::string before = rig.file();
        const shell::SettingsEdit edit = settingstest::everyValueEdit(page);
        EXPECT_EQ(shell::saveSettings(rig.context, &edit), 0);
        EXPECT_EQ(rig.file(), before);
        // No temporary file stays beside it.
        EXPECT_EQ(testsupport::folderNames(rig.path.parent_path()),
                  (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
        const auto messages = rig.sink.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, std::string(c.message) + "\n" + c.reason(rig));
        // A failed save shows no caption, unlike the message of a corrupted load, which has
        // "Error".
        EXPECT_EQ(messages[0].caption, "");
        EXPECT_EQ(messages[0].icon, MessageIcon::Stop);
        // The block holds the new values, the channels copy them; fonts and
        // plots stay as they were.
        EXPECT_EQ(describe(rig.block()), describe(page));
        rig.expectChannelsEqualBlock();
        EXPECT_TRUE(rig.view.calls.empty());
    }
}

// A settings change sent without the page's values (the satellite-status
// filter's apply) writes nothing: the store keeps what other windows saved.
TEST(GeneralSettings, SaveWithoutThePagesValuesWritesNothing) {
    // The file holds 0x7b, which is 123, and the block 600. Both must keep their own value: the
    // save neither writes the block out nor reads the file into it.
    Rig rig;
    const std::string stored = std::string(kHeader) + "\"MP_MOVAVER\"=dword:0000007b\r\n\r\n";
    rig.writeFile(stored);
    rig.block() = changedBlock();
    // Without an edit the call still counts as a success and still passes the block on to the
    // channels and the view.
    EXPECT_EQ(shell::saveSettings(rig.context, nullptr), 1);
    EXPECT_EQ(rig.file(), stored);
    EXPECT_EQ(describe(rig.block()), describe(changedBlock()));
    rig.expectChannelsEqualBlock();
    EXPECT_EQ(rig.view.calls, (std::vector<std::string>{"fonts big", "redraw"}));
}

// The page writes only what it changed, over the store as it stands; the
// block becomes what was stored with the page's change over it. The page
// shows the stored settings when it opens, not the window's old block.
TEST(GeneralSettings, SaveWritesOnlyThePagesChanges) {
    Rig rig;
    rig.writeFile(std::string(kHeader) + "\"MP_MOVAVER\"=dword:0000007b\r\n\"Extra\"=dword:00000001\r\n\r\n");
    rig.block() = startBlock();  // this window started before MP_MOVAVER 123 was saved
    shell::SettingsPage page;
    // The form is filled from the store, so it shows 123 although the block still holds 900.
    // Filled from the block, it would offer the user an outdated number.
    shell::SettingsForm form = page.show(shell::storedSettings(rig.context));
    EXPECT_EQ(form.MP_MOVAVER, "123");
    form.MATH_MA = "77";
    form.CLOKS_METER_CHECK = true;
    // Plays the user's OK: the form is turned into the text that the page hands back, and accept
    // makes an edit of what differs from the values shown.
    std::optional<std::string> finRes = shell::settingsFormResult(form);
    ASSERT_TRUE(page.accept(finRes));
    const std::optional<shell::SettingsEdit> edit = page.takeEdit();
    ASSERT_TRUE(edit);
    // Meanwhile another window saves MATH_DERIVATIVE_ORDER 4.
    rig.writeFile(std::string(kHeader) +
                  "\"MP_MOVAVER\"=dword:0000007b\r\n\"Extra\"=dword:00000001\r\n"
                  "\"MATH_DERIVATIVE_ORDER\"=dword:00000004\r\n\r\n");
    // The save reads the file again instead of relying on what the page saw. That is how the 4
    // written in the meantime stays in the file and also enters the block.
    ASSERT_EQ(shell::saveSettings(rig.context, &*edit), 1);
    // Lines that were there keep their places and the two changes are added after them in the
    // save's order, CLOKS_METER_CHECK first although MATH_MA was edited first. 77 is stored as
    // 0x4d.
    EXPECT_EQ(rig.file(), std::string(kHeader) +
                              "\"MP_MOVAVER\"=dword:0000007b\r\n\"Extra\"=dword:00000001\r\n"
                              "\"MATH_DERIVATIVE_ORDER\"=dword:00000004\r\n"
                              "\"CLOKS_METER_CHECK\"=dword:00000001\r\n\"MATH_MA\"=dword:0000004d\r\n\r\n");
    // 123 and 4 come from the file, 77 and the switch from the page, and the rest from the start
    // block.
    GeneralSettings expected = startBlock();
    expected.MP_MOVAVER = 123;
    expected.MATH_DERIVATIVE_ORDER = 4;
    expected.MATH_MA = 77;
    expected.CLOKS_METER_CHECK = 1;
    EXPECT_EQ(describe(rig.block()), describe(expected));
    rig.expectChannelsEqualBlock();
    // Taken once: a later change sent without the page writes nothing.
    EXPECT_FALSE(page.takeEdit());
}

// While the worker runs, only the copying to the channels is put off; the save still succeeds and
// the view is still called at once.
TEST(GeneralSettings, ChannelCopiesWaitForTheWorker) {
    Rig rig;
    rig.channels.setWorkerRunning(true);
    const shell::SettingsEdit edit = settingstest::everyValueEdit(changedBlock());
    EXPECT_EQ(shell::saveSettings(rig.context, &edit), 1);
    EXPECT_TRUE(rig.channels.refreshPending());
    EXPECT_EQ(rig.workspace->channels[0].settings.MP_MOVAVER, 900u);  // the converters' copy untouched
    EXPECT_EQ(rig.view.calls, (std::vector<std::string>{"fonts big", "redraw"}));

    // The end of the worker carries out the waiting copy by itself; nobody has to call refresh
    // again.
    rig.channels.setWorkerRunning(false);
    EXPECT_FALSE(rig.channels.refreshPending());
    rig.expectChannelsEqualBlock();
}

TEST(GeneralSettings, ClearedCheckBoxShowsClearedAfterApply) {
    Rig rig;
    rig.block() = changedBlock();
    shell::SettingsPage page;
    // The page is filled from the block here, as no file exists yet; the save below creates it.
    shell::SettingsForm form = page.show(rig.block());
    ASSERT_TRUE(form.PDB_CHECK);
    form.PDB_CHECK = false;
    std::optional<std::string> finRes = shell::settingsFormResult(form);
    ASSERT_TRUE(page.accept(finRes));
    const std::optional<shell::SettingsEdit> edit = page.takeEdit();
    ASSERT_TRUE(edit);
    ASSERT_EQ(shell::saveSettings(rig.context, &*edit), 1);
    EXPECT_FALSE(page.show(shell::storedSettings(rig.context)).PDB_CHECK);
    // Clearing a box is a change like any other, so an explicit 0 is written and the line is not
    // simply left out.
    EXPECT_NE(rig.file().find("\"PDB_CHECK\"=dword:00000000"), std::string::npos);
}

}  // namespace

namespace {

// Joins the view's report of its worker to the channel sync by hand, and changes a setting from
// inside that report, while the load is still under way.
TEST(GeneralSettings, ViewReportsTheWorkerSoChannelCopiesWaitForItsEnd) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    shelltest::HeadlessView v;
    shell::ChannelSettingsSync channels(v.workspace);
    std::vector<bool> events;
    v.c().workerRunningChanged = [&](bool running) {
        events.push_back(running);
        // Has to come before the refresh below, which would otherwise copy the new value to the
        // channels at once.
        channels.setWorkerRunning(running);
        if (running) {
            // Settings applied while the worker loads: the converters' copies stay.
            v.workspace.settings.MP_MOVAVER = 123;
            channels.refresh();
            EXPECT_NE(v.workspace.channels[0].settings.MP_MOVAVER, 123u);
        }
    };
    ASSERT_TRUE(v.load({obs.string()}));
    // One start and one end, both reported by the time load returns, so the channels can be
    // checked straight away.
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
    // The copy came with the report that the worker had ended, because the only call to refresh
    // was made while it was running.
    for (const model::ChannelRecord& c : v.workspace.channels) EXPECT_EQ(c.settings.MP_MOVAVER, 123u);
}

}  // namespace
