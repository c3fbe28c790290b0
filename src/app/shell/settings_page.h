#pragma once
// The General Settings page without its HTML: the form it shows, the checks
// and result of its "Apply Changes" script, the result keys, and the page's
// own copy of the settings that the view stores when the page is applied.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/general_settings.h"
#include "app/shell/shell_records.h"
#include "model/project.h"

namespace shell {

// How a result value enters its field.
enum class SettingsConversion : u8 {
    Switch,   // u8: 1 when the number is non-zero, else 0
    LowByte,  // u8: the number, below 256
    Number,   // u32: the number
    Text,     // TPS_SKIP: the text, at most 511 bytes
};

struct SettingsResultKey {
    std::string_view key;  // with its "="
    SettingsConversion conversion;
    u8 model::GeneralSettings::*u8Field = nullptr;
    u32 model::GeneralSettings::*u32Field = nullptr;
};

// The page's result keys in the order they are tried.
inline constexpr std::array<SettingsResultKey, 22> kSettingsResultKeys = {{
    {"PDB_CHECK=", SettingsConversion::Switch, &model::GeneralSettings::PDB_CHECK},
    {"UTC_LEGEND_CHECK=", SettingsConversion::Switch, &model::GeneralSettings::UTC_LEGEND_CHECK},
    {"ORBITS_CALC_CHECK=", SettingsConversion::Switch, &model::GeneralSettings::ORBITS_CALC_CHECK},
    {"SA_POSITION_CALC_CHECK=", SettingsConversion::Switch, &model::GeneralSettings::SA_POSITION_CALC_CHECK},
    {"USE_CALC_CLOCK_CHECK=", SettingsConversion::Switch, &model::GeneralSettings::USE_CALC_CLOCK_CHECK},
    {"INVERT_TPS_DOPPLER_CHECK=", SettingsConversion::Switch, &model::GeneralSettings::INVERT_TPS_DOPPLER_CHECK},
    {"USE_CALC_ELAZ_CHECK=", SettingsConversion::LowByte, &model::GeneralSettings::USE_CALC_ELAZ_CHECK},
    {"XSIG_CHECK=", SettingsConversion::Number, nullptr, &model::GeneralSettings::XSIG_CHECK},
    {"CODE_PHASE_METER_CHECK=", SettingsConversion::Number, nullptr, &model::GeneralSettings::CODE_PHASE_METER_CHECK},
    {"PHASE_PHASE_CYCLE_CHECK=", SettingsConversion::Number, nullptr, &model::GeneralSettings::PHASE_PHASE_CYCLE_CHECK},
    {"CLOKS_METER_CHECK=", SettingsConversion::Number, nullptr, &model::GeneralSettings::CLOKS_METER_CHECK},
    {"BIG_FONT_CHECK=", SettingsConversion::Switch, &model::GeneralSettings::BIG_FONT_CHECK},
    {"EPH_ALM_SV_CHECK=", SettingsConversion::Switch, &model::GeneralSettings::EPH_ALM_SV_CHECK},
    {"PHASEDD_MM_CHECK=", SettingsConversion::Number, nullptr, &model::GeneralSettings::PHASEDD_MM_CHECK},
    {"PHASEDD_GLOBIAS_CHECK=", SettingsConversion::Number, nullptr, &model::GeneralSettings::PHASEDD_GLOBIAS_CHECK},
    {"TPS_SKIP=", SettingsConversion::Text},
    {"MP_MOVAVER=", SettingsConversion::Number, nullptr, &model::GeneralSettings::MP_MOVAVER},
    {"PLOT_REF_ID=", SettingsConversion::LowByte, &model::GeneralSettings::PLOT_REF_ID},
    {"MATH_DERIVATIVE_ORDER=", SettingsConversion::LowByte, &model::GeneralSettings::MATH_DERIVATIVE_ORDER},
    {"MATH_MA=", SettingsConversion::Number, nullptr, &model::GeneralSettings::MATH_MA},
    {"MATH_FULL_DERIVATIVES=", SettingsConversion::Number, nullptr, &model::GeneralSettings::MATH_FULL_DERIVATIVES},
    {"TPS_AGE_COR_SOURCE=", SettingsConversion::Number, nullptr, &model::GeneralSettings::TPS_AGE_COR_SOURCE},
}};

// Reads a result text into the settings; fields without a pair keep their
// values. Every number is read whole (typed_number.h) and stored as read: the
// page's typed numbers must lie in their ranges (kSettingsRanges), the other
// numbers are whole and fit their fields. The first value refused, in the
// result's order, leaves the settings as they were and is returned: the
// range's alert, then the field and why. Empty when the result was taken.
std::string applySettingsResult(std::string_view text, model::GeneralSettings& settings);

// What the page's form holds: its check boxes and the texts of its fields.
struct SettingsForm {
    bool UTC_LEGEND_CHECK = false;
    bool PDB_CHECK = false;
    bool PHASEDD_GLOBIAS_CHECK = false;
    bool CODE_PHASE_METER_CHECK = false;
    bool PHASE_PHASE_CYCLE_CHECK = false;
    bool CLOKS_METER_CHECK = false;
    bool BIG_FONT_CHECK = false;
    bool EPH_ALM_SV_CHECK = false;
    std::string PLOT_REF_ID = "1";
    std::string MATH_DERIVATIVE_ORDER = "2";
    std::string MATH_MA = "50";
    bool MATH_FULL_DERIVATIVES = false;
    bool XSIG_CHECK = false;
    std::string MP_MOVAVER = "900";
};

// An element of the form: a check box (`check` set) or a text field (`text`
// set), with its id and label.
struct SettingsPageElement {
    std::string_view id;
    std::string_view label;
    bool SettingsForm::*check = nullptr;
    std::string SettingsForm::*text = nullptr;
};

// The form's elements, top to bottom.
inline constexpr std::array<SettingsPageElement, 14> kSettingsPageElements = {{
    {"UTC_LEGEND_CHECK", "Use UTC time for plot legend", &SettingsForm::UTC_LEGEND_CHECK},
    {"PDB_CHECK", "Plot full Phase Double differences", &SettingsForm::PDB_CHECK},
    {"PHASEDD_GLOBIAS_CHECK", "Do NOT Correct GLONASS biases in Phase Double Differences",
     &SettingsForm::PHASEDD_GLOBIAS_CHECK},
    {"CODE_PHASE_METER_CHECK", "Plot Code-phase in Meters", &SettingsForm::CODE_PHASE_METER_CHECK},
    {"PHASE_PHASE_CYCLE_CHECK", "Plot Phase-phase in Cycles", &SettingsForm::PHASE_PHASE_CYCLE_CHECK},
    {"CLOKS_METER_CHECK", "Clocks in Meters", &SettingsForm::CLOKS_METER_CHECK},
    {"BIG_FONT_CHECK", "Bigger fonts", &SettingsForm::BIG_FONT_CHECK},
    {"EPH_ALM_SV_CHECK", "Apply SVs selection on EPH / ALM messages data", &SettingsForm::EPH_ALM_SV_CHECK},
    {"PLOT_REF_ID", "Reference channel IDx", nullptr, &SettingsForm::PLOT_REF_ID},
    {"MATH_DERIVATIVE_ORDER", "Math: Derivative order", nullptr, &SettingsForm::MATH_DERIVATIVE_ORDER},
    {"MATH_MA", "Math: Moving average", nullptr, &SettingsForm::MATH_MA},
    {"MATH_FULL_DERIVATIVES", "Full derivatives", &SettingsForm::MATH_FULL_DERIVATIVES},
    {"XSIG_CHECK", "Signal type remapping", &SettingsForm::XSIG_CHECK},
    {"MP_MOVAVER", "MP1/MP2 Moving Average Window Size", nullptr, &SettingsForm::MP_MOVAVER},
}};

// The page's "Apply Changes" script: the result in its order, each typed
// text as it stands up to a ";". The numbers are checked where the result is
// read (applySettingsResult), on the values that are stored.
std::string settingsFormResult(const SettingsForm& form);

// The form as the page shows the settings.
SettingsForm settingsFormFromCopy(const model::GeneralSettings& copy);

// The page's state: its copy of the settings, all zero until the page is
// first shown.
class SettingsPage {
public:
    SettingsPage();

