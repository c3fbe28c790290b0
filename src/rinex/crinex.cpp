#include "rinex/crinex.h"

#include <algorithm>
#include <charconv>

#include "rinex/field_cursor.h"

namespace rinex {

namespace {

// Two's-complement sum: corrupt input may overflow but never invokes
// undefined behaviour.
std::int64_t wrappingAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// The number text runs to the next blank or the end of the line; `pos` is
// left on the blank. An empty text is 0.
std::int64_t parseDifference(std::string_view line, std::size_t& pos) {
    const std::size_t start = pos;
    std::size_t i = pos;
    const std::size_t n = line.size();
    bool negative = false;
    if (i < n && line[i] == '-') {
        negative = true;
        ++i;
    }
    const std::size_t digitsStart = i;
    std::uint64_t magnitude = 0;
    bool bad = false;
    for (; i < n && line[i] != ' '; ++i) {
        const unsigned d = static_cast<unsigned>(line[i] - '0');
        if (d > 9 || i - digitsStart >= 18) bad = true;
        magnitude = magnitude * 10 + d;
    }
    pos = i;
    if (bad || (negative && i == digitsStart)) throw NumberFormatException(start, line.substr(start, i - start), "integer");
    const auto v = static_cast<std::int64_t>(magnitude);
    return negative ? -v : v;
}

}  // namespace

void readDifferencedField(CrinexField& field, std::string_view line, std::size_t& pos) {
    if (pos >= line.size() || line[pos] == ' ') {
        // Blank field: no value, and the arc ends.
        if (pos < line.size()) ++pos;
        field.active = false;
        field.order = 0;
        field.count = 0;
        field.differences[0] = 0;
        return;
    }
    if (pos + 1 < line.size() && line[pos + 1] == '&') {
        // "n&": a new arc of differencing order n.
        const char order = line[pos];
        if (order < '0' || order > '9') throw NumberFormatException(pos, line.substr(pos, 2), "integer");
        field.order = static_cast<std::uint8_t>(order - '0');
        field.count = 0;
        field.differences.fill(0);
        field.active = true;
        pos += 2;
    }
    const std::int64_t v = parseDifference(line, pos);
    if (pos < line.size()) ++pos;  // the blank that ends the field
    if (!field.active) return;  // a difference without an initialised arc restores nothing
    field.differences[field.count] = v;
    for (int k = field.count; k >= 1; --k) {
        field.differences[static_cast<std::size_t>(k - 1)] =
            wrappingAdd(field.differences[static_cast<std::size_t>(k - 1)], field.differences[static_cast<std::size_t>(k)]);
    }
    if (field.count < field.order) ++field.count;
}

void readFieldFlags(std::span<CrinexDataField> fields, std::string_view line, std::size_t pos) {
    const std::size_t n = fields.size() * 2;
    for (std::size_t i = 0; i < n && pos + i < line.size(); ++i) {
        const char c = line[pos + i];
        if (c == ' ') continue;
        fields[i / 2].flags[i % 2] = c == '&' ? ' ' : c;
    }
}

namespace {

bool carriesArcFrom(std::span<const CrinexDataField> fields, std::size_t first) {
    for (std::size_t i = first; i < fields.size(); ++i)
        if (fields[i].holdsValue()) return true;
    return false;
}

}  // namespace

std::optional<std::size_t> cutCompactField(std::span<const CrinexDataField> fields, std::string_view line) {
    if (line.empty()) return std::nullopt;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < fields.size() && pos < line.size(); ++i) {
        if (line[pos] == ' ') {
            ++pos;  // a blank field
            continue;
        }
        const std::size_t blank = line.find(' ', pos);
        if (blank == std::string_view::npos) {
            // Only a number that goes on a live arc may be whole here.
            if (!fields[i].holdsValue() || carriesArcFrom(fields, i + 1)) return i;
            return std::nullopt;
        }
        pos = blank + 1;
    }
    // Writers end no line on a blank.
    if (line.back() == ' ') return fields.size();
    return std::nullopt;
}

CompactLineKind expandEpochLine(CrinexState& state, bool version1, std::string_view line, std::string& expanded) {
    if (!version1 && !line.empty() && line.front() == '&') return CompactLineKind::kEscape;
    char first = line.empty() ? '\0' : line.front();
    if (version1 && first == '>') first = '&';
    const bool init = version1 ? first == '&' : first == '>';
    if (init) {
        // Every "&" of the line is a blank, and in 1.0 so is the first character.
        expanded.assign(line);
        std::replace(expanded.begin(), expanded.end(), '&', ' ');
        if (version1) expanded[0] = ' ';
        const std::size_t flagPos = version1 ? 28 : 31;
        if (expanded.size() > flagPos && expanded[flagPos] >= '2' && expanded[flagPos] <= '9') {
            // Event epochs are written whole and are not a base for the next line.
            return CompactLineKind::kEvent;
        }
        state.epochLine = expanded;
        state.epochSerial += 2;  // every satellite starts afresh
        state.needInit = false;
        return CompactLineKind::kInitialisation;
    }
    if (state.needInit) return CompactLineKind::kSkipped;
    if (line.empty()) {
        expanded.clear();
        return CompactLineKind::kDifference;
    }
    std::string& old = state.epochLine;
    const std::size_t common = std::min(old.size(), line.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char c = line[i];
        if (c == ' ') continue;
        old[i] = c == '&' ? ' ' : c;
    }
    for (std::size_t i = common; i < line.size(); ++i) old.push_back(line[i] == '&' ? ' ' : line[i]);
    expanded = old;
    return CompactLineKind::kDifference;
}

}  // namespace rinex
