#include "app/shell/filter_forms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "app/shell/typed_number.h"
#include "platform/message_sink.h"

namespace shell {

namespace {

using model::f32;
using model::f64;

std::size_t at(int type) { return static_cast<std::size_t>(type); }

bool typeBoxEnabled(const PositionsFilterFields& fields, int type) {
    return hasFilterTypeBox(type) && fields.positionTypeSwitch == 1 && fields.present[at(type)] == 1;
}

void enableTypeBoxes(const PositionsFilterFields& fields, PositionsFilterForm& form) {
    for (int t = 0; t < kFilterTypeCount; ++t) form.typeEnabled[at(t)] = typeBoxEnabled(fields, t);
}

void refuse(std::string_view text) { platform::showMessage(text, kFilterErrorCaption, platform::MessageIcon::Stop); }

constexpr f64 kF32Max = std::numeric_limits<f32>::max();

// A typed number of a field, read whole. Refused: the field's own message
// (when it has one) over the field named with why; none.
std::optional<f64> typedNumber(std::string_view text, const NumberRule& rule, std::string_view field,
                               std::string_view message) {
    const TypedNumber read = readTypedNumber(text, rule);
    if (read.status == NumberStatus::Ok) return read.value;
    const std::string why = typedNumberRefusal(field, text, read.status);
    refuse(message.empty() ? why : std::string(message) + "\n" + why);
    return std::nullopt;
}

// Whole degrees towards zero, held at the ends of the i16 range (a band
// typed beyond it still covers what was typed).
model::i16 wholeDegrees(f32 degrees) {
    constexpr f32 kLowest = std::numeric_limits<model::i16>::min();
    constexpr f32 kHighest = std::numeric_limits<model::i16>::max();
    return static_cast<model::i16>(std::clamp(std::trunc(degrees), kLowest, kHighest));
}

}  // namespace

bool hasFilterTypeBox(int type) {
    return std::find(kFilterTypeBoxes.begin(), kFilterTypeBoxes.end(), type) != kFilterTypeBoxes.end();
}

PositionsFilterForm openPositionsFilter(const PositionsFilterFields& fields) {
    PositionsFilterForm form;
    form.ageText = fields.ageText;
    form.svText = fields.svText;
    form.snrText = fields.snrText;
    for (int t = 0; t < kFilterTypeCount; ++t) form.typeChecked[at(t)] = hasFilterTypeBox(t) && fields.tick[at(t)] != 0;
    enableTypeBoxes(fields, form);
    // "Unselect All" follows the type switch as its click makes it do.
    form.unselectAllEnabled = fields.positionTypeSwitch == 1;
    form.positionTypes = fields.positionTypeSwitch != 0;
    form.age = fields.ageSwitch != 0;
    form.sv = fields.svSwitch != 0;
    form.snr = fields.snrSwitch != 0;
    form.ageEditEnabled = fields.ageSwitch == 1;
    form.svEditEnabled = fields.svSwitch == 1;
    form.snrEditEnabled = fields.snrSwitch == 1;
    return form;
}

void clickPositionTypes(PositionsFilterFields& fields, PositionsFilterForm& form) {
    fields.positionTypeSwitch = form.positionTypes ? 1 : 0;
    enableTypeBoxes(fields, form);
    form.unselectAllEnabled = form.positionTypes;
}

void clickUnselectAll(const PositionsFilterFields& fields, PositionsFilterForm& form) {
    for (int t = 0; t < kFilterTypeCount; ++t)
        if (hasFilterTypeBox(t) && fields.present[at(t)] == 1) form.typeChecked[at(t)] = !form.unselectAll;
}

void clickAgeOfCorrections(PositionsFilterFields& fields, PositionsFilterForm& form) {
    fields.ageSwitch = form.age ? 1 : 0;
    form.ageEditEnabled = form.age;
}

void clickSvTracked(PositionsFilterFields& fields, PositionsFilterForm& form) {
    fields.svSwitch = form.sv ? 1 : 0;
    form.svEditEnabled = form.sv;
}

void clickMeanSnr(PositionsFilterFields& fields, PositionsFilterForm& form) {
    fields.snrSwitch = form.snr ? 1 : 0;
    form.snrEditEnabled = form.snr;
}

bool applyPositionsFilter(PositionsFilterFields& fields, const PositionsFilterForm& form) {
    fields.positionTypeSwitch = form.positionTypes ? 1 : 0;
    fields.ageSwitch = form.age ? 1 : 0;
    fields.svSwitch = form.sv ? 1 : 0;
    fields.snrSwitch = form.snr ? 1 : 0;
    fields.ageText = form.ageText;
    fields.svText = form.svText;
    fields.snrText = form.snrText;
    for (int t = 0; t < kFilterTypeCount; ++t)
        if (hasFilterTypeBox(t)) fields.tick[at(t)] = form.typeChecked[at(t)] ? 1 : 0;

    if (fields.ageSwitch == 1) {
        // Any age that an f32 holds; a negative one is refused.
        const std::optional<f64> age = typedNumber(fields.ageText, {0, kF32Max}, "Age of Corrections", kBadAgeText);
        if (!age) return false;
        fields.maxCorrectionAge = static_cast<f32>(*age);
    }
    if (fields.svSwitch == 1) {
        // The threshold is one byte: more than 255 satellites cannot be asked for.
        const std::optional<f64> sv = typedNumber(fields.svText, {0, 255, true}, "GPS SV NUM", kBadSvText);
        if (!sv) return false;
        fields.minGpsSats = static_cast<u8>(*sv);
    }
    if (fields.snrSwitch == 1) {
        const std::optional<f64> snr = typedNumber(fields.snrText, {0, kMaxMeanSnr}, "Mean SNR", kBadSnrText);
        if (!snr) return false;
        fields.minMeanSnr = static_cast<f32>(*snr);
    }
    return true;
}

SatellitesFilterForm openSatellitesFilter(const SatellitesFilterFields& fields) {
    SatellitesFilterForm form;
    form.minText = fields.minText;
    form.maxText = fields.maxText;
    form.byElevation = fields.elevationSwitch != 0;
    form.editsEnabled = fields.elevationSwitch == 1;
    return form;
}

void clickByElevation(SatellitesFilterFields& fields, SatellitesFilterForm& form) {
    fields.elevationSwitch = form.byElevation ? 1 : 0;
    form.editsEnabled = form.byElevation;
}

bool applySatellitesFilter(SatellitesFilterFields& fields, const SatellitesFilterForm& form) {
    fields.elevationSwitch = form.byElevation ? 1 : 0;
    fields.minText = form.minText;
    fields.maxText = form.maxText;
    if (fields.elevationSwitch == 1) {
        // Any elevation that an f32 holds; the band is checked as stored.
        const std::optional<f64> min = typedNumber(fields.minText, {-kF32Max, kF32Max}, "MIN elevation", {});
        if (!min) return false;
        const std::optional<f64> max = typedNumber(fields.maxText, {-kF32Max, kF32Max}, "MAX elevation", {});
        if (!max) return false;
        const auto low = static_cast<f32>(*min);
        const auto high = static_cast<f32>(*max);
        if (!(low < high)) {
            refuse(kBadElevationText);
            return false;
        }
        fields.minElevation = wholeDegrees(low);
        fields.maxElevation = wholeDegrees(high);
    }
    return true;
}

}  // namespace shell
