#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/reg_store.h"
#include "platform/reg_text.h"

namespace platform {

using namespace regtext;

namespace {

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

// A zero byte or a CR inside a line: the reason.
std::optional<std::string_view> badBytes(std::string_view raw) {
    if (raw.find('\0') != std::string_view::npos) return "a zero byte inside a line";
    if (raw.find('\r') != std::string_view::npos) return "a carriage return inside a line";
    return std::nullopt;
}

// A comment line whole but for bytes that are not UTF-8 (a hand edit in
// another encoding): it holds no line end or key line that damage joined
// to it, so the lines after it stay their key's.
bool foreignComment(std::string_view raw) {
    const std::string_view line = trimBlanks(raw);
    if (!line.starts_with(';') || badBytes(raw)) return false;
    for (std::size_t at = 0; at + 5 <= line.size(); ++at)
        if (startsWithNoCase(line.substr(at), "HKEY_")) return false;
    return true;
}

// The line without blanks, zero bytes and CRs at its ends.
std::string_view visiblePart(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A key line, whole or damaged: "[...", or a line that lost its "[" but
// ends with "]" or starts with the root, also the root behind a ";" (a key
// line whose "[" turned into one would give its values to the key above)
// and a comment ending in a key line; never a value line.
bool looksLikeKeyLine(std::string_view raw) {
    std::string_view line = visiblePart(raw);
    if (line.starts_with(';')) {
        // A comment that lost its line end before a key line ends with it.
        if (line.ends_with(']'))
            for (std::size_t at = 1; at + 6 <= line.size(); ++at)
                if (startsWithNoCase(line.substr(at), "[HKEY_")) return true;
        line = trimBlanks(line.substr(1));
        if (line.starts_with('[')) line.remove_prefix(1);
        return startsWithNoCase(line, "HKEY_");
    }
    if (line.empty()) return false;
    if (line.front() == '[') return true;
    if (line.front() == '"' || line.front() == '@' || line.front() == ';') return false;
    return line.back() == ']' || startsWithNoCase(line, "HKEY_");
}

// Text to show of bytes that may not be UTF-8: each byte of a bad sequence
// and each control byte as "?".
std::string readableText(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (c >= 0x80 && i + n <= s.size() && isUtf8(s.substr(i, n))) {
            out += s.substr(i, n);
            i += n;
            continue;
        }
        out += c < 0x20 || c == 0x7F || c >= 0x80 ? '?' : static_cast<char>(c);
        ++i;
    }
    return out;
}

std::string readableKeyPath(std::string_view line) {
    line = visiblePart(line);
    if (line.starts_with(';')) line = trimBlanks(line.substr(1));
    if (line.starts_with('[')) line.remove_prefix(1);
    // A key line that lost its line end ends at its "]".
    line = line.substr(0, line.find(']'));
    return readableText(line);
}

// The path of a key line that a damaged line holds at its end (its line end
// lost, or its start overwritten): after the last "[", quote or control
// byte before a closing "]", else from the last "HKEY_" on; empty for none.
std::string joinedKeyPath(std::string_view raw) {
    const std::string_view line = visiblePart(raw);
    std::string_view path;
    if (line.ends_with(']')) {
        std::size_t from = line.rfind('[');
        if (from == std::string_view::npos) {
            from = 0;
            for (std::size_t k = line.size(); k-- > 0;) {
                const auto c = static_cast<unsigned char>(line[k]);
                if (c < 0x20 || c == 0x7F || c == '"') {
                    from = k;
                    break;
                }
            }
        }
        path = line.substr(from + 1, line.size() - from - 2);
    } else {
        for (std::size_t k = line.size(); k-- > 0 && path.empty();)
            if (startsWithNoCase(line.substr(k), "HKEY_")) path = line.substr(k);
    }
    if (path.find('\\') == std::string_view::npos) return {};
    return readableText(path);
}

// A value line of a section left out, as far as it reads: its name, and the
// text of a string value.
std::optional<RegValue> readableValue(std::string_view line) {
    if (!line.starts_with('"')) return std::nullopt;
    RegValue value;
    std::string reason;
    if (!readQuoted(line, value.name, reason)) return std::nullopt;
    value.name = readableText(value.name);
    if (!line.starts_with('=')) return value;
    line.remove_prefix(1);
    if (line.starts_with('"') && readQuoted(line, value.data, reason) && line.empty()) {
        value.type = RegType::String;
        value.data = readableText(value.data);
    } else {
        value.data.clear();
    }
    return value;
}

// A point's "name" value joined behind other text on a damaged line.
std::optional<RegValue> joinedName(std::string_view line) {
    constexpr std::string_view kName = "\"name\"=\"";
    for (std::size_t at = 1; at + kName.size() <= line.size(); ++at) {
        if (!startsWithNoCase(line.substr(at), kName)) continue;
        std::string_view rest = line.substr(at + kName.size() - 1);
        RegValue value;
        std::string reason;
        if (!readQuoted(rest, value.data, reason)) return std::nullopt;
        value.name = "name";
        value.type = RegType::String;
        value.data = readableText(value.data);
        return value;
    }
    return std::nullopt;
}

}  // namespace

const std::string* RegLeftOutSection::text(std::string_view name) const {
    for (const RegValue& v : values)
        if (v.type == RegType::String && regNamesEqual(v.name, name)) return &v.data;
    return nullptr;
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
    bool keyLost = false;               // the last key line was bad, or lenient: named a key met before
    std::vector<bool> noted;            // lenient: by line number, the lines noted
    std::string lastReason;             // lenient: why the last line noted was left out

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
    bool readSection(std::string_view raw, std::string_view line, std::size_t lineNo);
    // A key line that is bad or names a key met before: its section is left out whole.
    bool loseSection(std::size_t lineNo, std::string_view line, std::string reason, bool atLineEnd = true);
    // A line of a section left out: counted with it, its value kept for the message.
    bool takeIntoLostSection(std::string_view line, std::size_t lineNo);
    // Lenient: the lines after a damaged one (0-based first .. last) are of
    // no known key up to the next whole key line.
    void loseAfterDamage(std::size_t first, std::size_t last);
    // Lenient: the section being read meets a value name it holds already
    // (two sections run together): it is left out whole, from its key line.
    bool loseRunTogether(std::size_t lineNo, RegValue value);
    // Lenient, once read: a key written again with another text under a
    // value name both hold, a text that another key holds too, leaves its
    // first section out as well.
    void loseDisagreeingTwins();
    // The keys read whose section is written again on line againOn[k] (0:
    // none) are left out with their values.
    void loseFirstSections(const std::vector<std::size_t>& againOn);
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
    lastReason = reason;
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
        const bool lostBefore = keyLost;
        const std::size_t sectionsBefore = lenient != nullptr ? lenient->sectionsLeftOut.size() : 0;
        if (readLine(i)) continue;
        if (lenient == nullptr) return false;
        lenient->linesLeftOut += i - first + 1;
        if (!lostBefore && lenient->sectionsLeftOut.size() == sectionsBefore && !foreignComment(lines[first]))
            loseAfterDamage(first, i);
    }
    if (lenient != nullptr) loseDisagreeingTwins();
    // A damaged line alone that holds no key or value is named by its problem.
    if (lenient != nullptr)
        std::erase_if(lenient->sectionsLeftOut, [](const RegLeftOutSection& s) {
            return s.afterDamage && s.path.empty() && s.firstLine == s.lastLine && s.values.empty();
        });
    return errorLine == 0;
}

