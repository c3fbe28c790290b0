#include "app/shell/ref_points_import.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/shell/coordinate_text.h"
#include "app/shell/file_name.h"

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

void refuse(std::optional<Refusal>& first, std::size_t line, std::string_view reason) {
    if (!first || line < first->line) first = Refusal{line, std::string(reason)};
}

// A coordinate must read back whole and lie on or near the Earth.
void checkCoordinate(const platform::RegKey::Entry& e, std::optional<Refusal>& first) {
    switch (readCoordinate(e.value.data).status) {
        case CoordinateRead::Status::Ok: return;
        case CoordinateRead::Status::OutOfRange: refuse(first, e.line, "a coordinate outside +-100000000 m"); return;
        case CoordinateRead::Status::Empty:
        case CoordinateRead::Status::NotANumber: refuse(first, e.line, "a coordinate that is not a number"); return;
    }
}

// The values of a point's key that a record must hold. A name with a
// backslash in a key below a point is a point that an export of its name as
// the key cut in two: it would not come back.
void checkPointValues(const platform::RegKey& key, bool belowAPoint, std::optional<Refusal>& first) {
    for (const platform::RegKey::Entry& e : key.entries) {
        if (e.comment) continue;
        const platform::RegValue& v = e.value;
        if (v.type == platform::RegType::Other && v.data == "-")
            refuse(first, e.line, "a value deletion, which the import does not apply");
        if (v.type != platform::RegType::String) continue;
        if (platform::regNamesEqual(v.name, "name")) {
            if (v.data.size() > kRefPointNameMax) refuse(first, e.line, "a point name of more than 31 bytes");
            if (belowAPoint && v.data.find('\\') != std::string::npos)
                refuse(first, e.line, "a point name with a backslash");
        } else if (platform::regNamesEqual(v.name, "txt")) {
            if (v.data.size() > kRefPointCommentMax) refuse(first, e.line, "a comment of more than 63 bytes");
        } else if (platform::regNamesEqual(v.name, "x") || platform::regNamesEqual(v.name, "y") ||
                   platform::regNamesEqual(v.name, "z")) {
            checkCoordinate(e, first);
        }
    }
}

// Sections outside the database and points that no record could hold.
std::optional<Refusal> checkImport(const RegDocument& file) {
    std::optional<Refusal> first;
    const std::string below = std::string(kRefPointsKeyPath) + "\\";
    for (const platform::RegKey& key : file.keys()) {
        const bool atDatabase = platform::regNamesEqual(key.path, kRefPointsKeyPath);
        const bool inDatabase = key.path.size() > below.size() &&
                                platform::regNamesEqual(std::string_view(key.path).substr(0, below.size()), below);
        if (!atDatabase && !inDatabase) {
            refuse(first, key.line, "a key outside the reference-point database");
            continue;
        }
        if (atDatabase) continue;
        const std::string_view keyName = std::string_view(key.path).substr(below.size());
        // The key only places the point; a reload reads keys of up to 254 bytes.
        const bool belowAPoint = keyName.find('\\') != std::string_view::npos;
        if (!belowAPoint && keyName.size() > kRefPointTextReadMax)
            refuse(first, key.line, "a point key of more than 254 bytes");
        checkPointValues(key, belowAPoint, first);
    }
    return first;
}

// The file, or none when it cannot be read; `tooLarge` when it alone
// outgrows the store.
std::optional<std::string> readWholeFile(const std::string& path, bool& tooLarge) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > platform::kRegStoreMaxBytes) {
            tooLarge = true;
            return std::nullopt;
        }
    }
    if (in.bad()) return std::nullopt;
    return text;
}

