#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/reg_store.h"
#include "platform/reg_text.h"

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

using namespace regtext;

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

void RegDocument::dropLastKey() {
    Data& m = own();
    const std::size_t at = m.keys.size() - 1;
    const RegKey& key = m.keys.back();
    if (key.entries.size() > kScannedEntries)
        for (const RegKey::Entry& e : key.entries)
            if (!e.comment) m.valueIndex.erase(std::pair<std::size_t, std::string>(at, e.value.name));
    m.keyIndex.erase(key.path);
    m.keys.pop_back();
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
}  // namespace platform
