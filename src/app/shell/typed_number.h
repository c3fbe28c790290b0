#pragma once
// Numbers typed into the program's fields: a text is read whole as one
// number or not at all, so that "12abc" never becomes 12, "abc" never 0,
// "5;0" never 5 and "1e3" never 1; a whole-number field takes a sign and
// digits only, so that "1,000" there is never 1. Every field's range check
// and the value it stores come from the one reading here.

#include <string>
#include <string_view>

#include "app/shell/shell_records.h"

namespace shell {

enum class NumberStatus : u8 { Ok, Empty, NotANumber, NotWhole, OutOfRange };

struct TypedNumber {
    NumberStatus status = NumberStatus::Empty;
    model::f64 value = 0;  // the number read; 0 for none, or one beyond the f64 range
};

// What a field takes: a number within [min, max], a whole one if asked.
struct NumberRule {
    model::f64 min;
    model::f64 max;
    bool whole = false;
};

// Blanks and tabs around, an optional sign, digits with one decimal point,
// an optional exponent. A single comma with no point is the decimal point
// ("30,5"); blanks or separators inside, a second separator, letters,
// hexadecimal, infinities and NaN are not a number. A number too small for
// an f64 is the zero (or the subnormal) it rounds to, and "-0" is 0; one too
// large is OutOfRange.
TypedNumber readTypedNumber(std::string_view text);

// The same, then NotWhole where the rule wants a whole number and the text
// is more than a sign and digits (a decimal mark, a grouping comma, an
// exponent: "1,000", "25.0", "1e3"), and OutOfRange outside [min, max].
TypedNumber readTypedNumber(std::string_view text, const NumberRule& rule);

// Whether the text, without the blanks around it, is the start of a number
// as readTypedNumber takes it ("-", "12.", "1e").
bool typedNumberPrefix(std::string_view text);

// Why a field refused its text, naming the field: `Age of Corrections value
// "12abc" is not a number.` Empty for Ok.
std::string typedNumberRefusal(std::string_view field, std::string_view text, NumberStatus status);

}  // namespace shell
