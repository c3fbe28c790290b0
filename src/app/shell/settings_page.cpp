/*
 * Carries the general settings between the stored block, the form and the "KEY=value;" result
 * text. `show` copies a block and gives the form; `settingsFormResult` writes a form out as text;
 * `accept` reads such text into the page's copy through `applySettingsResult`, and `takeEdit`
 * hands the change on. The key table drives the reading, choosing conversion and target field for
 * each pair. The page keeps two blocks, the copy and the base it is compared with, so `show` has
 * to come before an edit is meaningful.
 */
#include "app/shell/settings_page.h"

#include <utility>
#include <vector>

#include "app/shell/fin_res.h"
#include "app/shell/general_settings.h"
#include "app/shell/typed_number.h"
#include "model/fixed_text.h"

namespace shell {

namespace {

// The label of a field of the form, or its id when the form has none.
std::string_view fieldLabel(std::string_view id) {
    for (const SettingsPageElement& e : kSettingsPageElements)
        if (e.id == id) return e.label;
    // Result keys such as ORBITS_CALC_CHECK have no element on the form, so a refusal names them
    // by id.
    return id;
}

// Reads one number of a result into the settings; the refusal when it is
// not taken.
std::string applyNumber(const SettingsResultKey& key, std::string_view text, model::GeneralSettings& settings) {
    // The table's keys end in "=", while ranges and labels are looked up by the bare name:
    // "MATH_MA=" becomes "MATH_MA".
    const std::string_view name = key.key.substr(0, key.key.size() - 1);
    const SettingsRange* range = settingsRange(name);
    // Without a range of the page the number must fit its field.
    NumberRule rule{0, key.conversion == SettingsConversion::LowByte ? 255.0 : 4294967295.0, true};
    if (range != nullptr) rule = {static_cast<model::f64>(range->min), static_cast<model::f64>(range->max), true};
    const TypedNumber read = readTypedNumber(text, rule);
    if (read.status != NumberStatus::Ok) {
        const std::string why = typedNumberRefusal(fieldLabel(name), text, read.status);
        return range != nullptr ? std::string(range->alert) + "\n" + why : why;
    }
    const auto value = static_cast<u32>(read.value);
    // The conversion decides which member pointer is followed. The other one may be null in the
    // row, so a row's conversion and its pointer must agree.
    switch (key.conversion) {
        // Compared before narrowing: 256 gives 1, where a cast to u8 would give 0.
        case SettingsConversion::Switch: settings.*key.u8Field = value != 0 ? 1 : 0; break;
        case SettingsConversion::LowByte: settings.*key.u8Field = static_cast<u8>(value); break;
        case SettingsConversion::Number: settings.*key.u32Field = value; break;
        // Text rows are handled by `applySettingsResult` and don't reach this switch.
        case SettingsConversion::Text: break;
    }
    return {};
}

// Keys of the result table as plain texts, for the parser.
const std::vector<std::string_view>& resultKeyTexts() {
    // Built once, in table order, because the parser's key index is used directly on
    // kSettingsResultKeys.
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> k;
        for (const SettingsResultKey& key : kSettingsResultKeys) k.push_back(key.key);
        return k;
    }();
    return keys;
}

// The first maxBytes bytes, not cutting a UTF-8 character.
std::string_view cutAtCharacter(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[n] is the first byte dropped. If it is a continuation byte the cut falls inside a
    // character, so n moves back to its lead byte: with a limit of 511 and a two-byte character at
    // 510 and 511, 510 bytes remain.
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

void appendPair(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += '=';
    out += value;
    out += ';';
}

void appendCheck(std::string& out, std::string_view key, bool checked) { appendPair(out, key, checked ? "1" : "0"); }

// A typed text as it enters the result: whole, its ";" written so that it
// neither ends the pair nor lets the rest pass as other pairs.
std::string typedValue(const std::string& text) { return typedResultValue(text); }

}  // namespace

std::string applySettingsResult(std::string_view text, model::GeneralSettings& settings) {
    // Pairs go into a scratch block, so a refusal at the third pair also discards the first two.
    model::GeneralSettings read = settings;
    for (const ResultPair& pair : parseResultPairs(text, resultKeyTexts())) {
        const SettingsResultKey& key = kSettingsResultKeys[pair.key];
        if (key.conversion == SettingsConversion::Text) {
            model::setFixedText(read.TPS_SKIP, cutAtCharacter(pair.value, kTpsSkipMaxBytes));
            continue;
        }
        // A number is read from the text as typed: "5;0" is refused, not 5.
        const std::string typed = typedTextOfValue(pair.value);
        if (std::string refusal = applyNumber(key, typed, read); !refusal.empty()) return refusal;
    }
    settings = read;
    return {};
}

// Settings that have no element on the form are not written, so they keep the copy's values when
// the result is read back.
std::string settingsFormResult(const SettingsForm& form) {
    std::string r;
    appendCheck(r, "UTC_LEGEND_CHECK", form.UTC_LEGEND_CHECK);
    appendCheck(r, "PDB_CHECK", form.PDB_CHECK);
    appendCheck(r, "CODE_PHASE_METER_CHECK", form.CODE_PHASE_METER_CHECK);
    appendCheck(r, "PHASE_PHASE_CYCLE_CHECK", form.PHASE_PHASE_CYCLE_CHECK);
    appendCheck(r, "CLOKS_METER_CHECK", form.CLOKS_METER_CHECK);
    appendCheck(r, "BIG_FONT_CHECK", form.BIG_FONT_CHECK);
    appendCheck(r, "EPH_ALM_SV_CHECK", form.EPH_ALM_SV_CHECK);
    appendPair(r, "PLOT_REF_ID", typedValue(form.PLOT_REF_ID));
    appendPair(r, "MATH_DERIVATIVE_ORDER", typedValue(form.MATH_DERIVATIVE_ORDER));
    appendPair(r, "MATH_MA", typedValue(form.MATH_MA));
    appendCheck(r, "MATH_FULL_DERIVATIVES", form.MATH_FULL_DERIVATIVES);
    appendCheck(r, "PHASEDD_GLOBIAS_CHECK", form.PHASEDD_GLOBIAS_CHECK);
    appendCheck(r, "XSIG_CHECK", form.XSIG_CHECK);
    appendPair(r, "MP_MOVAVER", typedValue(form.MP_MOVAVER));
    return r;
}

// Any non-zero value shows as checked, and applying the form writes it back as 1: an XSIG_CHECK of
// 2 becomes 1.
SettingsForm settingsFormFromCopy(const model::GeneralSettings& copy) {
    SettingsForm form;
    form.UTC_LEGEND_CHECK = copy.UTC_LEGEND_CHECK != 0;
    form.PDB_CHECK = copy.PDB_CHECK != 0;
    form.PHASEDD_GLOBIAS_CHECK = copy.PHASEDD_GLOBIAS_CHECK != 0;
    form.CODE_PHASE_METER_CHECK = copy.CODE_PHASE_METER_CHECK != 0;
    form.PHASE_PHASE_CYCLE_CHECK = copy.PHASE_PHASE_CYCLE_CHECK != 0;
    form.CLOKS_METER_CHECK = copy.CLOKS_METER_CHECK != 0;
    form.BIG_FONT_CHECK = copy.BIG_FONT_CHECK != 0;
    form.EPH_ALM_SV_CHECK = copy.EPH_ALM_SV_CHECK != 0;
    form.PLOT_REF_ID = std::to_string(copy.PLOT_REF_ID);
    form.MATH_DERIVATIVE_ORDER = std::to_string(copy.MATH_DERIVATIVE_ORDER);
    form.MATH_MA = std::to_string(copy.MATH_MA);
    form.MATH_FULL_DERIVATIVES = copy.MATH_FULL_DERIVATIVES != 0;
    form.XSIG_CHECK = copy.XSIG_CHECK != 0;
    form.MP_MOVAVER = std::to_string(copy.MP_MOVAVER);
    return form;
}

SettingsPage::SettingsPage() {
    // The copy starts all zero, not with the defaults.
    copy_.MP_MOVAVER = 0;
    copy_.MATH_MA = 0;
    copy_.MATH_DERIVATIVE_ORDER = 0;
}

SettingsForm SettingsPage::show(const model::GeneralSettings& block) {
    copy_ = block;
    base_ = block;
    shown_ = true;
    // An applied edit that was not taken before the page is shown again is dropped.
    applied_ = false;
    return settingsFormFromCopy(copy_);
}

SettingsPage::Accepted SettingsPage::accept(std::optional<std::string>& finRes) {
    const std::optional<std::string> text = takeResultText(finRes);
    // An empty refusal with `applied` false tells "no result" from "value refused".
    if (!text) return {};
    std::string refusal = applySettingsResult(*text, copy_);
    // A refused result does not cancel an earlier applied one that is still waiting for
    // `takeEdit`.
    applied_ = applied_ || refusal.empty();
    return {refusal.empty(), std::move(refusal)};
}

std::optional<SettingsEdit> SettingsPage::takeEdit() {
    if (!applied_) return std::nullopt;
    applied_ = false;
    SettingsEdit edit{base_, copy_};
    // The base moves up to the copy, so the next edit starts from here; `keepEdit` puts the old
    // base back.
    base_ = copy_;
    return edit;
}

}  // namespace shell
