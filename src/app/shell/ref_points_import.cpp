#include "app/shell/ref_points_import.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/shell/coordinate_text.h"
#include "app/shell/file_name.h"
#include "platform/reg_text.h"

namespace shell {

namespace {

using platform::RegDocument;
using platform::RegStore;

using NameSet = std::unordered_set<std::string, platform::RegNameHash, platform::RegNameEqual>;

std::string pointKey(std::string_view keyName) {
    std::string key(kRefPointsKeyPath);
    key += '\\';
    key += keyName;
    return key;
}

// ---- Checks of the file --------------------------------------------------------------

// A refusal at a line; the earliest one is reported.
struct Refusal {
    std::size_t line = 0;
    std::string reason;
};

// What the checks found: the first refusal, and per point with a coordinate
// off the Earth the line of the first one.
struct FileCheck {
    std::optional<Refusal> refusal;
    std::unordered_map<std::string, std::size_t, platform::RegNameHash, platform::RegNameEqual> farPoints;
    // Per point lacking a value the list needs: the line of its first
    // section and which of "name", "x", "y", "z" it holds.
    struct Lacking {
        std::size_t line = 0;
        std::array<bool, 4> held{};
    };
    std::unordered_map<std::string, Lacking, platform::RegNameHash, platform::RegNameEqual> lacking;
    std::vector<std::string> withoutComment;  // the keys of points without "txt"
};

// The values a listed point needs: "name", "x", "y", "z".
constexpr std::array<std::string_view, 4> kNeededValues = {"name", "x", "y", "z"};

// Which of "name", "x", "y", "z" and "txt" (0 to 4) a value is; -1 for another.
int pointValueIndex(std::string_view name) {
    switch (name.size()) {
        case 1: {
            const char c = static_cast<char>(name[0] | 0x20);
            return c == 'x' ? 1 : c == 'y' ? 2 : c == 'z' ? 3 : -1;
        }
        case 3: return platform::regNamesEqual(name, "txt") ? 4 : -1;
        case 4: return platform::regNamesEqual(name, "name") ? 0 : -1;
        default: return -1;
    }
}

void refuse(FileCheck& check, std::size_t line, std::string_view reason) {
    if (!check.refusal || line < check.refusal->line) check.refusal = Refusal{line, std::string(reason)};
}

// A coordinate must read back whole; one off the Earth leaves its point out.
void checkCoordinate(const platform::RegKey::Entry& e, std::string_view point, FileCheck& check) {
    switch (readCoordinate(e.value.data).status) {
        case CoordinateRead::Status::Ok:
            // A reload reads texts of up to 254 bytes.
            if (e.value.data.size() > kRefPointTextReadMax)
                refuse(check, e.line, "a coordinate of more than 254 bytes");
            return;
        case CoordinateRead::Status::OutOfRange: {
            const auto [at, added] = check.farPoints.try_emplace(std::string(point), e.line);
            if (!added) at->second = std::min(at->second, e.line);
            return;
        }
        case CoordinateRead::Status::Empty:
        case CoordinateRead::Status::NotANumber: refuse(check, e.line, "a coordinate that is not a number"); return;
    }
}

// The values of a point's key that a record must hold. A name with a
// backslash in a key below a point is a point that an export of its name as
// the key cut in two: it would not come back.
void checkPointValues(const platform::RegKey& key, std::string_view point, bool belowAPoint, FileCheck& check) {
    FileCheck::Lacking values{key.line, {}};
    bool comment = false;
    for (const platform::RegKey::Entry& e : key.entries) {
        if (e.comment) continue;
        const platform::RegValue& v = e.value;
        const int index = pointValueIndex(v.name);
        if (index >= 0 && index < 4) values.held[static_cast<std::size_t>(index)] = true;
        comment = comment || index == 4;
        if (v.type == platform::RegType::Other && v.data == "-") {
            refuse(check, e.line, "a value deletion, which the import does not apply");
            continue;
        }
        // A point's own value of another type would keep the point from the list.
        if (v.type != platform::RegType::String) {
            if (belowAPoint || index < 0) continue;
            const std::string_view what = index == 0 ? "a point name" : index == 4 ? "a comment" : "a coordinate";
            refuse(check, e.line,
                   std::string(what) + (v.type == platform::RegType::Dword ? " that is a dword, not a string"
                                                                           : " that is not a string"));
            continue;
        }
        switch (index) {
            case 0:
                if (v.data.size() > kRefPointNameMax) refuse(check, e.line, "a point name of more than 31 bytes");
                if (belowAPoint && v.data.find('\\') != std::string::npos)
                    refuse(check, e.line, "a point name with a backslash");
                break;
            case 1:
            case 2:
            case 3: checkCoordinate(e, point, check); break;
            case 4:
                if (v.data.size() > kRefPointCommentMax) refuse(check, e.line, "a comment of more than 63 bytes");
                break;
            default: break;
        }
    }
    if (belowAPoint) return;
    if (!comment) check.withoutComment.emplace_back(point);
    if (std::all_of(values.held.begin(), values.held.end(), [](bool held) { return held; })) return;
    check.lacking.emplace(std::string(point), values);
}

// The part of a key path below the database key; none for a key outside it
// (the database key itself gives an empty part).
std::optional<std::string_view> belowDatabase(std::string_view path) {
    if (platform::regNamesEqual(path, kRefPointsKeyPath)) return std::string_view{};
    const std::size_t prefix = kRefPointsKeyPath.size() + 1;
    if (path.size() <= prefix || path[prefix - 1] != '\\' ||
        !platform::regNamesEqual(path.substr(0, prefix - 1), kRefPointsKeyPath))
        return std::nullopt;
    return path.substr(prefix);
}

// Sections outside the database, keys that a reload never reads and points
// that no record could hold.
FileCheck checkImport(const RegDocument& file) {
    FileCheck check;
    for (const platform::RegKey& key : file.keys()) {
        const std::optional<std::string_view> keyName = belowDatabase(key.path);
        if (!keyName) {
            refuse(check, key.line, "a key outside the reference-point database");
            continue;
        }
        if (keyName->empty()) continue;
        const std::size_t sep = keyName->find('\\');
        // One level below a point is an earlier export's name with a backslash;
        // deeper keys would each bring every key above them into the store.
        if (sep != std::string_view::npos && keyName->find('\\', sep + 1) != std::string_view::npos) {
            refuse(check, key.line, "a key more than one level below a point");
            continue;
        }
        // The key only places the point; a reload reads keys of up to 254 bytes.
        if (sep == std::string_view::npos && keyName->size() > kRefPointTextReadMax)
            refuse(check, key.line, "a point key of more than 254 bytes");
        checkPointValues(key, keyName->substr(0, sep), sep != std::string_view::npos, check);
        // A point known only from a key below it holds nothing.
        if (sep != std::string_view::npos && !file.hasKey(pointKey(keyName->substr(0, sep))))
            check.lacking.try_emplace(std::string(keyName->substr(0, sep)), FileCheck::Lacking{key.line, {}});
    }
    return check;
}

// Every point the file brings holds its name and coordinates (a comment
// may be missing: it comes in empty), else the list would not show it. A
// point is refused at its first section; the points left out need nothing.
void refuseLackingPoints(FileCheck& check) {
    for (const auto& [point, values] : check.lacking) {
        if (check.farPoints.contains(point)) continue;
        std::string missing;
        for (std::size_t k = 0; k < kNeededValues.size(); ++k)
            if (!values.held[k]) missing += (missing.empty() ? "\"" : ", \"") + std::string(kNeededValues[k]) + "\"";
        if (const std::size_t last = missing.rfind(", "); last != std::string::npos) missing.replace(last, 2, " or ");
        refuse(check, values.line, "point '" + point + "' has no " + missing + " value, so the list could not show it");
    }
}

// The file whole, or why not.
struct FileText {
    std::optional<std::string> text;
    bool tooLarge = false;  // it alone outgrows the store
    std::string reason;     // the file and the system's reason
};

FileText readWholeFile(const std::string& path) {
    FileText out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        out.reason = path + ": " + std::strerror(errno);
        return out;
    }
    std::string text;
    char buffer[65536];
    std::size_t n = 0;
    while (!out.tooLarge && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
        out.tooLarge = text.size() > platform::kRegStoreMaxBytes;
    }
    const int readError = std::ferror(f) != 0 ? errno : 0;
    std::fclose(f);
    if (readError != 0) {
        out.reason = path + ": " + std::strerror(readError);
    } else if (!out.tooLarge) {
        out.text = std::move(text);
    }
    return out;
}

// ---- Sections and names ----------------------------------------------------------------

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Every "[...]" section of a text that parsed, with the point it belongs to
// when it lies below the database key. A line is a key line as the reader
// takes it: "[" first on a line that does not go on with a value. A value
// goes on over the next line while its line ends in "\" (only values of
// other types can: a string ends in a quote, a dword in a digit).
std::vector<RefPointsImportPlan::Section> sectionsOf(const std::vector<std::string_view>& lines) {
    std::vector<RefPointsImportPlan::Section> sections;
    bool goesOn = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = trimBlanks(lines[i]);
        if (std::exchange(goesOn, false) || line.starts_with('"') || line.starts_with('@')) {
            goesOn = line.ends_with('\\');
            continue;
        }
        if (!line.starts_with('[') || line.size() < 2) continue;
        if (!sections.empty()) sections.back().end = i;
        RefPointsImportPlan::Section s;
        s.begin = i;
        s.end = lines.size();
        if (const std::optional<std::string_view> rest = belowDatabase(line.substr(1, line.size() - 2))) {
            const std::size_t sep = rest->find('\\');
            s.point = rest->substr(0, sep);
            if (sep != std::string_view::npos) s.below = rest->substr(sep);
        }
        sections.push_back(std::move(s));
    }
    return sections;
}

