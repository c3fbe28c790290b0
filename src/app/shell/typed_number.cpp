/*
 * Turns typed text into one number or a status that says why not. The text is trimmed, shapeOf
 * checks its grammar, and only a complete shape goes on to std::from_chars, so "inf" and "nan",
 * which that function would take, never reach it. The overload with a rule builds on the plain
 * reading and adds the whole-number and range checks. typedNumberPrefix uses the same scan, so a
 * started number and a finished one follow one grammar.
 */
#include "app/shell/typed_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace shell {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A sign and digits only: all that a whole-number field takes.
bool signAndDigits(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

// How far a text follows [sign] digits [separator digits] [e [sign] digits].
struct NumberShape {
    bool prefix = false;    // every character fits: the start of a number
    bool complete = false;  // a whole number
    std::string_view mantissa;
    std::int64_t exponent = 0;  // saturated
};

// Scans once from left to right, with i as the position the digits lambda shares. An exponent mark
// counts only after a mantissa digit, so "e5" fits nothing, while "1e" is a prefix but not
// complete.
NumberShape shapeOf(std::string_view s) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && isDigit(s[i])) ++i;
        return i - from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t mantissaStart = i;
    std::size_t mantissa = digits();
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        ++i;
        mantissa += digits();
    }
    NumberShape shape;
    shape.mantissa = s.substr(mantissaStart, i - mantissaStart);
    bool exponent = false;
    std::size_t exponentDigits = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E') && mantissa > 0) {
        exponent = true;
        ++i;
        const bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        // The cap is applied after each digit, so a long run of exponent digits can't overflow the
        // 64 bits.
        for (; i < s.size() && isDigit(s[i]); ++i, ++exponentDigits)
            shape.exponent = std::min<std::int64_t>(shape.exponent * 10 + (s[i] - '0'), 1'000'000'000);
        if (negative) shape.exponent = -shape.exponent;
    }
    // One character left over gives the default shape: "12a" is not even a prefix.
    if (i != s.size()) return {};
    shape.prefix = true;
    shape.complete = mantissa > 0 && (!exponent || exponentDigits > 0);
    return shape;
}

// The power of ten of the first significant digit of digits[.digits]eN: what
// tells a number too small for an f64 from one too large.
std::int64_t decimalMagnitude(std::string_view mantissa, std::int64_t exponent) {
    // With no decimal mark the point is taken to stand after the last digit. "250" has point 3 and
    // first 0, giving 2; "0.05" has point 1 and first 3, giving -2, with no 1 taken off because
    // the mark itself fills a position.
    const std::size_t point = std::min(mantissa.find_first_of(".,"), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return std::numeric_limits<std::int32_t>::min();
    const auto place = static_cast<std::int64_t>(point) - static_cast<std::int64_t>(first);
    return exponent + (first < point ? place - 1 : place);
}

}  // namespace

TypedNumber readTypedNumber(std::string_view text) {
    const std::string_view s = trimmed(text);
    if (s.empty()) return {};
    const NumberShape shape = shapeOf(s);
    if (!shape.complete) return {NumberStatus::NotANumber, 0};
    // std::from_chars takes no "+" and only the point, whatever the locale.
    std::string number(s.front() == '+' ? s.substr(1) : s);
    std::replace(number.begin(), number.end(), ',', '.');
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Overflow and underflow come back as the same error, so the magnitude decides: "1e999" gives
    // 999 and is refused, "1e-999" gives -999 and becomes 0.
    if (ec == std::errc::result_out_of_range) {
        if (decimalMagnitude(shape.mantissa, shape.exponent) >= 0) return {NumberStatus::OutOfRange, 0};
        value = 0;  // below the smallest subnormal
    } else if (ec != std::errc{} || end != number.data() + number.size()) {
        return {NumberStatus::NotANumber, 0};
    }
    // Negative zero compares equal to 0, so this assignment drops its sign.
    if (value == 0) value = 0;  // "-0" is 0
    return {NumberStatus::Ok, value};
}

TypedNumber readTypedNumber(std::string_view text, const NumberRule& rule) {
    TypedNumber read = readTypedNumber(text);
    // An OutOfRange reading goes on, as the whole-number test outranks it: "1e999" in a
    // whole-number field ends as NotWhole.
    if (read.status == NumberStatus::Empty || read.status == NumberStatus::NotANumber) return read;
    // "1,000" is not 1 nor "1e3" 1000 where only whole numbers go.
    if (rule.whole && !signAndDigits(trimmed(text))) read.status = NumberStatus::NotWhole;
    // Only an Ok reading is tested, so NotWhole is kept; a refused number still carries its value.
    if (read.status == NumberStatus::Ok && !(read.value >= rule.min && read.value <= rule.max))
        read.status = NumberStatus::OutOfRange;
    return read;
}

// Empty or blank text counts as a prefix, since the scan ends with nothing left over.
bool typedNumberPrefix(std::string_view text) { return shapeOf(trimmed(text)).prefix; }

std::string typedNumberRefusal(std::string_view field, std::string_view text, NumberStatus status) {
    const std::string value = std::string(field) + " value \"" + std::string(trimmed(text)) + "\"";
    switch (status) {
        case NumberStatus::Ok: return {};
        case NumberStatus::Empty: return std::string(field) + " value is empty.";
        case NumberStatus::NotANumber: return value + " is not a number.";
        case NumberStatus::NotWhole: return value + " is not a whole number.";
        case NumberStatus::OutOfRange: return value + " is out of range.";
    }
    return {};
}

}  // namespace shell
