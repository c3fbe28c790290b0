#pragma once
// NMEA 0183 sentence parser: framing, XOR checksum, per-name counters and the
// fixed records of GGA, GSA, GSV, VTG, GST, ZDA, HDT and RMC.
//
// The records (except GsvData) are copied byte for byte into the message
// blobs of NMEA channels, so their layouts are fixed (little-endian, explicit
// reserved bytes, no padding).

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "model/gnss_ids.h"

namespace decoders {

using model::f32;
using model::f64;
using model::i16;
using model::i32;
using model::i64;
using model::u16;
using model::u32;
using model::u8;

static_assert(std::endian::native == std::endian::little, "blob records are little-endian");

// Result of NmeaParser::parseByte and dispatchSentence.
enum class NmeaSentenceKind : u8 {
    None = 0,
    GGA = 1,
    GsvGps = 2,
    GsvGlonass = 3,
    GsvBeidou = 4,
    GsvGalileo = 5,
    GsvQzss = 6,
    GsvNavic = 7,
    VTG = 8,
    GSA = 9,
    GST = 10,
    ZDA = 11,
    HDT = 12,
    RMC = 13,
};

inline constexpr bool isGsvKind(NmeaSentenceKind k) {
    return k >= NmeaSentenceKind::GsvGps && k <= NmeaSentenceKind::GsvNavic;
}

// Bits of NmeaParser::pendingMask; the bit numbers are the NMEA blob kinds.
namespace NmeaPending {
inline constexpr u32 kGga = 1u << 0;
inline constexpr u32 kGsv = 1u << 1;
inline constexpr u32 kVtg = 1u << 2;
inline constexpr u32 kGsa = 1u << 3;
inline constexpr u32 kGst = 1u << 4;
inline constexpr u32 kZda = 1u << 5;
inline constexpr u32 kHdt = 1u << 6;
inline constexpr u32 kRmc = 1u << 7;
}  // namespace NmeaPending

// Marks an absent GSV satellite value.
inline constexpr i16 kGsvAbsent = 0x7FFF;

struct GgaData {
    static constexpr u32 kTime = 0x1, kLatitude = 0x2, kLongitude = 0x4, kQuality = 0x8, kSatellitesUsed = 0x10,
                         kHdop = 0x20, kAltitude = 0x40, kGeoidSeparation = 0x80, kCorrectionAge = 0x100,
                         kStationId = 0x200;
    u32 validMask;
    u8 hour;    // 255 when the time is absent
    u8 minute;  // 255 when the time is absent
    u8 reserved0[2];
    f32 second;  // 255.0 when the time is absent
    u8 reserved1[4];
    f64 latitude;   // degrees, south negative
    f64 longitude;  // degrees, west negative
    u8 quality;
    u8 satellitesUsed;
    u8 reserved2[6];
    f64 hdop;
    f64 altitude;         // m
    f64 geoidSeparation;  // m
    f64 correctionAge;    // s
    u16 stationId;
    u8 timeValid;
    u8 reserved3[5];
};
static_assert(sizeof(GgaData) == 80 && offsetof(GgaData, second) == 8 && offsetof(GgaData, latitude) == 16 &&
              offsetof(GgaData, quality) == 32 && offsetof(GgaData, hdop) == 40 && offsetof(GgaData, stationId) == 72 &&
              offsetof(GgaData, timeValid) == 74);

struct GsaData {
    static constexpr u32 kPdop = 0x1, kHdop = 0x2, kVdop = 0x4;
    u32 validMask;
    f32 pdop;
    f32 hdop;
    f32 vdop;
};
static_assert(sizeof(GsaData) == 16);

struct GsvSatellite {
    i16 prn;  // kGsvAbsent when absent (as the other values)
    i16 snr;  // dB-Hz
    u8 reserved[4];
    i16 azimuth;    // degrees
    i16 elevation;  // degrees
};
static_assert(sizeof(GsvSatellite) == 12 && offsetof(GsvSatellite, azimuth) == 8);

struct GsvData {
    u8 reserved0;
    u8 messageNumber;
    u8 reserved1[2];
    GsvSatellite satellites[36];  // at most four are filled
    u8 signalId;                  // NMEA 4.10 signal id character, 0 when absent
    u8 reserved2[7];
};
static_assert(sizeof(GsvData) == 444 && offsetof(GsvData, signalId) == 436);

struct VtgData {
    static constexpr u32 kCourseTrue = 0x1, kCourseMagnetic = 0x2, kSpeedKnots = 0x4, kSpeedKmh = 0x8,
                         kModeIndicator = 0x10;
    u32 validMask;
    f32 courseTrue;
    f32 courseMagnetic;
    f32 speedKnots;
    f32 speedKmh;
    u8 modeIndicator;
    u8 reserved[3];
};
static_assert(sizeof(VtgData) == 24);

struct GstData {
    static constexpr u32 kTime = 0x1, kRangeRms = 0x2, kSemiMajorSd = 0x4, kSemiMinorSd = 0x8, kOrientation = 0x10,
                         kLatitudeSd = 0x20, kLongitudeSd = 0x40, kAltitudeSd = 0x80;
    u32 validMask;
    u8 hour;
    u8 minute;
    u8 reserved[2];
    f32 second;
    f32 rangeRms;
    f32 semiMajorSd;  // m
    f32 semiMinorSd;  // m
    f32 orientation;  // degrees
    f32 latitudeSd;   // m
    f32 longitudeSd;  // m
    f32 altitudeSd;   // m
};
static_assert(sizeof(GstData) == 40 && offsetof(GstData, altitudeSd) == 36);

struct ZdaData {
    static constexpr u32 kTime = 0x1, kDay = 0x2, kMonth = 0x4, kYear = 0x8, kZoneHours = 0x10, kZoneMinutes = 0x20;
    u32 validMask;
    u8 hour;
    u8 minute;
    u8 reserved0[2];
    f32 second;  // whole seconds
    u8 day;
    u8 month;
    u16 year;
    u8 zoneHours;  // a negative zone is kept as its low byte
    u8 zoneMinutes;
    u8 reserved1[2];
};
static_assert(sizeof(ZdaData) == 20 && offsetof(ZdaData, year) == 14);

struct HdtData {
    static constexpr u32 kHeading = 0x1;
    u32 validMask;
    f32 heading;  // degrees
};
static_assert(sizeof(HdtData) == 8);

struct RmcData {
    static constexpr u32 kTime = 0x1, kStatus = 0x2, kLatitude = 0x4, kLongitude = 0x8, kSpeedKnots = 0x10,
                         kCourse = 0x20, kDate = 0x40, kMagneticVariation = 0x80;
    u32 validMask;
    u8 hour;
    u8 minute;
    u8 second;  // whole seconds
    u8 status;
    f64 latitude;   // degrees
    f64 longitude;  // degrees
    f32 speedKnots;
    f32 course;  // degrees
    u8 day;
    u8 month;
    u16 year;
    f32 magneticVariation;  // degrees, west negative
};
static_assert(sizeof(RmcData) == 40 && offsetof(RmcData, latitude) == 8 && offsetof(RmcData, day) == 32 &&
              offsetof(RmcData, magneticVariation) == 36);

// One row of the per-name sentence statistics.
struct NmeaSentenceStat {
    char name[16];  // zero-terminated
    i32 good;
    i32 bad;
};

class NmeaParser {
public:
    static constexpr int kMaxName = 9;    // letters of a sentence name
    static constexpr int kMaxBody = 511;  // characters of a body
    static constexpr int kFieldSize = 32;

