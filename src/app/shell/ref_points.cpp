/*
 * Reference points live as subkeys of one database key in a registry-like store, and this code
 * lists, checks, adds, deletes and exports them. Listing works on a loaded document, while adding
 * and deleting do both their checks and their edits inside the store's update callback, whose
 * return value says whether to save. A point is listed when its key name is short enough and its
 * name, x, y and z are readable strings; the fault finders apply the same tests, so an existing
 * point is either listed or has a reason why not. The rows, records and key names of a list run in
 * parallel, and a row carries the index of its record.
 */
#include "app/shell/ref_points.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/shell/coordinate_text.h"
#include "app/shell/file_name.h"
#include "platform/replacing_file.h"
#include "reports/number_text.h"
#include "reports/page_text.h"

namespace shell {

namespace {

using platform::RegDocument;
using platform::RegKey;
using platform::RegStore;
using NameSet = std::unordered_set<std::string, platform::RegNameHash, platform::RegNameEqual>;

// The order is shared: PointValues and a row's columns use the same indexes, 0 for the name and 4
// for the comment, and kNeededValues must stay the first four of these.
constexpr std::array<std::string_view, 5> kValueNames = {"name", "x", "y", "z", "txt"};

// The name is joined as it is, so a backslash in it would address a deeper key; new names go
// through refPointKeyName first.
std::string pointKey(std::string_view keyName) {
    std::string key(kRefPointsKeyPath);
    key += '\\';
    key += keyName;
    return key;
}

// A damaged store holds what could be read, and its save keeps the file first.
bool storeUsable(const RegStore::Load& load) { return load.state != RegStore::State::Unreadable; }

// Six decimals are always written: 12.5 becomes "12.500000", and anything finer than a millionth
// of a metre is rounded off.
std::string coordinateText(model::f64 metres) {
    std::string text;
    reports::appendf(text, "%.6f", metres);
    return text;
}

// A value of a REGEDIT4 line: \ and " escaped.
void appendEscaped(std::string& out, std::string_view text) {
    // An unescaped quote would end the value early. For example a"b\c is written as a\"b\\c.
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
}

}  // namespace

namespace {

// Typed and imported coordinates were read whole; a text edited into the
// store by hand is read as far as it is a number.
model::f64 storedCoordinate(std::string_view text) {
    // The strict reader goes first and any status but Ok falls back to the lenient one, so odd
    // coordinate text never keeps a point off the list; listing tests only type and length.
    const CoordinateRead read = readCoordinate(text);
    return read.status == CoordinateRead::Status::Ok ? read.metres : reports::lenientDecimal(text);
}

}  // namespace

// The name and comment are cut to the record's fixed fields, so a record can hold less text than
// the row it belongs to.
RefPointRecord refPointFromTexts(std::string_view name, std::string_view x, std::string_view y, std::string_view z,
                                 std::string_view comment) {
    RefPointRecord p;
    model::setFixedTextAtCharBoundary(p.name, name);
    p.x = storedCoordinate(x);
    p.y = storedCoordinate(y);
    p.z = storedCoordinate(z);
    model::setFixedTextAtCharBoundary(p.comment, comment);
    return p;
}

namespace {

// The values a listed point must hold as strings a reload reads.
constexpr std::array<std::string_view, 4> kNeededValues = {"name", "x", "y", "z"};

// A value a reload can take as a text; none when it is missing, of another
// type or too long.
const platform::RegValue* readableText(const platform::RegValue* v) {
    // Null is accepted so that the result of a lookup can be passed straight in. The limit counts
    // bytes and is inclusive.
    return v != nullptr && v->type == platform::RegType::String && v->data.size() <= kRefPointTextReadMax ? v : nullptr;
}

// A point's "name", "x", "y", "z" and "txt"; null where a value is missing.
using PointValues = std::array<const platform::RegValue*, 5>;

// The pointers lead into the document, so they must not be used after it changes.
PointValues valuesAt(const RegDocument& doc, const std::string& key) {
    PointValues values{};
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = doc.findValue(key, kValueNames[k]);
    return values;
}

// A key holds each value once: its few entries are scanned, not searched.
PointValues valuesIn(const platform::RegKey& key) {
    // Starts all null, so a key without entries reports every value as missing.
    PointValues values{};
    for (const platform::RegKey::Entry& e : key.entries) {
        if (e.comment) continue;
        for (std::size_t k = 0; k < values.size(); ++k)
            if (platform::regNamesEqual(e.value.name, kValueNames[k])) values[k] = &e.value;
    }
    return values;
}

// Why the point of these values under `keyName` is not listed; empty when it is.
std::string unlistedReason(const PointValues& values, std::string_view keyName) {
    // The clauses spell out the limit of 254 bytes as text, so they must be changed together with
    // kRefPointTextReadMax.
    std::vector<std::string> clauses;
    if (keyName.size() > kRefPointTextReadMax) clauses.emplace_back("its key name is longer than 254 bytes");
    std::string missing;
    std::size_t missingCount = 0;
    for (std::size_t k = 0; k < kNeededValues.size(); ++k) {
        const platform::RegValue* v = values[k];
        // The same test as in readRefPoints; if the two differed, a point could vanish from the
        // list without a reason. The branches below only sort out which part of it failed, so the
        // last one can only mean length.
        if (readableText(v) != nullptr) continue;
        const std::string quoted = "\"" + std::string(kNeededValues[k]) + "\"";
        if (v == nullptr) {
            missing += (missingCount++ == 0 ? "" : ", ") + quoted;
        } else if (v->type == platform::RegType::Dword) {
            clauses.push_back("its " + quoted + " value is a dword, not a string");
        } else if (v->type != platform::RegType::String) {
            clauses.push_back("its " + quoted + " value is not a string");
        } else {
            clauses.push_back("its " + quoted + " value is longer than 254 bytes");
        }
    }
    if (missingCount > 0) {
        // Turns the last separator into "or": with x, y and z missing, the clause reads: it has no
        // "x", "y" or "z" value. A single missing name has no separator and stays as it is.
        if (const std::size_t last = missing.rfind(", "); last != std::string::npos) missing.replace(last, 2, " or ");
        clauses.insert(clauses.begin(), "it has no " + missing + " value");
    }
    std::string reason;
    for (const std::string& c : clauses) reason += (reason.empty() ? "" : "; ") + c;
    return reason;
}

// The name a message gives a stored point: its own when readable, else its key.
std::string faultName(const PointValues& values, std::string_view keyName) {
    // A name that is readable but empty also gives way to the key name, so the message always has
    // something to show when the key has a name.
    const platform::RegValue* name = readableText(values[0]);
    return name != nullptr && !name->data.empty() ? name->data : std::string(keyName);
}

// A point's key name when `path` is a key directly below the database key.
std::optional<std::string_view> pointKeyName(std::string_view path) {
    // The prefix includes the backslash after the database key, so the database key itself gives
    // none. The rest of the path is returned whole: for a key deeper down it is "p1\sub", and
    // callers cut it at the first backslash. The view points into the given path.
    const std::size_t prefix = kRefPointsKeyPath.size() + 1;
    if (path.size() <= prefix || path[prefix - 1] != '\\' ||
        !platform::regNamesEqual(path.substr(0, prefix - 1), kRefPointsKeyPath))
        return std::nullopt;
    return path.substr(prefix);
}

// The first kListed in line order.
void cutToListed(std::vector<RefPointFault>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const RefPointFault& a, const RefPointFault& b) { return a.line < b.line; });
    if (list.size() > RefPointFaults::kListed) list.resize(RefPointFaults::kListed);
}

