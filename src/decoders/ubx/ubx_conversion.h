#pragma once
// u-blox UBX logs into the epochs of a channel. Every frame is counted per
// class and id; NAV-PVT gives an epoch its time and position, RXM-RAWX its
// satellites and signals, and the NAV-PVT, RXM-RAWX and NAV-CLOCK records of
// the epoch ride in its message blob.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "decoders/ubx/ubx_frame_parser.h"
#include "decoders/ubx/ubx_maps.h"
#include "model/channel.h"

namespace decoders {

using model::f32;
using model::f64;
using model::i16;
using model::i32;
using model::i8;
using model::u32;

// NAV-PVT without its reserved payload bytes 80..83.
struct UbxPvtRecord {
    u32 iTOW;  // ms of GPS week
    u16 year;  // UTC
    u8 month, day, hour, min, sec;
    u8 valid;  // bit 0 validDate, 1 validTime, 2 fullyResolved, 3 validMag
    u32 tAcc;  // ns
    i32 nano;  // ns
    u8 fixType, flags, flags2, numSV;
    i32 lon, lat;                  // 1e-7 deg
    i32 height, hMSL;              // mm
    i32 hAcc, vAcc;                // mm
    i32 velN, velE, velD, gSpeed;  // mm/s
    i32 headMot;                   // 1e-5 deg
    i32 sAcc;                      // mm/s
    i32 headAcc;                   // 1e-5 deg
    u16 pDOP;                      // 0.01
    u8 flags3;                     // low byte of the payload's flags3; bit 0 invalidLlh
    u8 reserved;
    i32 headVeh;  // 1e-5 deg
    i16 magDec;   // 0.01 deg
    u16 magAcc;   // 0.01 deg
};
static_assert(sizeof(UbxPvtRecord) == 88);

// NAV-CLOCK payload.
struct UbxClockRecord {
    u32 iTOW;  // ms
    i32 clkB;  // ns
    i32 clkD;  // ns/s
    u32 tAcc;  // ns
    u32 fAcc;  // ps/s
};
static_assert(sizeof(UbxClockRecord) == 20);

struct UbxRawxMeas {
    f64 prMes;  // m
    f64 cpMes;  // cycles
    f32 doMes;  // Hz
    u8 gnssId, svId, sigId, freqId;
    u16 locktime;                  // ms
    u8 cno;                        // dB-Hz
    u8 prStdev, cpStdev, doStdev;  // low four bits: 0.01 x 2^n m, 0.004 x n cycles, 0.002 x 2^n Hz
    u8 trkStat;  // bit 0 pseudorange valid, 1 carrier phase valid, 2 half cycle valid, 3 half cycle subtracted
    u8 reserved;
};
static_assert(sizeof(UbxRawxMeas) == 32);

inline constexpr std::size_t kUbxRawxMaxMeas = 255;

// RXM-RAWX payload, reserved bytes zero.
struct UbxRawxRecord {
    f64 rcvTow;  // s of GPS week
    u16 week;
    i8 leapS;
    u8 numMeas;
    u8 recStat;
    u8 version;
    u8 reserved[2];
    UbxRawxMeas meas[kUbxRawxMaxMeas];
};
static_assert(sizeof(UbxRawxRecord) == 16 + 32 * 255);

inline constexpr std::size_t kUbxMonVerExtensions = 10;

struct UbxMonVerRecord {
    char swVersion[30];
    char hwVersion[10];
    u8 extensionCount;
    char extensions[kUbxMonVerExtensions][30];
};
static_assert(sizeof(UbxMonVerRecord) == 341);

// Bits of ubxPendingMask: the records collected for the epoch under construction.
namespace UbxPending {
inline constexpr u32 kPvt = 0x1;
inline constexpr u32 kNavSat = 0x2;  // never filled
inline constexpr u32 kRawx = 0x4;
inline constexpr u32 kMonVer = 0x8;
inline constexpr u32 kClock = 0x10;
}  // namespace UbxPending

struct UbxBlobSize {
    i32 kind;
    i32 size;      // the largest for a variable kind
    i32 variable;  // 1: the real size follows from a count in the record
};
inline constexpr std::array<UbxBlobSize, 9> UbxBlobSizes = {{
    {0, 88, 0},
    {1, 8 + 12 * 255, 1},
    {2, 16 + 32 * 255, 1},
    {3, 341, 0},
    {4, 20, 0},
    {5, 40, 0},
    {6, 20, 0},
    {7, 28, 0},
    {8, 36, 0},
}};

// The records of the epoch under construction (the channel's ubxRecords)
// and an epoch held back until the step of the log is known.
struct UbxRecords {
    UbxPvtRecord pvt{};
    UbxClockRecord clock{};
    UbxRawxRecord rawx{};
    UbxMonVerRecord monVer{};

    // The first RXM-RAWX epoch timed by its own rcvTow waits for the second
    // to give the step it is rounded to.
    model::EpochRecord heldEpoch;
    bool held = false;
    f64 heldRcvTow = 0;
    u16 heldWeek = 0;
    bool holdCurrent = false;  // the epoch being closed waits for the step
    f64 lastRcvTow = -1;       // of the last RXM-RAWX, s; -1 none

    // The satellites and signals of the epoch being closed.
    struct Scratch {
        std::vector<model::SatEntry> sats;
        std::vector<model::SignalEntry> signals;
    } scratch;

    // Where each message key's counter stands in the channel's list, plus
    // one (0: none), for the first countersIndexed counters of the list: false
    // syncs under ever other class and id do not search a long list per frame.
    std::vector<u32> counterSlots;
    std::size_t countersIndexed = 0;
};

// The channel's records, made on first use.
UbxRecords& channelUbxRecords(model::ChannelRecord& channel);

// Loads a UBX log into the channel. False when the path is empty, the file
// cannot be opened or a read fails; the epochs read so far are kept.
bool loadUbxFile(model::ChannelRecord& channel, const std::string& path);

// The catch-all handler of the channel's frame parser: onUbxFrame on the
// channel.
UbxHandler ubxChannelHandler(model::ChannelRecord& channel);

// Counting, record collection and epoch closing for one completed frame.
void onUbxFrame(model::ChannelRecord& channel, const UbxFrameParser& parser);

// Builds and appends the epoch under construction (when it has a time) and
// forgets its records.
void flushUbxEpoch(model::ChannelRecord& channel);

// End of input: the epoch under construction and any held epoch are appended.
void finishUbxLoad(model::ChannelRecord& channel);

// The three steps of an epoch.
void ubxPvtToEpoch(model::ChannelRecord& channel, model::EpochRecord& epoch);
void ubxRawxToEpoch(model::ChannelRecord& channel, model::EpochRecord& epoch);
void packUbxBlob(model::ChannelRecord& channel, model::EpochRecord& epoch);

// Fill a record from the frame in the parser. Each clears its record and
// reads only what the payload holds: fields beyond a short payload stay 0.
// RXM-RAWX needs its 16-byte head (false otherwise) and keeps the
// measurements the payload holds; MON-VER needs 40 + 30 n bytes (false and a
// zero record otherwise) and keeps the first ten extensions.
bool parseUbxNavPvt(const UbxFrameParser& parser, UbxPvtRecord& record);
bool parseUbxNavClock(const UbxFrameParser& parser, UbxClockRecord& record);
bool parseUbxRxmRawx(const UbxFrameParser& parser, UbxRawxRecord& record);
bool parseUbxMonVer(const UbxFrameParser& parser, UbxMonVerRecord& record);

}  // namespace decoders
