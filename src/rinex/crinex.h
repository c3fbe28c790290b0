#pragma once
// Compact RINEX (Hatanaka) state kept from epoch to epoch: the previous
// epoch line, the receiver clock and the differenced fields of every
// satellite of the previous epoch.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rinex {

// One differenced numeric field. differences[0] is the restored value,
// differences[k] the k-th difference of the current arc.
struct CrinexField {
    static constexpr int kMaxOrder = 9;
    std::array<std::int64_t, kMaxOrder + 1> differences{};
    std::uint8_t order = 0;  // differencing order of the current arc
    std::uint8_t count = 0;  // values taken in the arc, at most `order`
    bool active = false;     // an arc has been initialised and not ended

    bool holdsValue() const { return active; }
    std::int64_t value() const { return differences[0]; }
};

struct CrinexDataField : CrinexField {
    std::array<char, 2> flags{' ', ' '};  // loss of lock, signal strength
};

struct CrinexSatArc {
    std::uint64_t lastEpoch = 0;  // serial of the epoch that last listed it
    std::vector<CrinexDataField> fields;
};

struct CrinexState {
    std::string epochLine;  // expanded epoch line of the previous epoch
    CrinexField clock;
    std::unordered_map<int, CrinexSatArc> satFields;  // by satelliteKey
    // Serial of the current epoch; a satellite whose lastEpoch is not the
    // previous serial starts afresh.
    std::uint64_t epochSerial = 2;
    // After an error the data that follow cannot be restored: lines are
    // passed over up to the next initialisation of the epoch line.
    bool needInit = false;
};

// The number as written times 256 plus the letter's character code.
constexpr int satelliteKey(char letter, int number) { return number * 256 + static_cast<unsigned char>(letter); }

// Reads one field at `pos` (advanced past the field and its separating
// blank). A blank field, or the end of the line, ends the arc. "n&value"
// starts an arc of order n (a digit). Throws NumberFormatException when the
// order or the number does not convert.
void readDifferencedField(CrinexField& field, std::string_view line, std::size_t& pos);

// Positional update of the flag characters from `pos`: a non-blank character
// replaces the stored one ("&" makes it blank), a blank keeps it.
void readFieldFlags(std::span<CrinexDataField> fields, std::string_view line, std::size_t pos);

// Where a data line that the file ends inside (no line end) was cut, judged
// before the line is read into `fields`: the field whose number the line
// stops in, or fields.size() when no number is cut. Writers end no line on
// a blank, and a whole line may leave out its trailing blank fields; so a
// line ending on a blank is cut, and one stopping in a number is cut when
// the number starts an arc (a value of any length) or a later field still
// carries an arc. Nothing when the line stops in its flags, or in a number
// that goes on a live arc with no live arc after it (whole or cut, the text
// is the same).
std::optional<std::size_t> cutCompactField(std::span<const CrinexDataField> fields, std::string_view line);

// What an epoch line of a compact file is.
enum class CompactLineKind {
    kEscape,          // Compact RINEX 3.0 "&" line: passed over
    kInitialisation,  // starts afresh: replaces the stored line, every satellite restarts
    kEvent,           // an event epoch (flag 2-6) given whole; the stored line stays
    kDifference,      // merged into the stored line
    kSkipped,         // passed over while waiting for an initialisation after an error
};

// Classifies `line` and, except for escape and skipped lines, writes the
// expanded epoch line to `expanded`. Updates the stored epoch line and the
// satellite serial.
CompactLineKind expandEpochLine(CrinexState& state, bool version1, std::string_view line, std::string& expanded);

}  // namespace rinex
