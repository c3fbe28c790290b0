#include "app/shell/general_settings_form.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/general_settings.h"
#include "model/data_type_ids.h"
#include "model/fixed_text.h"
#include "platform/message_sink.h"
#include "reports/page_text.h"
#include "settings_test_util.h"
#include "support/recording_html_page.h"
#include "support/stopped_lock_holder.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using model::GeneralSettings;
using settingstest::describe;
using testsupport::PageElement;

// The General Settings page as the program's resources hold it.
std::string settingsPageHtml() {
    return testsupport::readAll(testsupport::resourceFile("pages/general_settings.html"));
}

// Stands in for the page's "Apply Changes" script: the result into FIN_RES.
void applyChangesScript(testsupport::RecordingHtmlPage& page) {
    // The form is built from the same element table the program uses, so an element added there is
    // picked up here without a change.
    shell::SettingsForm form;
    for (const shell::SettingsPageElement& e : shell::kSettingsPageElements) {
        const PageElement* el = page.element(e.id);
        if (el == nullptr) continue;
        // check and text are pointers to members of SettingsForm, and a null one means the element
        // is not of that sort. An element missing from the page is skipped and leaves the form's
        // default.
        if (e.check != nullptr) form.*e.check = el->checked;
        if (e.text != nullptr) form.*e.text = el->value;
    }
    page.element("FIN_RES")->innerHtml = shell::settingsFormResult(form);
}

// A block with every field away from the page's initial form.
GeneralSettings shownBlock() {
    // PHASEDD_GLOBIAS_CHECK, PHASE_PHASE_CYCLE_CHECK and BIG_FONT_CHECK are not set here and reach
    // the page as 0. The numbers differ from the page's own, such as MATH_MA 20 against 50, so a
    // form that was never filled is noticed.
    GeneralSettings s;
    s.UTC_LEGEND_CHECK = 1;
    s.ORBITS_CALC_CHECK = 1;
    s.SA_POSITION_CALC_CHECK = 1;
    s.USE_CALC_ELAZ_CHECK = 2;
    s.USE_CALC_CLOCK_CHECK = 1;
    s.INVERT_TPS_DOPPLER_CHECK = 1;
    s.PDB_CHECK = 1;
    s.XSIG_CHECK = 1;
    s.CODE_PHASE_METER_CHECK = 1;
    s.CLOKS_METER_CHECK = 1;
    s.EPH_ALM_SV_CHECK = 1;
    s.PHASEDD_MM_CHECK = 1;
    s.MATH_FULL_DERIVATIVES = 1;
    s.TPS_AGE_COR_SOURCE = 1;
    s.MP_MOVAVER = 600;
    s.PLOT_REF_ID = 3;
    s.MATH_MA = 20;
    s.MATH_DERIVATIVE_ORDER = 4;
    // The page has no element for this text, so it survives an apply only if the dialog carries it
    // over from the shown copy.
    model::setFixedText(s.TPS_SKIP, "RD,\xC3\xA9");
    return s;
}

// The view with its settings wired as the program wires them: the page in a
// recording host, the store in a fresh folder.
struct Rig {
    // Members are built in this order and destroyed in reverse, and later ones refer to earlier
    // ones: the store lives in dir, the context refers to the workspace, store and channels, and
    // the dialog to the page. Keep the order when adding a member.
    testsupport::TempDir dir;
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink install{sink};
    shelltest::HeadlessView v;
    platform::RegStore store{(dir.path() / "registry.reg").string()};
    shell::ChannelSettingsSync channels{v.workspace};
    shell::PlotEngineSettingsView settingsView{v.c().engine()};
    shell::SettingsContext context{v.workspace, store, channels, &settingsView};
    testsupport::RecordingHtmlPage page{settingsPageHtml()};
    shell::GeneralSettingsForm dialog{page, v.c()};
    int changes = 0;

