#pragma once
// Reading and writing an epoch's message blob: a run of items, each a kind
// byte followed directly by that kind's record (no padding, no alignment).
// The kinds and their sizes belong to the input format (NMEA, UBX, RTCM 3);
// readers and writers take the format's size function.

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "model/epoch.h"
#include "model/gnss_ids.h"

namespace model {

inline constexpr std::size_t kMaxBlobLength = 65535;

// Size of the record after kind byte `kind`. `record` holds the bytes from
// the record's start to the blob's end (for kinds that carry their own
// count). nullopt for a kind the format does not know.
using BlobRecordSize = std::optional<std::size_t> (*)(u8 kind, std::span<const u8> record);

struct BlobItem {
    u8 kind = 0;
    std::span<const u8> record;
};

// Walks the items of a blob in order. Stops at the end, at an unknown kind or
// at an item that runs past the blob; status() tells which.
class BlobCursor {
public:
    enum class Status { kOk, kEnd, kUnknownKind, kTruncated };

    BlobCursor(std::span<const u8> blob, BlobRecordSize recordSize) : blob_(blob), size_(recordSize) {}

    // The next item, or nullopt at the end or on an error.
    std::optional<BlobItem> next();
    Status status() const { return status_; }

private:
    std::span<const u8> blob_;
    BlobRecordSize size_;
    std::size_t pos_ = 0;
    Status status_ = Status::kOk;
};

// The first item of `kind`, or nullopt when there is none before the end or
// before an item that cannot be walked.
std::optional<BlobItem> findBlobItem(std::span<const u8> blob, u8 kind, BlobRecordSize recordSize);

// Copies a record into a value (records are unaligned). False when the
// record is shorter than the value.
template <class T>
bool readBlobRecord(std::span<const u8> record, T& out) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (record.size() < sizeof(T)) return false;
    std::memcpy(&out, record.data(), sizeof(T));
    return true;
}

// Builds a blob; refuses an item that would take it past 65535 bytes.
class BlobWriter {
public:
    bool add(u8 kind, std::span<const u8> record);

    template <class T>
    bool addRecord(u8 kind, const T& record) {
        static_assert(std::is_trivially_copyable_v<T>);
        return add(kind, std::as_bytes(std::span(&record, 1)));
    }
    bool add(u8 kind, std::span<const std::byte> record) {
        return add(kind, std::span(reinterpret_cast<const u8*>(record.data()), record.size()));
    }

    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::span<const u8> bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

    // Gives the epoch a copy of the blob (none when empty). The writer keeps
    // its buffer for reuse.
    void storeInto(EpochRecord& epoch) const;

private:
    std::vector<u8> bytes_;
};

}  // namespace model
