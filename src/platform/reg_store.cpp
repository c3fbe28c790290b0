#include "platform/reg_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/replacing_file.h"

// GCC names a ThreadSanitizer build by a macro, Clang by a feature.
#if defined(__SANITIZE_THREAD__)
#define SKARVELIN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SKARVELIN_THREAD_SANITIZER 1
#endif
#endif
#ifndef SKARVELIN_THREAD_SANITIZER
#define SKARVELIN_THREAD_SANITIZER 0
#endif

namespace platform {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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
        const std::size_t needs = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        return needs > back && isUtf8(s.substr(0, s.size() - back));
    }
    return false;
}

// Text that can stand in one line of the file.
bool storableText(std::string_view s) {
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
    out.clear();
    std::size_t i = 1;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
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
        const auto ca = static_cast<unsigned char>(upperAscii(a[i]));
        const auto cb = static_cast<unsigned char>(upperAscii(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// The part of `path` below `parent` ("" when it is not below it).
std::string_view belowKey(std::string_view path, std::string_view parent) {
    if (path.size() <= parent.size() + 1 || path[parent.size()] != '\\') return {};
    if (!regNamesEqual(path.substr(0, parent.size()), parent)) return {};
    return path.substr(parent.size() + 1);
}


// Lines of a damaged text: LF, CR LF or a CR alone end a line.
struct LenientLines {
    std::vector<std::string_view> lines;
    std::size_t firstLoneCr = 0;  // 1-based line ended by a CR alone; 0 for none
    bool lastLineOpen = false;    // the text ends inside its last line
};

LenientLines splitLinesAtAnyEnd(std::string_view text) {
    LenientLines out;
    out.lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view chunk = text.substr(0, nl);
        // A CR before the LF belongs to it; any other CR ends a line of its own.
        const std::size_t crEnds = nl != std::string_view::npos && chunk.ends_with('\r') ? 1 : 0;
        for (std::size_t cr = chunk.find('\r'); cr < chunk.size() - crEnds; cr = chunk.find('\r')) {
            out.lines.push_back(chunk.substr(0, cr));
            if (out.firstLoneCr == 0) out.firstLoneCr = out.lines.size();
            chunk.remove_prefix(cr + 1);
        }
        chunk.remove_suffix(std::min(crEnds, chunk.size()));
        if (nl == std::string_view::npos) {
            out.lastLineOpen = !chunk.empty();
            if (out.lastLineOpen) out.lines.push_back(chunk);
            break;
        }
        out.lines.push_back(chunk);
        text.remove_prefix(nl + 1);
    }
    return out;
}

}  // namespace

std::vector<std::string_view> splitRegLines(std::string_view text) {
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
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
        h ^= static_cast<unsigned char>(lowerAscii(c));
        h *= 0x100000001B3ULL;
    }
    return static_cast<std::size_t>(h);
}

// Reads the lines of a REGEDIT4 text into a document. Strict: the first
// line that cannot be kept ends it. Lenient: that line is left out (and the
// values of a key whose line is bad), noted, and the reading goes on.
struct RegTextReader {
    std::vector<std::string_view> lines;
    RegDocument doc;
    std::optional<std::size_t> key;  // the section being read
    std::size_t errorLine = 0;
    std::string error;
    RegLenientRead* lenient = nullptr;  // where a lenient reading notes its problems
    bool lastLineOpen = false;          // lenient: the text ends inside its last line
    bool keyLost = false;               // lenient: the last key line was bad
    std::vector<bool> noted;            // lenient: by line number, the lines noted

    // `atLineEnd`: the fault lies at the line's end, where a cut file stops.
    bool fail(std::size_t line, std::string reason, bool atLineEnd = true) {
        if (atLineEnd && lenient != nullptr && lastLineOpen && line == lines.size())
            reason = "the file ends inside this line: " + reason;
        if (errorLine == 0) {
            errorLine = line;
            error = reason;
        }
        if (lenient != nullptr) note(line, std::move(reason));
        return false;
    }
    void note(std::size_t line, std::string reason);
    bool readAll();
    bool readLine(std::size_t& i);
    void readComment(std::string_view line, std::size_t lineNo);
    bool readSection(std::string_view line, std::size_t lineNo);
    std::size_t linesOfSection(std::size_t i) const;
    bool readValue(std::string_view line, std::size_t& i);
    bool readData(std::string_view data, std::size_t& i, RegValue& value);
    bool readDword(std::string_view digits, std::size_t lineNo, RegValue& value);
    bool readContinued(std::size_t& i, RegValue& value);
};

