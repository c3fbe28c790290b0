#pragma once
// Small steps of the RINEX observation conversion: epoch time tags, the
// RINEX 2 frequency groups of observation codes, and the search for the
// navigation file that comes with an observation file.

#include <string>
#include <string_view>

#include "model/epoch.h"
#include "model/gnss_ids.h"

namespace decoders {

// The epoch time of a RINEX epoch record, rounded to the nearest millisecond.
// A time that rounds up to 24:00:00.000 becomes 00:00:00.000 of the next day.
// False (and `out` untouched) for an invalid date or time of day.
bool rinexEpochTime(int year, int month, int day, int hour, int minute, double second, model::EpochTime& out);

// SatSystemId of a satellite letter of a RINEX 3/4 record, or kSysNone.
model::SatSystemId rinex3System(char letter);
// SatSystemId of a satellite letter of a RINEX 2 record (G, R, S, E; a blank
// letter is GPS), or kSysNone.
model::SatSystemId rinex2System(char letter);

// RINEX 2 frequency groups 1..8 with the measurement of the code.
struct Rinex2Code {
    int group = 0;       // 0: the code is not used
    model::u8 flag = 0;  // SignalFlags bit of the measurement
};
Rinex2Code rinex2Code(std::string_view code);

// Signal slot of a RINEX 2 group for a system; 0 when the group gives none.
model::SignalSlot rinex2GroupSlot(model::SatSystemId system, int group);

// The companion navigation file of a RINEX 3/4 observation file, or an empty
// string: a name ending in o/O with p/P in its place, replaced by the stem with
// ".nav", else ".NAV", when such a file can be opened for reading. The stem is
// the path before the last "." of the file name (a leading "." is no
// extension).
std::string findCompanionNavFile(std::string_view obsPath);

}  // namespace decoders