    Rig() {
        page.setPageScript("ButtonOK", &applyChangesScript);
        // Both callbacks capture this, so a Rig must stay where it was built and not be copied or
        // moved.
        v.c().onShowSettings = [this] { return shell::showStoredSettings(dialog, context); };
        v.c().onSettingsChanged = [this] {
            // Counted before the save is tried, so a failed save still counts, while a value
            // refused by the dialog never gets here.
            ++changes;
            return shell::saveSettingsPage(dialog, context);
        };
        v.workspace.settings = shownBlock();
        // The page counts as loaded from here on, so open() in the tests fills the form at once.
        page.finishLoading();
    }
    void open() { v.c().showSettings(); }
    // The pointer is not checked, so the id must be one that the page has.
    PageElement& el(const char* id) { return *page.element(id); }
    std::string file() const { return testsupport::readAll(store.path()); }
};

// These ten ids and the four text fields are the fourteen entries the page shows, and the show
// test expects one put for each.
constexpr const char* kPageChecks[] = {
    "UTC_LEGEND_CHECK",  "PDB_CHECK",      "PHASEDD_GLOBIAS_CHECK", "CODE_PHASE_METER_CHECK", "PHASE_PHASE_CYCLE_CHECK",
    "CLOKS_METER_CHECK", "BIG_FONT_CHECK", "EPH_ALM_SV_CHECK",      "MATH_FULL_DERIVATIVES",  "XSIG_CHECK"};
constexpr const char* kPageTexts[] = {"PLOT_REF_ID", "MATH_DERIVATIVE_ORDER", "MATH_MA", "MP_MOVAVER"};
// Settings that the block holds but the page does not offer. An apply has to keep their values.
constexpr const char* kAbsentIds[] = {
    "ORBITS_CALC_CHECK",        "SA_POSITION_CALC_CHECK", "USE_CALC_ELAZ_CHECK", "USE_CALC_CLOCK_CHECK",
    "INVERT_TPS_DOPPLER_CHECK", "TPS_AGE_COR_SOURCE",     "PHASEDD_MM_CHECK",    "TPS_SKIP"};

TEST(GenSettingsPage, HoldsEveryElementTextAndCheck) {
    const std::string html = settingsPageHtml();
    ASSERT_FALSE(html.empty());
    // Quirks mode: no doctype; DejaVu Sans after the Windows faces.
    EXPECT_EQ(html.find("<!DOCTYPE"), std::string::npos);
    EXPECT_EQ(html.find("<!doctype"), std::string::npos);
    EXPECT_LT(html.find("Tahoma"), html.find("DejaVu Sans"));

    const auto elements = testsupport::pageElementsById(html);
    for (const char* id : kPageChecks) {
        ASSERT_TRUE(elements.contains(id)) << id;
        EXPECT_EQ(elements.at(id).kind, PageElement::Kind::CheckBox) << id;
        // Every box starts clear, so a box found checked later was set by the program or the test.
        EXPECT_FALSE(elements.at(id).checked) << id;
    }
    const std::pair<const char*, const char*> texts[] = {
        {"PLOT_REF_ID", "1"}, {"MATH_DERIVATIVE_ORDER", "2"}, {"MATH_MA", "50"}, {"MP_MOVAVER", "900"}};
    for (const auto& [id, initial] : texts) {
        ASSERT_TRUE(elements.contains(id)) << id;
        EXPECT_EQ(elements.at(id).kind, PageElement::Kind::TextInput) << id;
        EXPECT_EQ(elements.at(id).value, initial) << id;
    }
    for (const char* id : kAbsentIds) EXPECT_FALSE(elements.contains(id)) << id;
    ASSERT_TRUE(elements.contains("FIN_RES"));
    // FIN_RES only carries the result from the script to the program, so the user must not see it.
    EXPECT_TRUE(elements.at("FIN_RES").hidden);
    ASSERT_TRUE(elements.contains("DIV_SIG_MAPPING"));
    EXPECT_TRUE(elements.at("DIV_SIG_MAPPING").hidden);
    EXPECT_EQ(elements.at("ButtonOK").value, "Apply Changes");
    EXPECT_EQ(elements.at("ButtonCancel").value, "Cancel");
    // Check boxes and fields, the heading, sections and link.
    std::vector<std::string> texts_ = {"SETTINGS",       "Visualization",    "Input data modifications",
                                       "MP Combination", "Mapping table",    "GNSS",
                                       "Origin signal",  "Will be mapped to"};
    // The labels come from the program's table, which refusal messages also name, as in "Math:
    // Moving average". Rewording one means changing the page as well.
    for (const shell::SettingsPageElement& e : shell::kSettingsPageElements) texts_.emplace_back(e.label);
    for (const std::string& t : texts_) EXPECT_NE(html.find(t), std::string::npos) << t;
    // Every entry has its line of explanation.
    std::size_t notes = 0;
    // Searching again from at + 1 moves past the match just counted; starting at the same position
    // would find it forever.
    for (std::size_t at = html.find("class=\"note\""); at != std::string::npos;
         at = html.find("class=\"note\"", at + 1))
        ++notes;
    // A new entry in the table needs its own note on the page, or this count falls short.
    EXPECT_EQ(notes, shell::kSettingsPageElements.size());
    // The remapping table, a row per line.
    for (const char* row :
         {"<td>L1C(D), L1C(P)</td><td>L1C(D+P)</td>", "<td>L2CL, L2CM</td><td>L2C(L+M)</td>",
          "<td>L5Q, L5I</td><td>L5(I+Q)</td>", "<td>L3I, L3Q</td><td>L3(I+Q)</td>", "<td>L5I, L5Q</td><td>L5(I+Q)</td>",
          "<td>E1(B), E1(C)</td><td>E1(B+C)</td>", "<td>E5B(I), E5B(Q)</td><td>E5B(I+Q)</td>",
          "<td>E5AB(Q)</td><td>E5AB(I+Q)</td>", "<td>E5A(I)</td><td>E5A(I+Q)</td>", "<td>E6(B)</td><td>E6(B+C)</td>",
          "<td>B1C(P), B1C(P+D)</td><td>B1C(D)</td>", "<td>B1X, B1Q</td><td>B1I</td>", "<td>B2X, B2Q</td><td>B2I</td>",
          "<td>B2a(P+D), B2a(P)</td><td>B2a(D)</td>", "<td>B3X, B3Q</td><td>B3I</td>",
          "<td>IRNSS</td><td>L5A</td><td>L5(B+C)</td>"})
        EXPECT_NE(html.find(row), std::string::npos) << row;
}

