#pragma once
// Fixed-column reading of one text line: a cursor walks from left to right,
// one field of known width after another, and converts fields without
// allocation. Failures raise NumberFormatException or
// IndexOutOfBoundsException whose text names the column (counted from 1).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace rinex {

class NumberFormatException : public std::exception {
public:
    // `column` counts from 0; the text shows it counted from 1.
    NumberFormatException(std::size_t column, std::string_view field, std::string_view typeWord);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class IndexOutOfBoundsException : public std::exception {
public:
    IndexOutOfBoundsException(std::size_t column, std::size_t required);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Converts a field (spaces at both ends allowed) to a 32-bit integer; false
// when nothing converts, characters are left over or the value is out of range.
bool convertInt(std::string_view field, std::int32_t& out);
// Converts a field to a double; D or d is read as the exponent letter E
// (Fortran). False when nothing converts, characters are left over, or the
// value overflows or underflows to zero.
bool convertReal(std::string_view field, double& out);

class FieldCursor {
public:
    explicit FieldCursor(std::string_view line) : line_(line) {}

    std::size_t column() const { return pos_; }
    std::size_t remaining() const { return line_.size() - pos_; }
    std::string_view line() const { return line_; }
    // The rest of the line from the cursor.
    std::string_view rest() const { return line_.substr(pos_); }

    // Throws IndexOutOfBoundsException unless at least n characters remain.
    void require(std::size_t n) const {
        if (remaining() < n) throw IndexOutOfBoundsException(pos_, n);
    }

    char readChar() {
        require(1);
        return line_[pos_++];
    }
    void readChar(char& out) { out = readChar(); }

    std::int32_t readInt(std::size_t width);
    void readInt(std::int32_t& out, std::size_t width) { out = readInt(width); }

    double readDouble(std::size_t width);
    void readDouble(double& out, std::size_t width) { out = readDouble(width); }

    // The next `width` characters; trailing spaces removed when trimRight is
    // set (leading spaces are kept).
    std::string_view readView(std::size_t width, bool trimRight = false);
    void readText(std::string& out, std::size_t width, bool trimRight) { out.assign(readView(width, trimRight)); }

    void skip(std::size_t n) {
        require(n);
        pos_ += n;
    }
    // True when the next n characters all equal ch; does not move.
    bool isAll(char ch, std::size_t n) const;
    // Skips n characters when they are all spaces; else (fewer remain
    // included) stays and answers false.
    bool skipBlank(std::size_t n);

    // Stores `def`; a field of spaces only is skipped (false), else it is read.
    bool optionalDouble(double& out, std::size_t width, double def);
    bool optionalInt(std::int32_t& out, std::size_t width, std::int32_t def);

private:
    std::string_view line_;
    std::size_t pos_ = 0;
};

}  // namespace rinex
