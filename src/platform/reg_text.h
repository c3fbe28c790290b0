#pragma once
// The pieces of the REGEDIT4 text that the reader and the document share:
// its fixed words, quoting, dwords, UTF-8 and the registry's name order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::regtext {

inline constexpr std::string_view kHeader = "REGEDIT4";
inline constexpr std::string_view kDwordPrefix = "dword:";
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

char lowerAscii(char c);
char upperAscii(char c);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
std::string_view trimBlanks(std::string_view s);
// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view s);
// UTF-8 but for a character cut short at the end, as a cut file leaves it.
bool utf8CutAtEnd(std::string_view s);
// Text that can stand in one line of the file.
bool storableText(std::string_view s);
bool storablePath(std::string_view path);
void appendQuoted(std::string& out, std::string_view s);
// Reads a quoted text at the start of `s` (which begins with '"'); `s` is
// left after the closing quote. Only \\ and \" are escapes.
bool readQuoted(std::string_view& s, std::string& out, std::string& reason);
// The bytes appendQuoted writes.
std::size_t quotedBytes(std::string_view s);
bool parseDword(std::string_view digits, std::uint32_t& out);
void appendDword(std::string& out, std::uint32_t v);
// The registry compares key names by their upper-case forms.
bool registryOrder(std::string_view a, std::string_view b);
// The part of `path` below `parent` ("" when it is not below it).
std::string_view belowKey(std::string_view path, std::string_view parent);

}  // namespace platform::regtext