    NmeaParser();
    virtual ~NmeaParser() = default;
    NmeaParser(const NmeaParser&) = default;
    NmeaParser& operator=(const NmeaParser&) = default;

    // Clears records, counters, statistics and pendingMask; the framing state
    // is kept.
    void reset();

    // Feeds one byte. Non-zero only for the byte that completes a sentence
    // with a good checksum that dispatchSentence recognised.
    NmeaSentenceKind parseByte(u8 byte);

    // Feeds a block of bytes; calls onSentence(kind, n) for each byte that
    // completes a parsed sentence, n being the count of bytes of the block
    // consumed up to and including it. Same results as parseByte byte by byte.
    template <class OnSentence>
    void feed(const u8* data, std::size_t n, OnSentence&& onSentence);

    // Runs the parser of a sentence by its name (talker and type).
    NmeaSentenceKind dispatchSentence(std::string_view name, std::string_view body);

    // Copies field n (counted from 0) of a body into dest (at most size - 1
    // characters, zero-terminated). False for an absent or empty field.
    static bool getField(std::string_view body, char* dest, int n, int size);

    void parseGGA(std::string_view body);
    void parseGSA(std::string_view body);
    void parseGSV(std::string_view body);
    void parseVTG(std::string_view body);
    void parseGST(std::string_view body);
    void parseZDA(std::string_view body);
    void parseHDT(std::string_view body);
    void parseRMC(std::string_view body);