void RegTextReader::loseAfterDamage(std::size_t first, std::size_t last) {
    RegLeftOutSection section;
    section.firstLine = first + 1;
    section.lastLine = last + 1;
    section.path = joinedKeyPath(lines[first]);
    // The damaged line's own value, as far as it reads, unless a key line ends it.
    if (std::optional<RegValue> value = section.path.empty() ? readableValue(trimBlanks(lines[first])) : std::nullopt)
        section.values.push_back(std::move(*value));
    else if (std::optional<RegValue> name = joinedName(lines[first])) section.values.push_back(std::move(*name));
    section.reason = lastReason;
    section.afterDamage = true;
    lenient->sectionsLeftOut.push_back(std::move(section));
    key.reset();
    keyLost = true;
}

namespace {

// Letter case folded as regNamesEqual ignores it.
std::string foldedRegName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A string value's place in a table: its name (letter case folded) and text.
std::string textSlot(std::string_view name, std::string_view text) {
    return std::to_string(name.size()) + ':' + foldedRegName(name) + std::string(text);
}

// Up to two holders of one text: enough to tell whether one other than a
// given holder has it.
template <class Id>
struct TwoHolders {
    std::optional<Id> first, second;
    void add(const Id& id) {
        if (!first) first = id;
        else if (*first != id && !second) second = id;
    }
    bool otherThan(const Id& id) const { return (first && *first != id) || (second && *second != id); }
};

// Which keys read and which sections left out hold each string value, built
// once so that checking every twin stays linear in the file.
class TextHolderIndex {
public:
    TextHolderIndex(const RegDocument& doc, const std::vector<RegLeftOutSection>& leftOut) {
        for (std::size_t k = 0; k < doc.keys().size(); ++k)
            for (const RegKey::Entry& e : doc.keys()[k].entries)
                if (!e.comment && e.value.type == RegType::String) inKeys_[textSlot(e.value.name, e.value.data)].add(k);
        for (const RegLeftOutSection& s : leftOut) {
            const std::string path = foldedRegName(s.path);
            for (const RegValue& v : s.values)
                if (v.type == RegType::String) inSections_[textSlot(v.name, v.data)].add(path);
        }
    }
    // A key read other than `key` holds `text` under `name`.
    bool keyOtherThan(std::string_view name, std::string_view text, std::size_t key) const {
        const auto it = inKeys_.find(textSlot(name, text));
        return it != inKeys_.end() && it->second.otherThan(key);
    }
    // A section left out under another path (letter case folded) holds it.
    bool sectionOtherThan(std::string_view name, std::string_view text, const std::string& path) const {
        const auto it = inSections_.find(textSlot(name, text));
        return it != inSections_.end() && it->second.otherThan(path);
    }

private:
    std::unordered_map<std::string, TwoHolders<std::size_t>> inKeys_;
    std::unordered_map<std::string, TwoHolders<std::string>> inSections_;
};

}  // namespace