// The name the file gives a point (its sections merged); empty when none.
std::string_view fileName(const RefPointsImportPlan& plan, std::string_view point) {
    const platform::RegValue* name = plan.file->findValue(pointKey(point), "name");
    return name != nullptr && name->type == platform::RegType::String ? std::string_view(name->data)
                                                                      : std::string_view{};
}

// The points with a coordinate off the Earth, in line order, and their sections marked.
void markLeftOut(RefPointsImportPlan& plan, const FileCheck& check) {
    for (RefPointsImportPlan::Section& s : plan.sections) s.leftOut = check.farPoints.contains(s.point);
    for (const auto& [point, line] : check.farPoints) {
        const std::string_view name = fileName(plan, point);
        plan.leftOut.push_back({std::string(name.empty() ? std::string_view(point) : name), line});
    }
    std::sort(plan.leftOut.begin(), plan.leftOut.end(),
              [](const RefPointsLeftOut& a, const RefPointsLeftOut& b) { return a.line < b.line; });
}

// A section that holds one value name twice is two points run together (a
// key line lost): the registry would keep the later value alone.
void refuseRunTogether(std::string_view text, FileCheck& check) {
    const std::vector<std::string_view> lines = platform::splitRegLines(text);
    for (const RefPointsImportPlan::Section& s : sectionsOf(lines)) {
        std::unordered_map<std::string, std::size_t, platform::RegNameHash, platform::RegNameEqual> first;
        for (std::size_t l = s.begin + 1; l < s.end; ++l) {
            std::string_view line = trimBlanks(lines[l]);
            std::string name, reason;
            if (!line.starts_with('"') || !platform::regtext::readQuoted(line, name, reason)) continue;
            const auto [at, isNew] = first.try_emplace(name, l + 1);
            if (!isNew)
                refuse(check, l + 1,
                       "the value \"" + name + "\" of line " + std::to_string(at->second) +
                           " again in its section: two points run together");
        }
    }
}