// Keeps the problems in line order, the first kListedProblems of them; one
// per line, and a line counted once, listed or not.
void RegTextReader::note(std::size_t line, std::string reason) {
    if (noted.size() <= line) noted.resize(std::max(lines.size(), line) + 1);
    if (noted[line]) return;
    noted[line] = true;
    std::vector<RegLineProblem>& list = lenient->problems;
    const auto at = std::lower_bound(list.begin(), list.end(), line,
                                     [](const RegLineProblem& p, std::size_t l) { return p.line < l; });
    ++lenient->problemCount;
    if (at == list.end() && list.size() >= RegLenientRead::kListedProblems) return;
    list.insert(at, RegLineProblem{line, std::move(reason)});
    if (list.size() > RegLenientRead::kListedProblems) list.pop_back();
}

bool RegTextReader::readAll() {
    if (lines.empty()) return fail(1, "the file is empty");
    std::size_t i = 1;
    if (trimBlanks(lines[0]) != kHeader) {
        fail(1, "the first line is not REGEDIT4");
        if (lenient == nullptr) return false;
        i = 0;  // it may be the first key of a file that lost its header
    }
    for (; i < lines.size(); ++i) {
        const std::size_t first = i;
        if (readLine(i)) continue;
        if (lenient == nullptr) return false;
        lenient->linesLeftOut += i - first + 1;
    }
    return errorLine == 0;
}

// Line i (0-based); a value continued over further lines moves i to its last.
bool RegTextReader::readLine(std::size_t& i) {
    const std::size_t lineNo = i + 1;
    const std::string_view raw = lines[i];
    // A zero byte or a CR is itself the fault, wherever the file ends.
    if (raw.find('\0') != std::string_view::npos) return fail(lineNo, "a zero byte inside a line", false);
    if (raw.find('\r') != std::string_view::npos) return fail(lineNo, "a carriage return inside a line", false);
    if (!isUtf8(raw)) return fail(lineNo, "bytes that are not UTF-8", utf8CutAtEnd(raw));
    const std::string_view line = trimBlanks(raw);
    if (line.empty()) return true;
    if (line.front() == '[') return readSection(line, lineNo);
    if (keyLost) return fail(lineNo, "a line of a key whose own line could not be read");
    if (line.front() == ';') {
        readComment(line, lineNo);
        return true;
    }
    if (line.front() != '"' && line.front() != '@') return fail(lineNo, "not a key, value or comment line");
    if (!key) return fail(lineNo, "a value before the first key");
    return readValue(line, i);
}

void RegTextReader::readComment(std::string_view line, std::size_t lineNo) {
    if (!key) {
        doc.own().headerComments.emplace_back(line);
        return;
    }
    RegKey::Entry entry;
    entry.comment = true;
    entry.commentText = line;
    entry.line = lineNo;
    doc.appendEntry(*key, std::move(entry));
}

// A section of a path met before continues that key.
bool RegTextReader::readSection(std::string_view line, std::size_t lineNo) {
    // A bad key line takes the lines below it along: they are not the previous key's.
    key.reset();
    keyLost = true;
    if (line.back() != ']' || line.size() < 3) return fail(lineNo, "a key line without its closing bracket");
    const std::string_view path = line.substr(1, line.size() - 2);
    if (!storablePath(path)) return fail(lineNo, "a key path that cannot be kept");
    keyLost = false;
    key = doc.keyPosition(path, lineNo);
    // A new key gets room for its values at once: a store may hold thousands of small keys.
    std::vector<RegKey::Entry>& entries = doc.own().keys[*key].entries;
    if (entries.empty()) entries.reserve(linesOfSection(lineNo));
    return true;
}

// The lines that are not blank from line i (0-based) up to the next section.
std::size_t RegTextReader::linesOfSection(std::size_t i) const {
    std::size_t count = 0;
    for (; i < lines.size(); ++i) {
        const std::string_view line = trimBlanks(lines[i]);
        if (line.starts_with('[')) break;
        if (!line.empty()) ++count;
    }
    return count;
}

// "name"=... or @=...
bool RegTextReader::readValue(std::string_view line, std::size_t& i) {
    const std::size_t lineNo = i + 1;
    RegValue value;
    std::string reason;
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else if (!readQuoted(line, value.name, reason)) {
        return fail(lineNo, reason);
    }
    if (line.empty() || line.front() != '=') return fail(lineNo, "a value name without \"=\"");
    line.remove_prefix(1);
    if (!readData(line, i, value)) return false;
    doc.putValue(*key, std::move(value), lineNo);
    return true;
}

