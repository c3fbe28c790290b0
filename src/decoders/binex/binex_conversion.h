#pragma once
// BINEX files into the epochs of a channel: every record is counted per
// record and subrecord id, and every GNSS observation record (record 0x7F,
// subrecord 0x05) becomes one epoch with its full date.

#include <array>
#include <span>
#include <string>

#include "decoders/binex/binex_obs_fields.h"
#include "decoders/binex/binex_records.h"
#include "model/channel.h"

namespace decoders {

struct BinexFileObs {
    model::u8 code = 0;          // BINEX observation code, 0..31
    model::f32 snr = 0;          // dB-Hz
    model::f64 pseudorange = 0;  // m
    model::f64 phase = 0;        // m, relative to the pseudorange
    model::f64 doppler = 0;      // Hz
    model::u8 dopplerPresent = 0;
    model::u8 phasePresent = 0;  // 0 when the record marks the phase missing
};

struct BinexFileSat {
    model::u8 id = 0;
    model::u8 system = 0;    // BINEX system code, 0..15
    model::u8 obsCount = 0;  // 0..7
    std::array<BinexFileObs, kBinexMaxObs> obs{};
};

// The working record of one 0x7F-05 record (the channel's binexWork).
struct BinexFileEpoch {
    model::u32 minutes = 0;
    model::u16 milliseconds = 0;
    model::u32 msOfDay = 0;
    model::u16 year = 0;
    model::u8 month = 0;  // 1..12
    model::u8 day = 0;
    model::u8 hour = 0;
    model::u8 minute = 0;
    model::f32 second = 0;  // milliseconds / 1000
    model::u8 satCount = 0;
    std::array<BinexFileSat, kBinexMaxSats> satellites{};
};

// BINEX system code to SatSystemId: 0 GPS, 1 GLONASS, 2 SBAS, 3 Galileo,
// 4 BeiDou, 5 QZSS, 6 IRNSS; kSysNone for the others.
model::SatSystemId binexSystemToSatSystem(int binexSystem);

// The channel's BinexFileEpoch, made on first use.
BinexFileEpoch& channelBinexWork(model::ChannelRecord& channel);

// Reads a BINEX file into the channel. False when the path is empty or the
// file cannot be opened; the epochs read so far stay when reading stops.
bool loadBinexFile(model::ChannelRecord& channel, const std::string& path);

// Decodes the record body from `cursor` (behind the subrecord id) into
// `epoch`. False when the record is not to be converted: a date that cannot
// be formed, more than six extra time values, a first flag byte whose low
// two bits are not 0, a continuation flag byte of type 0 (these three with
// their message on the standard output), or a body that runs out.
bool decodeBinexObsRecord(model::ChannelRecord& channel, const BinexRecordReader& reader,
                          std::span<const model::u8> body, model::i32 cursor, BinexFileEpoch& epoch);

// Builds one epoch from the working record and appends it.
void convertBinexEpoch(model::ChannelRecord& channel, const BinexFileEpoch& epoch);

}  // namespace decoders
