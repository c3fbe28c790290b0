/*
 * Exercises fixed-width field reading: which integers and reals convert, where the cursor stands
 * after success and after failure, how the errors are worded, and whether convertReal agrees with
 * strtod. The conversion tables give each field a fresh cursor, so no position carries over
 * between cases. The later cursor tests walk one cursor along a line, so the order of their calls
 * decides which columns a read sees.
 */
#include "rinex/field_cursor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

using rinex::FieldCursor;
using rinex::IndexOutOfBoundsException;
using rinex::NumberFormatException;

namespace {

// The fallback text makes a call that did not throw fail the comparison with a readable result. An
// exception not derived from std::exception passes through.
template <class F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

}  // namespace

TEST(FieldCursor, IntegerAndRealFieldsConvertOrFail) {
    struct IntCase {
        const char* field;
        std::optional<int> value;
    };
    // Blanks may surround the digits but not split them, and the value must fit an int. The
    // minimum is written as a subtraction because 2147483648 is no int literal, so its negation
    // would have a wider type.
    for (const IntCase& c : {IntCase{"   12", 12}, IntCase{"12   ", 12}, IntCase{"  1 2", std::nullopt},
                             IntCase{"     ", std::nullopt}, IntCase{"  -7 ", -7}, IntCase{"  +7 ", 7},
                             IntCase{" 1.5 ", std::nullopt}, IntCase{"-2147483648", -2147483647 - 1},
                             IntCase{"2147483648", std::nullopt}, IntCase{"+-3", std::nullopt}}) {
        FieldCursor cur(c.field);
        const std::size_t w = std::string(c.field).size();
        if (c.value) {
            EXPECT_EQ(cur.readInt(w), *c.value) << c.field;
            EXPECT_EQ(cur.column(), w);
        } else {
            EXPECT_THROW(cur.readInt(w), NumberFormatException) << c.field;
            EXPECT_EQ(cur.column(), 0u) << "a failed field does not move the cursor";
        }
    }
    struct RealCase {
        const char* field;
        std::optional<double> value;
    };
    // D and d serve as exponent letters. Overflow and underflow both fail, so 1e-999 does not
    // quietly become 0, and the words for NaN and infinity are refused although strtod would
    // accept them.
    for (const RealCase& c :
         {RealCase{".5D+01", 5.0}, RealCase{"  .5d+01  ", 5.0}, RealCase{" 0.123456789012D+03", 123.456789012},
          RealCase{"  23619095.450", 23619095.450}, RealCase{"-.5", -0.5}, RealCase{"5.", 5.0},
          RealCase{"+1.25", 1.25}, RealCase{"1e999", std::nullopt}, RealCase{"1e-999", std::nullopt},
          RealCase{"   ", std::nullopt}, RealCase{"1.0 2", std::nullopt}, RealCase{"xyz", std::nullopt},
          RealCase{".", std::nullopt}, RealCase{"1.2.3", std::nullopt}, RealCase{"   nan", std::nullopt},
          RealCase{"-inf", std::nullopt}, RealCase{"INFINITY", std::nullopt}}) {
        FieldCursor cur(c.field);
        const std::size_t w = std::string(c.field).size();
        // The optional read agrees: a value, absent for a blank field, or the same error.
        FieldCursor opt(c.field);
        double d = -1;
        const bool blank = std::string(c.field).find_first_not_of(' ') == std::string::npos;
        if (c.value) {
            EXPECT_DOUBLE_EQ(cur.readDouble(w), *c.value) << c.field;
            EXPECT_TRUE(opt.optionalDouble(d, w, -1)) << c.field;
            EXPECT_DOUBLE_EQ(d, *c.value) << c.field;
        } else {
            EXPECT_THROW(cur.readDouble(w), NumberFormatException) << c.field;
            if (blank) {
                EXPECT_FALSE(opt.optionalDouble(d, w, -1));
                EXPECT_EQ(d, -1);
            } else {
                EXPECT_THROW(opt.optionalDouble(d, w, -1), NumberFormatException) << c.field;
                EXPECT_EQ(opt.column(), 0u) << c.field;
            }
        }
    }
}

