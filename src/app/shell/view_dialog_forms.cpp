#include "app/shell/view_dialog_forms.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/shell/typed_number.h"
#include "platform/message_sink.h"

namespace shell {

using platform::MessageIcon;

void acceptChannelChecks(ChannelSelectionFields& fields) {
    for (std::size_t c = 0; c < fields.states.size(); ++c) {
        if (fields.states[c] == plot::ChannelShow::kNone) continue;
        fields.states[c] = fields.checked[c] ? plot::ChannelShow::kShown : plot::ChannelShow::kHidden;
    }
}

std::optional<u32> parseUnsignedText(std::string_view text, std::string_view field, std::string* why) {
    const TypedNumber read = readTypedNumber(text, {0, 4294967295.0, true});
    if (read.status == NumberStatus::Ok) return static_cast<u32>(read.value);
    if (why != nullptr) *why = typedNumberRefusal(field, text, read.status);
    return std::nullopt;
}

void epochRangeCurrent(EpochRangeFields& fields) {
    fields.start = fields.currentFirst;
    fields.stop = fields.currentEnd;
}

namespace {

// Reads one edit into its field; false (after the message) when it is no
// unsigned integer.
bool readField(u32& field, std::string_view name, std::string_view text) {
    std::string why;
    const std::optional<u32> value = parseUnsignedText(text, name, &why);
    if (!value) {
        platform::showMessage(std::string(kEnterPositiveInteger) + "\n" + why, "Skarvelin", MessageIcon::Exclamation);
        return false;
    }
    field = *value;
    return true;
}

}  // namespace

bool applyEpochRange(EpochRangeFields& fields, std::string_view startText, std::string_view stopText) {
    // A refused text stops Apply: the range would not be the one typed.
    if (!readField(fields.start, "START", startText) || !readField(fields.stop, "STOP", stopText)) return false;
    if (fields.stop > fields.maxStop) {
        char text[96];
        std::snprintf(text, sizeof text, "'Stop' epoch value is incorrect. Max allowed value is %u", fields.maxStop);
        platform::showMessage(text, "Warning", MessageIcon::Exclamation);
        return false;
    }
    if (fields.start >= fields.stop) {
        platform::showMessage(kBadStartStop, "Warning");
        return false;
    }
    if (fields.stop - fields.start < kMinEpochRangeRows) {
        platform::showMessage(kMinimalZoomRange, "Warning");
        return false;
    }
    return true;
}

SubZeroRange appendSubZeroRange(SubZeroFields& fields, const SubZeroRange& range) {
    SubZeroRange stored = range;
    if (stored.firstRow > stored.lastRow) std::swap(stored.firstRow, stored.lastRow);
    stored.mode = SubZeroMode::kExclude;
    if (fields.ranges.size() >= kMaxSubZeroRanges)
        fields.ranges.erase(fields.ranges.begin(), fields.ranges.end() - (kMaxSubZeroRanges - 1));
    fields.ranges.push_back(stored);
    return stored;
}

}  // namespace shell