// A store of many such points keeps only the first few.
void keepFault(std::vector<RefPointFault>& list, std::size_t& count, RefPointFault fault) {
    // The count takes in every fault, also those dropped from the list. Cutting only at eight
    // times the listed number saves sorting on each call, and loses nothing: a dropped fault
    // already has kListed others at or before its line. The caller makes the final cut.
    ++count;
    list.push_back(std::move(fault));
    if (list.size() >= 8 * RefPointFaults::kListed) cutToListed(list);
}

}  // namespace

// An unreadable store gives an empty list, just as an empty database does. Key names are kept
// beside the points because they can differ from the point's name: "A[1]" is added under the key
// "A_1_".
RefPointList readRefPoints(const RegStore& store) {
    RefPointList list;
    const RegStore::Load load = store.load();
    if (!storeUsable(load)) return list;
    for (const std::string& keyName : load.document.subkeyNames(kRefPointsKeyPath)) {
        if (keyName.size() > kRefPointTextReadMax) continue;
        const std::string key = pointKey(keyName);
        RefPointRow row;
        bool complete = true;
        // Stops at the first unreadable value; the half-filled row is then dropped before anything
        // is added to the list.
        for (std::size_t column = 0; column < kNeededValues.size() && complete; ++column) {
            const platform::RegValue* v = readableText(load.document.findValue(key, kValueNames[column]));
            complete = v != nullptr;
            if (complete) row.columns[column] = v->data;
        }
        if (!complete) continue;
        // A lost comment leaves the point listed with an empty one.
        if (const platform::RegValue* txt = load.document.findValue(key, "txt");
            txt != nullptr && txt->type == platform::RegType::String)
            row.columns[4] = cutAtCharBoundary(txt->data, kRefPointTextReadMax);
        // Taken before the record is appended, so it is that record's index. Skipped points leave
        // no gaps in the numbering.
        row.point = static_cast<i32>(list.points.size());
        list.points.push_back(
            refPointFromTexts(row.columns[0], row.columns[1], row.columns[2], row.columns[3], row.columns[4]));
        list.rows.push_back(std::move(row));
        list.keyNames.push_back(keyName);
    }
    return list;
}

