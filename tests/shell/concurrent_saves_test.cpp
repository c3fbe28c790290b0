// Two and three windows of the program, each a process of its own, all
// started before any of them saves, then saving in one order and in the
// other: every kind of save (the settings page, Add New, Delete, an import,
// the satellite-status filter's apply) writes only what its action changed,
// so every window's change is in the store, read here as text.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/general_settings.h"
#include "app/shell/ref_points.h"
#include "app/shell/ref_points_import.h"
#include "app/shell/settings_page.h"
#include "model/fixed_text.h"
#include "model/workspace.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"
#include "support/ordered_windows.h"
#include "support/test_data.h"

namespace {

constexpr const char* kSettingsSection = "HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings";
constexpr const char* kPointsSection = "HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2";

std::string pointSection(const std::string& key) { return std::string(kPointsSection) + "\\" + key; }

// Only the key and x vary. The key is written twice, and with the keys used here, five characters
// at most, a block takes about 150 of the 320 bytes; snprintf would cut a much longer one without
// a word.
std::string pointText(const std::string& key, double x) {
    char block[320];
    std::snprintf(block, sizeof block,
                  "[%s]\r\n\"name\"=\"%s\"\r\n\"x\"=\"%.6f\"\r\n\"y\"=\"307045.500000\"\r\n"
                  "\"z\"=\"4919474.750000\"\r\n\"txt\"=\"\"\r\n\r\n",
                  pointSection(key).c_str(), key.c_str(), x);
    return block;
}

// The store before any window starts: three settings and four points.
std::string startStore() {
    // The dwords are hexadecimal: 600, 50 and 0. Each differs from what pageChange() writes for
    // the same setting, so a lost change can be told from a kept one.
    std::string text = "REGEDIT4\r\n\r\n[" + std::string(kSettingsSection) +
                       "]\r\n\"MP_MOVAVER\"=dword:00000258\r\n\"MATH_MA\"=dword:00000032\r\n"
                       "\"CLOKS_METER_CHECK\"=dword:00000000\r\n\r\n";
    // Window w deletes "Old w", so there is one for each of three windows; no window touches
    // "Keep".
    for (const char* key : {"Old 0", "Old 1", "Old 2", "Keep"}) text += pointText(key, 4027894.0);
    return text;
}

// The store's text read here: each "[...]" section with its value lines.
using Sections = std::map<std::string, std::vector<std::string>>;
Sections sectionsOf(const std::string& text) {
    Sections sections;
    // Points at the lines of the current section and is null before the first one. Adding keys to
    // a std::map does not move its values, so the pointer stays valid.
    std::vector<std::string>* values = nullptr;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a line feed runs to the end of the text; at then passes the size and
        // the loop ends.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = end + 1;
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            // The lookup creates the entry even when no value follows, so contains() also finds an
            // empty section. That matters for Delete, where the whole section must be gone.
            values = &sections[line.substr(1, line.size() - 2)];
        } else if (!line.empty() && values != nullptr && line != "REGEDIT4") {
            values->push_back(line);
        }
    }
    return sections;
}

// Compares whole lines, so a value must have the same spelling and hex digits; a section that does
// not exist gives false.
bool holds(const Sections& s, const std::string& section, const std::string& line) {
    const auto it = s.find(section);
    return it != s.end() && std::find(it->second.begin(), it->second.end(), line) != it->second.end();
}

enum class Save { SettingsPage, AddNew, Delete, Import, Filter };

const char* saveName(Save s) {
    switch (s) {
        case Save::SettingsPage: return "settings page";
        case Save::AddNew: return "Add New";
        case Save::Delete: return "Delete";
        case Save::Import: return "import";
        case Save::Filter: return "filter";
    }
    return "";
}

// The setting window w changes on the page, its typed text and its line in the store.
struct PageChange {
    // What is typed into a text field. For the third setting, a check box, windowStart() sets the
    // flag and does not use this text.
    const char* text;
    const char* storedLine;
};
PageChange pageChange(std::size_t w) {
    // Up to three page windows each get a setting of their own, so no two of them write the same
    // value. 123 is stored as 7b and 77 as 4d. A page at index 3 would share its setting with
    // window 0.
    switch (w % 3) {
        case 0: return {"123", "\"MP_MOVAVER\"=dword:0000007b"};
        case 1: return {"77", "\"MATH_MA\"=dword:0000004d"};
        default: return {"1", "\"CLOKS_METER_CHECK\"=dword:00000001"};
    }
}

// The view of a window: its settings read at its start, as the view starts.
struct WindowView {
    platform::RecordingMessageSink sink;
    // Members are built in declaration order and destroyed in reverse: the sink must exist before
    // it is installed and outlive the installation. In the same way the workspace, the store and
    // the channels must come before the context that is made from them.
    platform::ScopedMessageSink install{sink};
    platform::RegStore store;
    std::unique_ptr<model::Workspace> workspace = std::make_unique<model::Workspace>();
    shell::ChannelSettingsSync channels{*workspace};
    shell::SettingsContext context{*workspace, store, channels, nullptr};
    // The settings are read here, before any window saves, so a window that saves later works from
    // values that may be out of date by then.
    explicit WindowView(const std::string& path) : store(path) { shell::startSettings(context); }
};