    // Opening the page: the block becomes the copy; returns the form to show.
    SettingsForm show(const model::GeneralSettings& block);

    // What "Apply Changes" did with the result.
    struct Accepted {
        bool applied = false;  // the copy took the result
        std::string refusal;   // why a result was refused, naming the field
        explicit operator bool() const { return applied; }
    };

    // "Apply Changes" after the page's script: takes FIN_RES (leaving it
    // empty) and reads it into the copy. Not applied when there was no
    // result, or when a value was refused (the copy as it was, the refusal
    // to show): the page stays open. Applied: the caller sends the settings
    // change and hides the page.
    Accepted accept(std::optional<std::string>& finRes);

    const model::GeneralSettings& copy() const { return copy_; }
    // The copy, or null while the page has never been shown.
    const model::GeneralSettings* shownCopy() const { return shown_ ? &copy_ : nullptr; }
    // What the last applied result changed on the page, from the values it
    // showed to the copy, taken once: none when nothing was applied since.
    std::optional<SettingsEdit> takeEdit();
    // A taken edit whose save was refused: what it changed counts again as
    // changed from what the page showed.
    void keepEdit(const SettingsEdit& edit) { base_ = edit.shown; }

private:
    model::GeneralSettings copy_;
    model::GeneralSettings base_;  // what the page showed, or last handed on
    bool shown_ = false;
    bool applied_ = false;
};

}  // namespace shell