// None means either that there is no such key or that its point is listed; a caller that must tell
// these apart has to check for the key itself.
std::optional<std::string> refPointUnlistedReason(const RegDocument& store, std::string_view keyName) {
    const std::string key = pointKey(keyName);
    if (!store.keyExists(key)) return std::nullopt;
    std::string reason = unlistedReason(valuesAt(store, key), keyName);
    if (reason.empty()) return std::nullopt;
    return reason;
}

RefPointFaults findRefPointFaults(const RegDocument& store, bool withLostComments) {
    RefPointFaults faults;
    const RegKey noValues;
    NameSet onlyAbove;  // points whose key is only the parent of keys below it
    for (const RegKey& k : store.keys()) {
        const std::optional<std::string_view> below = pointKeyName(k.path);
        if (!below || below->empty()) continue;
        const std::string_view keyName = below->substr(0, below->find('\\'));
        const bool own = keyName.size() == below->size();
        // A section "p1\sub" makes p1 a point even when p1 has no section of its own. If it has
        // one, that section is judged in its own turn; otherwise p1 is judged here once, with no
        // values, and further sections below it are skipped.
        if (!own && (store.hasKey(pointKey(keyName)) || !onlyAbove.emplace(keyName).second)) continue;
        const PointValues values = valuesIn(own ? k : noValues);
        if (std::string reason = unlistedReason(values, keyName); !reason.empty()) {
            keepFault(faults.unlisted, faults.unlistedCount, {faultName(values, keyName), k.line, std::move(reason)});
        } else if (withLostComments && (values[4] == nullptr || values[4]->type != platform::RegType::String)) {
            // Reached only for points that are listed. A comment that is too long does not count
            // as lost, since readRefPoints keeps its beginning.
            keepFault(faults.commentLost, faults.commentLostCount, {faultName(values, keyName), k.line, {}});
        }
    }
    // keepFault may leave a longer, unsorted list behind, so both are put in order and shortened
    // here.
    cutToListed(faults.unlisted);
    cutToListed(faults.commentLost);
    return faults;
}