// What follows "=": a quoted string, a dword, or another type as it stands.
bool RegTextReader::readData(std::string_view data, std::size_t& i, RegValue& value) {
    const std::size_t lineNo = i + 1;
    std::string reason;
    if (!data.empty() && data.front() == '"') {
        if (!readQuoted(data, value.data, reason)) return fail(lineNo, reason);
        if (!data.empty()) return fail(lineNo, "text after a quoted value");
        value.type = RegType::String;
        return true;
    }
    if (startsWithNoCase(data, kDwordPrefix)) return readDword(data.substr(kDwordPrefix.size()), lineNo, value);
    value.type = RegType::Other;
    value.data = data;
    return readContinued(i, value);
}

bool RegTextReader::readDword(std::string_view digits, std::size_t lineNo, RegValue& value) {
    if (!parseDword(digits, value.dword)) return fail(lineNo, "a dword without one to eight hex digits");
    // Every writer of the format writes eight digits: fewer on an open last line were cut.
    if (lenient != nullptr && lastLineOpen && lineNo == lines.size() && digits.size() < 8)
        return fail(lineNo, "a dword of fewer than eight hex digits");
    value.type = RegType::Dword;
    return true;
}

// Other types stay as they stand, with their continuation lines.
bool RegTextReader::readContinued(std::size_t& i, RegValue& value) {
    while (!value.data.empty() && value.data.back() == '\\') {
        if (i + 1 >= lines.size() || trimBlanks(lines[i + 1]).empty())
            return fail(i + 1, "a continued value without its next line");
        const std::string_view next = lines[++i];
        const bool zeroOrCr = next.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos;
        if (zeroOrCr || !isUtf8(next))
            return fail(i + 1, "a continuation line that cannot be kept", !zeroOrCr && utf8CutAtEnd(next));
        value.data += "\r\n";
        value.data += next;
        while (!value.data.empty() && (value.data.back() == ' ' || value.data.back() == '\t')) value.data.pop_back();
    }
    return true;
}

RegParseResult RegDocument::parse(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    RegTextReader reader{splitRegLines(text), {}, {}, 0, {}, nullptr, false, false, {}};
    RegParseResult result;
    if (reader.readAll()) {
        result.document = std::move(reader.doc);
    } else {
        result.errorLine = reader.errorLine;
        result.error = std::move(reader.error);
    }
    return result;
}

RegLenientRead RegDocument::parseLenient(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    RegLenientRead result;
    LenientLines split = splitLinesAtAnyEnd(text);
    RegTextReader reader{std::move(split.lines), {}, {}, 0, {}, &result, split.lastLineOpen, false, {}};
    reader.readAll();
    // After the reading: a line that was also left out is noted for that.
    if (split.firstLoneCr != 0)
        reader.note(split.firstLoneCr, "a line ended by a carriage return alone (read as a line end)");
    result.document = std::move(reader.doc);
    return result;
}

std::string RegDocument::text() const {
    const Data& m = data();
    std::string out(kHeader);
    out += "\r\n\r\n";
    for (const std::string& c : m.headerComments) {
        out += c;
        out += "\r\n";
    }
    if (!m.headerComments.empty()) out += "\r\n";
    for (const RegKey& key : m.keys) {
        out += '[';
        out += key.path;
        out += "]\r\n";
        for (const RegKey::Entry& e : key.entries) {
            if (e.comment) {
                out += e.commentText;
                out += "\r\n";
                continue;
            }
            const RegValue& v = e.value;
            if (v.name.empty()) {
                out += '@';
            } else {
                appendQuoted(out, v.name);
            }
            out += '=';
            switch (v.type) {
                case RegType::Dword: appendDword(out, v.dword); break;
                case RegType::String: appendQuoted(out, v.data); break;
                case RegType::Other: out += v.data; break;
            }
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

const RegDocument::Data& RegDocument::data() const {
    static const Data empty;
    return data_ ? *data_ : empty;
}

RegDocument::Data& RegDocument::own() {
    if (!data_) {
        data_ = std::make_shared<Data>();
    } else if (data_.use_count() > 1) {
        data_ = std::make_shared<Data>(*data_);
    } else {
        // The last other copy may have gone on another thread just now: its
        // reads come before these writes.
#if SKARVELIN_THREAD_SANITIZER
        // ThreadSanitizer does not model a lone fence: a copy, which only reads.
        data_ = std::make_shared<Data>(*data_);
#else
        std::atomic_thread_fence(std::memory_order_acquire);
#endif
    }
    return *data_;
}

namespace {

std::size_t quotedBytes(std::string_view s) {
    return 2 + s.size() +
           static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return c == '\\' || c == '"'; }));
}

}  // namespace

std::size_t RegDocument::sectionBytes(const RegKey& key, bool withComments) {
    std::size_t bytes = key.path.size() + 2 + 2 + 2;  // "[" "]" and two line ends
    for (const RegKey::Entry& e : key.entries) {
        if (e.comment) {
            if (withComments) bytes += e.commentText.size() + 2;
            continue;
        }
        const RegValue& v = e.value;
        bytes += (v.name.empty() ? 1 : quotedBytes(v.name)) + 1 + 2;
        switch (v.type) {
            case RegType::Dword: bytes += kDwordPrefix.size() + 8; break;
            case RegType::String: bytes += quotedBytes(v.data); break;
            case RegType::Other: bytes += v.data.size(); break;
        }
    }
    return bytes;
}

