#include "reports/page_text.h"

#include <locale.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace reports {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The UTF-8 sequence at the start of `s`: its length, and whether it is
// well formed (Unicode's table of well-formed sequences). An ill-formed one
// is its longest start that could begin a well-formed sequence, at least one
// byte, and stands for one U+FFFD.
struct Sequence {
    std::size_t length = 1;
    bool valid = false;
};

Sequence leadingSequence(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) return {1, true};
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {};
    }
    for (std::size_t i = 1; i < n; ++i) {
        const bool fits =
            i < s.size() && (i == 1 ? byte(i) >= lo && byte(i) <= hi : byte(i) >= 0x80 && byte(i) <= 0xBF);
        if (!fits) return {i, false};
    }
    return {n, true};
}

// The "C" locale, made once; every thread may use it.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

namespace {

enum class Markup { kHtml, kXml };

// The characters XML 1.0 forbids: controls but tab, line feed and carriage
// return, and U+FFFE, U+FFFF, for the valid sequence of `length` bytes that
// starts s.
bool xmlForbidden(std::string_view s, std::size_t length) {
    if (length == 1) {
        const auto c = static_cast<unsigned char>(s[0]);
        return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    }
    return length == 3 && s.substr(0, 2) == "\xEF\xBF" && (s[2] == '\xBE' || s[2] == '\xBF');
}

std::string escapeMarkup(std::string_view text, Markup markup) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Sequence seq = leadingSequence(text);
        if (!seq.valid) {
            out += kReplacement;
        } else if (markup == Markup::kXml && xmlForbidden(text, seq.length)) {
            // dropped
        } else if (seq.length > 1) {
            out += text.substr(0, seq.length);
        } else {
            switch (text[0]) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += markup == Markup::kXml ? "&apos;" : "&#39;"; break;
                default: out += text[0]; break;
            }
        }
        text.remove_prefix(seq.length);
    }
    return out;
}

}  // namespace

std::string htmlEscape(std::string_view text) { return escapeMarkup(text, Markup::kHtml); }

std::string xmlEscapedText(std::string_view text) { return escapeMarkup(text, Markup::kXml); }

void appendf(std::string& text, const char* format, ...) {
    // The thread formats in the "C" locale for this call only.
    const locale_t previous = uselocale(cLocale());
    char buffer[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        text.append(buffer, static_cast<std::size_t>(n));
    } else if (n > 0) {
        const std::size_t at = text.size();
        text.resize(at + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data() + at, static_cast<std::size_t>(n) + 1, format, again);
        text.resize(at + static_cast<std::size_t>(n));
    }
    va_end(again);
    uselocale(previous);
}

void formatDuration(std::string& text, std::uint32_t count, std::uint32_t intervalMs) {
    if (intervalMs == 0) return;
    formatDurationMs(text, std::uint64_t{count} * intervalMs);
}

void formatDurationMs(std::string& text, std::uint64_t ms) {
    // Hundredths of a second, rounded before the split: never "60.00" seconds.
    const std::uint64_t hundredths = (ms + 5) / 10;
    const std::uint64_t hours = hundredths / 360000;
    const std::uint64_t minutes = (hundredths / 100 - hours * 3600) / 60;
    const double seconds = static_cast<double>(hundredths - hours * 360000 - minutes * 6000) / 100.0;
    text.clear();
    appendf(text, "%02" PRIu64 ":%02" PRIu64 ":%.2f", hours, minutes, seconds);
}

}  // namespace reports
