#include "decoders/rinex/rinex_pieces.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/task_pool.h"

namespace decoders {

using namespace model;

namespace {

constexpr std::size_t kScanBlockSize = 16 * 1024;

// First line start at or after `from` (> the body's start) whose line is an
// epoch line, or `end`; nothing when the bytes cannot be read.
std::optional<std::uint64_t> findPieceStart(const rinex::TextFile& whole, std::uint64_t from, std::uint64_t end) {
    if (from >= end) return end;
    rinex::TextFile scan(kScanBlockSize);
    if (!scan.openPart(whole, from - 1, end, 0)) return std::nullopt;
    scan.readLine();  // up to the line end at or after `from`
    while (!scan.isEof()) {
        const std::uint64_t at = scan.consumed();
        if (rinex::isObsEpochLineV3(scan.readLine())) return at;
    }
    if (scan.endedEarly()) return std::nullopt;
    return end;
}

struct Piece {
    std::uint64_t end = 0;    // first byte after the piece
    std::uint64_t lines = 0;  // lines of the piece
    // Read to its end with nothing that depends on earlier pieces.
    bool clean = false;
    std::vector<EpochRecord> epochs;
    ChannelRecord presence;  // presence flags the piece's epochs set
};

void mergePresence(ChannelRecord& into, const ChannelRecord& from) {
    for (int sys = 0; sys < kSystemRows; ++sys) {
        for (int n = 0; n < kSatNumberRows; ++n)
            if (from.satPresent(sys, n)) into.setSatPresent(sys, n);
        for (int slot = 1; slot < kSlotRows; ++slot)
            if (from.signalPresent(sys, slot)) into.setSignalPresent(sys, slot);
    }
    for (int id = 0; id < kDataTypeCount; ++id)
        if (from.dataTypePresent(id)) into.setDataTypePresent(id);
}

// Working state of one reading thread, kept from piece to piece.
struct PieceReader {
    rinex::TextFile file;
    RinexEpochContext context;
    rinex::ObsData data;
};

// The pieces on the task pool: each is read by whichever thread takes it,
// and the thread that finds the next piece in file order ready appends it
// (one at a time), so the channel grows while later pieces are read.
class PieceLoad {
public:
    PieceLoad(ChannelRecord& channel, const rinex::TextFile& file, const rinex::ObsHeader& header,
              const rinex::RinexObsTypeMap& map, const RinexPieceOptions& options)
        : channel_(channel),
          whole_(file),
          header_(header),
          map_(map),
          bodyStart_(file.consumed()),
          end_(file.size()),
          pieceSize_(std::max<std::uint64_t>(options.pieceSize, 1)),
          count_(static_cast<std::size_t>((end_ - bodyStart_ + pieceSize_ - 1) / pieceSize_)),
          threads_(std::min<std::size_t>(static_cast<std::size_t>(rinexPieceThreads(options)), count_)),
          pool_(options.pool ? *options.pool : platform::sharedTaskPool()),
          done_(count_),
          readers_(threads_) {}

    PieceLoad(const PieceLoad&) = delete;
    PieceLoad& operator=(const PieceLoad&) = delete;

    // Appends the pieces in order; the byte and line at which the rest of
    // the file starts when not all were taken.
    PiecesRead run(std::uint64_t& restStart, std::uint64_t& restLines);

private:
    void readOne(std::size_t index);
    void readPiece(std::size_t index, PieceReader& reader, Piece& piece);
    void readEpochs(PieceReader& reader, Piece& piece);
    std::unique_ptr<PieceReader> takeReader();
    void giveBack(std::unique_ptr<PieceReader> reader);
    void appendReady();
    void append(Piece& piece);

    ChannelRecord& channel_;
    const rinex::TextFile& whole_;
    const rinex::ObsHeader& header_;
    const rinex::RinexObsTypeMap& map_;
    const std::uint64_t bodyStart_;
    const std::uint64_t end_;
    const std::uint64_t pieceSize_;
    const std::size_t count_;
    const std::size_t threads_;
    platform::TaskPool& pool_;

