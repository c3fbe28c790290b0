#pragma once
// The rules of the view's small dialogs without their widgets: the channel
// show/hide dialog's OK, the epoch-range dialog's "Current" and Apply, and
// the SUB-ZERO tool's list of ranges.

#include <optional>
#include <string>
#include <string_view>

#include "app/shell/view_dialog_fields.h"

namespace shell {

inline constexpr std::string_view kEnterPositiveInteger = "Enter a positive integer.";
inline constexpr std::string_view kBadStartStop = "Incorrect start/stop combination";
inline constexpr std::string_view kMinimalZoomRange = "Minimal zoming range is 30 epochs";
inline constexpr u32 kMinEpochRangeRows = 30;

// Channel dialog OK: every channel the project has (state not 0) is shown
// when its box is ticked, else hidden.
void acceptChannelChecks(ChannelSelectionFields& fields);

// An edit's text as an unsigned integer, read whole (typed_number.h): none
// for anything else (letters, a fraction, a negative number, more than 32
// bits), with why in `why` when given, naming `field`.
std::optional<u32> parseUnsignedText(std::string_view text, std::string_view field = {}, std::string* why = nullptr);

// "Current": START and STOP become the zoom range at the opening.
void epochRangeCurrent(EpochRangeFields& fields);

// Apply with the texts of the START and STOP edits. A text that is no
// unsigned integer shows "Enter a positive integer." with the field and why,
// and keeps that field;
// a STOP above the row count, START not below STOP or fewer than 30 rows show
// their warning. True when the dialog ends with OK, START and STOP then the
// zoom's first row and first row after it.
bool applyEpochRange(EpochRangeFields& fields, std::string_view startText, std::string_view stopText);

// A band's range joins the SUB-ZERO list, in ascending order and with mode
// exclude; when the list is full the oldest range goes (its epochs stay
// excluded: they were marked when it came). Answers the stored copy.
SubZeroRange appendSubZeroRange(SubZeroFields& fields, const SubZeroRange& range);

}  // namespace shell
