#pragma once
// What one navigation file of a project gave its ephemerides: whether it was
// read at all (and why not), the records used, and the records skipped (a
// field that is no number, such as NaN, 1.0E+309 or stars; a record cut
// short; a record its conversion refused) with the line and reason of each;
// and the message that tells the user.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orbits {
class RtkRinexEphLoader;
}

namespace shell {

struct NavFileReport {
    bool read = false;    // opened and its header read: its good records are used
    std::string failure;  // why it was not read
    std::size_t used = 0;
    std::size_t skipped = 0;
    std::vector<std::string> reasons;  // of the first skipped records, "Ln:<line> <reason>"
};

// The reasons a message lists; the count says the rest.
inline constexpr std::size_t kNavSkipReasonsShown = 5;

// Reads the file into the loader (readNavFile), counting what it gives.
NavFileReport readNavigationFile(const std::string& path, orbits::RtkRinexEphLoader& loader);

// "Can't load Ephemeris file:: PATH" and the reason for a file not read;
// for a file with skipped records how many were skipped and used and why;
// none for a file read whole.
std::optional<std::string> navFileMessage(const std::string& path, const NavFileReport& report);

}  // namespace shell
