#include "app/shell/general_settings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/store_messages.h"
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
    Whole32,          // the whole value, within its page's range
    LowByte8,         // the value, within its page's range (below 256)
    Text,             // a string of at most 511 bytes
};

// One row per stored value, in the order a save writes them (every value but
// TPS_SKIP as a DWORD, the u8 ones widened). `readRank` is the row's place
// when loading: a switch above 1 stops the loading, so that order decides
// which values an early corrupted one leaves unread. `startValue` is what
// setDefaultSettings puts in the field, if anything.
struct SettingField {
    std::string_view name;
    FieldKind kind;
    u8 readRank = 0;
    u8 GeneralSettings::*u8Field = nullptr;
    u32 GeneralSettings::*u32Field = nullptr;
    std::optional<u32> startValue{};
};

constexpr SettingField field(std::string_view name, u8 readRank, FieldKind kind, u8 GeneralSettings::*f,
                             std::optional<u32> startValue = std::nullopt) {
    return {name, kind, readRank, f, nullptr, startValue};
}
constexpr SettingField field(std::string_view name, u8 readRank, FieldKind kind, u32 GeneralSettings::*f,
                             std::optional<u32> startValue = std::nullopt) {
    return {name, kind, readRank, nullptr, f, startValue};
}

using K = FieldKind;
using S = GeneralSettings;

constexpr std::array<SettingField, 22> kFields = {
    field("UTC_LEGEND_CHECK", 1, K::Switch8, &S::UTC_LEGEND_CHECK),
    field("ORBITS_CALC_CHECK", 2, K::Switch8, &S::ORBITS_CALC_CHECK),
    field("SA_POSITION_CALC_CHECK", 3, K::Switch8, &S::SA_POSITION_CALC_CHECK),
    field("USE_CALC_CLOCK_CHECK", 4, K::Switch8, &S::USE_CALC_CLOCK_CHECK),
    field("INVERT_TPS_DOPPLER_CHECK", 5, K::Switch8, &S::INVERT_TPS_DOPPLER_CHECK),
    field("USE_CALC_ELAZ_CHECK", 6, K::ElevationSource, &S::USE_CALC_ELAZ_CHECK),
    field("PDB_CHECK", 0, K::Switch8, &S::PDB_CHECK, 0),
    field("XSIG_CHECK", 7, K::Switch32, &S::XSIG_CHECK, 0),
    field("CODE_PHASE_METER_CHECK", 8, K::Switch32, &S::CODE_PHASE_METER_CHECK),
    field("PHASE_PHASE_CYCLE_CHECK", 9, K::Switch32, &S::PHASE_PHASE_CYCLE_CHECK),
    field("CLOKS_METER_CHECK", 10, K::Switch32, &S::CLOKS_METER_CHECK),
    field("BIG_FONT_CHECK", 11, K::Switch8, &S::BIG_FONT_CHECK),
    field("EPH_ALM_SV_CHECK", 12, K::Switch8, &S::EPH_ALM_SV_CHECK),
    field("PHASEDD_MM_CHECK", 15, K::Switch32, &S::PHASEDD_MM_CHECK),
    field("PHASEDD_GLOBIAS_CHECK", 16, K::Switch32, &S::PHASEDD_GLOBIAS_CHECK),
    field("MP_MOVAVER", 17, K::Whole32, &S::MP_MOVAVER, 900),
    field("PLOT_REF_ID", 18, K::LowByte8, &S::PLOT_REF_ID, 0),
    field("MATH_DERIVATIVE_ORDER", 19, K::LowByte8, &S::MATH_DERIVATIVE_ORDER, 2),
    field("MATH_MA", 20, K::Whole32, &S::MATH_MA, 50),
    {"TPS_SKIP", K::Text, 21},
    field("MATH_FULL_DERIVATIVES", 13, K::Switch32, &S::MATH_FULL_DERIVATIVES),
    field("TPS_AGE_COR_SOURCE", 14, K::Switch32, &S::TPS_AGE_COR_SOURCE),
};

// The rows in reading order.
constexpr std::array<const SettingField*, kFields.size()> readOrder() {
    std::array<const SettingField*, kFields.size()> order{};
    for (const SettingField& f : kFields) order[f.readRank] = &f;
    return order;
}
constexpr std::array<const SettingField*, kFields.size()> kReadOrder = readOrder();
static_assert(std::ranges::none_of(kReadOrder, [](const SettingField* f) { return f == nullptr; }),
              "every reading place is taken once");

constexpr std::string_view kErrorCaption = "Error";

std::string fieldValueText(const SettingField& f, const GeneralSettings& s) {
    if (f.kind == FieldKind::Text) return "\"" + std::string(model::fixedText(s.TPS_SKIP)) + "\"";
    return std::to_string(f.u8Field != nullptr ? u32{s.*f.u8Field} : s.*f.u32Field);
}

// A value that is there but cannot be taken: the field keeps what it holds.
void noteBadValue(const platform::RegDocument& doc, const SettingField& f, const GeneralSettings& s,
                  std::string_view why, std::vector<BadStoreValue>& bad) {
    bad.push_back({doc.valueLine(kSettingsKeyPath, f.name),
                   std::string(f.name) + " " + std::string(why) + "; " + fieldValueText(f, s) + " is used"});
}