// ---- Sections and names ----------------------------------------------------------------

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Every "[...]" section of a text that parsed, with the point it belongs to.
std::vector<RefPointsImportPlan::Section> sectionsOf(const std::vector<std::string_view>& lines) {
    std::vector<RefPointsImportPlan::Section> sections;
    const std::size_t prefix = kRefPointsKeyPath.size() + 1;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = trimBlanks(lines[i]);
        if (line.empty() || line.front() != '[') continue;
        if (!sections.empty()) sections.back().end = i;
        RefPointsImportPlan::Section s;
        s.begin = i;
        s.end = lines.size();
        const std::string_view path = line.substr(1, line.size() - 2);
        if (path.size() > prefix) {
            const std::string_view rest = path.substr(prefix);
            const std::size_t sep = rest.find('\\');
            s.point = rest.substr(0, sep);
            if (sep != std::string_view::npos) s.below = rest.substr(sep);
        }
        sections.push_back(std::move(s));
    }
    return sections;
}

// Marks the sections of points whose name is taken and lists them: a name
// the database holds, or one an earlier section of the file spells otherwise
// (the registry would merge the two).
void findConflicts(RefPointsImportPlan& plan) {
    NameSet stored;
    for (std::string& name : plan.store.subkeyNames(kRefPointsKeyPath)) stored.insert(std::move(name));
    // Per name, its first spelling in the file and whether that spelling is taken.
    std::unordered_map<std::string, std::string, platform::RegNameHash, platform::RegNameEqual> firstSpelling;
    std::unordered_map<std::string, bool> spellingTaken;  // exact spellings
    for (RefPointsImportPlan::Section& s : plan.sections) {
        if (s.point.empty()) continue;
        const auto [first, isNew] = firstSpelling.try_emplace(s.point, s.point);
        const auto known = spellingTaken.find(s.point);
        if (known != spellingTaken.end()) {
            s.conflict = known->second;
            continue;
        }
        const auto inStore = stored.find(s.point);
        RefPointsConflict c{s.point, s.begin + 1, {}, !isNew};
        if (!isNew) {
            c.taken = first->second;
        } else if (inStore != stored.end()) {
            c.taken = *inStore;
        }
        s.conflict = !isNew || inStore != stored.end();
        spellingTaken.emplace(s.point, s.conflict);
        if (s.conflict) plan.conflicts.push_back(std::move(c));
    }
}

}  // namespace