TEST(GenSettingsPage, ShowFillsTheFormOnceLoadedAndTheRestPassesThrough) {
    Rig rig;
    // The rig's own page has already finished loading, so a second page and dialog are needed to
    // watch a show that comes before the load. The rig still supplies the controller and the
    // settings context.
    testsupport::RecordingHtmlPage fresh{settingsPageHtml()};
    shell::GeneralSettingsForm dialog{fresh, rig.v.c()};
    EXPECT_EQ(fresh.resource(), "pages/general_settings.html");
    EXPECT_EQ(fresh.title(), "General Settings");
    // There is no shown copy until the first show.
    EXPECT_EQ(dialog.settings().shownCopy(), nullptr);

    // Shown before the page has loaded: the form is filled once it has.
    EXPECT_EQ(shell::showSettingsDialog(dialog, shownBlock()), 1);
    EXPECT_TRUE(fresh.visible());
    // The page is visible but still holds its initial form, because the values wait for the load
    // to finish.
    EXPECT_FALSE(fresh.element("UTC_LEGEND_CHECK")->checked);
    fresh.finishLoading();
    std::vector<std::string> puts;
    // Comparing the whole list of puts also catches a second fill, an extra element or another
    // order.
    for (const std::string& line : fresh.log())
        if (line.starts_with("put ")) puts.push_back(line);
    EXPECT_EQ(puts, (std::vector<std::string>{
                        "put UTC_LEGEND_CHECK=1", "put PDB_CHECK=1", "put XSIG_CHECK=1", "put CODE_PHASE_METER_CHECK=1",
                        "put PHASE_PHASE_CYCLE_CHECK=0", "put CLOKS_METER_CHECK=1", "put BIG_FONT_CHECK=0",
                        "put EPH_ALM_SV_CHECK=1", "put PHASEDD_GLOBIAS_CHECK=0", "put MATH_FULL_DERIVATIVES=1",
                        "put MP_MOVAVER=600", "put PLOT_REF_ID=3", "put MATH_DERIVATIVE_ORDER=4", "put MATH_MA=20"}));

    // Applied unchanged, the copy is the block: the 7 switches and TPS_SKIP
    // that the page lacks pass through.
    rig.v.c().onSettingsChanged = [&] { return shell::saveSettingsPage(dialog, rig.context); };
    fresh.setPageScript("ButtonOK", &applyChangesScript);
    fresh.click("ButtonOK");
    EXPECT_FALSE(fresh.visible());
    EXPECT_EQ(describe(rig.v.workspace.settings), describe(shownBlock()));
    EXPECT_TRUE(rig.sink.messages().empty());
}

