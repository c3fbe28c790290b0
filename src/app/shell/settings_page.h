#pragma once
// The General Settings page without its HTML: the form it shows, the checks
// and result of its "Apply Changes" script, the result keys, and the page's
// own copy of the settings that the view stores when the page is applied.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/shell_records.h"
#include "model/project.h"

namespace shell {

// How a result value enters its field.
enum class SettingsConversion : u8 {
    Switch,   // u8: 1 when the number is non-zero, else 0
    LowByte,  // u8: the number's low byte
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

// Parses a result text into the settings; fields without a pair keep their
// values.
void applySettingsResult(std::string_view text, model::GeneralSettings& settings);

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

// A range check of the confirm step; the first refused one alerts.
struct SettingsFieldCheck {
    std::string SettingsForm::*text;
    double min;
    double max;
    std::string_view alert;
};

inline constexpr std::array<SettingsFieldCheck, 4> kSettingsFieldChecks = {{
    {&SettingsForm::PLOT_REF_ID, 0, 5, "Allowed reference channel ID is: [0 - 5]"},
    {&SettingsForm::MATH_DERIVATIVE_ORDER, 2, 10, "Derivative order allowed range is: [2 - 10]"},
    {&SettingsForm::MATH_MA, 1, 10000, "Moving average window size is: [1 - 10000]"},
    {&SettingsForm::MP_MOVAVER, 2, 1000, "Allowed Moving Average Window size is: [2 - 1000]"},
}};

// The confirm step of "Apply Changes": either the result text for FIN_RES or
// the alert of the first refused field (and no result).
struct SettingsConfirm {
    std::optional<std::string> result;
    std::string_view alert;
};

// Checks the form as the page's script does (texts compared as the script's
// numbers: a text that is no number fails no comparison) and builds the
// result in the script's order.
SettingsConfirm confirmSettingsForm(const SettingsForm& form);

// The form as the page shows the settings.
SettingsForm settingsFormFromCopy(const model::GeneralSettings& copy);

// The page's state: its copy of the settings, all zero until the page is
// first shown.
class SettingsPage {
public:
    SettingsPage();

    // Opening the page: the block becomes the copy; returns the form to show.
    SettingsForm show(const model::GeneralSettings& block);

    // "Apply Changes" after the page's script: takes FIN_RES (leaving it
    // empty) and parses it into the copy. False when there was no result:
    // the page stays open. True: the caller sends the settings change and
    // hides the page.
    bool accept(std::optional<std::string>& finRes);

    const model::GeneralSettings& copy() const { return copy_; }
    // The copy to store, or null while the page has never been shown.
    const model::GeneralSettings* shownCopy() const { return shown_ ? &copy_ : nullptr; }

private:
    model::GeneralSettings copy_;
    bool shown_ = false;
};

}  // namespace shell
