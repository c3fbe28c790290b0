#include "app/shell/coordinate_text.h"

#include <cmath>

#include "app/shell/typed_number.h"

namespace shell {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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
    const TypedNumber read = readTypedNumber(text);
    switch (read.status) {
        case NumberStatus::Empty: return {};
        case NumberStatus::NotANumber:
        case NumberStatus::NotWhole: return {Status::NotANumber, 0};
        case NumberStatus::OutOfRange: return {Status::OutOfRange, 0};
        case NumberStatus::Ok: break;
    }
    if (!(std::fabs(read.value) <= kCoordinateLimitM)) return {Status::OutOfRange, read.value};
    return {Status::Ok, read.value};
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
    if (s.empty() || typedNumberPrefix(s) || groupedShape(s)) return EntryState::Intermediate;
    return EntryState::Invalid;
}

}  // namespace shell
