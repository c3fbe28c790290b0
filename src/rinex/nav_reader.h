#pragma once
// RINEX navigation files of versions 2 (GPS, GLONASS, Galileo and SBAS
// files), 3 and 4 (up to 4.01): the header and every broadcast-ephemeris
// record, handed to a rinex::EphLoader in file order.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rinex/leap_seconds.h"
#include "rinex/nav_data.h"

namespace rinex {

class TextFile;

// Ionospheric correction of ION ALPHA, ION BETA or IONOSPHERIC CORR.
struct IonoCorr {
    std::array<char, 5> name{};  // GPSA, GPSB, GAL, QZSA, BDSA, ...
    std::array<double, 4> coefficients{};
    char timeMark = ' ';
    std::int32_t sv = 0;

    std::string_view nameView() const { return name.data(); }
};

// Time-system correction of DELTA-UTC, D-UTC, CORR TO SYSTEM TIME or TIME
// SYSTEM CORR.
struct TimeSysCorr {
    std::array<char, 5> name{};  // GPUT, GLUT, SBUT, GAUT, GLGP, ...
    double a0 = 0.0;             // s
    double a1 = 0.0;             // s/s
    std::int32_t refTime = 0;    // s
    std::int32_t refWeek = 0;
    std::array<char, 6> source{};
    std::int32_t utcId = 0;

    std::string_view nameView() const { return name.data(); }
    std::string_view sourceView() const { return source.data(); }
};

struct NavHeader {
    std::vector<IonoCorr> ionoCorrections;
    std::vector<TimeSysCorr> timeSystemCorrections;
    LeapSecondsData leapSeconds;
};

// A RINEX 4 record kind: record type, system letter, message.
struct NavRecordType {
    std::string_view type;
    std::string_view system;
    std::string_view message;
};
// The RINEX 4 records that are read; all others are passed over.
std::span<const NavRecordType> navRecordTypes();

// Refuses Compact RINEX other than 3.0 and RINEX versions above 4.01, with a
// message in the file's error text.
bool checkNavVersion(TextFile& file);

// The parser interface of IGS text formats: header, then record by record.
template <class File, class Header, class Record>
class IgsFileParser {
public:
    IgsFileParser() = default;
    IgsFileParser(const IgsFileParser&) = default;
    IgsFileParser& operator=(const IgsFileParser&) = default;
    virtual ~IgsFileParser() = default;
    virtual bool parseHeader(File& file, Header& header) = 0;
    virtual bool parseRecord(File& file, Record& record) = 0;
};

class NavFileParser : public IgsFileParser<TextFile, NavHeader, NavData> {
public:
    // True when the header was read up to END OF HEADER.
    bool parseHeader(TextFile& file, NavHeader& header) override;
    // True when one record was read completely; false at the end of the
    // file (nothing in the error text) or on a problem (message written).
    bool parseRecord(TextFile& file, NavData& record) override;

    // After a problem: passes over the rest of the broken record so that the
    // next parseRecord starts at the next record.
    void skipToNextRecord(TextFile& file);
    // A line read ahead waits for the next parseRecord.
    bool hasPendingLine() const { return hasPending_; }

private:
    bool isRecordStart(const TextFile& file, std::string_view line) const;
    bool readEpochLine(TextFile& file, std::string_view line, NavData& record);
    bool readOrbitLines(TextFile& file, NavData& record);
    // Reads one broadcast-orbit line; true when the record is complete.
    bool readOrbitLine(std::string_view line, NavData& record);
    // Next line, the pending one first.
    std::string_view nextLine(TextFile& file);
    void keepPending(std::string_view line);

    std::string pending_;
    bool hasPending_ = false;
    int expected_ = 0;  // orbit values the record carries
    int taken_ = 0;
    std::size_t indent_ = 4;
};

// Reads the file at `path` into `loader`. True when the whole file was read
// and handed over; false after onOpenFailed or any onError. A record that
// does not parse is reported and skipped; the records around it still arrive.
bool readNavFile(const std::filesystem::path& path, EphLoader& loader);

}  // namespace rinex