std::optional<RefPointFault> refPointFault(const RegDocument& store, std::string_view keyName) {
    std::optional<std::string> reason = refPointUnlistedReason(store, keyName);
    if (!reason) return std::nullopt;
    RefPointFault fault{faultName(valuesAt(store, pointKey(keyName)), keyName), 0, std::move(*reason)};
    // The first section at or below the key.
    for (const RegKey& k : store.keys()) {
        const std::optional<std::string_view> below = pointKeyName(k.path);
        if (below && platform::regNamesEqual(below->substr(0, below->find('\\')), keyName))
            fault.line = fault.line == 0 ? k.line : std::min(fault.line, k.line);
    }
    return fault;
}

// A backslash would nest the key and brackets delimit a section's header in the file. Different
// names can end up with the same key, as "A[1]" and "A_1_" do, which is why RefPointNames compares
// key names as well as names.
std::string refPointKeyName(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c == '\\' || c == '[' || c == ']') c = '_';
    return key;
}

// Every subkey is taken in, whether or not its point is listed, so a new point can't overwrite one
// the user does not see.
RefPointNames::RefPointNames(const RegDocument& store) {
    for (std::string& key : store.subkeyNames(kRefPointsKeyPath)) {
        const platform::RegValue* name = store.findValue(pointKey(key), "name");
        if (name != nullptr && name->type == platform::RegType::String && !name->data.empty())
            names_.emplace(name->data, key);
        // The move has to come last, as the key is still needed for the lookup and for the name's
        // entry above.
        keys_.insert(std::move(key));
    }
}

// Meetings come in a fixed order: the point whose key would be overwritten, then one whose key
// equals the plain name, then those that hold the name under other keys. The flag is false only
// for the first kind.
std::vector<RefPointNames::Meeting> RefPointNames::meetings(std::string_view name, std::string_view keyName) const {
    std::vector<Meeting> met;
    // Key names ignore letter case: "P1" would overwrite "p1".
    if (const auto key = keys_.find(keyName); key != keys_.end()) met.push_back({*key, false, *key});
    if (name.empty()) return met;
    // One point can be met in several ways; comparing keys lists it once. For a name without
    // replaced characters, the first two lookups find the same key.
    const auto metAlready = [&](std::string_view key) {
        return std::any_of(met.begin(), met.end(),
                           [&](const Meeting& m) { return platform::regNamesEqual(m.key, key); });
    };
    if (const auto key = keys_.find(name); key != keys_.end() && !metAlready(*key)) met.push_back({*key, true, *key});
    std::vector<Meeting> byName;
    const auto [first, last] = names_.equal_range(name);
    for (auto it = first; it != last; ++it)
        if (!metAlready(it->second)) byName.push_back({it->first, true, it->second});
    // Sorted by key so that the result, and the one point meets() picks from it, does not depend
    // on the container's order.
    std::sort(byName.begin(), byName.end(), [](const Meeting& a, const Meeting& b) { return a.key < b.key; });
    met.insert(met.end(), std::make_move_iterator(byName.begin()), std::make_move_iterator(byName.end()));
    return met;
}

std::optional<RefPointNames::Meeting> RefPointNames::meets(std::string_view name, std::string_view keyName) const {
    std::vector<Meeting> met = meetings(name, keyName);
    if (met.empty()) return std::nullopt;
    return std::move(met.front());
}

