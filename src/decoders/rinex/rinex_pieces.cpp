#include "decoders/rinex/rinex_pieces.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/vector_state.h"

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
          window_(2 * threads_),
          done_(count_),
          finished_(count_, 0) {}

    PieceLoad(const PieceLoad&) = delete;
    PieceLoad& operator=(const PieceLoad&) = delete;

    // Appends the pieces in order; the byte and line at which the rest of
    // the file starts when not all were taken.
    PiecesRead run(std::uint64_t& restStart, std::uint64_t& restLines);

private:
    void work();
    void readPiece(std::size_t index, PieceReader& reader, Piece& piece);
    void readEpochs(PieceReader& reader, Piece& piece);
    std::unique_ptr<Piece> waitFor(std::size_t index);
    void append(Piece& piece);
    void stopAll(std::vector<std::thread>& threads);

    ChannelRecord& channel_;
    const rinex::TextFile& whole_;
    const rinex::ObsHeader& header_;
    const rinex::RinexObsTypeMap& map_;
    const std::uint64_t bodyStart_;
    const std::uint64_t end_;
    const std::uint64_t pieceSize_;
    const std::size_t count_;
    const std::size_t threads_;
    const std::size_t window_;  // pieces read ahead of the one appended next

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Piece>> done_;  // by piece, until appended
    std::vector<char> finished_;
    std::size_t nextToRead_ = 0;
    std::size_t nextToAppend_ = 0;
    std::atomic<bool> stop_{false};
};

void PieceLoad::readEpochs(PieceReader& reader, Piece& piece) {
    rinex::ObsFileParser parser;
    rinex::ObsHeader header = header_;  // an event epoch would change it
    rinex::TextFile& file = reader.file;
    while (!file.isEof()) {
        if (stop_.load(std::memory_order_relaxed) || !channel_.keepGoing.load(std::memory_order_relaxed)) return;
        const bool read = rinex::readObsEpoch(parser, file, reader.data, header);
        if (file.hasErrors() || parser.sawSpecialRecords || parser.endedInsideEpoch) return;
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

void PieceLoad::work() {
    std::unique_ptr<PieceReader> reader;
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock,
                          [this] { return stop_ || nextToRead_ >= count_ || nextToRead_ < nextToAppend_ + window_; });
            if (stop_ || nextToRead_ >= count_) return;
            index = nextToRead_++;
        }
        std::unique_ptr<Piece> piece;
        try {
            if (!reader) {
                auto fresh = std::make_unique<PieceReader>();
                fresh->context.takeHeader(header_);
                reader = std::move(fresh);
            }
            piece = std::make_unique<Piece>();
            readPiece(index, *reader, *piece);
        } catch (...) {
            if (piece) piece->clean = false;  // the one-pass reader takes over here
        }
        {
            std::lock_guard lock(mutex_);
            done_[index] = std::move(piece);
            finished_[index] = 1;
        }
        changed_.notify_all();
    }
}

std::unique_ptr<Piece> PieceLoad::waitFor(std::size_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_[index] != 0; });
    return std::move(done_[index]);
}

void PieceLoad::append(Piece& piece) {
    for (EpochRecord& epoch : piece.epochs) appendEpoch(channel_, std::move(epoch));
    mergePresence(channel_, piece.presence);
    const double percent = static_cast<double>(piece.end) / static_cast<double>(std::max<std::uint64_t>(end_, 1));
    channel_.progressPercent.store(static_cast<f32>(percent * 100.0), std::memory_order_relaxed);
}

void PieceLoad::stopAll(std::vector<std::thread>& threads) {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads) t.join();
}

PiecesRead PieceLoad::run(std::uint64_t& restStart, std::uint64_t& restLines) {
    restStart = bodyStart_;
    std::vector<std::thread> threads;
    try {
        threads.reserve(threads_);
        for (std::size_t i = 0; i < threads_; ++i) threads.emplace_back([this] {
            platform::clearUpperVectorState();
            work();
        });
    } catch (...) {
        // Too few threads could start: whatever did reads ahead in vain.
        stopAll(threads);
        return PiecesRead::kRest;
    }
    std::size_t index = 0;
    PiecesRead outcome = PiecesRead::kRest;
    try {
        for (; index < count_; ++index) {
            const std::unique_ptr<Piece> piece = waitFor(index);
            if (!piece || !piece->clean || !channel_.keepGoing.load(std::memory_order_relaxed)) break;
            append(*piece);
            restStart = piece->end;
            restLines += piece->lines;
            {
                std::lock_guard lock(mutex_);
                nextToAppend_ = index + 1;
            }
            changed_.notify_all();
        }
        if (index == count_) outcome = PiecesRead::kAll;
    } catch (...) {
        outcome = PiecesRead::kFailed;  // a lock failed; where the file stands is unknown
    }
    stopAll(threads);
    return outcome;
}

}  // namespace

int rinexPieceThreads(const RinexPieceOptions& options) {
    if (options.threads > 0) return options.threads;
    // One core is left to the window, which keeps ticking while a file loads.
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(cores > 1 ? cores - 1 : 1);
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
