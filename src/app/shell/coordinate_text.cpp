#include "app/shell/coordinate_text.h"

#include <charconv>
#include <cmath>
#include <string>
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

// How far a text follows [sign] digits [separator digits] [e [sign] digits].
struct NumberShape {
    bool prefix = false;    // every character fits: the start of a number
    bool complete = false;  // a whole number
};

NumberShape shapeOf(std::string_view s) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && isDigit(s[i])) ++i;
        return i - from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        ++i;
        mantissa += digits();
    }
    bool exponent = false;
    std::size_t exponentDigits = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E') && mantissa > 0) {
        exponent = true;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        exponentDigits = digits();
    }
    if (i != s.size()) return {};
    return {true, mantissa > 0 && (!exponent || exponentDigits > 0)};
}

// Digits with single blanks, commas or points between them after an
// optional sign: a number written with group separators, or its start.
bool groupedShape(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    if (s.empty() || !isDigit(s.front())) return false;
    bool afterSeparator = false;
    for (const char c : s) {
        if (isDigit(c)) {
            afterSeparator = false;
            continue;
        }
        if (afterSeparator || (c != ' ' && c != '\t' && c != ',' && c != '.')) return false;
        afterSeparator = true;
    }
    return true;
}

}  // namespace

CoordinateRead readCoordinate(std::string_view text) {
    using Status = CoordinateRead::Status;
    const std::string_view s = trimmed(text);
    if (s.empty()) return {};
    if (!shapeOf(s).complete) return {Status::NotANumber, 0};
    // std::from_chars takes no "+" and only the point, whatever the locale.
    std::string number(s.front() == '+' ? s.substr(1) : s);
    for (char& c : number)
        if (c == ',') c = '.';
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) return {Status::OutOfRange, 0};
    if (ec != std::errc{} || end != number.data() + number.size()) return {Status::NotANumber, 0};
    if (!(std::fabs(value) <= kCoordinateLimitM)) return {Status::OutOfRange, value};
    return {Status::Ok, value};
}

std::string_view entryWithoutEndBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

EntryState coordinateEntryState(std::string_view text) {
    const std::string_view s = entryWithoutEndBlanks(text);
    if (s.size() == text.size() && readCoordinate(s).status == CoordinateRead::Status::Ok)
        return EntryState::Acceptable;
    if (s.empty() || shapeOf(s).prefix || groupedShape(s)) return EntryState::Intermediate;
    return EntryState::Invalid;
}

}  // namespace shell