void RegDocument::numberAsWritten() {
    Data& m = own();
    std::size_t line = 3 + m.headerComments.size() + (m.headerComments.empty() ? 0 : 1);
    for (RegKey& key : m.keys) {
        key.line = line++;
        for (RegKey::Entry& e : key.entries) {
            e.line = line;
            const std::string& data = e.comment ? e.commentText : e.value.data;
            line += 1 + (e.comment || e.value.type == RegType::Other
                             ? static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n'))
                             : 0);
        }
        ++line;  // the empty line after the section
    }
}

std::size_t RegDocument::textBytes() const {
    const Data& m = data();
    std::size_t bytes = kHeader.size() + 4;
    for (const std::string& c : m.headerComments) bytes += c.size() + 2;
    if (!m.headerComments.empty()) bytes += 2;
    for (const RegKey& key : m.keys) bytes += sectionBytes(key);
    return bytes;
}

std::optional<std::size_t> RegDocument::keyAt(std::string_view path) const {
    const Data& m = data();
    const auto hit = m.keyIndex.find(path);
    if (hit == m.keyIndex.end()) return std::nullopt;
    return hit->second;
}

std::size_t RegDocument::addKey(std::string_view path, std::size_t line) {
    Data& m = own();
    const std::size_t at = m.keys.size();
    m.keys.push_back(RegKey{std::string(path), {}, line});
    m.keyIndex.emplace(std::string(path), at);
    return at;
}

std::size_t RegDocument::keyPosition(std::string_view path, std::size_t line) {
    const std::optional<std::size_t> at = keyAt(path);
    return at ? *at : addKey(path, line);
}

std::optional<std::size_t> RegDocument::valueAt(std::size_t key, std::string_view name) const {
    const Data& m = data();
    const std::vector<RegKey::Entry>& entries = m.keys[key].entries;
    if (entries.size() > kScannedEntries) {
        const auto hit = m.valueIndex.find(std::pair<std::size_t, std::string_view>(key, name));
        if (hit == m.valueIndex.end()) return std::nullopt;
        return hit->second;
    }
    for (std::size_t e = 0; e < entries.size(); ++e)
        if (!entries[e].comment && regNamesEqual(entries[e].value.name, name)) return e;
    return std::nullopt;
}

void RegDocument::indexValue(std::size_t key, std::size_t entry) {
    Data& m = own();
    const RegKey::Entry& e = m.keys[key].entries[entry];
    if (!e.comment) m.valueIndex.emplace(std::pair<std::size_t, std::string>(key, e.value.name), entry);
}

void RegDocument::appendEntry(std::size_t key, RegKey::Entry entry) {
    Data& m = own();
    std::vector<RegKey::Entry>& entries = m.keys[key].entries;
    entries.push_back(std::move(entry));
    if (entries.size() == kScannedEntries + 1) {
        for (std::size_t e = 0; e < entries.size(); ++e) indexValue(key, e);
    } else if (entries.size() > kScannedEntries + 1) {
        indexValue(key, entries.size() - 1);
    }
}

void RegDocument::putValue(std::size_t key, RegValue value, std::size_t line) {
    Data& m = own();
    if (const std::optional<std::size_t> at = valueAt(key, value.name)) {
        RegKey::Entry& e = m.keys[key].entries[*at];
        e.value = std::move(value);
        e.line = line;
        return;
    }
    RegKey::Entry entry;
    entry.value = std::move(value);
    entry.line = line;
    appendEntry(key, std::move(entry));
}

void RegDocument::rebuildIndexes() {
    Data& m = own();
    m.keyIndex.clear();
    m.valueIndex.clear();
    for (std::size_t k = 0; k < m.keys.size(); ++k) {
        m.keyIndex.emplace(m.keys[k].path, k);
        if (m.keys[k].entries.size() <= kScannedEntries) continue;
        for (std::size_t e = 0; e < m.keys[k].entries.size(); ++e) indexValue(k, e);
    }
}

bool RegDocument::hasKey(std::string_view path) const { return keyAt(path).has_value(); }

const RegValue* RegDocument::findValue(std::string_view path, std::string_view name) const {
    const Data& m = data();
    const std::optional<std::size_t> key = keyAt(path);
    if (!key) return nullptr;
    const std::optional<std::size_t> at = valueAt(*key, name);
    return at ? &m.keys[*key].entries[*at].value : nullptr;
}

