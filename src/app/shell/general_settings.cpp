#include "app/shell/general_settings.h"

#include <array>
#include <string>

#include "model/fixed_text.h"
#include "platform/message_sink.h"
#include "plot/plot_engine.h"

namespace shell {

namespace {

using model::GeneralSettings;

enum class FieldKind : u8 {
    Switch8,          // 0 or 1, kept as 0 or 1
    Switch32,         // 0 or 1, kept as read
    ElevationSource,  // read, then 2 whatever it holds
    Whole32,          // the whole value, untested
    LowByte8,         // the low byte, untested
    Text,             // a string of at most 511 bytes
};

struct SettingField {
    std::string_view name;
    FieldKind kind;
    u8 GeneralSettings::*u8Field = nullptr;
    u32 GeneralSettings::*u32Field = nullptr;
};

constexpr SettingField sw8(std::string_view name, u8 GeneralSettings::*f) { return {name, FieldKind::Switch8, f}; }
constexpr SettingField sw32(std::string_view name, u32 GeneralSettings::*f) {
    return {name, FieldKind::Switch32, nullptr, f};
}
constexpr SettingField whole32(std::string_view name, u32 GeneralSettings::*f) {
    return {name, FieldKind::Whole32, nullptr, f};
}
constexpr SettingField lowByte8(std::string_view name, u8 GeneralSettings::*f) {
    return {name, FieldKind::LowByte8, f};
}
constexpr SettingField kElevationSource{"USE_CALC_ELAZ_CHECK", FieldKind::ElevationSource,
                                        &GeneralSettings::USE_CALC_ELAZ_CHECK};
constexpr SettingField kTpsSkip{"TPS_SKIP", FieldKind::Text};

constexpr std::array<SettingField, 22> kLoadOrder = {
    sw8("PDB_CHECK", &GeneralSettings::PDB_CHECK),
    sw8("UTC_LEGEND_CHECK", &GeneralSettings::UTC_LEGEND_CHECK),
    sw8("ORBITS_CALC_CHECK", &GeneralSettings::ORBITS_CALC_CHECK),
    sw8("SA_POSITION_CALC_CHECK", &GeneralSettings::SA_POSITION_CALC_CHECK),
    sw8("USE_CALC_CLOCK_CHECK", &GeneralSettings::USE_CALC_CLOCK_CHECK),
    sw8("INVERT_TPS_DOPPLER_CHECK", &GeneralSettings::INVERT_TPS_DOPPLER_CHECK),
    kElevationSource,
    sw32("XSIG_CHECK", &GeneralSettings::XSIG_CHECK),
    sw32("CODE_PHASE_METER_CHECK", &GeneralSettings::CODE_PHASE_METER_CHECK),
    sw32("PHASE_PHASE_CYCLE_CHECK", &GeneralSettings::PHASE_PHASE_CYCLE_CHECK),
    sw32("CLOKS_METER_CHECK", &GeneralSettings::CLOKS_METER_CHECK),
    sw8("BIG_FONT_CHECK", &GeneralSettings::BIG_FONT_CHECK),
    sw8("EPH_ALM_SV_CHECK", &GeneralSettings::EPH_ALM_SV_CHECK),
    sw32("MATH_FULL_DERIVATIVES", &GeneralSettings::MATH_FULL_DERIVATIVES),
    sw32("TPS_AGE_COR_SOURCE", &GeneralSettings::TPS_AGE_COR_SOURCE),
    sw32("PHASEDD_MM_CHECK", &GeneralSettings::PHASEDD_MM_CHECK),
    sw32("PHASEDD_GLOBIAS_CHECK", &GeneralSettings::PHASEDD_GLOBIAS_CHECK),
    whole32("MP_MOVAVER", &GeneralSettings::MP_MOVAVER),
    lowByte8("PLOT_REF_ID", &GeneralSettings::PLOT_REF_ID),
    lowByte8("MATH_DERIVATIVE_ORDER", &GeneralSettings::MATH_DERIVATIVE_ORDER),
    whole32("MATH_MA", &GeneralSettings::MATH_MA),
    kTpsSkip,
};

// Every field but TPS_SKIP is written as a DWORD, the u8 ones widened.
constexpr std::array<SettingField, 22> kSaveOrder = {
    sw8("UTC_LEGEND_CHECK", &GeneralSettings::UTC_LEGEND_CHECK),
    sw8("ORBITS_CALC_CHECK", &GeneralSettings::ORBITS_CALC_CHECK),
    sw8("SA_POSITION_CALC_CHECK", &GeneralSettings::SA_POSITION_CALC_CHECK),
    sw8("USE_CALC_CLOCK_CHECK", &GeneralSettings::USE_CALC_CLOCK_CHECK),
    sw8("INVERT_TPS_DOPPLER_CHECK", &GeneralSettings::INVERT_TPS_DOPPLER_CHECK),
    kElevationSource,
    sw8("PDB_CHECK", &GeneralSettings::PDB_CHECK),
    sw32("XSIG_CHECK", &GeneralSettings::XSIG_CHECK),
    sw32("CODE_PHASE_METER_CHECK", &GeneralSettings::CODE_PHASE_METER_CHECK),
    sw32("PHASE_PHASE_CYCLE_CHECK", &GeneralSettings::PHASE_PHASE_CYCLE_CHECK),
    sw32("CLOKS_METER_CHECK", &GeneralSettings::CLOKS_METER_CHECK),
    sw8("BIG_FONT_CHECK", &GeneralSettings::BIG_FONT_CHECK),
    sw8("EPH_ALM_SV_CHECK", &GeneralSettings::EPH_ALM_SV_CHECK),
    sw32("PHASEDD_MM_CHECK", &GeneralSettings::PHASEDD_MM_CHECK),
    sw32("PHASEDD_GLOBIAS_CHECK", &GeneralSettings::PHASEDD_GLOBIAS_CHECK),
    whole32("MP_MOVAVER", &GeneralSettings::MP_MOVAVER),
    lowByte8("PLOT_REF_ID", &GeneralSettings::PLOT_REF_ID),
    lowByte8("MATH_DERIVATIVE_ORDER", &GeneralSettings::MATH_DERIVATIVE_ORDER),
    whole32("MATH_MA", &GeneralSettings::MATH_MA),
    kTpsSkip,
    sw32("MATH_FULL_DERIVATIVES", &GeneralSettings::MATH_FULL_DERIVATIVES),
    sw32("TPS_AGE_COR_SOURCE", &GeneralSettings::TPS_AGE_COR_SOURCE),
};

constexpr std::string_view kErrorCaption = "Error";

// Reads the key's values over the block; stops at a switch above 1.
SettingsLoad readSettings(const platform::RegDocument& doc, GeneralSettings& s, SettingsView* view) {
    for (const SettingField& f : kLoadOrder) {
        if (f.kind == FieldKind::Text) {
            std::string text;
            if (doc.readString(kSettingsKeyPath, f.name, text, kTpsSkipMaxBytes) == platform::RegStatus::Ok)
                model::setFixedText(s.TPS_SKIP, text);
            continue;
        }
        u32 v = 0;
        if (platform::readRegDword(doc, kSettingsKeyPath, f.name, v) != platform::RegStatus::Ok) continue;
        switch (f.kind) {
            case FieldKind::Switch8:
            case FieldKind::Switch32:
                if (v > 1) {
                    platform::showMessage(kSettingsCorruptedText, kErrorCaption, platform::MessageIcon::Stop);
                    return SettingsLoad::Corrupted;
                }
                if (f.kind == FieldKind::Switch8) {
                    s.*f.u8Field = static_cast<u8>(v);
                } else {
                    s.*f.u32Field = v;
                }
                break;
            case FieldKind::ElevationSource: s.*f.u8Field = 2; break;
            case FieldKind::Whole32: s.*f.u32Field = v; break;
            case FieldKind::LowByte8: s.*f.u8Field = static_cast<u8>(v & 0xFFu); break;
            case FieldKind::Text: break;
        }
        if (f.u8Field == &GeneralSettings::BIG_FONT_CHECK && view != nullptr) view->createPlotFonts(v != 0);
    }
    return SettingsLoad::Loaded;
}

// Puts the block's values into the image of the store; false at the first
// value that cannot stand in it.
bool writeSettings(platform::RegDocument& doc, const GeneralSettings& s) {
    doc.createKey(kSettingsKeyPath);
    for (const SettingField& f : kSaveOrder) {
        if (f.kind == FieldKind::Text) {
            if (!doc.setString(kSettingsKeyPath, f.name, model::fixedText(s.TPS_SKIP))) return false;
            continue;
        }
        const u32 v = f.u8Field != nullptr ? u32{s.*f.u8Field} : s.*f.u32Field;
        if (platform::writeRegDword(doc, kSettingsKeyPath, f.name, v) != platform::RegStatus::Ok) return false;
    }
    return true;
}

// The block keeps the new values and the channels copy them; the file, the
// fonts and the plots stay as they were.
int saveFailed(SettingsContext& context, std::string_view text) {
    context.channels.refresh();
    platform::showMessage(text, "", platform::MessageIcon::Stop);
    return 0;
}

}  // namespace

void PlotEngineSettingsView::createPlotFonts(bool bigFonts) { plot::createPlotFonts(engine_, bigFonts); }

void PlotEngineSettingsView::redrawAllPanels() { plot::redrawAllPanels(engine_); }

void ChannelSettingsSync::refresh() {
    if (workerRunning_) {
        pending_ = true;
        return;
    }
    pending_ = false;
    workspace_.copySettingsToChannels();
}

void ChannelSettingsSync::setWorkerRunning(bool running) {
    workerRunning_ = running;
    if (!running && pending_) refresh();
}

void setDefaultSettings(GeneralSettings& settings) {
    settings.MP_MOVAVER = 900;
    settings.MATH_MA = 50;
    settings.MATH_DERIVATIVE_ORDER = 2;
    settings.PDB_CHECK = 0;
    settings.XSIG_CHECK = 0;
    settings.PLOT_REF_ID = 0;
}

SettingsLoad loadSettings(SettingsContext& context) {
    SettingsLoad outcome = SettingsLoad::NoKey;
    const platform::RegStore::Load load = context.store.load();
    if (load.state == platform::RegStore::State::Loaded && load.document.hasKey(kSettingsKeyPath))
        outcome = readSettings(load.document, context.workspace.settings, context.view);
    context.channels.refresh();
    return outcome;
}

SettingsLoad startSettings(SettingsContext& context) {
    setDefaultSettings(context.workspace.settings);
    const SettingsLoad outcome = loadSettings(context);
    context.workspace.settings.USE_CALC_ELAZ_CHECK = 2;
    context.channels.refresh();
    return outcome;
}

int saveSettings(SettingsContext& context, const GeneralSettings* pageCopy) {
    GeneralSettings& settings = context.workspace.settings;
    if (pageCopy != nullptr) settings = *pageCopy;

    // Re-read, so that keys and values written by others stay as they are.
    platform::RegStore::Load load = context.store.load();
    if (load.state == platform::RegStore::State::Unreadable || load.state == platform::RegStore::State::Unparsable)
        return saveFailed(context, kSettingsSaveErrorText);
    if (!writeSettings(load.document, settings)) return saveFailed(context, kSettingsUpdateErrorText);
    if (context.store.save(load.document)) return saveFailed(context, kSettingsSaveErrorText);

    context.channels.refresh();
    if (context.view != nullptr) {
        context.view->createPlotFonts(settings.BIG_FONT_CHECK != 0);
        context.view->redrawAllPanels();
    }
    return 1;
}

}  // namespace shell