// The value names of a section's lines.
NameSet valueNames(const std::vector<std::string_view>& lines, const RefPointsImportPlan::Section& s) {
    NameSet names;
    for (std::size_t l = s.begin + 1; l < s.end && l < lines.size(); ++l) {
        std::string_view line = trimBlanks(lines[l]);
        std::string name, reason;
        if (line.starts_with('"') && platform::regtext::readQuoted(line, name, reason)) names.insert(std::move(name));
    }
    return names;
}

// The later sections of a key the file writes again. One that holds a value
// name of an earlier section is another point (the registry would merge the
// two): it meets the earlier, both lines named, and under Replace the earlier
// sections give way. One that does not is the same point written in two
// sections: it comes in joined whatever the answer, as the earlier section
// does, and is named with both lines.
class KeyTwins {
public:
    explicit KeyTwins(const RefPointsImportPlan& plan) : lines_(platform::splitRegLines(plan.text)) {}

    // True when section `i` is a later section of a key met before (then
    // marked and listed).
    bool take(RefPointsImportPlan& plan, std::size_t i) {
        RefPointsImportPlan::Section& s = plan.sections[i];
        NameSet names = valueNames(lines_, s);
        const auto [first, once] = firstSection_.try_emplace(s.point + s.below, i, NameSet{});
        NameSet& before = first->second.second;
        const bool shares =
            std::any_of(names.begin(), names.end(), [&](const std::string& n) { return before.contains(n); });
        before.insert(names.begin(), names.end());
        if (once) return false;
        const RefPointsImportPlan::Section& earlier = plan.sections[first->second.first];
        if (shares) {
            s.conflict = true;
            lastTwin_[s.point] = i;
        } else {
            s.conflict = earlier.conflict;
            s.joins = earlier.point;
        }
        plan.conflicts.push_back(
            {s.point + s.below, s.begin + 1, earlier.point + earlier.below, true, {}, {}, earlier.begin + 1, !shares});
        return true;
    }