std::size_t RegDocument::valueLine(std::string_view path, std::string_view name) const {
    const Data& m = data();
    const std::optional<std::size_t> key = keyAt(path);
    if (!key) return 0;
    const std::optional<std::size_t> at = valueAt(*key, name);
    return at ? m.keys[*key].entries[*at].line : 0;
}

RegStatus RegDocument::readDword(std::string_view path, std::string_view name, std::uint32_t& out) const {
    const RegValue* v = findValue(path, name);
    if (v == nullptr) return RegStatus::NotFound;
    if (v->type != RegType::Dword) return RegStatus::InvalidData;
    out = v->dword;
    return RegStatus::Ok;
}

RegStatus RegDocument::readString(std::string_view path, std::string_view name, std::string& out,
                                  std::size_t maxBytes) const {
    const RegValue* v = findValue(path, name);
    if (v == nullptr) return RegStatus::NotFound;
    if (v->type != RegType::String) return RegStatus::InvalidData;
    if (v->data.size() > maxBytes) return RegStatus::MoreData;
    out = v->data;
    return RegStatus::Ok;
}

void RegDocument::createKey(std::string_view path) {
    if (storablePath(path) && !keyAt(path)) addKey(path, 0);
}

bool RegDocument::createKeyWithParents(std::string_view path) {
    if (!storablePath(path)) return false;
    // The root itself ("HKEY_CURRENT_USER") gets no section.
    for (std::size_t sep = path.find('\\'); sep != std::string_view::npos; sep = path.find('\\', sep + 1)) {
        const std::string_view parent = path.substr(0, sep);
        if (parent.find('\\') != std::string_view::npos) createKey(parent);
    }
    createKey(path);
    return hasKey(path);
}

bool RegDocument::keyExists(std::string_view path) const {
    const Data& m = data();
    if (hasKey(path)) return true;
    for (const RegKey& k : m.keys)
        if (!belowKey(k.path, path).empty()) return true;
    return false;
}

std::vector<std::string> RegDocument::subkeyNames(std::string_view path) const {
    const Data& m = data();
    std::vector<std::string> names;
    for (const RegKey& k : m.keys) {
        std::string_view below = belowKey(k.path, path);
        below = below.substr(0, below.find('\\'));
        if (!below.empty()) names.emplace_back(below);
    }
    // A subkey named by several sections (its own and those below it) once.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return registryOrder(a, b); });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& a, const std::string& b) { return regNamesEqual(a, b); }),
                names.end());
    return names;
}

RegStatus RegDocument::deleteKey(std::string_view path) {
    Data& m = own();
    if (!keyExists(path)) return RegStatus::NotFound;
    if (!subkeyNames(path).empty()) return RegStatus::AccessDenied;
    std::erase_if(m.keys, [path](const RegKey& k) { return regNamesEqual(k.path, path); });
    rebuildIndexes();
    return RegStatus::Ok;
}

void RegDocument::merge(RegDocument other) {
    Data& m = own();
    for (RegKey& key : other.own().keys) {
        createKeyWithParents(key.path);
        const std::optional<std::size_t> mine = keyAt(key.path);
        if (!mine) continue;
        std::erase_if(key.entries, [](const RegKey::Entry& e) { return e.comment; });
        if (m.keys[*mine].entries.empty()) {
            takeEntries(*mine, std::move(key.entries));
            continue;
        }
        for (RegKey::Entry& e : key.entries) putValue(*mine, std::move(e.value), 0);
    }
}

void RegDocument::takeEntries(std::size_t key, std::vector<RegKey::Entry> entries) {
    Data& m = own();
    for (RegKey::Entry& e : entries) e.line = 0;
    m.keys[key].entries = std::move(entries);
    if (m.keys[key].entries.size() <= kScannedEntries) return;
    for (std::size_t e = 0; e < m.keys[key].entries.size(); ++e) indexValue(key, e);
}

bool RegDocument::setValue(std::string_view path, RegValue value) {
    if (!storablePath(path) || !storableText(value.name)) return false;
    putValue(keyPosition(path, 0), std::move(value), 0);
    return true;
}

bool RegDocument::setDword(std::string_view path, std::string_view name, std::uint32_t value) {
    RegValue v;
    v.name = name;
    v.type = RegType::Dword;
    v.dword = value;
    return setValue(path, std::move(v));
}

bool RegDocument::setString(std::string_view path, std::string_view name, std::string_view text) {
    if (!storableText(text)) return false;
    RegValue v;
    v.name = name;
    v.type = RegType::String;
    v.data = text;
    return setValue(path, std::move(v));
}

