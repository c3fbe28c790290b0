#pragma once
// Format detection of an input whose decoder is "AUTO": the probes run over
// the file's first bytes in a fixed order and the first that recognises the
// file names its SourceType.

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string>

#include "model/source_type.h"

namespace decoders {

class UbxFrameParser;

// The SourceType of the file at `path`, or 0 (SourceType::kUnknown) when no
// probe recognises it or it cannot be opened. Probes in order: GREIS, NMEA,
// RINEX, RTCM 3, UBX, ESPEC and Thermotron logs, BINEX. A file that the NMEA
// probe accepts is RTCM 3 or UBX when that probe accepts it too and it
// counted observation frames (RTCM 3 observation messages, UBX RXM-RAWX)
// among its frames: NMEA sentences mixed into a binary observation log.
// A raised stop flag ends detection before the next probe, or within the
// one under way, with 0.
model::SourceTypeCode detectInputFormat(const std::string& path, const std::atomic<bool>* stop = nullptr);

// Bytes of the file's start that the NMEA probe reads at most.
inline constexpr long kNmeaProbeBytes = 4001;
// Bytes of the file's start that the GREIS probe reads at most.
inline constexpr long kGreisProbeBytes = 100001;
// The RTCM 3 probe reads this many blocks of 1024 bytes.
inline constexpr int kRtcm3ProbeBlocks = 5;
inline constexpr int kRtcm3ProbeBlockBytes = 1024;
// Bytes the UBX probe reads at most in a file that is NMEA too.
inline constexpr std::size_t kMixedUbxProbeBytes = std::size_t{1} << 18;
// Good frames that make a file RTCM 3 or UBX.
inline constexpr int kRtcm3ProbeFrames = 10;
inline constexpr int kUbxProbeFrames = 10;
// Lines of a climate-chamber log the text probes look at.
inline constexpr int kLogProbeLines = 50;
// BINEX: records looked at, bytes of records read, known records needed;
// the records are looked for in the file's first kBinexProbeSearchBytes
// (a record that starts there is read whole).
inline constexpr int kBinexProbeRecords = 15;
inline constexpr long kBinexProbeBytes = 102400;
inline constexpr int kBinexProbeKnownRecords = 10;
inline constexpr long kBinexProbeSearchBytes = 1L << 20;

// The file's first bytes, read once and handed to every probe that looks at
// the start only; `whole` when they are all of the file.
struct FileHead {
    std::span<const unsigned char> bytes;
    bool whole = false;
};
inline constexpr std::size_t kFileHeadBytes = 100001;
// Reads the head of the file from its start into a buffer of the calling
// thread, valid until its next call there.
FileHead readFileHead(std::FILE* binary);

// The probes, each reading from the start of the head or handle it is
// given. The two that may read far (UBX: the whole file; BINEX) give up,
// answering no, once the stop flag is raised.
bool probeGreis(std::span<const unsigned char> head);
bool probeNmea(std::span<const unsigned char> head);
bool probeRinex(std::FILE* text);
bool probeRtcm3(std::span<const unsigned char> head);
bool probeUbx(std::FILE* binary, const FileHead& head, const std::atomic<bool>* stop = nullptr);
bool probeEspecLog(std::FILE* text);
bool probeThermotronLog(std::FILE* text);
bool probeBinex(const std::string& path, const std::atomic<bool>* stop = nullptr);

// The UBX probe's frame handler: adds one to `counter` when the frame reader
// reports the frame's checksum as good.
void countUbxFrame(const UbxFrameParser& parser, int& counter);

}  // namespace decoders
