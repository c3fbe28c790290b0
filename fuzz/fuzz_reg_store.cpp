// The settings store file and the settings page's result text: the bytes are
// read as a REGEDIT4 store (parsed, written back and parsed again, loaded
// into the settings, saved over), as a FIN_RES text parsed into the page's
// copy of the settings, and as FIN_RES of the page in its dialog.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/fin_res.h"
#include "app/shell/general_settings.h"
#include "app/shell/general_settings_form.h"
#include "app/shell/settings_page.h"
#include "app/shell/typed_number.h"
#include "app/shell/view_messages.h"
#include "fuzz_input_file.h"
#include "model/fixed_text.h"
#include "model/workspace.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"
#include "support/recording_html_page.h"

namespace {

class SilentSink final : public platform::MessageSink {
public:
    void show(std::string_view, std::string_view) override {}
};

// Every key and value is found, in the other letter case, at its own place.
void checkIndex(const platform::RegDocument& doc) {
    const auto swapped = [](std::string text) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            } else if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return text;
    };
    for (const platform::RegKey& key : doc.keys()) {
        if (!doc.hasKey(swapped(key.path))) __builtin_trap();
        for (const platform::RegKey::Entry& e : key.entries)
            if (!e.comment && doc.findValue(swapped(key.path), swapped(e.value.name)) != &e.value) __builtin_trap();
    }
}