RegStore defaultRegStore() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return RegStore(std::string(xdg) + "/Skarvelin/registry.reg", "$XDG_CONFIG_HOME/Skarvelin");
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return RegStore(std::string(home) + "/.config/Skarvelin/registry.reg", "$HOME/.config/Skarvelin");
    return RegStore(std::string());
}

std::optional<std::string> defaultRegStorePath() {
    RegStore store = defaultRegStore();
    if (store.path().empty()) return std::nullopt;
    return store.path();
}

namespace {

constexpr std::string_view kNoPlace = "no settings file: neither XDG_CONFIG_HOME nor HOME is an absolute path";
// Names tried for a kept file before a save gives up.
constexpr int kKeepNames = 99;
// A file read at all: an LF file's text as written is longer than the file,
// and the limit applies to that; twice the limit is more than any can be.
constexpr std::size_t kMaxFileBytes = 2 * kRegStoreMaxBytes;

std::string overLimitText(std::size_t bytes) {
    return std::to_string(bytes) + " bytes is over the " + std::to_string(kRegStoreMaxBytes >> 20) + " MB (" +
           std::to_string(kRegStoreMaxBytes) + " bytes) a settings file may hold";
}

// Which file a path holds: the same device and inode, of the same size and
// modification time, is the same file while nobody writes it in place (the
// store's saves never do: they rename a new file over it).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtimeSeconds = 0;
    long mtimeNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, static_cast<std::int64_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

// An open descriptor, closed with the object.
class OpenFile {
public:
    OpenFile() = default;
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFile& operator=(OpenFile&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { reset(); }
    int fd() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// The bytes of an open file from its start; none when they can't be read.
std::optional<std::string> bytesOf(int fd) {
    std::string bytes;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
}

std::size_t hashOf(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

// A modification time this close to now may be shared by a later write in
// place (file systems keep it in ticks, some in whole seconds or two).
bool recentlyModified(const FileIdentity& identity) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) < identity.mtimeSeconds + 3;
}

// The parses of whole store files, kept while their files stay the same.
// Each keeps its file open: while it is, no other file can take its inode.
// A file modified just before it was read is compared byte for byte (by a
// hash) until its time is old enough to tell a later write.
class ParsedStores {
public:
    // The document of the path when it still holds that file.
    std::optional<RegDocument> find(const std::string& path, const FileIdentity& identity, bool take) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto hit = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
        if (hit == entries_.end()) return std::nullopt;
        if (hit->identity != identity || (hit->recent && !sameBytes(*hit))) {
            entries_.erase(hit);
            return std::nullopt;
        }
        hit->recent = recentlyModified(identity);
        if (!take) return hit->document;
        std::optional<RegDocument> document = std::move(hit->document);
        entries_.erase(hit);
        return document;
    }
    // `bytesHash`: of the file's bytes, as hashOf gives it.
    void keep(const std::string& path, const FileIdentity& identity, OpenFile file, RegDocument document,
              std::size_t bytesHash) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(entries_, [&](const Entry& e) { return e.path == path; });
        if (entries_.size() >= kKept) entries_.erase(entries_.begin());
        entries_.push_back(
            Entry{path, identity, std::move(file), std::move(document), bytesHash, recentlyModified(identity)});
    }
    void forget(const std::string& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(entries_, [&](const Entry& e) { return e.path == path; });
    }

private:
    // A program keeps one store; tests and tools a few more.
    static constexpr std::size_t kKept = 2;
    struct Entry {
        std::string path;
        FileIdentity identity;
        OpenFile file;
        RegDocument document;
        std::size_t bytesHash = 0;
        bool recent = true;
    };
    static bool sameBytes(const Entry& e) {
        const std::optional<std::string> bytes = bytesOf(e.file.fd());
        return bytes && hashOf(*bytes) == e.bytesHash;
    }
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

ParsedStores& parsedStores() {
    static ParsedStores stores;
    return stores;
}

struct FileRead {
    bool missing = false;
    std::string error;  // the file and why it could not be read
    OpenFile file;      // the file read, still open
    FileIdentity identity;
};

// The file opened, and which it is; nothing read yet.
FileRead openFile(const std::string& path) {
    FileRead result;
    result.file = OpenFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (result.file.fd() < 0 || ::fstat(result.file.fd(), &st) != 0) {
        result.missing = errno == ENOENT || errno == ENOTDIR;
        if (!result.missing) result.error = path + ": " + std::strerror(errno);
        return result;
    }
    result.identity = identityOf(st);
    return result;
}

// The whole file, of at most `maxBytes`.
FileRead readWholeFile(const std::string& path, std::string& text, std::size_t maxBytes = kMaxFileBytes) {
    FileRead result;
    text.clear();
    result.file = OpenFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (result.file.fd() < 0 || ::fstat(result.file.fd(), &st) != 0) {
        // A file where a folder of the path should be: no store file either.
        result.missing = errno == ENOENT || errno == ENOTDIR;
        if (!result.missing) result.error = path + ": " + std::strerror(errno);
        return result;
    }
    if (S_ISDIR(st.st_mode)) {
        result.error = path + ": " + std::strerror(EISDIR);
        return result;
    }
    result.identity = identityOf(st);
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) <= maxBytes)
        text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(result.file.fd(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = path + ": " + std::strerror(errno);
            break;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > maxBytes) {
            result.error = path + ": file too large (more than " + std::to_string(maxBytes >> 20) + " MB)";
            break;
        }
    }
    return result;
}