// A run of lines written twice gives the first section of the key its
// run ends in the lines that followed the run, another key's: the twin
// holds other texts under those names. Which of the two is the key's own
// is not known, so neither is read.
void RegTextReader::loseDisagreeingTwins() {
    if (std::none_of(lenient->sectionsLeftOut.begin(), lenient->sectionsLeftOut.end(),
                     [](const RegLeftOutSection& s) { return s.repeatsLine != 0; }))
        return;
    const TextHolderIndex holders(doc, lenient->sectionsLeftOut);
    std::vector<std::size_t> againOn(doc.keys().size());
    for (RegLeftOutSection& twin : lenient->sectionsLeftOut) {
        if (twin.repeatsLine == 0) continue;
        const std::optional<std::size_t> at = doc.keyAt(twin.path);
        if (!at || doc.keys()[*at].line != twin.repeatsLine) continue;
        const std::string& path = doc.keys()[*at].path;
        // The first holds a text the twin gives otherwise and another key
        // holds as well (read, or in a section left out): it came from that
        // key's lines.
        const std::string twinPath = foldedRegName(twin.path);
        const auto elsewhere = [&](const std::string& name, const std::string& data) {
            return holders.keyOtherThan(name, data, *at) ||
                   holders.sectionOtherThan(name, readableText(data), twinPath);
        };
        const bool differs = std::any_of(twin.values.begin(), twin.values.end(), [&](const RegValue& v) {
            const RegValue* kept = doc.findValue(path, v.name);
            return kept != nullptr && kept->type == RegType::String && v.type == RegType::String &&
                   readableText(kept->data) != v.data && elsewhere(v.name, kept->data);
        });
        if (!differs) continue;
        twin.bothLeftOut = true;
        if (againOn[*at] == 0) againOn[*at] = twin.firstLine;
    }
    if (std::any_of(againOn.begin(), againOn.end(), [](std::size_t l) { return l != 0; })) loseFirstSections(againOn);
}