// After its save the window's settings are the store's: what it read there
// with its own change over it.
bool blockIsStored(WindowView& view) {
    // Reads the store again after the save. If window 0 has stored 123 for MP_MOVAVER, window 1,
    // which started with 600, must hold 123 as well once it has saved its MATH_MA.
    const model::GeneralSettings stored = shell::storedSettings(view.context);
    const model::GeneralSettings& block = view.workspace->settings;
    return block.MP_MOVAVER == stored.MP_MOVAVER && block.MATH_MA == stored.MATH_MA &&
           block.CLOKS_METER_CHECK == stored.CLOKS_METER_CHECK;
}

// The window's start: the page opened on the stored settings (it stays open
// until its save), the list read, an import planned.
testsupport::WindowStart windowStart(Save kind, std::size_t w, const std::string& storePath,
                                     const std::string& importPath) {
    // The outer function does the window's start and returns its save, to be called later.
    // Everything is captured by value, because the caller's strings are gone or reused by the time
    // these run.
    return [=]() -> std::function<bool()> {
        // std::function needs a callable that can be copied, and copies of a shared_ptr allow
        // that. The copy in the returned save also keeps the view alive between start and save.
        auto view = std::make_shared<WindowView>(storePath);
        switch (kind) {
            case Save::SettingsPage: {
                auto page = std::make_shared<shell::SettingsPage>();
                // The form is filled at the start, so at the save its untouched fields still show
                // the old values. Those must not overwrite what another window has stored
                // meanwhile.
                auto form = std::make_shared<shell::SettingsForm>(page->show(shell::storedSettings(view->context)));
                return [=] {
                    const PageChange change = pageChange(w);
                    if (w % 3 == 0) form->MP_MOVAVER = change.text;
                    if (w % 3 == 1) form->MATH_MA = change.text;
                    if (w % 3 == 2) form->CLOKS_METER_CHECK = true;
                    std::optional<std::string> finRes = shell::settingsFormResult(*form);
                    if (!page->accept(finRes)) return false;
                    const std::optional<shell::SettingsEdit> edit = page->takeEdit();
                    // The order counts: an absent edit ends the test before it is dereferenced,
                    // and the comparison makes sense only once saveSettings() has returned 1 for a
                    // stored save.
                    return edit && shell::saveSettings(view->context, &*edit) == 1 && blockIsStored(*view);
                };
            }
            case Save::Filter:
                // The satellite-status filter's apply: the view's settings change
                // without the page's values.
                return [=] { return shell::saveSettings(view->context, nullptr) == 1; };
            case Save::AddNew:
                // The result is not used; the read puts the window where a user would be, with a
                // list taken before the other windows changed it.
                shell::readRefPoints(view->store);
                return [=] {
                    const shell::RefPointRecord point =
                        shell::refPointFromTexts("Win " + std::to_string(w), "1", "2", "3", "");
                    return shell::addRefPoint(view->store, point).outcome == shell::RefPointAdd::Added;
                };
            case Save::Delete:
                shell::readRefPoints(view->store);
                return [=] {
                    // The point must still be there, so a Delete run may only use window indices 0
                    // to 2.
                    return shell::deleteRefPoint(view->store, "Old " + std::to_string(w)).outcome ==
                           shell::RefPointDelete::Deleted;
                };
            case Save::Import: {
                // The plan is made against the store as it is at the start and applied after other
                // windows may have changed it.
                auto plan =
                    std::make_shared<shell::RefPointsImportPlan>(shell::planRefPointsImport(view->store, importPath));
                return [=] {
                    // The file holds only "Imp w", which the starting store lacks, so no conflict
                    // is expected and the Replace choice has nothing to act on. A result that
                    // converts to false means the import was applied.
                    return !plan->error && plan->conflicts.empty() &&
                           !shell::applyRefPointsImport(view->store, *plan, shell::RefPointsConflictChoice::Replace);
                };
            }
        }
        // Reached only by a value outside the enum; the false makes that window's outcome differ
        // from Saved.
        return [] { return false; };
    };
}