TEST(FieldCursor, ExceptionTextsNameColumnFieldAndType) {
    // The 3 letters and 16 blanks make up exactly the 19 columns read below; "tail" lies outside
    // the field and must not show in the message.
    const std::string line = std::string(22, ' ') + "xyz" + std::string(16, ' ') + "tail";
    FieldCursor cur(line);
    cur.skip(22);
    EXPECT_EQ(messageOf([&] { cur.readDouble(19); }),
              "Col:23 Failed convert a string \"xyz                \" to float");
    // The failed read above left the cursor at offset 22, so the same field is read again.
    // Messages count columns from 1, hence 23.
    EXPECT_EQ(messageOf([&] { cur.readInt(3); }), "Col:23 Failed convert a string \"xyz\" to integer");
    FieldCursor shortLine("0123456789");
    EXPECT_EQ(messageOf([&] { shortLine.readDouble(14); }), "Col:1 Unable to access the data of size 14");
    shortLine.skip(4);
    // After 4 of 10 characters 6 are left, so a skip of 7 is refused.
    EXPECT_EQ(messageOf([&] { shortLine.skip(7); }), "Col:5 Unable to access the data of size 7");
    // Both are copyable standard exceptions.
    const NumberFormatException a(0, "x", "float");
    const NumberFormatException b = a;
    EXPECT_STREQ(b.what(), a.what());
}

TEST(FieldCursor, TextBlankAndOptionalFields) {
    // Offsets: text 0 to 5, bars at 6 and 12, blank field 7 to 11, number 13 to 17.
    FieldCursor cur("  AB  |     |  42 ");
    std::string text;
    cur.readText(text, 6, true);
    EXPECT_EQ(text, "  AB");
    EXPECT_EQ(cur.readChar(), '|');
    EXPECT_TRUE(cur.isAll(' ', 5));
    EXPECT_EQ(cur.column(), 7u);
    int v = 0;
    // A blank field yields the default and is still consumed; the next call therefore meets the
    // second bar.
    EXPECT_FALSE(cur.optionalInt(v, 5, -1));
    EXPECT_EQ(v, -1);
    EXPECT_FALSE(cur.skipBlank(1));  // '|' stays
    cur.skip(1);
    double d = 0;
    EXPECT_TRUE(cur.optionalDouble(d, 5, 9.0));
    EXPECT_DOUBLE_EQ(d, 42.0);
    EXPECT_EQ(cur.remaining(), 0u);
    EXPECT_FALSE(cur.skipBlank(3));
    EXPECT_THROW(cur.readChar(), IndexOutOfBoundsException);
}

TEST(FieldCursor, FixedDecimalFieldsMatchTheLibraryConversion) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 20000; ++i) {
        const long long whole = static_cast<long long>(rng() % 2000000000000ULL) - 1000000000000LL;
        const int decimals = static_cast<int>(rng() % 4);
        char buf[40];
        long long scale = 1;
        for (int k = 0; k < decimals; ++k) scale *= 10;
        const long long ip = whole / scale;
        const long long fp = std::llabs(whole % scale);
        // Integer division loses the sign when the whole part is 0: -5 with one decimal gives ip 0
        // and fp 5, so the minus is added by hand for "-0.5".
        if (decimals == 0)
            std::snprintf(buf, sizeof buf, "%lld", whole);
        else
            std::snprintf(buf, sizeof buf, "%s%lld.%0*lld", (whole < 0 && ip == 0) ? "-" : "", ip, decimals, fp);
        double fast = 0;
        ASSERT_TRUE(rinex::convertReal(buf, fast)) << buf;
        // Exact equality: the fast conversion may not differ even in the last bit.
        EXPECT_EQ(fast, std::strtod(buf, nullptr)) << buf;
    }
}
