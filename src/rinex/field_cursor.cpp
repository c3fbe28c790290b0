#include "rinex/field_cursor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace rinex {

NumberFormatException::NumberFormatException(std::size_t column, std::string_view field,
                                             std::string_view typeWord) {
    message_ = "Col:" + std::to_string(column + 1) + " Failed convert a string \"";
    message_.append(field);
    message_ += "\" to ";
    message_.append(typeWord);
}

IndexOutOfBoundsException::IndexOutOfBoundsException(std::size_t column, std::size_t required)
    : message_("Col:" + std::to_string(column + 1) + " Unable to access the data of size " +
               std::to_string(required)) {}

namespace {

constexpr std::size_t kMaxFieldText = 128;

std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Digits from p on, added to the mantissa; returns the first non-digit.
const char* readDigits(const char* p, const char* end, std::uint64_t& mantissa) {
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    return p;
}

// Plain decimals ([-+]digits[.digits]) of at most 15 digits: the integer of
// the digits and 10^decimals are both exact doubles, so one division gives
// the correctly rounded value, the same as a full conversion.
bool fastDecimal(std::string_view t, double& out) {
    const char* p = t.data();
    const char* const end = p + t.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    // Integer digits, then the decimals after one point; the mantissa may
    // wrap past 19 digits, but then the digit count refuses it anyway.
    std::uint64_t mantissa = 0;
    const char* const first = p;
    p = readDigits(p, end, mantissa);
    std::ptrdiff_t digits = p - first;
    std::ptrdiff_t decimals = 0;
    if (p < end && *p == '.') {
        const char* const firstDecimal = ++p;
        p = readDigits(p, end, mantissa);
        decimals = p - firstDecimal;
        digits += decimals;
    }
    if (p != end || digits == 0 || digits > 15) return false;
    double v = static_cast<double>(mantissa);
    if (decimals > 0) v /= kPow10[decimals];
    out = negative ? -v : v;
    return true;
}

}  // namespace

bool convertInt(std::string_view field, std::int32_t& out) {
    std::string_view t = trimSpaces(field);
    if (t.empty() || t.size() >= kMaxFieldText) return false;
    if (t.front() == '+') {
        t.remove_prefix(1);
        if (t.empty() || t.front() == '-' || t.front() == '+') return false;
    }
    std::int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    if (ec != std::errc() || ptr != t.data() + t.size()) return false;
    out = v;
    return true;
}

bool convertReal(std::string_view field, double& out) {
    std::string_view t = trimSpaces(field);
    if (t.empty() || t.size() >= kMaxFieldText) return false;
    if (fastDecimal(t, out)) return true;
    char scratch[kMaxFieldText];
    std::size_t n = 0;
    std::size_t i = 0;
    if (t.front() == '+') {
        i = 1;
        if (t.size() == 1 || t[1] == '-' || t[1] == '+') return false;
    }
    for (; i < t.size(); ++i) scratch[n++] = (t[i] == 'd' || t[i] == 'D') ? 'E' : t[i];
    double v = 0;
    const auto [ptr, ec] = std::from_chars(scratch, scratch + n, v, std::chars_format::general);
    // "inf" and "nan" are no decimal numbers.
    if (ec != std::errc() || ptr != scratch + n || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::int32_t FieldCursor::readInt(std::size_t width) {
    require(width);
    const std::string_view field = line_.substr(pos_, width);
    std::int32_t v = 0;
    if (!convertInt(field, v)) throw NumberFormatException(pos_, field, "integer");
    pos_ += width;
    return v;
}

double FieldCursor::readDouble(std::size_t width) {
    require(width);
    const std::string_view field = line_.substr(pos_, width);
    double v = 0;
    if (!convertReal(field, v)) throw NumberFormatException(pos_, field, "float");
    pos_ += width;
    return v;
}

std::string_view FieldCursor::readView(std::size_t width, bool trimRight) {
    require(width);
    std::string_view field = line_.substr(pos_, width);
    pos_ += width;
    if (trimRight) {
        while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    }
    return field;
}

bool FieldCursor::isAll(char ch, std::size_t n) const {
    require(n);
    const std::string_view field = line_.substr(pos_, n);
    return std::all_of(field.begin(), field.end(), [ch](char c) { return c == ch; });
}

bool FieldCursor::skipBlank(std::size_t n) {
    if (remaining() < n || !isAll(' ', n)) return false;
    pos_ += n;
    return true;
}

bool FieldCursor::optionalDouble(double& out, std::size_t width, double def) {
    out = def;
    require(width);
    // One pass over the leading blanks serves both the blank test and the
    // common right-aligned plain decimal; anything else takes the full path.
    const char* p = line_.data() + pos_;
    const char* const end = p + width;
    while (p < end && *p == ' ') ++p;
    if (p == end) {
        pos_ += width;
        return false;
    }
    if (fastDecimal(std::string_view(p, static_cast<std::size_t>(end - p)), out)) {
        pos_ += width;
        return true;
    }
    out = readDouble(width);
    return true;
}

bool FieldCursor::optionalInt(std::int32_t& out, std::size_t width, std::int32_t def) {
    out = def;
    if (skipBlank(width)) return false;
    out = readInt(width);
    return true;
}

}  // namespace rinex
