#pragma once
// The parses of whole store files, kept while their files stay the same.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/reg_store.h"
#include "platform/store_file.h"

namespace platform::storefile {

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

ParsedStores& parsedStores();

}  // namespace platform::storefile
