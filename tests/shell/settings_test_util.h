#pragma once
// The settings block as one line of NAME=value pairs, so that a failed
// comparison shows every field.

#include <string>

#include "app/shell/general_settings.h"
#include "app/shell/settings_page.h"
#include "model/fixed_text.h"
#include "model/project.h"

namespace settingstest {

inline std::string describe(const model::GeneralSettings& s) {
    std::string out;
    auto add = [&out](const char* name, unsigned long long v) {
        out += name;
        out += '=';
        out += std::to_string(v);
        out += ' ';
    };
    add("UTC_LEGEND_CHECK", s.UTC_LEGEND_CHECK);
    add("ORBITS_CALC_CHECK", s.ORBITS_CALC_CHECK);
    add("SA_POSITION_CALC_CHECK", s.SA_POSITION_CALC_CHECK);
    add("USE_CALC_ELAZ_CHECK", s.USE_CALC_ELAZ_CHECK);
    add("PDB_CHECK", s.PDB_CHECK);
    add("USE_CALC_CLOCK_CHECK", s.USE_CALC_CLOCK_CHECK);
    add("BIG_FONT_CHECK", s.BIG_FONT_CHECK);
    add("EPH_ALM_SV_CHECK", s.EPH_ALM_SV_CHECK);
    add("XSIG_CHECK", s.XSIG_CHECK);
    add("CODE_PHASE_METER_CHECK", s.CODE_PHASE_METER_CHECK);
    add("PHASE_PHASE_CYCLE_CHECK", s.PHASE_PHASE_CYCLE_CHECK);
    add("CLOKS_METER_CHECK", s.CLOKS_METER_CHECK);
    add("PHASEDD_MM_CHECK", s.PHASEDD_MM_CHECK);
    add("MATH_FULL_DERIVATIVES", s.MATH_FULL_DERIVATIVES);
    add("TPS_AGE_COR_SOURCE", s.TPS_AGE_COR_SOURCE);
    add("PHASEDD_GLOBIAS_CHECK", s.PHASEDD_GLOBIAS_CHECK);
    add("INVERT_TPS_DOPPLER_CHECK", s.INVERT_TPS_DOPPLER_CHECK);
    add("MP_MOVAVER", s.MP_MOVAVER);
    out += "TPS_SKIP=\"";
    out += model::fixedText(s.TPS_SKIP);
    out += "\" ";
    add("PLOT_REF_ID", s.PLOT_REF_ID);
    add("MATH_MA", s.MATH_MA);
    add("MATH_DERIVATIVE_ORDER", s.MATH_DERIVATIVE_ORDER);
    return out;
}

// An edit of the settings page that changes every value to the page's: the
// page showed each field otherwise, so a save writes them all.
inline shell::SettingsEdit everyValueEdit(const model::GeneralSettings& page) {
    shell::SettingsEdit edit{page, page};
    for (const shell::SettingsResultKey& key : shell::kSettingsResultKeys) {
        if (key.u8Field != nullptr) edit.shown.*key.u8Field = static_cast<model::u8>(page.*key.u8Field ^ 0x80u);
        if (key.u32Field != nullptr) edit.shown.*key.u32Field = page.*key.u32Field ^ 0x80000000u;
    }
    model::setFixedText(edit.shown.TPS_SKIP, model::fixedText(page.TPS_SKIP) == "shown" ? "other" : "shown");
    return edit;
}

}  // namespace settingstest