void readText(const platform::RegDocument& doc, const SettingField& f, GeneralSettings& s,
              std::vector<BadStoreValue>& bad) {
    std::string text;
    switch (doc.readString(kSettingsKeyPath, f.name, text, kTpsSkipMaxBytes)) {
        case platform::RegStatus::Ok: model::setFixedText(s.TPS_SKIP, text); break;
        case platform::RegStatus::MoreData: noteBadValue(doc, f, s, "is longer than 511 bytes", bad); break;
        case platform::RegStatus::InvalidData: noteBadValue(doc, f, s, "is not a string value", bad); break;
        default: break;
    }
}

// One row's value over the block; a bad one leaves its field as it was.
void readField(const platform::RegDocument& doc, const SettingField& f, GeneralSettings& s, SettingsView* view,
               std::vector<BadStoreValue>& bad) {
    if (f.kind == FieldKind::Text) return readText(doc, f, s, bad);
    u32 v = 0;
    const platform::RegStatus status = platform::readRegDword(doc, kSettingsKeyPath, f.name, v);
    // The elevation source becomes 2 whatever is stored.
    if (status == platform::RegStatus::InvalidData && f.kind != FieldKind::ElevationSource)
        return noteBadValue(doc, f, s, "is not a dword value", bad);
    if (status != platform::RegStatus::Ok) return;
    switch (f.kind) {
        case FieldKind::Switch8:
        case FieldKind::Switch32:
            if (v > 1) return noteBadValue(doc, f, s, "is " + std::to_string(v) + ", not 0 or 1", bad);
            if (f.kind == FieldKind::Switch8) {
                s.*f.u8Field = static_cast<u8>(v);
            } else {
                s.*f.u32Field = v;
            }
            break;
        case FieldKind::ElevationSource: s.*f.u8Field = 2; break;
        case FieldKind::Whole32:
        case FieldKind::LowByte8: {
            // A value the page would refuse is refused here too (a hand-edited
            // 0xFFFFFFFF window), not cut to its low byte.
            const SettingsRange* range = settingsRange(f.name);
            if (range != nullptr && (v < range->min || v > range->max))
                return noteBadValue(doc, f, s,
                                    "is " + std::to_string(v) + ", not in [" + std::to_string(range->min) + " - " +
                                        std::to_string(range->max) + "]",
                                    bad);
            if (f.kind == FieldKind::Whole32) {
                s.*f.u32Field = v;
            } else {
                s.*f.u8Field = static_cast<u8>(v & 0xFFu);
            }
            break;
        }
        case FieldKind::Text: break;
    }
    if (f.u8Field == &GeneralSettings::BIG_FONT_CHECK && view != nullptr) view->createPlotFonts(v != 0);
}

// Reads the key's values over the block in their order; the bad ones are
// left out alone and returned.
std::vector<BadStoreValue> readSettings(const platform::RegDocument& doc, GeneralSettings& s, SettingsView* view) {
    std::vector<BadStoreValue> bad;
    for (const SettingField* row : kReadOrder) readField(doc, *row, s, view, bad);
    return bad;
}

bool sameValue(const SettingField& f, const GeneralSettings& a, const GeneralSettings& b) {
    if (f.kind == FieldKind::Text) return model::fixedText(a.TPS_SKIP) == model::fixedText(b.TPS_SKIP);
    return f.u8Field != nullptr ? a.*f.u8Field == b.*f.u8Field : a.*f.u32Field == b.*f.u32Field;
}

void copyValue(const SettingField& f, const GeneralSettings& from, GeneralSettings& to) {
    if (f.kind == FieldKind::Text) {
        to.TPS_SKIP = from.TPS_SKIP;
    } else if (f.u8Field != nullptr) {
        to.*f.u8Field = from.*f.u8Field;
    } else {
        to.*f.u32Field = from.*f.u32Field;
    }
}

// The rows whose values the page changed, in the order a save writes them.
std::vector<const SettingField*> changedFields(const SettingsEdit& edit) {
    std::vector<const SettingField*> changed;
    for (const SettingField& f : kFields)
        if (!sameValue(f, edit.shown, edit.edited)) changed.push_back(&f);
    return changed;
}

// True when the store holds a value of the row that loading refuses.
bool storedValueBad(const platform::RegDocument& doc, const SettingField& f) {
    GeneralSettings scratch;
    std::vector<BadStoreValue> bad;
    readField(doc, f, scratch, nullptr, bad);
    return !bad.empty();
}

// Puts the rows' values into the image of the store; the name of the first
// value that cannot stand in it.
std::optional<std::string_view> writeSettings(platform::RegDocument& doc, const GeneralSettings& s,
                                              const std::vector<const SettingField*>& rows) {
    doc.createKey(kSettingsKeyPath);
    for (const SettingField* f : rows) {
        if (f->kind == FieldKind::Text) {
            if (!doc.setString(kSettingsKeyPath, f->name, model::fixedText(s.TPS_SKIP))) return f->name;
            continue;
        }
        const u32 v = f->u8Field != nullptr ? u32{s.*f->u8Field} : s.*f->u32Field;
        if (platform::writeRegDword(doc, kSettingsKeyPath, f->name, v) != platform::RegStatus::Ok) return f->name;
    }
    return std::nullopt;
}

