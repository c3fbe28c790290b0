#include "model/message_blob.h"

#include <memory>

namespace model {

std::optional<BlobItem> BlobCursor::next() {
    if (status_ != Status::kOk) return std::nullopt;
    if (pos_ >= blob_.size()) {
        status_ = Status::kEnd;
        return std::nullopt;
    }
    const u8 kind = blob_[pos_];
    const std::span<const u8> rest = blob_.subspan(pos_ + 1);
    const std::optional<std::size_t> n = size_ ? size_(kind, rest) : std::nullopt;
    if (!n) {
        status_ = Status::kUnknownKind;
        return std::nullopt;
    }
    if (*n > rest.size()) {
        status_ = Status::kTruncated;
        return std::nullopt;
    }
    pos_ += 1 + *n;
    return BlobItem{kind, rest.first(*n)};
}

std::optional<BlobItem> findBlobItem(std::span<const u8> blob, u8 kind, BlobRecordSize recordSize) {
    BlobCursor cursor(blob, recordSize);
    while (auto item = cursor.next())
        if (item->kind == kind) return item;
    return std::nullopt;
}

bool BlobWriter::add(u8 kind, std::span<const u8> record) {
    if (bytes_.size() + 1 + record.size() > kMaxBlobLength) return false;
    bytes_.push_back(kind);
    bytes_.insert(bytes_.end(), record.begin(), record.end());
    return true;
}

void BlobWriter::storeInto(EpochRecord& epoch) const {
    epoch.blob.reset();
    epoch.blobLength = 0;
    if (bytes_.empty()) return;
    epoch.blob = std::make_unique_for_overwrite<u8[]>(bytes_.size());
    std::memcpy(epoch.blob.get(), bytes_.data(), bytes_.size());
    epoch.blobLength = static_cast<u16>(bytes_.size());
}

}  // namespace model