TEST(GenSettingsPage, RefusedValuesAreNamedKeepThePageAndApplyNothing) {
    // The out-of-range rows sit one step past a limit, such as 6 for [0 - 5] and 1 for [2 - 10].
    // "1e3" counts as a number that is not whole, while "0x20" and "12abc" are no numbers at all,
    // so a leading run of digits is not enough.
    const struct {
        const char* id;
        const char* text;
        const char* alert;
    } cases[] = {
        {"PLOT_REF_ID", "6",
         "Allowed reference channel ID is: [0 - 5]\nReference channel IDx value \"6\" is out of range."},
        {"MATH_DERIVATIVE_ORDER", "1",
         "Derivative order allowed range is: [2 - 10]\nMath: Derivative order value \"1\" is out of range."},
        {"MATH_DERIVATIVE_ORDER", "1e3",
         "Derivative order allowed range is: [2 - 10]\nMath: Derivative order value \"1e3\" is not a whole number."},
        {"MATH_MA", "10001",
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"10001\" is out of range."},
        {"MATH_MA", "abc",
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"abc\" is not a number."},
        {"MP_MOVAVER", "1001",
         "Allowed Moving Average Window size is: [2 - 1000]\nMP1/MP2 Moving Average Window Size value \"1001\" is out "
         "of range."},
        {"MP_MOVAVER", "0x20",
         "Allowed Moving Average Window size is: [2 - 1000]\nMP1/MP2 Moving Average Window Size value \"0x20\" is "
         "not a number."},
        {"MP_MOVAVER", "12abc",
         "Allowed Moving Average Window size is: [2 - 1000]\nMP1/MP2 Moving Average Window Size value \"12abc\" is "
         "not a number."},
    };
    for (const auto& c : cases) {
        // The second round applies a valid change first, so a refusal must fall back to the last
        // applied state and not to the one the program started with.
        for (const bool afterApply : {false, true}) {
            SCOPED_TRACE(std::string(c.id) + (afterApply ? " after an earlier apply" : " first"));
            Rig rig;
            rig.open();
            if (afterApply) {
                rig.el("PDB_CHECK").checked = false;
                rig.page.click("ButtonOK");
                ASSERT_EQ(rig.changes, 1);
                ASSERT_FALSE(rig.page.visible());
                rig.open();
            }
            // Taken after the optional first apply, so that its change to PDB_CHECK belongs to the
            // state that must be kept.
            const GeneralSettings before = rig.v.workspace.settings;
            const std::string fileBefore = rig.file();
            rig.el("UTC_LEGEND_CHECK").checked = false;  // an edit the refusal must not drop or apply
            rig.el(c.id).value = c.text;
            rig.page.click("ButtonOK");

            const auto messages = rig.sink.messages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.alert);
            EXPECT_EQ(messages[0].caption, "General Settings");
            EXPECT_EQ(messages[0].icon, platform::MessageIcon::Exclamation);
            EXPECT_TRUE(rig.page.visible());
            EXPECT_FALSE(rig.el("UTC_LEGEND_CHECK").checked);
            // The refusal comes before the settings callback, so the count stays where the earlier
            // apply left it.
            EXPECT_EQ(rig.changes, afterApply ? 1 : 0);
            EXPECT_EQ(describe(rig.v.workspace.settings), describe(before));
            EXPECT_EQ(rig.file(), fileBefore);
            // The result is taken out even when it is refused, so the next click cannot meet the
            // old text.
            EXPECT_EQ(rig.el("FIN_RES").innerHtml, "");
        }
    }
}