// The exclusive lock of a store while it changes, on a file beside it that
// stays there (removing it would let two savers lock two files of one name).
class StoreLock {
public:
    explicit StoreLock(const std::string& lockPath) {
        file_ = OpenFile(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        // A lock file made before, in a folder that takes no new file: locked as it is.
        if (file_.fd() < 0 && errno != ENOENT) file_ = OpenFile(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC));
        if (file_.fd() < 0) {
            error_ = lockPath + ": " + std::strerror(errno);
            return;
        }
        while (::flock(file_.fd(), LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = lockPath + ": " + std::strerror(errno);
            file_.reset();
            return;
        }
    }
    // Closing the file ends the lock.
    const std::string& error() const { return error_; }

private:
    OpenFile file_;
    std::string error_;
};

// Why a file the user made read-only is not replaced; none when it may be.
std::optional<std::string> readOnlyProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // The owner's write bit, which root's access() would not look at.
    const bool writable = st.st_uid == ::geteuid() ? (st.st_mode & S_IWUSR) != 0 : ::access(path.c_str(), W_OK) == 0;
    if (writable) return std::nullopt;
    return path + ": the file is read-only (its write permission is off); it is not replaced";
}

}  // namespace

RegStore::Load RegStore::read(bool take) const {
    Load result;
    if (path_.empty()) return result;
    ParsedStores& parsed = parsedStores();
    // The kept parse while the file is the one it was made of.
    if (FileRead opened = openFile(path_); opened.error.empty() && !opened.missing) {
        if (std::optional<RegDocument> kept = parsed.find(path_, opened.identity, take)) {
            result.state = State::Loaded;
            result.document = std::move(*kept);
            return result;
        }
    }
    std::string text;
    FileRead read = readWholeFile(path_, text);
    if (read.missing) {
        parsed.forget(path_);
        return result;
    }
    if (!read.error.empty()) {
        parsed.forget(path_);
        result.state = State::Unreadable;
        result.error = read.error;
        return result;
    }
    RegLenientRead lenient = RegDocument::parseLenient(text);
    result.document = std::move(lenient.document);
    if (lenient.whole()) {
        // A file whose text as written would pass the limit (LF line ends
        // grow into CR LF) still shows what it holds; a save is written only
        // once its text is back within the limit.
        result.state = State::Loaded;
        if (!take) parsed.keep(path_, read.identity, std::move(read.file), result.document, hashOf(text));
        return result;
    }
    parsed.forget(path_);
    result.state = State::Damaged;
    result.error =
        path_ + ", line " + std::to_string(lenient.problems.front().line) + ": " + lenient.problems.front().reason;
    result.problems = std::move(lenient.problems);
    result.problemCount = lenient.problemCount;
    result.linesLeftOut = lenient.linesLeftOut;
    result.keepBeforeSave = true;
    result.keepPath = keepPathFor(text);
    return result;
}

RegStore::Load RegStore::load() const { return read(false); }

std::string RegStore::keepPathFor(std::string_view bytes) const {
    std::string held;
    for (int n = 1; n <= kKeepNames; ++n) {
        std::string candidate = n == 1 ? path_ + ".bak" : path_ + "." + std::to_string(n) + ".bak";
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0) {
            if (errno == ENOENT) return candidate;
            continue;
        }
        if (S_ISREG(st.st_mode) && readWholeFile(candidate, held).error.empty() && held == bytes) return candidate;
    }
    return {};
}

std::string RegStore::keepPath() const {
    std::string text;
    const FileRead read = readWholeFile(path_, text);
    if (read.missing || !read.error.empty()) return {};
    return keepPathFor(text);
}