RefPointAddResult addRefPoint(const RegStore& store, const RefPointRecord& point) {
    // Preset to success; the callback overwrites it on each path that does not save.
    RefPointAddResult result{RefPointAdd::Added, {}, {}};
    // Under the store's lock, to the file as it stands.
    const std::optional<std::string> failure = store.update([&](RegStore::Load& load) {
        if (!storeUsable(load)) {
            result = {RefPointAdd::SaveFailed, load.error, {}};
            return platform::RegChange::Unchanged;
        }
        RegDocument& doc = load.document;
        const std::string_view name = model::fixedText(point.name);
        const std::string keyName = refPointKeyName(name);
        // The names are gathered from the document just loaded, not from the dialog's list, so a
        // point stored since that list was read still counts.
        if (const std::optional<RefPointNames::Meeting> met = RefPointNames(doc).meets(name, keyName)) {
            // The fault is filled only when the point in the way is not listed, which lets the
            // caller explain a clash the user can't see.
            result = {RefPointAdd::NameExists, {}, refPointFault(doc, met->key)};
            return platform::RegChange::Unchanged;
        }
        const std::string key = pointKey(keyName);
        // The chain stops at the first step that fails, and an empty name stops it before any key
        // is made.
        const bool written = !name.empty() && doc.createKeyWithParents(key) && doc.setString(key, "name", name) &&
                             doc.setString(key, "x", coordinateText(point.x)) &&
                             doc.setString(key, "y", coordinateText(point.y)) &&
                             doc.setString(key, "z", coordinateText(point.z)) &&
                             doc.setString(key, "txt", model::fixedText(point.comment));
        if (written) return platform::RegChange::Save;
        result = {
            RefPointAdd::SaveFailed, store.path() + ": the point's name or comment holds what the file can't keep", {}};
        // Not Unchanged: by now the document may hold the key and some of its values.
        return platform::RegChange::Abandoned;
    });
    // Checked last because the result may still say Added when the update itself failed.
    if (failure) return {RefPointAdd::SaveFailed, *failure, {}};
    return result;
}

RefPointDeleteResult deleteRefPoint(const RegStore& store, std::string_view keyName) {
    RefPointDeleteResult result{RefPointDelete::Deleted, {}};
    const std::optional<std::string> failure = store.update([&](RegStore::Load& load) {
        // Comes first so that a point already removed elsewhere is reported as gone, even when the
        // whole database key went with it. KeyMissing is left for an unreadable store, or for an
        // empty key name without a database key.
        if (storeUsable(load) && !keyName.empty() && !load.document.keyExists(pointKey(keyName))) {
            result = {RefPointDelete::Gone, {}};
            return platform::RegChange::Unchanged;
        }
        if (!storeUsable(load) || !load.document.keyExists(kRefPointsKeyPath)) {
            result = {RefPointDelete::KeyMissing, load.error};
            return platform::RegChange::Unchanged;
        }
        // An empty name must not reach deleteKey, because pointKey would then give the database
        // key's own path with a trailing backslash.
        if (keyName.empty() || load.document.deleteKey(pointKey(keyName)) != platform::RegStatus::Ok) {
            result = {RefPointDelete::DeleteFailed, {}};
            return platform::RegChange::Unchanged;
        }
        return platform::RegChange::Save;
    });
    if (failure) return {RefPointDelete::DeleteFailed, *failure};
    return result;
}

// Built from the records, not the rows, so names and comments appear as cut to their fixed fields
// and hand-edited coordinates as the numbers they were read as. A lost comment is written as an
// empty one.
std::string refPointsFileText(const RefPointList& list) {
    std::string out = "REGEDIT4\r\n\r\n";
    // Keeps both indexes valid should the two lists ever differ in length.
    const std::size_t count = std::min(list.points.size(), list.keyNames.size());
    for (std::size_t i = 0; i < count; ++i) {
        const RefPointRecord& p = list.points[i];
        out += '[';
        out += pointKey(list.keyNames[i]);
        out += "]\r\n\"name\"=\"";
        appendEscaped(out, model::fixedText(p.name));
        // The format begins with the quote that closes the name and ends with the one that opens
        // the comment, so the escaped texts before and after it fit between them.
        reports::appendf(out, "\"\r\n\"x\"=\"%.6f\"\r\n\"y\"=\"%.6f\"\r\n\"z\"=\"%.6f\"\r\n\"txt\"=\"", p.x, p.y, p.z);
        appendEscaped(out, model::fixedText(p.comment));
        out += "\"\r\n\r\n\r\n";
    }
    return out;
}

std::optional<std::string> writeRefPointsFile(const std::string& path, std::string_view text) {
    return platform::replaceFile(path, text);
}

}  // namespace shell
