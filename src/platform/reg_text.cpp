/*
 * Holds the byte-level rules of the store's text: which paths and strings can stand in a line, how
 * quoted texts and dwords are read and written, how a text splits into lines, and how names
 * compare, sort and hash. The functions share no state, and returned views point into the caller's
 * text, which must outlive them. Some have to change together: readQuoted undoes appendQuoted,
 * quotedBytes predicts its length, and RegNameHash folds letters exactly as regNamesEqual does.
 */
#include "platform/reg_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/reg_store.h"

namespace platform {

namespace regtext {

// Folds A to Z whatever the locale; bytes from 0x80 up pass unchanged, so UTF-8 sequences stay
// intact.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && regNamesEqual(text.substr(0, prefix.size()), prefix);
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        // Only the second byte's range depends on the lead: E0 and F0 raise its lower bound
        // against overlong forms, ED lowers the upper one against surrogates, F4 against code
        // points past U+10FFFF.
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // The lead and its n followers must all fit, so the loop below never reads past the end.
        if (s.size() - i <= n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            const unsigned first = k == 1 ? lo : 0x80, last = k == 1 ? hi : 0xBF;
            if (b < first || b > last) return false;
        }
        i += n + 1;
    }
    return true;
}

// UTF-8 but for a character cut short at the end, as a cut file leaves it.
bool utf8CutAtEnd(std::string_view s) {
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const auto c = static_cast<unsigned char>(s[s.size() - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: the lead is further back
        // For a text ending in E2 82, the lead is found at back = 2 and needs 3 bytes, so the
        // character is cut; a complete one has needs equal to back and gives false.
        const std::size_t needs = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        return needs > back && isUtf8(s.substr(0, s.size() - back));
    }
    return false;
}

// Text that can stand in one line of the file.
bool storableText(std::string_view s) {
    // The length 3 is given because the literal holds a zero byte, at which a plain conversion
    // would stop.
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos && isUtf8(s);
}

bool storablePath(std::string_view path) {
    return !path.empty() && storableText(path) && path.find_first_of("[]") == std::string_view::npos &&
           path.front() != '-' && trimBlanks(path).size() == path.size();
}

void appendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (const char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// Reads a quoted text at the start of `s` (which begins with '"'); `s` is
// left after the closing quote. Only \\ and \" are escapes.
bool readQuoted(std::string_view& s, std::string& out, std::string& reason) {
    // On failure `s` has not moved and `out` holds the part read so far.
    out.clear();
    std::size_t i = 1;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            // A backslash as the last byte is refused here too, before s[i + 1] could be read past
            // the end.
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
                reason = "unknown escape in a quoted text";
                return false;
            }
            out += s[i + 1];
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    reason = "quoted text without its closing quote";
    return false;
}

bool parseDword(std::string_view digits, std::uint32_t& out) {
    // Eight hex digits fill 32 bits, so the shifts below lose nothing; fewer are accepted, "1f"
    // giving 31.
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t v = 0;
    for (const char c : digits) {
        unsigned d = 0;
        if (c >= '0' && c <= '9') {
            d = static_cast<unsigned>(c - '0');
        } else if (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f') {
            d = static_cast<unsigned>(lowerAscii(c) - 'a' + 10);
        } else {
            return false;
        }
        v = v << 4 | d;
    }
    out = v;
    return true;
}

void appendDword(std::string& out, std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", v);
    out += buf;
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The registry compares key names by their upper-case forms.
bool registryOrder(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared unsigned, so bytes of non-ASCII characters sort after all ASCII ones.
        const auto ca = static_cast<unsigned char>(upperAscii(a[i]));
        const auto cb = static_cast<unsigned char>(upperAscii(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// The part of `path` below `parent` ("" when it is not below it).
std::string_view belowKey(std::string_view path, std::string_view parent) {
    // The size test comes first so that path[parent.size()] exists and at least one byte follows
    // it; the backslash test keeps "A\BC" from counting as below "A\B".
    if (path.size() <= parent.size() + 1 || path[parent.size()] != '\\') return {};
    if (!regNamesEqual(path.substr(0, parent.size()), parent)) return {};
    return path.substr(parent.size() + 1);
}

std::size_t quotedBytes(std::string_view s) {
    // Two quotes, the bytes, and one backslash for each escaped byte: a"b takes 2 + 3 + 1 = 6.
    return 2 + s.size() +
           static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return c == '\\' || c == '"'; }));
}

}  // namespace regtext

using regtext::lowerAscii;

std::vector<std::string_view> splitRegLines(std::string_view text) {
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    // A final LF adds no empty line: "a\r\nb\n" gives "a" and "b", and an empty text gives none.
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

bool regNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::size_t RegNameHash::operator()(std::string_view name) const {
    // FNV-1a over the lower-case forms.
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (const char c : name) {
        // Without the same folding, names that compare equal could hash apart and lookups would
        // miss them.
        h ^= static_cast<unsigned char>(lowerAscii(c));
        h *= 0x100000001B3ULL;
    }
    return static_cast<std::size_t>(h);
}
}  // namespace platform