std::optional<std::string> RegStore::keepOldFile(std::string keepAt) const {
    std::string bytes;
    const FileRead read = readWholeFile(path_, bytes);
    if (read.missing) return std::nullopt;  // nothing to keep
    if (!read.error.empty()) return read.error + "; it is not replaced while it can't be kept";
    if (keepAt.empty()) keepAt = keepPathFor(bytes);
    if (keepAt.empty()) return path_ + ": no free name beside it to keep it as it stands; it is not replaced";
    std::string held;
    const FileRead there = readWholeFile(keepAt, held);
    if (!there.missing) {
        if (there.error.empty() && held == bytes) return std::nullopt;  // kept before
        return keepAt + ": holds another file; " + path_ + " is not replaced";
    }
    if (std::optional<std::string> failure = writeReplacing(keepAt, bytes, path_))
        return *failure + "; " + path_ + " couldn't be kept there and is not replaced";
    return std::nullopt;
}

std::optional<std::string> RegStore::writeReplacing(const std::string& target, std::string_view bytes,
                                                    const std::string& copyOf) const {
    ReplacingFile file(target);
    if (rename_ != nullptr) file.setRenameFunction(rename_);
    // A kept copy is as private as the store it copies.
    if (!copyOf.empty()) file.takePermissionsOf(copyOf);
    file.write(bytes);
    return file.commit();
}

std::optional<std::string> RegStore::saveDocument(const RegDocument& document, const Load& base) const {
    if (path_.empty()) return std::string(kNoPlace);
    if (base.state == State::Unreadable) return base.error + "; it is not replaced while it can't be read";
    // Through a link, the file it points to; named when it is not the path.
    const std::string target = fileBehindLinks(path_).value_or(path_);
    if (std::optional<std::string> readOnly = readOnlyProblem(target))
        return target == path_ ? *readOnly : path_ + " (a link to " + *readOnly + ")";
    // Written, it would not load again: refused before anything on disk changes.
    const std::size_t bytes = document.textBytes();
    if (bytes > kRegStoreMaxBytes) return path_ + ": the new text of " + overLimitText(bytes) + "; it is not replaced";
    if (base.keepBeforeSave)
        if (std::optional<std::string> failure = keepOldFile(base.keepPath)) return failure;
    return writeReplacing(path_, document.text(), {});
}

namespace {

// Makes the store's folder; the reason when it can't.
std::optional<std::string> makeFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) return std::nullopt;
    fs::create_directories(folder, ec);
    if (ec) return folder.string() + ": " + ec.message();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> RegStore::update(const std::function<RegChange(Load&)>& change) const {
    if (path_.empty()) return std::string(kNoPlace);
    if (std::optional<std::string> failure = makeFolder(path_)) return failure;
    const StoreLock lock(lockPath());
    if (!lock.error().empty()) return path_ + ": can't lock it for the save: " + lock.error();
    Load current = read(true);
    const bool whole = current.state == State::Loaded;
    const RegChange step = change(current);
    if (step == RegChange::Abandoned) return std::nullopt;
    if (step == RegChange::Save)
        if (std::optional<std::string> failure = saveDocument(current.document, current)) return failure;
    // The parse is kept for the file now there, which the lock keeps as it is.
    if (!whole && step == RegChange::Unchanged) return std::nullopt;
    OpenFile file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (file.fd() >= 0 && ::fstat(file.fd(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (step == RegChange::Save) current.document.numberAsWritten();
        if (const std::optional<std::string> bytes = bytesOf(file.fd()))
            parsedStores().keep(path_, identityOf(st), std::move(file), std::move(current.document), hashOf(*bytes));
    }
    return std::nullopt;
}

std::optional<std::string> RegStore::save(const Load& load) const {
    return update([&](Load& current) {
        // The caller's document and keeping over the file as it stands;
        // a file either found unreadable is not replaced.
        current.document = load.document;
        if (load.state == State::Unreadable && current.state != State::Unreadable) {
            current.state = State::Unreadable;
            current.error = load.error;
        }
        if (load.keepBeforeSave) {
            current.keepBeforeSave = true;
            if (!load.keepPath.empty()) current.keepPath = load.keepPath;
        }
        return RegChange::Save;
    });
}

std::optional<std::string> RegStore::save(const RegDocument& document) const {
    return update([&](Load& current) {
        current.document = document;
        return RegChange::Save;
    });
}

std::optional<std::string> RegStore::folderProblem() const {
    if (path_.empty()) return std::string(kNoPlace);
    namespace fs = std::filesystem;
    // The folder, or the first one above it that exists: a save makes the rest.
    fs::path folder = fs::path(path_).parent_path();
    if (folder.empty()) folder = ".";
    struct stat st {};
    while (::stat(folder.c_str(), &st) != 0) {
        if ((errno != ENOENT && errno != ENOTDIR) || !folder.has_relative_path())
            return folder.string() + ": " + std::strerror(errno);
        folder = folder.parent_path();
    }
    if (!S_ISDIR(st.st_mode)) return folder.string() + ": not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return folder.string() + ": " + std::strerror(errno);
    if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path_ + ": a folder in the file's place";
    return std::nullopt;
}

}  // namespace platform
