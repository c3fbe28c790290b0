#pragma once
// The date of an RTCM 3 file. Observation messages carry a time of week
// (GLONASS a Moscow time of day) and no date, so a file is dated from its own
// content before its observations are converted: the first message 1013 (its
// MJD and UTC offset) or GPS (1019), QZSS (1044), Galileo (1045, 1046) or
// BeiDou (1042) ephemeris (its week, the rollover resolved against the file's
// modification time) among the file's first bytes; else, by the converter,
// the modification time itself.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decoders/rtcm3/rtcm3_frame_check.h"
#include "model/gnss_ids.h"
#include "model/time_scales.h"

namespace decoders {

using model::i32;
using model::i64;
using model::u8;

// GPS seconds since 1980-01-06 00:00 of a UTC time given as seconds since
// 1970-01-01 (leap seconds of its date added).
i64 gpsSecondsFromUnix(i64 unixSeconds);
// The file's modification time in GPS seconds; nullopt when it cannot be read.
std::optional<i64> fileTimeGps(const std::string& path);

// A transmitted week number (`bits` wide, counted from `weekZero` GPS weeks)
// as a full GPS week: the latest that does not begin after `notAfterGps`.
i32 resolveWeek(std::uint32_t week, int bits, i32 weekZero, i64 notAfterGps);

// GPS date of GPS seconds since 1980-01-06.
util::Date gpsDate(i64 gpsSeconds);

// The time, in GPS milliseconds since 1980-01-06, nearest `reference` (GPS
// seconds) whose time of day is `msOfDay`.
i64 nearestWithTimeOfDay(i64 reference, i32 msOfDay);

struct RtcmFileDating {
    util::Date firstEpochDate;  // GPS date of the file's first observation epoch
    i32 leapSeconds = 0;        // GPS - UTC then
};

// Reads frames from the start of a file until it is dated, framed by the
// kernel's rule (CRC-24Q, a failed candidate costs one byte): observation
// times are followed from the first observation message up to the last one
// before the first 1013 or ephemeris (or the first after it), which takes
// the day nearest that message's time; the first lies the followed time
// before it.
class RtcmDateScanner {
public:
    // fileTimeGps: the file's modification time, for week rollovers.
    explicit RtcmDateScanner(i64 fileTimeGps);
    ~RtcmDateScanner();
    RtcmDateScanner(const RtcmDateScanner&) = delete;
    RtcmDateScanner& operator=(const RtcmDateScanner&) = delete;

    // The next bytes of the file; true once dated (later bytes are not needed).
    bool feed(std::span<const u8> bytes);
    const std::optional<RtcmFileDating>& dating() const { return dating_; }

    // A frame with a good CRC (preamble to CRC), as feed hands them on.
    void onFrame(std::span<const u8> frame);

private:
    struct Anchor {
        i64 gpsSeconds = 0;  // time of the 1013 or ephemeris
        i32 leapSeconds = 0;
    };
    // Observation times of one time scale: GPS-timed messages in GPS time
    // of week, GLONASS ones in Moscow time of day.
    struct Track {
        bool seen = false;
        i64 lastMs = 0;
        i64 elapsedMs = 0;  // from the first message of the scale to the last
    };
    std::size_t scan(const u8* p, std::size_t n, std::size_t stopAt);
    void onObservation(bool glonass, i64 ms);
    void onAnchor(const Anchor& anchor);
    void date(const Anchor& anchor);

    i64 fileTimeGps_;
    std::vector<u8> pending_;  // bytes not yet framed
    Track gps_, glonass_;
    std::optional<Anchor> anchor_;  // waits for the first observation
    std::optional<RtcmFileDating> dating_;
    RtcmFrameCheck check_;  // the CRCs of lone candidates
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;  // the ephemeris and 1013 bodies
};

// Bytes of a file's start looked at for its date at most.
inline constexpr std::size_t kRtcmDatingScanBytes = std::size_t{16} << 20;

}  // namespace decoders