    // The sections of a key before its last twin point give way under Replace.
    void markReplaced(RefPointsImportPlan& plan) const {
        for (std::size_t k = 0; k < plan.sections.size() && !lastTwin_.empty(); ++k) {
            const auto twin = lastTwin_.find(plan.sections[k].point);
            if (twin != lastTwin_.end() && k < twin->second) plan.sections[k].replacedByTwin = true;
        }
    }

private:
    std::vector<std::string_view> lines_;
    // Per whole key path below the database, its first section and the value names of its sections.
    std::unordered_map<std::string, std::pair<std::size_t, NameSet>, platform::RegNameHash, platform::RegNameEqual>
        firstSection_;
    // Per key, its last section that is another point.
    std::unordered_map<std::string, std::size_t, platform::RegNameHash, platform::RegNameEqual> lastTwin_;
};

// Lists the stored points a section meets, by its key and by its name.
void meetStored(RefPointsImportPlan& plan, const RefPointNames& stored, RefPointsImportPlan::Section& s) {
    const std::string_view name = fileName(plan, s.point);
    for (RefPointNames::Meeting& met : stored.meetings(name, s.point)) {
        s.conflict = true;
        std::string unlisted = refPointUnlistedReason(plan.store, met.key).value_or(std::string{});
        plan.conflicts.push_back({std::string(met.ofName ? name : std::string_view(s.point)), s.begin + 1,
                                  std::move(met.taken), false, std::move(met.key), std::move(unlisted), 0, false});
    }
}

// Marks the sections of points whose name is taken and lists them: a point
// of the database as Add New meets one, or an earlier section of the file
// whose key is spelt otherwise (the registry would merge the two).
void findConflicts(RefPointsImportPlan& plan) {
    const RefPointNames stored(plan.store);
    // Per key, its first spelling in the file (and that section) and whether that spelling is taken.
    std::unordered_map<std::string, std::pair<std::string, std::size_t>, platform::RegNameHash, platform::RegNameEqual>
        firstSpelling;
    std::unordered_map<std::string, bool> spellingTaken;  // exact spellings
    KeyTwins twins(plan);
    for (std::size_t i = 0; i < plan.sections.size(); ++i) {
        RefPointsImportPlan::Section& s = plan.sections[i];
        if (s.point.empty() || s.leftOut || twins.take(plan, i)) continue;
        const auto [first, isNew] = firstSpelling.try_emplace(s.point, s.point, i);
        const auto known = spellingTaken.find(s.point);
        if (known != spellingTaken.end()) {
            s.conflict = known->second;
            continue;
        }
        s.conflict = !isNew;
        if (!isNew) {
            const auto& [spelt, at] = first->second;
            plan.conflicts.push_back({s.point, s.begin + 1, spelt, true, {}, {}, plan.sections[at].begin + 1, false});
        } else {
            meetStored(plan, stored, s);
        }
        spellingTaken.emplace(s.point, s.conflict);
    }
    twins.markReplaced(plan);
}

}  // namespace