void RegTextReader::loseFirstSections(const std::vector<std::size_t>& againOn) {
    std::vector<RegKey>& keys = doc.own().keys;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (againOn[k] == 0) continue;
        RegLeftOutSection section;
        section.firstLine = section.lastLine = keys[k].line;
        section.path = readableText(keys[k].path);
        section.writtenAgainOn = againOn[k];
        section.reason = "its key written again on line " + std::to_string(againOn[k]) + " with other values";
        std::size_t lines = 1;
        for (RegKey::Entry& e : keys[k].entries) {
            section.lastLine = std::max(section.lastLine, e.line);
            ++lines;
            if (e.comment) continue;
            e.value.name = readableText(e.value.name);
            if (e.value.type == RegType::String) e.value.data = readableText(e.value.data);
            section.values.push_back(std::move(e.value));
        }
        lenient->linesLeftOut += lines;
        note(section.firstLine, section.reason);
        lenient->sectionsLeftOut.push_back(std::move(section));
    }
    std::size_t kept = 0;
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (againOn[k] == 0) {
            if (kept != k) keys[kept] = std::move(keys[k]);
            ++kept;
        }
    keys.resize(kept);
    doc.rebuildIndexes();
    std::stable_sort(lenient->sectionsLeftOut.begin(), lenient->sectionsLeftOut.end(),
                     [](const RegLeftOutSection& a, const RegLeftOutSection& b) { return a.firstLine < b.firstLine; });
}

bool RegTextReader::loseRunTogether(std::size_t lineNo, RegValue value) {
    const std::size_t before = doc.valueLine(doc.keys()[*key].path, value.name);
    RegKey& k = doc.own().keys[*key];
    RegLeftOutSection section;
    section.firstLine = k.line;
    section.lastLine = lineNo;
    section.path = k.path;
    section.reason = "the value " + (value.name.empty() ? std::string("@") : "\"" + readableText(value.name) + "\"") +
                     " of line " + std::to_string(before) + " again: two sections run together";
    // Its lines read so far are left out with it.
    for (std::size_t l = k.line; l < lineNo; ++l)
        if (!trimBlanks(lines[l - 1]).empty() && (noted.size() <= l || !noted[l])) ++lenient->linesLeftOut;
    for (RegKey::Entry& e : k.entries)
        if (!e.comment) section.values.push_back(std::move(e.value));
    value.name = readableText(value.name);
    if (value.type == RegType::String) value.data = readableText(value.data);
    section.values.push_back(std::move(value));
    doc.dropLastKey();
    key.reset();
    keyLost = true;
    note(section.firstLine, section.reason);
    lenient->sectionsLeftOut.push_back(std::move(section));
    return fail(lineNo, "a value name met before in its section", false);
}

