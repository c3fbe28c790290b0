#include "app/shell/ref_points.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "reports/data_export.h"
#include "reports/number_text.h"
#include "reports/page_text.h"

namespace shell {

namespace {

using platform::RegDocument;
using platform::RegStore;

constexpr std::array<std::string_view, 5> kValueNames = {"name", "x", "y", "z", "txt"};
// A database file is a few kilobytes; anything this big is not one.
constexpr std::streamsize kMaxImportBytes = 64L << 20;

std::string pointKey(std::string_view keyName) {
    std::string key(kRefPointsKeyPath);
    key += '\\';
    key += keyName;
    return key;
}

// A damaged store holds what could be read, and its save keeps the file first.
bool storeUsable(const RegStore::Load& load) { return load.state != RegStore::State::Unreadable; }

std::string coordinateText(model::f64 metres) {
    std::string text;
    reports::appendf(text, "%.6f", metres);
    return text;
}

// A value of a REGEDIT4 line: \ and " escaped.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
}

}  // namespace

RefPointRecord refPointFromTexts(std::string_view name, std::string_view x, std::string_view y, std::string_view z,
                                 std::string_view comment) {
    RefPointRecord p;
    model::setFixedTextAtCharBoundary(p.name, name);
    p.x = reports::lenientDecimal(x);
    p.y = reports::lenientDecimal(y);
    p.z = reports::lenientDecimal(z);
    model::setFixedTextAtCharBoundary(p.comment, comment);
    return p;
}

RefPointList readRefPoints(const RegStore& store) {
    RefPointList list;
    const RegStore::Load load = store.load();
    if (!storeUsable(load)) return list;
    for (const std::string& keyName : load.document.subkeyNames(kRefPointsKeyPath)) {
        if (keyName.size() > kRefPointTextReadMax) continue;
        const std::string key = pointKey(keyName);
        RefPointRow row;
        bool complete = true;
        for (std::size_t column = 0; column < kValueNames.size() && complete; ++column)
            complete = load.document.readString(key, kValueNames[column], row.columns[column], kRefPointTextReadMax) ==
                       platform::RegStatus::Ok;
        if (!complete) continue;
        row.point = static_cast<i32>(list.points.size());
        list.points.push_back(
            refPointFromTexts(row.columns[0], row.columns[1], row.columns[2], row.columns[3], row.columns[4]));
        list.rows.push_back(std::move(row));
        list.keyNames.push_back(keyName);
    }
    return list;
}

RefPointAddResult addRefPoint(const RegStore& store, const RefPointRecord& point) {
    RegStore::Load load = store.load();
    if (!storeUsable(load)) return {RefPointAdd::SaveFailed, load.error};
    RegDocument& doc = load.document;
    const std::string_view name = model::fixedText(point.name);
    // Key names ignore letter case: "P1" would overwrite "p1".
    for (const std::string& existing : doc.subkeyNames(kRefPointsKeyPath))
        if (platform::regNamesEqual(existing, name)) return {RefPointAdd::NameExists, {}};
    const std::string key = pointKey(name);
    const bool written = !name.empty() && name.find('\\') == std::string_view::npos && doc.createKeyWithParents(key) &&
                         doc.setString(key, "name", name) && doc.setString(key, "x", coordinateText(point.x)) &&
                         doc.setString(key, "y", coordinateText(point.y)) &&
                         doc.setString(key, "z", coordinateText(point.z)) &&
                         doc.setString(key, "txt", model::fixedText(point.comment));
    if (!written)
        return {RefPointAdd::SaveFailed, store.path() + ": the point's name or comment holds what the file can't keep"};
    if (std::optional<std::string> failure = store.save(load)) return {RefPointAdd::SaveFailed, std::move(*failure)};
    return {RefPointAdd::Added, {}};
}

RefPointDeleteResult deleteRefPoint(const RegStore& store, std::string_view keyName) {
    RegStore::Load load = store.load();
    if (!storeUsable(load) || !load.document.keyExists(kRefPointsKeyPath))
        return {RefPointDelete::KeyMissing, load.error};
    if (keyName.empty() || load.document.deleteKey(pointKey(keyName)) != platform::RegStatus::Ok)
        return {RefPointDelete::DeleteFailed, {}};
    if (std::optional<std::string> failure = store.save(load))
        return {RefPointDelete::DeleteFailed, std::move(*failure)};
    return {RefPointDelete::Deleted, {}};
}

std::string refPointsFileText(const RefPointList& list) {
    std::string out = "REGEDIT4\r\n\r\n";
    const std::size_t count = std::min(list.points.size(), list.keyNames.size());
    for (std::size_t i = 0; i < count; ++i) {
        const RefPointRecord& p = list.points[i];
        out += '[';
        out += pointKey(list.keyNames[i]);
        out += "]\r\n\"name\"=\"";
        appendEscaped(out, model::fixedText(p.name));
        reports::appendf(out, "\"\r\n\"x\"=\"%.6f\"\r\n\"y\"=\"%.6f\"\r\n\"z\"=\"%.6f\"\r\n\"txt\"=\"", p.x, p.y, p.z);
        appendEscaped(out, model::fixedText(p.comment));
        out += "\"\r\n\r\n\r\n";
    }
    return out;
}

bool writeRefPointsFile(const std::string& path, std::string_view text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) reports::removePartialFile(path);
    return ok;
}

namespace {

// A refusal at a line; the earliest one is reported.
struct Refusal {
    std::size_t line = 0;
    std::string reason;
};

void refuse(std::optional<Refusal>& first, std::size_t line, std::string_view reason) {
    if (!first || line < first->line) first = Refusal{line, std::string(reason)};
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
        } else if (platform::regNamesEqual(v.name, "txt") && v.data.size() > kRefPointCommentMax) {
            refuse(first, e.line, "a comment of more than 63 bytes");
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

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (static_cast<std::streamsize>(text.size()) > kMaxImportBytes) return std::nullopt;
    }
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<RefPointsImportError> importRefPointsFile(const RegStore& store, const std::string& path) {
    using Kind = RefPointsImportError::Kind;
    const std::optional<std::string> text = readWholeFile(path);
    if (!text) return RefPointsImportError{Kind::FileUnreadable, 0, {}};
    platform::RegParseResult parsed = RegDocument::parse(*text);
    if (!parsed.document) return RefPointsImportError{Kind::LineRefused, parsed.errorLine, parsed.error};
    if (std::optional<Refusal> refusal = checkImport(*parsed.document))
        return RefPointsImportError{Kind::LineRefused, refusal->line, std::move(refusal->reason)};
    RegStore::Load load = store.load();
    if (!storeUsable(load)) return RefPointsImportError{Kind::StoreFailed, 0, load.error};
    load.document.merge(std::move(*parsed.document));
    if (std::optional<std::string> failure = store.save(load))
        return RefPointsImportError{Kind::StoreFailed, 0, std::move(*failure)};
    return std::nullopt;
}

}  // namespace shell
