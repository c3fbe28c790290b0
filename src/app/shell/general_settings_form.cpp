#include "app/shell/general_settings_form.h"

#include <optional>
#include <string>

#include "app/shell/dispatcher.h"
#include "model/fixed_text.h"
#include "platform/message_sink.h"

namespace shell {

namespace {

using model::GeneralSettings;

// "%d" of a field, as the dialog formats it.
std::string decimal(i32 v) { return std::to_string(v); }

}  // namespace

PageFields settingsPageFields(const GeneralSettings& s) {
    const auto box = [](auto v) { return static_cast<i32>(v != 0 ? 1 : 0); };
    PageFields f;
    f.checkBoxes = {
        {"UTC_LEGEND_CHECK", box(s.UTC_LEGEND_CHECK)},
        {"ORBITS_CALC_CHECK", box(s.ORBITS_CALC_CHECK)},
        {"SA_POSITION_CALC_CHECK", box(s.SA_POSITION_CALC_CHECK)},
        {"USE_CALC_CLOCK_CHECK", box(s.USE_CALC_CLOCK_CHECK)},
        {"INVERT_TPS_DOPPLER_CHECK", box(s.INVERT_TPS_DOPPLER_CHECK)},
        {"USE_CALC_ELAZ_CHECK", box(s.USE_CALC_ELAZ_CHECK)},
        {"PDB_CHECK", box(s.PDB_CHECK)},
        {"XSIG_CHECK", box(s.XSIG_CHECK)},
        {"CODE_PHASE_METER_CHECK", box(s.CODE_PHASE_METER_CHECK)},
        {"PHASE_PHASE_CYCLE_CHECK", box(s.PHASE_PHASE_CYCLE_CHECK)},
        {"CLOKS_METER_CHECK", box(s.CLOKS_METER_CHECK)},
        {"BIG_FONT_CHECK", box(s.BIG_FONT_CHECK)},
        {"EPH_ALM_SV_CHECK", box(s.EPH_ALM_SV_CHECK)},
        {"PHASEDD_MM_CHECK", box(s.PHASEDD_MM_CHECK)},
        {"PHASEDD_GLOBIAS_CHECK", box(s.PHASEDD_GLOBIAS_CHECK)},
        {"MATH_FULL_DERIVATIVES", box(s.MATH_FULL_DERIVATIVES)},
        {"TPS_AGE_COR_SOURCE", box(s.TPS_AGE_COR_SOURCE)},
    };
    f.texts = {
        {"MP_MOVAVER", decimal(static_cast<i32>(s.MP_MOVAVER))},
        {"TPS_SKIP", std::string(model::fixedText(s.TPS_SKIP))},
        {"PLOT_REF_ID", decimal(s.PLOT_REF_ID)},
        {"MATH_DERIVATIVE_ORDER", decimal(s.MATH_DERIVATIVE_ORDER)},
        {"MATH_MA", decimal(static_cast<i32>(s.MATH_MA))},
    };
    return f;
}

GeneralSettingsForm::GeneralSettingsForm(HtmlPage& page, ViewMessages& view) : page_(page), view_(view) {
    page_.setTitle(kGenSettingsTitle);
    page_.load(kGenSettingsPageResource);
    page_.bindClick("ButtonOK", [this] { accept(); });
    page_.bindClick("ButtonCancel", [this] { reject(); });
}

void GeneralSettingsForm::show(const GeneralSettings& block) {
    settings_.show(block);
    page_.show();
    onShow();
}

void GeneralSettingsForm::onShow() { page_.putFields(settingsPageFields(settings_.copy())); }

void GeneralSettingsForm::accept() {
    page_.readElementText("FIN_RES", [this](std::optional<std::string> text) {
        const SettingsPage::Accepted accepted = settings_.accept(text);
        if (!accepted.refusal.empty())
            platform::showMessage(accepted.refusal, kGenSettingsTitle, platform::MessageIcon::Exclamation);
        if (!accepted) return;
        // A save refused (the store locked too long, a folder that takes no
        // file) leaves the page open with what was typed, to apply again.
        if (view_.settingsChanged() == 0) return;
        page_.hide();
    });
    // Each confirm starts with no result: the next one finds only what the
    // page's script writes then.
    page_.setInnerHtml("FIN_RES", "");
}

void GeneralSettingsForm::reject() { page_.hide(); }

int showSettingsDialog(GeneralSettingsForm& dialog, const GeneralSettings& block) {
    dialog.show(block);
    return 1;
}

int showStoredSettings(GeneralSettingsForm& dialog, SettingsContext& context) {
    return showSettingsDialog(dialog, storedSettings(context));
}

int saveSettingsPage(GeneralSettingsForm& dialog, SettingsContext& context) {
    const std::optional<SettingsEdit> edit = dialog.takeEdit();
    const int saved = saveSettings(context, edit ? &*edit : nullptr);
    if (saved == 0 && edit) dialog.keepEdit(*edit);
    return saved;
}

}  // namespace shell