// Line i (0-based); a value continued over further lines moves i to its last.
bool RegTextReader::readLine(std::size_t& i) {
    const std::size_t lineNo = i + 1;
    const std::string_view raw = lines[i];
    if (looksLikeKeyLine(raw)) return readSection(raw, trimBlanks(raw), lineNo);
    if (keyLost) {
        if (lenient != nullptr) return takeIntoLostSection(trimBlanks(raw), lineNo);
        return fail(lineNo, "a line of a key whose own line could not be read");
    }
    // A zero byte or a CR is itself the fault, wherever the file ends.
    if (const std::optional<std::string_view> bad = badBytes(raw)) return fail(lineNo, std::string(*bad), false);
    if (!isUtf8(raw)) return fail(lineNo, "bytes that are not UTF-8", utf8CutAtEnd(raw));
    const std::string_view line = trimBlanks(raw);
    if (line.empty()) return true;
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

// A section of a path met before: strict, it continues that key; lenient,
// it is left out, named with the line of the key it repeats.
bool RegTextReader::readSection(std::string_view raw, std::string_view line, std::size_t lineNo) {
    // A bad key line takes the lines below it along: they are not the previous key's.
    key.reset();
    keyLost = true;
    if (const std::optional<std::string_view> bad = badBytes(raw))
        return loseSection(lineNo, line, std::string(*bad), false);
    if (!isUtf8(raw)) return loseSection(lineNo, line, "bytes that are not UTF-8", utf8CutAtEnd(raw));
    if (line.front() != '[') return loseSection(lineNo, line, "a key line without its opening bracket");
    if (line.back() != ']' || line.size() < 3)
        return loseSection(lineNo, line, "a key line without its closing bracket");
    const std::string_view path = line.substr(1, line.size() - 2);
    if (!storablePath(path)) return loseSection(lineNo, line, "a key path that cannot be kept");
    // No writer puts a control byte in a key path: a damaged byte.
    if (lenient != nullptr && std::any_of(path.begin(), path.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
        }))
        return loseSection(lineNo, line, "a control byte inside a key path");
    if (const std::optional<std::size_t> met = doc.keyAt(path); met && lenient != nullptr) {
        const RegKey& before = doc.keys()[*met];
        const bool otherCase = before.path != path;
        loseSection(lineNo, line,
                    "the key of line " + std::to_string(before.line) + " again" +
                        (otherCase ? ", written in another letter case" : ""));
        lenient->sectionsLeftOut.back().repeatsLine = before.line;
        lenient->sectionsLeftOut.back().otherCase = otherCase;
        return false;
    }
    keyLost = false;
    key = doc.keyPosition(path, lineNo);
    // A new key gets room for its values at once: a store may hold thousands of small keys.
    std::vector<RegKey::Entry>& entries = doc.own().keys[*key].entries;
    if (entries.empty()) entries.reserve(linesOfSection(lineNo));
    return true;
}

bool RegTextReader::loseSection(std::size_t lineNo, std::string_view line, std::string reason, bool atLineEnd) {
    if (lenient != nullptr) {
        RegLeftOutSection section;
        section.firstLine = section.lastLine = lineNo;
        section.path = readableKeyPath(line);
        // A value line joined behind the key line, as far as it reads.
        if (const std::size_t end = line.find(']'); end != std::string_view::npos && end + 1 < line.size())
            if (std::optional<RegValue> value = readableValue(trimBlanks(line.substr(end + 1))))
                section.values.push_back(std::move(*value));
        section.reason = reason;
        lenient->sectionsLeftOut.push_back(std::move(section));
    }
    return fail(lineNo, std::move(reason), atLineEnd);
}

bool RegTextReader::takeIntoLostSection(std::string_view line, std::size_t lineNo) {
    if (line.empty()) return true;
    RegLeftOutSection& section = lenient->sectionsLeftOut.back();
    section.lastLine = lineNo;
    if (std::optional<RegValue> value = readableValue(line)) {
        section.values.push_back(std::move(*value));
    } else if (std::optional<RegValue> name = joinedName(line)) {
        section.values.push_back(std::move(*name));
    }
    return false;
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
    if (lenient != nullptr && doc.valueAt(*key, value.name)) return loseRunTogether(lineNo, std::move(value));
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
    if (data.empty()) return fail(lineNo, "a value without its data");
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
    RegTextReader reader{splitRegLines(text), {}, {}, 0, {}, nullptr, false, false, {}, {}};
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
    RegTextReader reader{std::move(split.lines), {}, {}, 0, {}, &result, split.lastLineOpen, false, {}, {}};
    reader.readAll();
    // After the reading: a line that was also left out is noted for that.
    if (split.firstLoneCr != 0)
        reader.note(split.firstLoneCr, "a line ended by a carriage return alone (read as a line end)");
    result.document = std::move(reader.doc);
    return result;
}

}  // namespace platform