TEST(GenSettingsPage, ValidApplySavesHidesAndRedrawsBig) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    Rig rig;
    // Starts from small fonts, so that the big ones can only come from the apply.
    rig.v.workspace.settings.BIG_FONT_CHECK = 0;
    ASSERT_TRUE(rig.v.load({obs.string()}));
    // GPS SNR of every satellite and signal: a plot with axis texts.
    rig.v.c().treeSelection({model::DataType::kSnr});
    plot::SatSigSelection selection{};
    for (int prn = 1; prn <= 32; ++prn) selection.setSat(0, prn);
    for (int slot = 1; slot <= 76; ++slot) selection.setSignal(0, slot);
    rig.v.c().satSigSelection(selection);
    platform::RecordingCanvas& canvas = *rig.v.view.recordingBackBuffer();
    // Drops the calls recorded so far, so the text found below was drawn after this point.
    canvas.clear();

    rig.open();
    EXPECT_FALSE(rig.el("BIG_FONT_CHECK").checked);
    rig.el("BIG_FONT_CHECK").checked = true;
    rig.el("MP_MOVAVER").value = "300";
    rig.page.click("ButtonOK");

    EXPECT_EQ(rig.changes, 1);
    EXPECT_FALSE(rig.page.visible());
    EXPECT_TRUE(rig.sink.messages().empty());
    EXPECT_EQ(rig.v.workspace.settings.BIG_FONT_CHECK, 1);
    EXPECT_EQ(rig.v.workspace.settings.MP_MOVAVER, 300u);
    // Every loaded channel has settings of its own, and the apply must reach those as well as the
    // workspace.
    for (const model::ChannelRecord& ch : rig.v.workspace.channels) EXPECT_EQ(ch.settings.BIG_FONT_CHECK, 1);
    // The file holds numbers as eight hex digits: 300 is 0x12c and is written as 0000012c.
    EXPECT_NE(rig.file().find("\"BIG_FONT_CHECK\"=dword:00000001"), std::string::npos);
    EXPECT_NE(rig.file().find("\"MP_MOVAVER\"=dword:0000012c"), std::string::npos);
    // Redrawn at once with the big fonts: font 0 at 20 px.
    EXPECT_EQ(rig.v.c().engine().gdi.fonts[0].pixelHeight, 20);
    bool bigText = false;
    // Checking the recorded text calls proves that the plot was drawn again; the font height above
    // could change without a redraw.
    for (const platform::CanvasCall& call : canvas.callsOf(platform::CanvasCall::Kind::Text))
        bigText = bigText || (call.font.face == "Arial Cyr" && call.font.pixelHeight == 20);
    EXPECT_TRUE(bigText);

    // Shown again, the form shows what was applied.
    rig.open();
    EXPECT_TRUE(rig.el("BIG_FONT_CHECK").checked);
    EXPECT_EQ(rig.el("MP_MOVAVER").value, "300");
}

// Fails as rename does, with -1 and the reason in errno. The message is expected to contain the
// text of EXDEV, so errno has to be kept until the message is made.
int failingRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