// The block keeps the new values and the channels copy them; the file, the
// fonts and the plots stay as they were.
int saveFailed(SettingsContext& context, std::string_view text, std::string_view reason) {
    context.channels.refresh();
    platform::showMessage(saveFailureText(text, reason), "", platform::MessageIcon::Stop);
    return 0;
}

struct StoreRead {
    SettingsLoad outcome = SettingsLoad::NoKey;
    std::string message;  // what the file lost or held badly; empty when nothing
};

StoreRead readStore(SettingsContext& context) {
    StoreRead read;
    const platform::RegStore::Load load = context.store.load();
    std::vector<BadStoreValue> bad;
    if (load.document.hasKey(kSettingsKeyPath)) {
        bad = readSettings(load.document, context.workspace.settings, context.view);
        read.outcome = SettingsLoad::Loaded;
    }
    read.message = storeDamageText(context.store, load, bad);
    if (load.state == platform::RegStore::State::Damaged || !bad.empty()) read.outcome = SettingsLoad::Corrupted;
    context.channels.refresh();
    return read;
}

void showStartMessage(const std::string& damage, const std::string& folder) {
    if (damage.empty() && folder.empty()) return;
    if (damage.empty()) return platform::showMessage(folder, "Warning", platform::MessageIcon::Exclamation);
    platform::showMessage(folder.empty() ? damage : damage + "\n\n" + folder, kErrorCaption,
                          platform::MessageIcon::Stop);
}

}  // namespace

const SettingsRange* settingsRange(std::string_view name) {
    for (const SettingsRange& r : kSettingsRanges)
        if (r.name == name) return &r;
    return nullptr;
}

bool isSettingName(std::string_view name) {
    return std::ranges::any_of(kFields, [&](const SettingField& f) { return platform::regNamesEqual(f.name, name); });
}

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
    for (const SettingField& f : kFields) {
        if (!f.startValue) continue;
        if (f.u8Field != nullptr) {
            settings.*f.u8Field = static_cast<u8>(*f.startValue);
        } else {
            settings.*f.u32Field = *f.startValue;
        }
    }
}

SettingsLoad loadSettings(SettingsContext& context) {
    const StoreRead read = readStore(context);
    showStartMessage(read.message, {});
    return read.outcome;
}

SettingsLoad startSettings(SettingsContext& context) {
    setDefaultSettings(context.workspace.settings);
    const StoreRead read = readStore(context);
    context.workspace.settings.USE_CALC_ELAZ_CHECK = 2;
    context.channels.refresh();
    showStartMessage(read.message, storeFolderText(context.store));
    return read.outcome;
}

GeneralSettings storedSettings(SettingsContext& context) {
    GeneralSettings stored = context.workspace.settings;
    const platform::RegStore::Load load = context.store.load();
    if (load.document.hasKey(kSettingsKeyPath)) readSettings(load.document, stored, nullptr);
    return stored;
}

namespace {

// The page's changes over the settings as stored under the lock, written
// there alone. The block takes what was read with the changes over it.
int storeEdit(SettingsContext& context, const SettingsEdit& edit) {
    GeneralSettings& settings = context.workspace.settings;
    const std::vector<const SettingField*> changed = changedFields(edit);
    GeneralSettings saved = settings;
    std::optional<std::string_view> name;
    const std::optional<std::string> failure = context.store.update([&](platform::RegStore::Load& load) {
        saved = settings;
        if (load.document.hasKey(kSettingsKeyPath)) readSettings(load.document, saved, nullptr);
        for (const SettingField* f : changed) {
            copyValue(*f, edit.edited, saved);
            // A bad value the save replaces is kept beside as a lost line.
            if (storedValueBad(load.document, *f)) load.keepBeforeSave = true;
        }
        if (changed.empty()) return platform::RegChange::Unchanged;
        name = writeSettings(load.document, saved, changed);
        return name ? platform::RegChange::Abandoned : platform::RegChange::Save;
    });
    if (name || failure) {
        for (const SettingField* f : changed) copyValue(*f, edit.edited, settings);
        if (name)
            return saveFailed(context, kSettingsUpdateErrorText,
                              std::string(*name) + " can't be kept in " + context.store.path() +
                                  ": it holds a line break, a zero byte or bytes that are not UTF-8");
        return saveFailed(context, kSettingsSaveErrorText, *failure);
    }
    settings = saved;
    return 1;
}

}  // namespace

int saveSettings(SettingsContext& context, const SettingsEdit* edit) {
    if (edit != nullptr && storeEdit(context, *edit) == 0) return 0;
    const GeneralSettings& settings = context.workspace.settings;
    context.channels.refresh();
    if (context.view != nullptr) {
        context.view->createPlotFonts(settings.BIG_FONT_CHECK != 0);
        context.view->redrawAllPanels();
    }
    return 1;
}

}  // namespace shell
