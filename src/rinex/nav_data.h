#pragma once
// One broadcast-ephemeris record of a RINEX navigation file, and the callback
// interface through which the navigation reader hands its header and records
// over.

#include <array>
#include <cstdint>
#include <string>

namespace rinex {

class TextFile;
struct NavHeader;

struct NavData {
    // Broadcast-orbit lines per record and values per line.
    static constexpr int kOrbitLines = 7;
    static constexpr int kValuesPerLine = 4;

    char system = ' ';       // G, R, E, S, J, C or I
    std::int32_t prn = 0;    // as written, plus 100 for S and 192 for J
    std::int32_t year = 0;   // epoch of the record (toc), four-digit year
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    double second = 0.0;
    std::array<double, 3> clock{};  // the three values of the epoch line
    // Broadcast-orbit line n, field m (both from 1) at 4 * (n - 1) + (m - 1).
    std::array<double, kOrbitLines * kValuesPerLine> orbit{};
    std::int32_t orbitLine = 0;  // broadcast-orbit lines read

    // Value of broadcast-orbit line `line`, field `field` (both from 1); 0 for
    // a position outside the seven lines of four.
    double orbitValue(int line, int field) const {
        if (line < 1 || line > kOrbitLines || field < 1 || field > kValuesPerLine) return 0.0;
        return orbit[static_cast<std::size_t>(kValuesPerLine * (line - 1) + (field - 1))];
    }
};

// Receives what the navigation reader reads: the header once, then every
// ephemeris record in file order. A loader copies what it keeps.
class EphLoader {
public:
    EphLoader() = default;
    EphLoader(const EphLoader&) = default;
    EphLoader& operator=(const EphLoader&) = default;
    virtual ~EphLoader() = default;

    virtual void onHeader(const NavHeader& header) = 0;
    virtual void onRecord(const NavData& record) = 0;
    // The path could not be opened.
    virtual void onOpenFailed(const std::string& path) { (void)path; }
    // A problem was found; the file's error report names the line and reason.
    virtual void onError(const TextFile& file) { (void)file; }
};

}  // namespace rinex