RefPointsImportPlan planRefPointsImport(const RegStore& store, const std::string& path) {
    using Kind = RefPointsImportError::Kind;
    RefPointsImportPlan plan;
    plan.path = path;
    FileText file = readWholeFile(path);
    if (!file.text) {
        plan.error = RefPointsImportError{file.tooLarge ? Kind::FileTooLarge : Kind::FileUnreadable, 0,
                                          std::move(file.reason), 0};
        return plan;
    }
    plan.text = std::move(*file.text);
    platform::RegParseResult parsed = RegDocument::parse(plan.text);
    if (!parsed.document) {
        plan.error = RefPointsImportError{Kind::LineRefused, parsed.errorLine, parsed.error, 0};
        return plan;
    }
    FileCheck check = checkImport(*parsed.document);
    refuseRunTogether(plan.text, check);
    if (!check.refusal) refuseLackingPoints(check);
    if (check.refusal) {
        plan.error = RefPointsImportError{Kind::LineRefused, check.refusal->line, std::move(check.refusal->reason), 0};
        return plan;
    }
    RegStore::Load load = store.load();
    if (load.state == RegStore::State::Unreadable) {  // a damaged store gives what it could read
        plan.error = RefPointsImportError{Kind::StoreFailed, 0, load.error, 0};
        return plan;
    }
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(store.path(), ec);
    plan.storeBytes = ec ? 0 : bytes;
    plan.store = std::move(load.document);
    plan.file = std::move(parsed.document);
    plan.withoutComment = std::move(check.withoutComment);
    plan.sections = sectionsOf(platform::splitRegLines(plan.text));
    markLeftOut(plan, check);
    findConflicts(plan);
    return plan;
}

