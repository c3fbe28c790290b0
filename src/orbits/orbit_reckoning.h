#pragma once
// Orbit reckoning: every satellite of every indexed epoch gets its position,
// clock, elevation and azimuth from broadcast ephemerides.

#include <atomic>
#include <optional>

#include "model/channel.h"
#include "model/epoch.h"
#include "model/epoch_index.h"
#include "model/time_scales.h"
#include "orbits/eph_manager.h"

namespace platform {
class TaskPool;
}

namespace orbits {

// The manager's system of a SatSystemId; none for kSysNone and other codes.
std::optional<EphSystem> ephSystemOf(model::SatSystemId system);

// Signal travel time (s) from the satellite's code: its slot-1 code (1C)
// when above 0.5 m, else the first of its signals whose code is. Empty when
// no signal has a code above 0.5 m.
std::optional<model::f64> codeTravelTime(const model::SatEntry& sat);

// The time at which a satellite of an epoch is asked for: the epoch's GPS
// date and time, on the Moscow day for GLONASS (+3 h less GPS-UTC of the
// epoch's date), in BeiDou time for BeiDou (-14 s), less the code travel
// time when the satellite has one. Reckoning takes the travel time of a
// satellite without one from the receiver-satellite range. Empty for an
// undated epoch or a satellite of no system.
std::optional<util::DateTime> reckoningQueryTime(const model::EpochTime& time, const model::SatEntry& sat);

// Reckons the channels attached to the index with each channel's own
// manager; only RINEX channels (and the GREIS kinds) take part. A run first
// drops the orbit records of every channel it reckons. The receiver position
// of an epoch is its own, else the channel's last epoch position, else the
// channel's header position, else the last position met in another channel
// during this run. The satellites are reckoned on `threads` threads of
// `pool` (null: the program's pool), the calling one among them (0: as many as
// the pool's workers, or the calling thread alone for a project of few
// satellite-epochs); the results, in the channels and in the managers, are those of
// one pass, bit for bit. Returns 0 when the index is null, else 1.
int reckonOrbits(model::EpochIndex* index, unsigned threads = 0, platform::TaskPool* pool = nullptr);

// The same for every attached channel with one given manager. Returns 0 when
// the index or the manager is null, else 1. A set `stop` ends the walk over
// the epochs early (the loading worker's stop request); the orbits are then
// partial, and the caller drops the project.
int reckonOrbitsWithStore(model::EpochIndex* index, SvEphManager* manager, const std::atomic<bool>* stop = nullptr,
                          unsigned threads = 0, platform::TaskPool* pool = nullptr);

}  // namespace orbits
