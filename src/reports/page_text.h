#pragma once
// Page texts: HTML and XML escaping of texts from files and users, printf-style
// lines that never follow the process locale (a page reads "30.00 %" in
// every locale), and the duration of an epoch count.

#include <cstdint>
#include <string>
#include <string_view>

namespace reports {

// Text made safe to stand in a page: & < > " ' as character references, and
// each ill-formed UTF-8 sequence (a stray or truncated byte, an overlong
// form, a surrogate, a code point above U+10FFFF) as U+FFFD. Every text taken
// from an input file or typed by the user goes through it before it enters a
// page (channel names, paths, header texts, sentence names).
std::string htmlEscape(std::string_view text);
// The same for an XML 1.0 document in UTF-8 (the KML file): the characters
// XML forbids (controls but tab, line feed and carriage return; U+FFFE,
// U+FFFF) are dropped as well.
std::string xmlEscapedText(std::string_view text);

// Appends a printf-style line, formatted in the "C" locale whatever locale
// the process runs in.
void appendf(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The duration of `count` epochs at `intervalMs`: "%02d:%02d:%.2f" of hours,
// minutes and seconds, the total rounded to hundredths of a second first (so
// 59.996 s reads 00:01:0.00). An interval of 0 leaves the text as it is.
void formatDuration(std::string& text, std::uint32_t count, std::uint32_t intervalMs);
// The same for a span of `ms`.
void formatDurationMs(std::string& text, std::uint64_t ms);

}  // namespace reports