namespace {

// ---- Applying ----------------------------------------------------------------------

// Points of the file moved under a free key (KeepBoth), in file order: the
// key as the file spells it, and the key given.
struct Moves {
    std::vector<std::pair<std::string, std::string>> keys;
    std::unordered_map<std::string, std::size_t> bySpelling;  // exact spellings
};

// Per text (letter case ignored) the n to try next: an n once tried stays
// taken, so many points of one name do not each try every n again.
using NextSuffix = std::unordered_map<std::string, unsigned, platform::RegNameHash, platform::RegNameEqual>;

// `text` cut to leave room for " (n)" within `room` bytes, with the first n
// from 2 that `isFree` takes (the caller takes it).
template <class Free>
std::string withFreeSuffix(std::string_view text, std::size_t room, NextSuffix& next, const Free& isFree) {
    for (unsigned& n = next.try_emplace(std::string(text), 2).first->second;; ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        std::string candidate = std::string(cutAtCharBoundary(text, room - suffix.size())) + suffix;
        if (isFree(candidate)) {
            ++n;
            return candidate;
        }
    }
}

// The database's keys, with its names when asked, and the file's.
NameSet takenNames(const RefPointsImportPlan& plan, bool withNames) {
    NameSet taken;
    for (std::string& key : plan.store.subkeyNames(kRefPointsKeyPath)) {
        const platform::RegValue* name = plan.store.findValue(pointKey(key), "name");
        if (withNames && name != nullptr && name->type == platform::RegType::String) taken.insert(name->data);
        taken.insert(std::move(key));
    }
    for (const RefPointsImportPlan::Section& s : plan.sections) {
        if (s.point.empty()) continue;
        taken.insert(s.point);
        if (withNames) taken.emplace(fileName(plan, s.point));
    }
    return taken;
}

// A moved point's name: its own (else its key as spelt) with the first
// " (n)" that meets no other point, cut to fit a record.
void nameMoved(RegDocument& moved, const RefPointsImportPlan& plan, const Moves& moves) {
    NameSet taken = takenNames(plan, true);
    NextSuffix next;
    NameSet movedKeys;
    for (const auto& [spelling, key] : moves.keys) movedKeys.insert(key);
    for (const auto& move : moves.keys) {
        const std::string_view spelling = move.first;
        const std::string& key = move.second;  // a plain name: lambdas may not capture a structured binding
        const std::string path = pointKey(key);
        const platform::RegValue* own = moved.findValue(path, "name");
        const std::string_view base =
            own != nullptr && own->type == platform::RegType::String ? std::string_view(own->data) : spelling;
        std::string name = withFreeSuffix(base, kRefPointNameMax, next, [&](const std::string& c) {
            return !taken.contains(c) && (!movedKeys.contains(c) || platform::regNamesEqual(c, key));
        });
        moved.setString(path, "name", name);
        taken.insert(std::move(name));
    }
}

enum class SectionStep : u8 { Copy, Blank, Move };

SectionStep stepOf(const RefPointsImportPlan::Section& s, RefPointsConflictChoice choice) {
    if (s.leftOut) return SectionStep::Blank;
    if (s.replacedByTwin && choice == RefPointsConflictChoice::Replace) return SectionStep::Blank;
    if (!s.conflict || choice == RefPointsConflictChoice::Replace) return SectionStep::Copy;
    return choice == RefPointsConflictChoice::Skip ? SectionStep::Blank : SectionStep::Move;
}

// The file's text with the sections of points left out (left out, Skip)
// blank, or moved under a free key (KeepBoth); every line keeps its number.
std::string rewrittenText(const RefPointsImportPlan& plan, RefPointsConflictChoice choice, Moves& moves) {
    const std::vector<std::string_view> lines = platform::splitRegLines(plan.text);
    NameSet takenKeys = choice == RefPointsConflictChoice::KeepBoth ? takenNames(plan, false) : NameSet{};
    NextSuffix nextSuffix;
    std::string out;
    out.reserve(plan.text.size());
    std::size_t next = 0;  // the first line not yet written
    const auto copyUpTo = [&](std::size_t end) {
        for (; next < end; ++next) out.append(lines[next]).append("\n");
    };
    for (const RefPointsImportPlan::Section& s : plan.sections) {
        copyUpTo(s.begin);
        const SectionStep step = stepOf(s, choice);
        if (step == SectionStep::Blank) {
            out.append(s.end - s.begin, '\n');
            next = s.end;
        } else if (step == SectionStep::Move) {
            // A point's later section goes where its first went.
            const std::string& point = s.joins.empty() ? s.point : s.joins;
            const auto [at, isNew] = moves.bySpelling.try_emplace(point, moves.keys.size());
            if (isNew) {
                std::string key = withFreeSuffix(point, kRefPointTextReadMax, nextSuffix,
                                                 [&](const std::string& c) { return !takenKeys.contains(c); });
                takenKeys.insert(key);
                moves.keys.emplace_back(point, std::move(key));
            }
            out += '[' + pointKey(moves.keys[at->second].second) + s.below + "]\n";
            next = s.begin + 1;
        }
    }
    copyUpTo(lines.size());
    return out;
}

// Replace: the database's points listed as met by a point of the file
// under another key give way to it; a point under a key the file brings
// takes the file's values instead.
NameSet replacedKeys(const RefPointsImportPlan& plan) {
    NameSet fileKeys;
    for (const RefPointsImportPlan::Section& s : plan.sections)
        if (!s.point.empty() && !s.leftOut) fileKeys.insert(s.point);
    NameSet replaced;
    for (const RefPointsConflict& c : plan.conflicts)
        if (!c.inFile && !fileKeys.contains(c.storedKey)) replaced.insert(c.storedKey);
    return replaced;
}

// A point of the file without a comment comes in with an empty one (a
// replaced point's comment does not stay).
void giveEmptyComments(RegDocument& file) {
    std::vector<std::string> points;
    for (const platform::RegKey& key : file.keys()) {
        const std::optional<std::string_view> keyName = belowDatabase(key.path);
        if (!keyName || keyName->empty() || keyName->find('\\') != std::string_view::npos) continue;
        if (std::none_of(key.entries.begin(), key.entries.end(), [](const platform::RegKey::Entry& e) {
                return !e.comment && platform::regNamesEqual(e.value.name, "txt");
            }))
            points.push_back(key.path);
    }
    for (const std::string& path : points) file.setString(path, "txt", "");
}

// The store without the points of `keys` and every key below them.
std::optional<RegDocument> withoutPoints(const RegDocument& store, const NameSet& keys) {
    const std::string text = store.text();
    const std::vector<std::string_view> lines = platform::splitRegLines(text);
    std::string out;
    out.reserve(text.size());
    std::size_t next = 0;
    for (const RefPointsImportPlan::Section& s : sectionsOf(lines)) {
        for (; next < s.begin; ++next) out.append(lines[next]).append("\n");
        if (!s.point.empty() && keys.contains(s.point)) next = s.end;
    }
    for (; next < lines.size(); ++next) out.append(lines[next]).append("\n");
    return RegDocument::parse(out).document;
}

// The file's points merged into the plan's store as chosen; an error when a
// rewritten text does not read.
std::optional<RefPointsImportError> mergeInto(RefPointsImportPlan& plan, RefPointsConflictChoice choice,
                                              const std::string& storePath) {
    RegDocument& target = plan.store;
    using Kind = RefPointsImportError::Kind;
    if (choice == RefPointsConflictChoice::Replace && !plan.conflicts.empty()) {
        if (const NameSet replaced = replacedKeys(plan); !replaced.empty()) {
            std::optional<RegDocument> kept = withoutPoints(target, replaced);
            if (!kept)
                return RefPointsImportError{Kind::StoreFailed, 0, storePath + ": its text does not read back", 0};
            target = std::move(*kept);
        }
    }
    // Replace is what merging the file does: its values replace the point's.
    // The registry merges a key written twice value by value: a twin replaces the earlier whole instead.
    const bool twins = std::any_of(plan.sections.begin(), plan.sections.end(),
                                   [](const RefPointsImportPlan::Section& s) { return s.replacedByTwin; });
    const bool asItStands =
        plan.leftOut.empty() && !twins && (plan.conflicts.empty() || choice == RefPointsConflictChoice::Replace);
    if (asItStands) {
        for (const std::string& point : plan.withoutComment) plan.file->setString(pointKey(point), "txt", "");
        target.merge(std::move(*plan.file));
        return std::nullopt;
    }
    Moves moves;
    platform::RegParseResult parsed = RegDocument::parse(rewrittenText(plan, choice, moves));
    if (!parsed.document) return RefPointsImportError{Kind::LineRefused, parsed.errorLine, parsed.error, 0};
    nameMoved(*parsed.document, plan, moves);
    giveEmptyComments(*parsed.document);
    target.merge(std::move(*parsed.document));
    return std::nullopt;
}

}  // namespace

