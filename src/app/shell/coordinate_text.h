#pragma once
// Earth-centred coordinates typed into the reference-point fields or read
// from a point file: a text is read whole as one number of metres or not at
// all, so that "4 027 894.006" never becomes 4 m and "abc" never the centre
// of the Earth.

#include <string_view>

#include "app/shell/shell_records.h"

namespace shell {

// Farther than this from the Earth's centre no receiver stands; "%.6f" of
// anything within it is at most 17 characters, which every reader takes back.
inline constexpr model::f64 kCoordinateLimitM = 1e8;

struct CoordinateRead {
    enum class Status : u8 { Ok, Empty, NotANumber, OutOfRange };
    Status status = Status::Empty;
    model::f64 metres = 0;
};

// The text read as a typed number (typed_number.h): a single comma with no
// point is the decimal point ("4027894,006"); blanks or separators inside, a
// second separator, letters, infinities and NaN are not a number; "1e-400"
// is 0 m. OutOfRange: beyond +-1e8 m.
CoordinateRead readCoordinate(std::string_view text);

// What a field holds while it is typed or pasted: Acceptable reads whole;
// Intermediate may become a number by typing on, is one out of range, has
// blanks or line ends at its ends (which entryWithoutEndBlanks removes), or
// is digits with blanks, commas or points between them ("4 027 894.006",
// "4,027,894.006"), which OK refuses with a message naming the field;
// Invalid never can (letters, a second sign).
enum class EntryState : u8 { Invalid, Intermediate, Acceptable };
EntryState coordinateEntryState(std::string_view text);

// The text without the blanks, tabs and line ends at its ends (a spreadsheet
// cell pasted with its line end).
std::string_view entryWithoutEndBlanks(std::string_view text);

}  // namespace shell
