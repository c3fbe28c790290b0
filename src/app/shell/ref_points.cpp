#include "app/shell/ref_points.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/shell/coordinate_text.h"
#include "platform/replacing_file.h"
#include "reports/number_text.h"
#include "reports/page_text.h"

namespace shell {

namespace {

using platform::RegDocument;
using platform::RegStore;

constexpr std::array<std::string_view, 5> kValueNames = {"name", "x", "y", "z", "txt"};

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

namespace {

// Typed and imported coordinates were read whole; a text edited into the
// store by hand is read as far as it is a number.
model::f64 storedCoordinate(std::string_view text) {
    const CoordinateRead read = readCoordinate(text);
    return read.status == CoordinateRead::Status::Ok ? read.metres : reports::lenientDecimal(text);
}

}  // namespace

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

std::string refPointKeyName(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c == '\\' || c == '[' || c == ']') c = '_';
    return key;
}

RefPointNames::RefPointNames(const RegDocument& store) {
    for (std::string& key : store.subkeyNames(kRefPointsKeyPath)) {
        const platform::RegValue* name = store.findValue(pointKey(key), "name");
        if (name != nullptr && name->type == platform::RegType::String && !name->data.empty())
            names_.insert(name->data);
        keys_.insert(std::move(key));
    }
}

std::optional<RefPointNames::Meeting> RefPointNames::meets(std::string_view name, std::string_view keyName) const {
    // Key names ignore letter case: "P1" would overwrite "p1".
    if (const auto key = keys_.find(keyName); key != keys_.end()) return Meeting{*key, false};
    if (name.empty()) return std::nullopt;
    if (const auto key = keys_.find(name); key != keys_.end()) return Meeting{*key, true};
    if (const auto stored = names_.find(name); stored != names_.end()) return Meeting{*stored, true};
    return std::nullopt;
}

RefPointAddResult addRefPoint(const RegStore& store, const RefPointRecord& point) {
    RefPointAddResult result{RefPointAdd::Added, {}};
    // Under the store's lock, to the file as it stands.
    const std::optional<std::string> failure = store.update([&](RegStore::Load& load) {
        if (!storeUsable(load)) {
            result = {RefPointAdd::SaveFailed, load.error};
            return platform::RegChange::Unchanged;
        }
        RegDocument& doc = load.document;
        const std::string_view name = model::fixedText(point.name);
        const std::string keyName = refPointKeyName(name);
        if (RefPointNames(doc).meets(name, keyName)) {
            result = {RefPointAdd::NameExists, {}};
            return platform::RegChange::Unchanged;
        }
        const std::string key = pointKey(keyName);
        const bool written = !name.empty() && doc.createKeyWithParents(key) && doc.setString(key, "name", name) &&
                             doc.setString(key, "x", coordinateText(point.x)) &&
                             doc.setString(key, "y", coordinateText(point.y)) &&
                             doc.setString(key, "z", coordinateText(point.z)) &&
                             doc.setString(key, "txt", model::fixedText(point.comment));
        if (written) return platform::RegChange::Save;
        result = {RefPointAdd::SaveFailed,
                  store.path() + ": the point's name or comment holds what the file can't keep"};
        return platform::RegChange::Abandoned;
    });
    if (failure) return {RefPointAdd::SaveFailed, *failure};
    return result;
}

RefPointDeleteResult deleteRefPoint(const RegStore& store, std::string_view keyName) {
    RefPointDeleteResult result{RefPointDelete::Deleted, {}};
    const std::optional<std::string> failure = store.update([&](RegStore::Load& load) {
        if (!storeUsable(load) || !load.document.keyExists(kRefPointsKeyPath)) {
            result = {RefPointDelete::KeyMissing, load.error};
            return platform::RegChange::Unchanged;
        }
        if (keyName.empty() || load.document.deleteKey(pointKey(keyName)) != platform::RegStatus::Ok) {
            result = {RefPointDelete::DeleteFailed, {}};
            return platform::RegChange::Unchanged;
        }
        return platform::RegChange::Save;
    });
    if (failure) return {RefPointDelete::DeleteFailed, *failure};
    return result;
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

std::optional<std::string> writeRefPointsFile(const std::string& path, std::string_view text) {
    return platform::replaceFile(path, text);
}

}  // namespace shell