namespace {

// A point's values in two images of the store are the same.
bool samePoint(const RegDocument& a, const RegDocument& b, std::string_view keyName) {
    const std::string key = pointKey(keyName);
    for (const std::string_view name : {"name", "x", "y", "z", "txt"}) {
        const platform::RegValue* va = a.findValue(key, name);
        const platform::RegValue* vb = b.findValue(key, name);
        if ((va == nullptr) != (vb == nullptr)) return false;
        if (va != nullptr && (va->type != vb->type || va->dword != vb->dword || va->data != vb->data)) return false;
    }
    return true;
}

// The plan's conflicts found again against the store as it stands now:
// another window may have changed it since the plan was made. True when a
// stored point met was not asked about: it came, or its values changed.
bool replanAgainst(RefPointsImportPlan& plan, RegDocument store) {
    if (store.sameCopy(plan.store)) {
        plan.store = std::move(store);
        return false;
    }
    NameSet asked;
    for (const RefPointsConflict& c : plan.conflicts)
        if (!c.inFile) asked.insert(c.storedKey);
    const RegDocument before = std::move(plan.store);
    plan.store = std::move(store);
    plan.conflicts.clear();
    for (RefPointsImportPlan::Section& s : plan.sections) {
        s.conflict = s.replacedByTwin = false;
        s.joins.clear();
    }
    findConflicts(plan);
    return std::any_of(plan.conflicts.begin(), plan.conflicts.end(), [&](const RefPointsConflict& c) {
        return !c.inFile && (!asked.contains(c.storedKey) || !samePoint(before, plan.store, c.storedKey));
    });
}

// The point a key of the database lies at ("" for the database key); none
// for a key outside it.
std::optional<std::string_view> pointOf(std::string_view path) {
    const std::optional<std::string_view> below = belowDatabase(path);
    if (!below) return std::nullopt;
    return below->substr(0, below->find('\\'));
}

// At least the bytes of the store's text once the file is merged as chosen,
// found without merging: the store's sections that no point of the file
// can touch, and the sections of the file's points that come in (a moved
// point's key is only longer, and values merged into a point of the same
// key only add to the file's).
std::size_t leastMergedBytes(const RefPointsImportPlan& plan, RefPointsConflictChoice choice) {
    // Only Replace removes points of the store: those the file's keys and names meet.
    const bool replacing = choice == RefPointsConflictChoice::Replace && !plan.store.keys().empty();
    NameSet fileKeys, fileNames, leftOut, conflicting;
    for (const RefPointsImportPlan::Section& s : plan.sections) {
        if (s.point.empty()) continue;
        if (s.leftOut) leftOut.insert(s.point);
        if (s.conflict) conflicting.insert(s.point);
        if (!replacing) continue;
        fileKeys.insert(s.point);
        if (const std::string_view name = fileName(plan, s.point); !name.empty()) fileNames.emplace(name);
    }
    std::size_t bytes = plan.store.textBytes();
    for (const platform::RegKey& key : plan.store.keys()) {
        const std::optional<std::string_view> point = pointOf(key.path);
        if (!point) continue;
        bool touched = point->empty();  // the database key's own values may be replaced
        if (!touched && replacing) {
            const platform::RegValue* name = plan.store.findValue(pointKey(*point), "name");
            touched = fileKeys.contains(*point) || fileNames.contains(*point) ||
                      (name != nullptr && name->type == platform::RegType::String && fileNames.contains(name->data));
        }
        if (touched) bytes -= RegDocument::sectionBytes(key);
    }
    for (const platform::RegKey& key : plan.file->keys()) {
        const std::optional<std::string_view> point = pointOf(key.path);
        if (!point || point->empty() || leftOut.contains(*point)) continue;
        if (choice == RefPointsConflictChoice::Skip && conflicting.contains(*point)) continue;
        bytes += RegDocument::sectionBytes(key, false);
    }
    return bytes;
}

}  // namespace