    u32 pendingMask = 0;
    i32 sentenceCount = 0;
    i32 checksumErrors = 0;
    std::vector<NmeaSentenceStat> sentenceStats;
    GstData gst{};
    GgaData gga{};
    VtgData vtg{};
    HdtData hdt{};
    ZdaData zda{};
    RmcData rmc{};
    GsaData gsa{};
    GsvData gsv{};
    u8 reservedRecord[48] = {};

    // The framing state (0 idle, 1 name, 2 body, 3 and 4 checksum digits).
    i32 framingState() const { return state_; }

private:
    void startSentence();
    // parseByte's steps in the name, the body and the checksum digits.
    void nameByte(u8 byte);
    void bodyByte(u8 byte);
    NmeaSentenceKind checksumByte(u8 byte);
    NmeaSentenceKind completeSentence();
    NmeaSentenceStat& statRow(std::string_view key);

    i32 state_ = 0;
    u8 runningChecksum_ = 0;
    u8 receivedChecksum_ = 0;
    bool checksumMalformed_ = false;
    u16 length_ = 0;
    char name_[kMaxName + 1] = {};
    char body_[kMaxBody + 1] = {};
};

namespace detail {
// Bytes that end the plain run of a sentence body.
inline constexpr auto kBodyStop = [] {
    std::array<bool, 256> t{};
    t['*'] = t['\r'] = t['\n'] = t['$'] = true;
    return t;
}();
}  // namespace detail

template <class OnSentence>
void NmeaParser::feed(const u8* data, std::size_t n, OnSentence&& onSentence) {
    std::size_t i = 0;
    while (i < n) {
        if (state_ == 0) {
            const void* dollar = std::memchr(data + i, '$', n - i);
            if (dollar == nullptr) return;
            i = static_cast<std::size_t>(static_cast<const u8*>(dollar) - data);
        } else if (state_ == 2) {
            // Body characters: XOR and collect up to the next stop byte.
            u8 x = runningChecksum_;
            u16 len = length_;
            // Up to `room` plain bytes fit; one more drops the sentence.
            const std::size_t room = static_cast<std::size_t>(kMaxBody - len);
            const std::size_t limit = i + std::min(room, n - i);
            const std::size_t start = i;
            while (i < limit && !detail::kBodyStop[data[i]]) {
                x ^= data[i];
                body_[len++] = static_cast<char>(data[i]);
                ++i;
            }
            if (i - start == room && i < n && !detail::kBodyStop[data[i]]) {  // the 512th character
                state_ = 0;
                ++i;
            }
            runningChecksum_ = x;
            length_ = len;
            if (i >= n || state_ == 0) continue;
        }
        const NmeaSentenceKind k = parseByte(data[i++]);
        if (k != NmeaSentenceKind::None) onSentence(k, i);
    }
}

}  // namespace decoders