// Written text parses again to the same text; a lenient reading keeps
// what a strict one does, and what it keeps of any text reads whole.
void checkRoundTrip(std::string_view bytes) {
    const platform::RegLenientRead lenient = platform::RegDocument::parseLenient(bytes);
    const std::string lenientText = lenient.document.text();
    const platform::RegLenientRead reread = platform::RegDocument::parseLenient(lenientText);
    if (!reread.whole() || reread.document.text() != lenientText) __builtin_trap();
    if (lenient.problems.size() > platform::RegLenientRead::kListedProblems ||
        lenient.problemCount < lenient.problems.size())
        __builtin_trap();
    // A value kept lies under its own key line with no bad line between
    // them (a comment in another encoding aside), and in no section left out.
    std::vector<bool> comment{false};  // by 1-based line, as the lenient reading splits them
    for (std::size_t i = 0, start = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r') continue;
        const std::size_t first = bytes.find_first_not_of(" \t", start);
        comment.push_back(first < i && bytes[first] == ';');
        if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    for (const platform::RegKey& key : lenient.document.keys()) {
        for (const platform::RegKey::Entry& e : key.entries) {
            if (e.line <= key.line) __builtin_trap();
            for (const platform::RegLineProblem& p : lenient.problems) {
                const bool foreignComment =
                    p.reason == "bytes that are not UTF-8" && p.line < comment.size() && comment[p.line];
                if (p.line > key.line && p.line <= e.line && !foreignComment &&
                    !p.reason.starts_with("a line ended by a carriage"))
                    __builtin_trap();
            }
            for (const platform::RegLeftOutSection& s : lenient.sectionsLeftOut)
                if (e.line >= s.firstLine && e.line <= s.lastLine) __builtin_trap();
        }
    }
    platform::RegParseResult first = platform::RegDocument::parse(bytes);
    if (!first.document) return;
    checkIndex(*first.document);
    const std::string text = first.document->text();
    if (lenientText != text && lenient.whole()) __builtin_trap();
    platform::RegParseResult second = platform::RegDocument::parse(text);
    if (!second.document || second.document->text() != text) __builtin_trap();

    // Values set into the image keep the text parsable.
    platform::RegDocument& doc = *second.document;
    doc.setDword(shell::kSettingsKeyPath, "MP_MOVAVER", 600);
    doc.setString(shell::kSettingsKeyPath, "TPS_SKIP", bytes.substr(0, 40));
    const std::string edited = doc.text();
    if (!platform::RegDocument::parse(edited).document) __builtin_trap();
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes as the store file: loaded into the settings (every line that
// parses), then saved over.
void loadAndSave(const std::uint8_t* data, std::size_t size) {
    static SilentSink sink;
    static platform::ScopedMessageSink install(sink);
    static model::Workspace workspace;
    const std::string& path = fuzzsupport::writeInput(data, size, ".reg");
    platform::RegStore store(path);
    shell::ChannelSettingsSync channels(workspace);
    shell::SettingsContext context{workspace, store, channels, nullptr};
    workspace.settings = model::GeneralSettings{};
    shell::startSettings(context);
    if (workspace.settings.USE_CALC_ELAZ_CHECK != 2) __builtin_trap();
    if (model::fixedText(workspace.settings.TPS_SKIP).size() > shell::kTpsSkipMaxBytes) __builtin_trap();
    for (const model::ChannelRecord& c : workspace.channels)
        if (c.settings.MP_MOVAVER != workspace.settings.MP_MOVAVER) __builtin_trap();

    // Every text reads in part at least, so the save succeeds; a file that
    // did not read whole is kept beside first, byte for byte.
    const platform::RegStore::Load before = store.load();
    if (before.state != platform::RegStore::State::Loaded && before.state != platform::RegStore::State::Damaged)
        __builtin_trap();
    if ((before.state == platform::RegStore::State::Damaged) != before.keepBeforeSave) __builtin_trap();
    const std::string kept = path + ".bak";
    fuzzsupport::AtRunEnd removeKept{[&kept] { std::remove(kept.c_str()); }};
    if (before.keepBeforeSave && before.keepPath != kept) __builtin_trap();
    // The page applied with MATH_MA changed: that value is written.
    shell::SettingsEdit edit{workspace.settings, workspace.settings};
    edit.edited.MATH_MA = workspace.settings.MATH_MA == 50 ? 51 : 50;
    if (shell::saveSettings(context, &edit) != 1) __builtin_trap();
    if (before.keepBeforeSave && readWhole(kept) != std::string_view(reinterpret_cast<const char*>(data), size))
        __builtin_trap();
    const platform::RegStore::Load again = store.load();
    if (again.state != platform::RegStore::State::Loaded) __builtin_trap();
    std::uint32_t v = 0;
    if (platform::readRegDword(again.document, shell::kSettingsKeyPath, "MATH_MA", v) != platform::RegStatus::Ok ||
        v != workspace.settings.MATH_MA)
        __builtin_trap();
}

// The bytes as FIN_RES of the settings page in its dialog: a result is taken
// once and leaves the element empty; the page hides only when one was there.
void dialogResult(std::string_view text) {
    // Counts every call that reaches the view.
    class View final : public shell::ViewMessages {
    public:
        void startDecoding() override { ++sent; }
        void decodingComplete() override { ++sent; }
        void treeSelection(const shell::TreeSelection&) override { ++sent; }
        void selectionScope(plot::SelectionScope) override { ++sent; }
        void satSigSelection(const plot::SatSigSelection&) override { ++sent; }
        void channelVisibility() override { ++sent; }
        void excludeEpochs(const shell::SubZeroRange&) override { ++sent; }
        void showSettings() override { ++sent; }
        int settingsChanged() override {
            ++sent;
            return 1;
        }
        void wizardResult() override { ++sent; }
        void reckonOrbits() override { ++sent; }
        void reckonSaPosition() override { ++sent; }
        void skipChannel(model::u8) override { ++sent; }
        int sent = 0;
    } view;
    testsupport::RecordingHtmlPage page("<div id=FIN_RES style='display: none'></div><input type=button id=ButtonOK>");
    shell::GeneralSettingsForm dialog(page, view);
    page.finishLoading();
    dialog.show(model::GeneralSettings{});
    page.element("FIN_RES")->innerHtml = std::string(text);
    page.click("ButtonOK");
    // Taken: the change sent once and the page hidden; refused (a value out
    // of its field) or empty: nothing sent and the page still open.
    const bool taken = view.sent == 1;
    if (view.sent > 1 || page.visible() == taken || (text.empty() && taken)) __builtin_trap();
    if (!page.element("FIN_RES")->innerHtml.empty()) __builtin_trap();
    page.click("ButtonOK");
    if (view.sent > 1) __builtin_trap();
    // The bytes as a page: its elements by id.
    (void)testsupport::pageElementsById(text);
}

// A result read by the page: taken, or refused naming why, never both.
void checkAccepted(const shell::SettingsPage::Accepted& accepted) {
    if (accepted.applied == !accepted.refusal.empty()) __builtin_trap();
}

// The bytes as a FIN_RES text, as a typed number and as the texts of the form
// (a ";" among them refuses the form, never cuts a number).
void resultText(std::string_view text) {
    shell::SettingsPage page;
    page.show(model::GeneralSettings{});
    std::optional<std::string> finRes{std::string(text)};
    const shell::SettingsPage::Accepted accepted = page.accept(finRes);
    if (!finRes || !finRes->empty()) __builtin_trap();
    if (!text.empty()) {
        checkAccepted(accepted);
    } else if (accepted.applied || !accepted.refusal.empty()) {
        __builtin_trap();
    }
    if (model::fixedText(page.copy().TPS_SKIP).size() > shell::kTpsSkipMaxBytes) __builtin_trap();

    // A number is read whole or not at all; one taken lies in its rule.
    const shell::NumberRule rule{1, 10000, true};
    const shell::TypedNumber n = shell::readTypedNumber(text, rule);
    if (n.status == shell::NumberStatus::Ok &&
        (n.value < rule.min || n.value > rule.max || n.value != static_cast<double>(static_cast<long long>(n.value))))
        __builtin_trap();
    if (n.status != shell::NumberStatus::Ok && shell::typedNumberRefusal("Field", text, n.status).empty())
        __builtin_trap();

    shell::SettingsForm form;
    const std::size_t q = text.size() / 4;
    form.PLOT_REF_ID = text.substr(0, q);
    form.MATH_DERIVATIVE_ORDER = text.substr(q, q);
    form.MATH_MA = text.substr(2 * q, q);
    form.MP_MOVAVER = text.substr(3 * q);
    shell::SettingsPage check;
    check.show(model::GeneralSettings{});
    std::optional<std::string> res = shell::settingsFormResult(form);
    const shell::SettingsPage::Accepted formAccepted = check.accept(res);
    checkAccepted(formAccepted);
    // A ";" typed into a number is never cut off: the form is refused.
    if (formAccepted.applied && text.find(';') != std::string_view::npos) __builtin_trap();
    // The text of a pair's value comes back as typed.
    if (shell::typedTextOfValue(shell::typedResultValue(text)) != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkRoundTrip(bytes);
    loadAndSave(data, size);
    resultText(bytes);
    dialogResult(bytes);
    return 0;
}