    std::mutex mutex_;
    std::vector<std::unique_ptr<Piece>> done_;           // by piece, until appended
    std::vector<std::unique_ptr<PieceReader>> readers_;  // idle readers, kept from piece to piece
    std::size_t nextToAppend_ = 0;
    bool appending_ = false;  // a thread is appending
    bool ended_ = false;      // a piece was not clean, or the skip came: nothing more is appended
    std::uint64_t restStart_ = 0;
    std::uint64_t restLines_ = 0;
    std::atomic<bool> stop_{false};
};

void PieceLoad::readEpochs(PieceReader& reader, Piece& piece) {
    rinex::ObsFileParser parser;
    rinex::ObsHeader header = header_;  // an event epoch would change it
    rinex::TextFile& file = reader.file;
    while (!file.isEof()) {
        if (stop_.load(std::memory_order_relaxed) || !channel_.keepGoing.load(std::memory_order_relaxed)) return;
        const bool read = rinex::readObsEpoch(parser, file, reader.data, header);
        if (file.hasErrors() || parser.sawSpecialRecords || parser.endedInsideEpoch || parser.cutEpoch) return;
        if (!read || !isAppendedRinex3Epoch(reader.data)) continue;
        EpochRecord& epoch = piece.epochs.emplace_back();
        if (!buildRinex3Epoch(piece.presence, reader.data, map_, reader.context, epoch)) piece.epochs.pop_back();
    }
    piece.lines = file.lineCount();
    piece.clean = !file.endedEarly();
}

void PieceLoad::readPiece(std::size_t index, PieceReader& reader, Piece& piece) {
    const std::uint64_t from = bodyStart_ + index * pieceSize_;
    const std::optional<std::uint64_t> begin = index == 0 ? bodyStart_ : findPieceStart(whole_, from, end_);
    const std::optional<std::uint64_t> end =
        index + 1 == count_ ? end_ : findPieceStart(whole_, from + pieceSize_, end_);
    if (!begin || !end) return;
    piece.end = *end;
    if (!reader.file.openPart(whole_, *begin, *end, 0)) return;
    readEpochs(reader, piece);
}

std::unique_ptr<PieceReader> PieceLoad::takeReader() {
    {
        const std::lock_guard lock(mutex_);
        for (std::unique_ptr<PieceReader>& idle : readers_)
            if (idle) return std::move(idle);
    }
    auto fresh = std::make_unique<PieceReader>();
    fresh->context.takeHeader(header_);
    return fresh;
}

void PieceLoad::giveBack(std::unique_ptr<PieceReader> reader) {
    const std::lock_guard lock(mutex_);
    for (std::unique_ptr<PieceReader>& idle : readers_)
        if (!idle) {
            idle = std::move(reader);
            return;
        }
}

void PieceLoad::readOne(std::size_t index) {
    std::unique_ptr<PieceReader> reader = takeReader();
    auto piece = std::make_unique<Piece>();
    try {
        readPiece(index, *reader, *piece);
    } catch (...) {
        piece->clean = false;  // the one-pass reader takes over here
    }
    giveBack(std::move(reader));
    {
        const std::lock_guard lock(mutex_);
        done_[index] = std::move(piece);
    }
    appendReady();
}

// Appends the pieces ready in file order, unless another thread is at it
// (it appends this one too when it comes to it). A piece that is not clean,
// or the skip, ends the appending and stops the pieces not begun.
void PieceLoad::appendReady() {
    std::unique_lock lock(mutex_);
    if (appending_) return;
    appending_ = true;
    while (!ended_ && nextToAppend_ < count_ && done_[nextToAppend_]) {
        const std::unique_ptr<Piece> piece = std::move(done_[nextToAppend_]);
        if (!piece->clean || !channel_.keepGoing.load(std::memory_order_relaxed)) {
            ended_ = true;
            stop_.store(true, std::memory_order_release);
            break;
        }
        lock.unlock();
        append(*piece);
        lock.lock();
        restStart_ = piece->end;
        restLines_ += piece->lines;
        ++nextToAppend_;
    }
    appending_ = false;
}

void PieceLoad::append(Piece& piece) {
    for (EpochRecord& epoch : piece.epochs) appendEpoch(channel_, std::move(epoch));
    mergePresence(channel_, piece.presence);
    const double percent = static_cast<double>(piece.end) / static_cast<double>(std::max<std::uint64_t>(end_, 1));
    channel_.progressPercent.store(static_cast<f32>(percent * 100.0), std::memory_order_relaxed);
}

PiecesRead PieceLoad::run(std::uint64_t& restStart, std::uint64_t& restLines) {
    restStart_ = bodyStart_;
    restLines_ = restLines;
    PiecesRead outcome = PiecesRead::kRest;
    try {
        pool_.parallelFor(
            count_, [this](std::size_t index) { readOne(index); }, &stop_, threads_);
        // A thread that ended the appending may leave ready pieces behind:
        // none, since each appends what is ready after storing its own.
        const std::lock_guard lock(mutex_);
        if (nextToAppend_ == count_) outcome = PiecesRead::kAll;
    } catch (...) {
        outcome = PiecesRead::kFailed;  // a lock failed; where the file stands is unknown
    }
    restStart = restStart_;
    restLines = restLines_;
    return outcome;
}

}  // namespace

int rinexPieceThreads(const RinexPieceOptions& options) {
    if (options.threads > 0) return options.threads;
    // As many as the pool has workers (one core is left to the window); the
    // reading thread is one of them.
    const platform::TaskPool& pool = options.pool ? *options.pool : platform::sharedTaskPool();
    return static_cast<int>(std::max(pool.workers(), 1u));
}

PiecesRead readObsPieces(ChannelRecord& channel, rinex::TextFile& file, const rinex::ObsHeader& header,
                         const rinex::RinexObsTypeMap& map, const RinexPieceOptions& options) {
    if (file.consumed() >= file.size()) return PiecesRead::kRest;
    std::uint64_t restStart = 0;
    std::uint64_t restLines = file.lineCount();
    const auto load = std::make_unique<PieceLoad>(channel, file, header, map, options);
    const PiecesRead outcome = load->run(restStart, restLines);
    if (outcome != PiecesRead::kRest) return outcome;
    return file.selectRange(restStart, file.size(), restLines) ? PiecesRead::kRest : PiecesRead::kFailed;
}

}  // namespace decoders
