#pragma once
// RINEX observation files of versions 2, 3 and 4 (and Compact RINEX 1.0 and
// 3.0): one header record and a sequence of epoch records. Every message goes
// into the file's error text; both entry points catch every exception.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rinex/leap_seconds.h"
#include "rinex/text_file.h"

namespace rinex {

// Three-character observation code as written ("C1C"); a RINEX 2 code has
// two characters and a zero third one.
struct ObsCode {
    std::array<char, 3> chars{};
    char type() const { return chars[0]; }
    char band() const { return chars[1]; }
    char attribute() const { return chars[2]; }
    std::string_view view() const {
        return {chars.data(), chars[2] != 0 ? 3u : (chars[1] != 0 ? 2u : (chars[0] != 0 ? 1u : 0u))};
    }
    friend bool operator==(const ObsCode&, const ObsCode&) = default;
};

struct ObsTypeList {
    char system = ' ';  // blank for a RINEX 2 # / TYPES OF OBSERV list
    std::vector<ObsCode> codes;
};

struct ObsHeader {
    std::string markerName;       // at most 60 characters
    std::string markerNumber;     // at most 20
    std::string receiverNumber;   // at most 20
    std::string receiverType;     // at most 20
    std::string receiverVersion;  // at most 20
    std::string antennaNumber;    // at most 20
    std::string antennaType;      // at most 20
    std::array<double, 3> approxPosition{};  // m
    std::array<double, 3> antennaDelta{};    // height, east, north, m
    std::vector<ObsTypeList> obsTypes;
    double interval = 0;       // s
    std::string timeSystem = "GPS";
    LeapSecondsData leapSeconds;
    std::array<double, 4> glonassCodePhaseBias{};  // m
    std::map<int, int> glonassFrequencies;         // slot -> frequency number
    std::int32_t rcvClockOffsApplied = 0;
};

struct ObsValue {
    double value = 0;
    std::int32_t lli = 0;
    std::int32_t ssi = 0;
    // A blank field reads as 0 and counts as absent.
    bool isPresent() const { return value != 0; }
    friend bool operator==(const ObsValue&, const ObsValue&) = default;
};

struct ObsSatData {
    char system = ' ';      // letter as written
    std::int32_t prn = 0;   // number as written, +100 for S, +192 for J
    std::int32_t listIndex = 0;  // index of its list in ObsHeader::obsTypes
    std::vector<ObsValue> values;  // one per code of its list
};

inline constexpr double kNoClockOffset = 1000.0;

// One epoch. Reusing one record for every epoch keeps the value arrays.
struct ObsData {
    std::int32_t year = 0;  // four digits
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    double second = 0;
    std::int32_t epochFlag = 0;
    std::vector<ObsSatData> satellites;
    double clockOffset = kNoClockOffset;  // s

    bool hasClockOffset() const { return clockOffset != kNoClockOffset; }
    void clear();
    // Appends a satellite with `valueCount` blank values.
    ObsSatData& addSatellite(char system, std::int32_t prn, std::int32_t listIndex, std::size_t valueCount);
    void clearSatellites();

private:
    std::vector<std::vector<ObsValue>> spare_;  // value arrays of earlier epochs
};

struct PhaseShift {
    char system = ' ';
    ObsCode code;
    double correction = 0;
    std::set<int> satellites;
};

struct CrinexState;

// The epoch that the file ends inside: before all the record lines that its
// epoch line announced, or within its last line (no line end, and the line
// stops inside a field or before the epoch line's satellite count).
struct CutEpoch {
    std::string time;        // "2021-12-21 23:59:30.0000000"; as written when it does not read
    std::uint64_t line = 0;  // the file's last line
    bool kept = false;       // delivered, holding what was read; else not delivered
};

// Reader state for the whole file.
struct ObsFileParser {
    ObsFileParser();
    ~ObsFileParser();
    ObsFileParser(const ObsFileParser&) = delete;
    ObsFileParser& operator=(const ObsFileParser&) = delete;

    std::vector<PhaseShift> phaseShifts;
    bool rcvClockOffsSeen = false;
    std::unique_ptr<CrinexState> crinex;  // Compact RINEX files only

    // Satellites of the epoch line being read (letter, number as written).
    struct SatId {
        char system;
        std::int32_t number;
    };
    std::vector<SatId> epochSats;
    std::string lineCopy;  // a line kept across reads

    // Set by readObsEpoch, cleared by nobody but the caller: an event epoch
    // (flags 2-5) carried special records; the file ended inside the
    // records of an epoch.
    bool sawSpecialRecords = false;
    bool endedInsideEpoch = false;
    // Set by the readObsEpoch that met the file's end inside an epoch.
    // Plain RINEX never reads a value cut short; Compact RINEX leaves out the
    // value whose number the line stops in (see readObsEpoch).
    std::optional<CutEpoch> cutEpoch;
};

// Reads the header up to END OF HEADER.
bool readObsHeader(ObsFileParser& parser, TextFile& file, ObsHeader& header);
// Clears `epoch` and reads the next epoch of flag 0 or 1 with at least one
// satellite. False without a message when the header has no observation
// types or the file ends inside an epoch line or satellite list, or before a
// satellite's first record line (RINEX 2 record lines missing after that are
// blank fields); false with a message on an error (the next call
// resynchronises on the next epoch line). An epoch that the file ends inside
// is named in parser.cutEpoch. A Compact RINEX data line without a line end
// that cutCompactField finds cut loses the value whose number it stops in (a
// difference cut at the satellite's last live field cannot be told from a
// whole one and is kept).
bool readObsEpoch(ObsFileParser& parser, TextFile& file, ObsData& epoch, ObsHeader& header);
// Compact RINEX 1.0 or 3.0, RINEX up to 4.01.
bool checkObsVersion(TextFile& file);
// A RINEX 3/4 epoch line: "> ", then a valid date and time of day in their
// columns (blank fields are no time).
bool isObsEpochLineV3(std::string_view line);

}  // namespace rinex