// A save that is refused, for each reason a save may be: the message names
// the reason, the page stays open with what was typed, and once the cause
// is gone the next apply writes every change typed, the earlier ones too.
TEST(GenSettingsPage, ARefusedSaveKeepsThePageAsTypedAndTheNextApplyWritesIt) {
    namespace fs = std::filesystem;
    enum class Cause { LockHeld, ReadOnly, RenameFails };
    const struct Case {
        const char* name;
        Cause cause;
        const char* reason;  // in the message
    } cases[] = {
        {"the lock held past its limit", Cause::LockHeld, "nothing was written"},
        {"the file made read-only", Cause::ReadOnly, "the file is read-only"},
        {"the rename failing", Cause::RenameFails, std::strerror(EXDEV)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.v.workspace.settings = shownBlock();
        // Puts a file in place first, so there are contents to compare after the failure and a
        // file to make read-only. An update that succeeds returns nullopt.
        ASSERT_EQ(rig.store.update([](platform::RegStore::Load& l) {
            l.document.setDword(shell::kSettingsKeyPath, "MATH_MA", 20);
            return platform::RegChange::Save;
        }),
                  std::nullopt);
        const std::string before = rig.file();
        std::unique_ptr<testsupport::StoppedLockHolder> holder;
        if (c.cause == Cause::LockHeld) {
            // A short wait lets the save give up after 50 ms instead of the store's usual limit.
            rig.store.setLockWait(std::chrono::milliseconds(50));
            holder = std::make_unique<testsupport::StoppedLockHolder>(rig.store.lockPath());
            ASSERT_GT(holder->pid, 0);
        } else if (c.cause == Cause::ReadOnly) {
            fs::permissions(rig.store.path(), fs::perms::owner_read | fs::perms::group_read);
        } else {
            rig.store.setRenameFunction(&failingRename);
        }
        rig.open();
        rig.el("PDB_CHECK").checked = false;
        rig.el("MATH_MA").value = "77";
        rig.page.click("ButtonOK");
        // The values themselves were accepted and the save was asked for once; only the writing
        // failed. A refused value would have left this at 0.
        EXPECT_EQ(rig.changes, 1);
        EXPECT_TRUE(rig.page.visible());
        ASSERT_EQ(rig.sink.messages().size(), 1u);
        const std::string text = rig.sink.messages()[0].text;
        // The message opens with the fixed error text and the file's path on the next line, and
        // the reason is only searched for somewhere in it.
        EXPECT_TRUE(text.starts_with(std::string(shell::kSettingsSaveErrorText) + "\n" + rig.store.path())) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_FALSE(rig.el("PDB_CHECK").checked);
        EXPECT_EQ(rig.el("MATH_MA").value, "77");
        // A failed save must leave the old file byte for byte, with no part of the new values in
        // it.
        EXPECT_EQ(rig.file(), before);

        // The cause gone, one more change typed and applied: all of them written.
        holder.reset();
        fs::permissions(rig.store.path(), fs::perms::owner_read | fs::perms::owner_write);
        rig.store.setRenameFunction(nullptr);
        rig.sink.clear();
        // Only this box is new. PDB_CHECK and MATH_MA come from the failed attempt, so that
        // attempt must not have marked them as already saved.
        rig.el("BIG_FONT_CHECK").checked = true;
        rig.page.click("ButtonOK");
        EXPECT_TRUE(rig.sink.messages().empty());
        EXPECT_FALSE(rig.page.visible());
        // 77 is 0x4d. The closing line break in each string makes the match cover the value to its
        // end.
        for (const char* line : {"\"PDB_CHECK\"=dword:00000000\r\n", "\"MATH_MA\"=dword:0000004d\r\n",
                                 "\"BIG_FONT_CHECK\"=dword:00000001\r\n"})
            EXPECT_NE(rig.file().find(line), std::string::npos) << line;
    }
}

TEST(GenSettingsPage, CancelSavesNothing) {
    Rig rig;
    rig.open();
    rig.el("PDB_CHECK").checked = false;
    rig.el("MATH_MA").value = "77";
    rig.page.click("ButtonCancel");
    EXPECT_FALSE(rig.page.visible());
    EXPECT_EQ(rig.changes, 0);
    // Neither showing the page nor cancelling it may create the registry file.
    EXPECT_FALSE(std::filesystem::exists(rig.store.path()));
    EXPECT_EQ(describe(rig.v.workspace.settings), describe(shownBlock()));
    // The dialog's copy still holds the values as shown, since edits stay in the page until an
    // apply.
    EXPECT_EQ(describe(*rig.dialog.settings().shownCopy()), describe(shownBlock()));
    // The next show puts the block's values back into the form.
    rig.open();
    EXPECT_TRUE(rig.el("PDB_CHECK").checked);
    EXPECT_EQ(rig.el("MATH_MA").value, "20");
}

}  // namespace

namespace {

// The ampersands of the replacements must not be escaped again: "<" becomes "&lt;" and not
// "&amp;lt;". Bytes beyond ASCII pass through unchanged.
TEST(HtmlPage, EscapedTextCannotBecomeMarkup) {
    EXPECT_EQ(reports::htmlEscape("<script>a & 'b' \"c\"</script> \xC3\xA9"),
              "&lt;script&gt;a &amp; &#39;b&#39; &quot;c&quot;&lt;/script&gt; \xC3\xA9");
    EXPECT_EQ(reports::htmlEscape(""), "");
    // Escaped text inside an attribute stays one attribute value.
    const auto elements =
        testsupport::pageElementsById("<input type=text id=T value=\"" + reports::htmlEscape("x\" id=\"U") + "\">");
    // Unescaped, the quote in the text would close the value and start an id attribute. Escaped,
    // it leaves one element, still called T, and the parser turns the entities back into the typed
    // text.
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements.at("T").value, "x\" id=\"U");
}

}  // namespace
