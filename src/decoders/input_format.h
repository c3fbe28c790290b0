#pragma once
// Format detection of an input whose decoder is "AUTO": the probes run over
// the file's first bytes in a fixed order and the first that recognises the
// file names its SourceType.

#include <string>

#include "model/source_type.h"

namespace decoders {

// The SourceType of the file at `path`, or 0 (SourceType::kUnknown) when no
// probe recognises it or it cannot be opened. Probes in order: GREIS, NMEA,
// RINEX, RTCM 3, UBX, ESPEC and Thermotron logs, BINEX. NMEA and RINEX
// answer now; the others answer no until their decoders exist.
model::SourceTypeCode detectInputFormat(const std::string& path);

// Bytes of the file's start that the NMEA probe reads at most.
inline constexpr long kNmeaProbeBytes = 4001;

}  // namespace decoders