// What the store must hold after the windows' saves, whatever their order.
void expectEveryChangeKept(const Sections& s, const std::vector<Save>& kinds) {
    for (std::size_t w = 0; w < kinds.size(); ++w) {
        const std::string n = std::to_string(w);
        switch (kinds[w]) {
            case Save::SettingsPage:
                EXPECT_TRUE(holds(s, kSettingsSection, pageChange(w).storedLine)) << "window " << w;
                break;
            case Save::AddNew: EXPECT_TRUE(holds(s, pointSection("Win " + n), "\"name\"=\"Win " + n + "\"")); break;
            case Save::Delete: EXPECT_FALSE(s.contains(pointSection("Old " + n))) << "window " << w; break;
            case Save::Import: EXPECT_TRUE(holds(s, pointSection("Imp " + n), "\"name\"=\"Imp " + n + "\"")); break;
            // The filter adds no line of its own. Its effect is judged by the page lines above and
            // the unchanged settings below, which it must leave alone.
            case Save::Filter: break;
        }
    }
    // What no window changed stays as it was.
    EXPECT_TRUE(holds(s, pointSection("Keep"), "\"name\"=\"Keep\""));
    for (std::size_t w = 0; w < 3; ++w) {
        // A run of two windows has no window 2, so the size is checked before kinds[w] is read,
        // and "Old 2" must then remain.
        const bool deleted = w < kinds.size() && kinds[w] == Save::Delete;
        if (!deleted) {
            EXPECT_TRUE(s.contains(pointSection("Old " + std::to_string(w)))) << "Old " << w;
        }
    }
    const auto valueName = [](std::string_view line) { return line.substr(0, line.find('=')); };
    for (const char* unchanged :
         {"\"MP_MOVAVER\"=dword:00000258", "\"MATH_MA\"=dword:00000032", "\"CLOKS_METER_CHECK\"=dword:00000000"}) {
        // A starting line must survive unless a page changed that setting. With pages as windows 0
        // and 2, MP_MOVAVER and CLOKS_METER_CHECK change and MATH_MA must still be 00000032.
        bool changedByAPage = false;
        for (std::size_t w = 0; w < kinds.size(); ++w)
            changedByAPage = changedByAPage || (kinds[w] == Save::SettingsPage &&
                                                valueName(pageChange(w).storedLine) == valueName(unchanged));
        if (!changedByAPage) {
            EXPECT_TRUE(holds(s, kSettingsSection, unchanged)) << unchanged;
        }
    }
}

TEST(ConcurrentSaves, EveryWindowsChangeIsKeptInEitherOrder) {
    // The position in a run is the window's index, which picks its setting, its point names and
    // its import file. Runs of one kind set equal saves against each other; the mixed ones let
    // settings and points be written into the same file by turns.
    const std::vector<std::vector<Save>> runs = {
        {Save::SettingsPage, Save::SettingsPage},
        {Save::SettingsPage, Save::SettingsPage, Save::SettingsPage},
        {Save::AddNew, Save::AddNew},
        {Save::AddNew, Save::AddNew, Save::AddNew},
        {Save::Delete, Save::Delete},
        {Save::Delete, Save::Delete, Save::Delete},
        {Save::Import, Save::Import},
        {Save::Import, Save::Import, Save::Import},
        {Save::SettingsPage, Save::Filter},
        {Save::SettingsPage, Save::Filter, Save::SettingsPage},
        {Save::SettingsPage, Save::AddNew, Save::Delete, Save::Import, Save::Filter},
    };
    for (const std::vector<Save>& kinds : runs) {
        std::vector<std::size_t> forward(kinds.size());
        for (std::size_t w = 0; w < kinds.size(); ++w) forward[w] = w;
        std::vector<std::size_t> backward(forward.rbegin(), forward.rend());
        // Each order lists window indices in the sequence of their saves; for three windows these
        // are 0, 1, 2 and 2, 1, 0.
        for (const std::vector<std::size_t>& order : {forward, backward}) {
            std::string trace;
            for (const std::size_t w : order) trace += std::string(trace.empty() ? "" : ", then ") + saveName(kinds[w]);
            SCOPED_TRACE(trace + (order == forward ? " (first window first)" : " (last window first)"));
            // A new folder and store for each order, so the second does not start from what the
            // first one saved.
            testsupport::TempDir dir;
            const std::string storePath = dir.write("registry.reg", startStore()).string();
            std::vector<testsupport::WindowStart> windows;
            for (std::size_t w = 0; w < kinds.size(); ++w) {
                const std::string n = std::to_string(w);
                // Every window gets an import file, though only an Import window reads it.
                const std::string file =
                    dir.write("import " + n + ".reg", "REGEDIT4\r\n\r\n" + pointText("Imp " + n, 1.0 + w)).string();
                windows.push_back(windowStart(kinds[w], w, storePath, file));
            }
            // The outcomes are looked up by window index, not by place in the saving order.
            const std::vector<testsupport::WindowOutcome> outcomes = testsupport::runOrderedWindows(windows, order);
            for (std::size_t w = 0; w < kinds.size(); ++w)
                EXPECT_EQ(outcomes[w], testsupport::WindowOutcome::Saved) << "window " << w;
            const std::string text = testsupport::readAll(storePath);
            expectEveryChangeKept(sectionsOf(text), kinds);
            if (HasFailure()) return;  // one store text is enough to read
        }
    }
}

}  // namespace