RefPointsImportPlan planRefPointsImport(const RegStore& store, const std::string& path) {
    using Kind = RefPointsImportError::Kind;
    RefPointsImportPlan plan;
    plan.path = path;
    bool tooLarge = false;
    std::optional<std::string> text = readWholeFile(path, tooLarge);
    if (!text) {
        plan.error = RefPointsImportError{tooLarge ? Kind::StoreTooLarge : Kind::FileUnreadable, 0, {}, 0};
        if (tooLarge) plan.error->storeBytes = platform::kRegStoreMaxBytes + 1;
        return plan;
    }
    plan.text = std::move(*text);
    platform::RegParseResult parsed = RegDocument::parse(plan.text);
    if (!parsed.document) {
        plan.error = RefPointsImportError{Kind::LineRefused, parsed.errorLine, parsed.error, 0};
        return plan;
    }
    if (std::optional<Refusal> refusal = checkImport(*parsed.document)) {
        plan.error = RefPointsImportError{Kind::LineRefused, refusal->line, std::move(refusal->reason), 0};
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
    plan.sections = sectionsOf(platform::splitRegLines(plan.text));
    findConflicts(plan);
    return plan;
}

namespace {

// ---- Applying ----------------------------------------------------------------------

// A point of the file moved under a free name: "Roof" becomes "Roof (2)".
struct Moved {
    std::string key;
    std::string suffix;
};

NameSet takenNames(const RefPointsImportPlan& plan) {
    NameSet taken;
    for (std::string& name : plan.store.subkeyNames(kRefPointsKeyPath)) taken.insert(std::move(name));
    for (const RefPointsImportPlan::Section& s : plan.sections)
        if (!s.point.empty()) taken.insert(s.point);
    return taken;
}

Moved freeName(std::string_view spelling, NameSet& taken) {
    for (unsigned n = 2;; ++n) {
        Moved m{{}, " (" + std::to_string(n) + ")"};
        m.key = std::string(cutAtCharBoundary(spelling, kRefPointTextReadMax - m.suffix.size())) + m.suffix;
        if (taken.insert(m.key).second) return m;
    }
}

// The file's text with each conflicting section left out (Skip) or moved
// under a free name (KeepBoth); every line keeps its number.
std::string rewrittenText(const RefPointsImportPlan& plan, RefPointsConflictChoice choice,
                          std::unordered_map<std::string, Moved>& moved) {
    const std::vector<std::string_view> lines = platform::splitRegLines(plan.text);
    NameSet taken = takenNames(plan);
    std::string out;
    out.reserve(plan.text.size());
    std::size_t next = 0;  // the first line not yet written
    const auto copyUpTo = [&](std::size_t end) {
        for (; next < end; ++next) out.append(lines[next]).append("\n");
    };
    for (const RefPointsImportPlan::Section& s : plan.sections) {
        copyUpTo(s.begin);
        if (!s.conflict) continue;
        if (choice == RefPointsConflictChoice::Skip) {
            out.append(s.end - s.begin, '\n');
            next = s.end;
            continue;
        }
        auto at = moved.find(s.point);
        if (at == moved.end()) at = moved.emplace(s.point, freeName(s.point, taken)).first;
        out += '[' + pointKey(at->second.key) + s.below + "]\n";
        next = s.begin + 1;
    }
    copyUpTo(lines.size());
    return out;
}

// Points moved under a free name take it as their name too, cut to fit.
void renameMoved(RegDocument& target, const std::unordered_map<std::string, Moved>& moved) {
    for (const auto& [spelling, m] : moved) {
        const std::string key = pointKey(m.key);
        const platform::RegValue* name = target.findValue(key, "name");
        const std::string_view base = name != nullptr && name->type == platform::RegType::String
                                          ? std::string_view(name->data)
                                          : std::string_view(spelling);
        target.setString(key, "name",
                         std::string(cutAtCharBoundary(base, kRefPointNameMax - m.suffix.size())) + m.suffix);
    }
}

// The file's points merged into the store as chosen; an error when the
// rewritten text does not read.
std::optional<RefPointsImportError> mergeInto(RegDocument& target, RefPointsImportPlan& plan,
                                              RefPointsConflictChoice choice) {
    // Replace is what merging the file does: its values replace the point's.
    if (plan.conflicts.empty() || choice == RefPointsConflictChoice::Replace) {
        target.merge(std::move(*plan.file));
        return std::nullopt;
    }
    std::unordered_map<std::string, Moved> moved;
    platform::RegParseResult parsed = RegDocument::parse(rewrittenText(plan, choice, moved));
    if (!parsed.document)
        return RefPointsImportError{RefPointsImportError::Kind::LineRefused, parsed.errorLine, parsed.error, 0};
    target.merge(std::move(*parsed.document));
    renameMoved(target, moved);
    return std::nullopt;
}

}  // namespace

std::optional<RefPointsImportError> applyRefPointsImport(const RegStore& store, RefPointsImportPlan plan,
                                                         RefPointsConflictChoice choice) {
    using Kind = RefPointsImportError::Kind;
    if (plan.error) return plan.error;
    RegDocument target = std::move(plan.store);
    if (std::optional<RefPointsImportError> error = mergeInto(target, plan, choice)) return error;
    // A saved text is at most twice what it was read from (CR LF for LF,
    // eight hex digits for a short dword); only near the limit is it measured.
    const std::uintmax_t bound = 2 * (plan.storeBytes + plan.text.size()) + 4096;
    if (bound > platform::kRegStoreMaxBytes) {
        const std::size_t bytes = target.text().size();
        if (bytes > platform::kRegStoreMaxBytes) return RefPointsImportError{Kind::StoreTooLarge, 0, {}, bytes};
    }
    if (std::optional<std::string> failure = store.save(target))
        return RefPointsImportError{Kind::StoreFailed, 0, std::move(*failure), 0};
    return std::nullopt;
}

std::optional<RefPointsImportError> importRefPointsFile(const RegStore& store, const std::string& path,
                                                        RefPointsConflictChoice choice) {
    return applyRefPointsImport(store, planRefPointsImport(store, path), choice);
}

}  // namespace shell
