#pragma once
// The General Settings dialog: the settings page in its
// HTML host, the page's copy of the settings, filling the form when shown,
// and "Apply Changes" through the result protocol to the view's
// settingsChanged. Modeless: made once with the view, shown and hidden.

#include <optional>
#include <string_view>

#include "app/shell/html_page.h"
#include "app/shell/settings_page.h"
#include "app/shell/view_messages.h"

namespace shell {

// The page in the program's resources and the dialog's title.
inline constexpr std::string_view kGenSettingsPageResource = "pages/general_settings.html";
inline constexpr std::string_view kGenSettingsTitle = "General Settings";

// The 17 check boxes and 5 text fields that the dialog exchanges with the
// page, from the copy: a check box 1 for a non-zero field, the numbers as
// "%d" and TPS_SKIP as it stands.
PageFields settingsPageFields(const model::GeneralSettings& copy);

class GeneralSettingsForm {
public:
    // onInit: the page loaded, ButtonOK and ButtonCancel bound; the
    // copy is all zero. Page and view must outlive the dialog.
    GeneralSettingsForm(HtmlPage& page, ViewMessages& view);
    GeneralSettingsForm(const GeneralSettingsForm&) = delete;
    GeneralSettingsForm& operator=(const GeneralSettingsForm&) = delete;

    // The settings given (as stored: storedSettings) become the copy, the
    // page is shown and its form filled.
    void show(const model::GeneralSettings& block);
    // Fills the form from the copy (ids the page lacks are skipped).
    void onShow();
    // After the page's script: takes FIN_RES and empties it; with a result
    // the pairs enter the copy, settingsChanged goes to the view and the
    // page hides once they are stored; without one the page stays as it is,
    // with a number refused it stays after the refusal's message, and with
    // the save refused after the save's message, as typed.
    void accept();
    // Hides the page; the copy keeps what it had and nothing is saved.
    void reject();

    const SettingsPage& settings() const { return settings_; }
    // What the page's last apply changed, for the view's save (SettingsPage::takeEdit).
    std::optional<SettingsEdit> takeEdit() { return settings_.takeEdit(); }
    // An edit whose save was refused: the next apply writes its changes again.
    void keepEdit(const SettingsEdit& edit) { settings_.keepEdit(edit); }
    HtmlPage& page() { return page_; }

private:
    HtmlPage& page_;
    ViewMessages& view_;
    SettingsPage settings_;
};

// The Settings command and the view's showSettings: the settings given (the
// store's, storedSettings) into the page's copy and the page shown. Returns 1.
int showSettingsDialog(GeneralSettingsForm& dialog, const model::GeneralSettings& block);

// The view's wiring of the page. showSettings: the page opens on the
// settings as stored now (another window may have saved since this one
// started). settingsChanged: what the page's last apply changed is stored
// (saveSettings); a change sent without one stores nothing.
int showStoredSettings(GeneralSettingsForm& dialog, SettingsContext& context);
int saveSettingsPage(GeneralSettingsForm& dialog, SettingsContext& context);

}  // namespace shell
