#include "decoders/input_format.h"

#include <cstdio>
#include <memory>

#include "decoders/input_loader.h"
#include "decoders/nmea_parser.h"

namespace decoders {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Decoders still to come: their probes recognise nothing yet.
bool probeGreis(std::FILE*) { return false; }
bool probeRtcm3(std::FILE*) { return false; }
bool probeUbx(std::FILE*) { return false; }
bool probeEspecLog(std::FILE*) { return false; }
bool probeThermotronLog(std::FILE*) { return false; }
bool probeBinex(const std::string&) { return false; }

// A GGA sentence with a good checksum within the first bytes.
bool probeNmea(std::FILE* file) {
    std::rewind(file);
    CNMEAParser parser;
    bool found = false;
    for (long n = 0; n < kNmeaProbeBytes; ++n) {
        const int c = std::fgetc(file);
        if (c == EOF) break;
        if (parser.parseByte(static_cast<u8>(c)) == NmeaSentenceKind::GGA) {
            found = true;
            break;
        }
    }
    std::rewind(file);
    return found;
}

bool probeRinex(std::FILE* file) {
    std::array<model::u8, 3> version{};
    return readRinexVersion(file, version);
}

}  // namespace

model::SourceTypeCode detectInputFormat(const std::string& path) {
    namespace ST = model::SourceType;
    FilePtr binary(std::fopen(path.c_str(), "rb"));
    FilePtr text(std::fopen(path.c_str(), "r"));
    if (!binary || !text) return ST::kUnknown;
    if (probeGreis(binary.get())) return ST::kTps;
    if (probeNmea(binary.get())) return ST::kNmea;
    if (probeRinex(text.get())) return ST::kRinex;
    if (probeRtcm3(binary.get())) return ST::kRtcm3;
    if (probeUbx(binary.get())) return ST::kUblox;
    if (probeEspecLog(text.get())) return ST::kClimateEspec;
    if (probeThermotronLog(text.get())) return ST::kClimateThermotron;
    if (probeBinex(path)) return ST::kBinex;
    return ST::kUnknown;
}

}  // namespace decoders