std::optional<RefPointsImportError> applyRefPointsImport(const RegStore& store, RefPointsImportPlan& plan,
                                                         RefPointsConflictChoice choice) {
    using Kind = RefPointsImportError::Kind;
    if (plan.error) return plan.error;
    std::optional<RefPointsImportError> error;
    // Under the store's lock, to the file as it stands when applied.
    const std::optional<std::string> failure = store.update([&](RegStore::Load& load) {
        if (load.state == RegStore::State::Unreadable) {
            error = RefPointsImportError{Kind::StoreFailed, 0, load.error, 0};
            return platform::RegChange::Unchanged;
        }
        if (replanAgainst(plan, std::move(load.document))) {
            error = RefPointsImportError{Kind::ConflictsChanged, 0, {}, 0};
            load.document = plan.store;
            return platform::RegChange::Unchanged;
        }
        // A text too long for the store is refused before anything is merged
        // (a written text is at most twice what it was read from: CR LF for
        // LF, eight hex digits for a short dword).
        const bool mayOutgrow = 2 * (plan.store.textBytes() + plan.text.size()) + 4096 > platform::kRegStoreMaxBytes;
        if (const std::size_t least = mayOutgrow ? leastMergedBytes(plan, choice) : 0;
            least > platform::kRegStoreMaxBytes) {
            error = RefPointsImportError{Kind::StoreTooLarge, 0, {}, least};
            load.document = std::move(plan.store);
            return platform::RegChange::Unchanged;
        }
        if ((error = mergeInto(plan, choice, store.path()))) return platform::RegChange::Abandoned;
        if (const std::size_t bytes = plan.store.textBytes(); bytes > platform::kRegStoreMaxBytes) {
            error = RefPointsImportError{Kind::StoreTooLarge, 0, {}, bytes};
            return platform::RegChange::Abandoned;
        }
        load.document = std::move(plan.store);
        return platform::RegChange::Save;
    });
    if (failure) return RefPointsImportError{Kind::StoreFailed, 0, *failure, 0};
    return error;
}

std::optional<RefPointsImportError> importRefPointsFile(const RegStore& store, const std::string& path,
                                                        RefPointsConflictChoice choice) {
    RefPointsImportPlan plan = planRefPointsImport(store, path);
    std::optional<RefPointsImportError> error;
    // The choice holds for the conflicts found again too; a store that
    // keeps changing under the import gives up after a few rounds.
    for (int round = 0; round < 8; ++round) {
        error = applyRefPointsImport(store, plan, choice);
        if (!error || error->kind != RefPointsImportError::Kind::ConflictsChanged) break;
    }
    return error;
}

}  // namespace shell
