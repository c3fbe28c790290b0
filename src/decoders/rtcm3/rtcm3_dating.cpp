#include "decoders/rtcm3/rtcm3_dating.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <variant>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/rtcm3/rtcm3_records.h"
#include "decoders/stream/decoder_hub.h"

namespace decoders {

namespace {

constexpr i64 kDayMs = 86'400'000;
constexpr i64 kWeekS = 604'800;
constexpr i64 kBackStepMs = 60'000;          // a step back in time of week up to this is one
constexpr i32 kMoscowOffsetMs = 10'800'000;  // Moscow time is UTC + 3 h
constexpr i64 kUnixToGpsS = 315'964'800;     // 1970-01-01 to 1980-01-06
constexpr i32 kMjdOfGpsEpoch = 44'244;       // 1980-01-06
constexpr i32 kBeidouToGpsS = 14;            // BDT = GPS - 14 s
constexpr i32 kGalileoWeekZero = 1024;       // GST week 0 is GPS week 1024
constexpr i32 kBeidouWeekZero = 1356;        // BDT week 0 is GPS week 1356

bool isLegacyObservation(int n) { return (n >= 1001 && n <= 1004) || (n >= 1009 && n <= 1012); }
bool isAnchor(int n) { return n == 1013 || n == 1019 || n == 1042 || n == 1044 || n == 1045 || n == 1046; }

// Bits of a frame (preamble at bit 0), most significant first.
std::uint32_t frameBits(std::span<const u8> f, int start, int width) {
    std::uint64_t v = 0;
    for (int b = start / 8; b <= (start + width - 1) / 8; ++b) v = (v << 8) | f[static_cast<std::size_t>(b)];
    const int below = 7 - (start + width - 1) % 8;
    return static_cast<std::uint32_t>((v >> below) & ((std::uint64_t{1} << width) - 1));
}

}  // namespace

i64 gpsSecondsFromUnix(i64 unixSeconds) {
    const util::Date utc = util::Date(1970, 1, 1).plusDays(static_cast<i32>(util::floorDiv(unixSeconds, 86400)));
    return unixSeconds - kUnixToGpsS + util::leapSeconds(utc);
}

std::optional<i64> fileTimeGps(const std::string& path) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    const auto utc = std::chrono::file_clock::to_sys(written);
    return gpsSecondsFromUnix(std::chrono::duration_cast<std::chrono::seconds>(utc.time_since_epoch()).count());
}

i32 resolveWeek(std::uint32_t week, int bits, i32 weekZero, i64 notAfterGps) {
    const i64 span = i64{1} << bits;
    const i64 first = weekZero + static_cast<i64>(week % static_cast<std::uint32_t>(span));
    const i64 limit = util::floorDiv(notAfterGps, kWeekS);
    if (first > limit) return static_cast<i32>(first);
    return static_cast<i32>(first + (limit - first) / span * span);
}

util::Date gpsDate(i64 gpsSeconds) {
    return util::GpsEpochDate.plusDays(static_cast<i32>(util::floorDiv(gpsSeconds, 86400)));
}

i64 nearestWithTimeOfDay(i64 reference, i32 msOfDay) {
    const i64 refMs = reference * 1000;
    return util::floorDiv(refMs - msOfDay + kDayMs / 2, kDayMs) * kDayMs + msOfDay;
}

namespace {

// The thread's hub for the scanners' bodies: its RTCM 3 front end (a client
// of some 117 KB) restarts at each file instead of being built again.
struct ThreadHub {
    DecoderHub hub;
    bool lent = false;
};

}  // namespace

// The ephemeris and 1013 bodies go through the RTCM 3 decoder; its typed
// posts give the week, toe and 1013 fields.
struct RtcmDateScanner::Decoder final : IMessageSink {
    explicit Decoder(RtcmDateScanner& owner) : scanner(owner), hub(borrowHub(own)) {
        const std::int32_t streams[1] = {static_cast<std::int32_t>(DecoderStreamType::Rtcm3)};
        hub.open(nullptr, streams, 1);
        hub.setMessageSink(this);
    }
    ~Decoder() override {
        hub.setMessageSink(nullptr);
        hub.close();
        if (!own) threadHub().lent = false;
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    static ThreadHub& threadHub() {
        static thread_local ThreadHub shared;
        return shared;
    }
    // The thread's hub, or one of its own while another scanner holds it.
    static DecoderHub& borrowHub(std::unique_ptr<DecoderHub>& own) {
        ThreadHub& shared = threadHub();
        if (!shared.lent) {
            shared.lent = true;
            return shared.hub;
        }
        own = std::make_unique<DecoderHub>();
        return *own;
    }

    void onMessage(const HubMessage& m) override {
        if (m.rtcm == nullptr || !m.good) return;
        std::visit([this](const auto* record) { take(record); }, m.rtcm->record);
    }
    void take(const Rtcm1013Msg* m) {
        const i64 s = (static_cast<i64>(m->mjd) - kMjdOfGpsEpoch) * 86400 + m->secondsOfDay + m->leapSeconds;
        scanner.onAnchor({s, m->leapSeconds});
    }
    void take(const Rtcm1019Msg* m) { ephemeris(resolveWeek(m->week, 10, 0, scanner.fileTimeGps_), m->toe); }
    void take(const Rtcm1044Msg* m) { ephemeris(resolveWeek(m->week, 10, 0, scanner.fileTimeGps_), m->toe); }
    void take(const RtcmGalEphMsg* m) {
        ephemeris(resolveWeek(m->week, 12, kGalileoWeekZero, scanner.fileTimeGps_), m->toe);
    }
    void take(const Rtcm1042Msg* m) {
        ephemeris(resolveWeek(m->week, 13, kBeidouWeekZero, scanner.fileTimeGps_),
                  static_cast<i64>(m->toe) + kBeidouToGpsS);
    }
    template <class Other>
    void take(const Other*) {}

    void ephemeris(i32 week, i64 toe) {
        const i64 s = static_cast<i64>(week) * kWeekS + toe;
        scanner.onAnchor({s, util::leapSeconds(gpsDate(s))});
    }

    RtcmDateScanner& scanner;
    std::unique_ptr<DecoderHub> own;  // declared before the hub it may hold
    DecoderHub& hub;
};

RtcmDateScanner::RtcmDateScanner(i64 fileTimeGps) : fileTimeGps_(fileTimeGps) {}
RtcmDateScanner::~RtcmDateScanner() = default;

namespace {

// The first frame start (0xD3, six zero reserved bits) at or after `i`; a
// 0xD3 in the last place, undecided, counts as one; n when none.
std::size_t nextFrameStart(const u8* p, std::size_t i, std::size_t n) {
    // A plain walk: between frames only false starts are met, often densely.
    for (; i + 1 < n; ++i)
        if (p[i] == 0xD3 && (p[i + 1] >> 2) == 0) return i;
    return i < n && p[i] == 0xD3 ? i : n;
}

}  // namespace

// Frames by the kernel's rule, so that the dating sees the frames the
// conversion will: a candidate whose CRC matches is a frame and is passed
// over whole, any other costs one byte (a frame may start inside it); runs
// of false starts are checked from running CRC prefixes. Returns where the
// scan stopped: a frame start whose frame is not yet whole, the end, or the
// first frame start at or past `stopAt`.
std::size_t RtcmDateScanner::scan(const u8* p, std::size_t n, std::size_t stopAt) {
    std::size_t i = 0;
    check_.restart();  // offsets in these bytes
    while (!dating_) {
        i = nextFrameStart(p, i, n);
        if (i >= stopAt || i + 5 > n) break;
        const std::size_t length = ((p[i + 1] & 3u) << 8) | p[i + 2];
        if (i + length + 6 > n) break;  // the rest of the frame comes with the next bytes
        if (!check_.matches(i, p + i, static_cast<int>(length + 6), static_cast<int>(n - i))) {
            ++i;
            continue;
        }
        const int number = (p[i + 3] << 4) | (p[i + 4] >> 4);
        if (isLegacyObservation(number) || isRtcmMsmNumber(number) || isAnchor(number))
            onFrame(std::span<const u8>(p + i, length + 6));
        i += length + 6;
    }
    return std::min(i, n);
}

bool RtcmDateScanner::feed(std::span<const u8> bytes) {
    if (dating_) return true;
    if (!pending_.empty()) {
        // The bytes kept from the last block, joined with enough of this one
        // to finish any frame that starts among them.
        const std::size_t kept = pending_.size();
        const std::size_t joined = std::min<std::size_t>(bytes.size(), 2 * kRtcmMaxFrame);
        pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(joined));
        const std::size_t i = scan(pending_.data(), pending_.size(), kept);
        if (dating_) return true;
        if (i < kept) {  // this block was too short to finish it
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
            return false;
        }
        pending_.clear();
        bytes = bytes.subspan(std::min(i - kept, bytes.size()));
    }
    const std::size_t i = scan(bytes.data(), bytes.size(), bytes.size());
    pending_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end());
    return dating_.has_value();
}

void RtcmDateScanner::onFrame(std::span<const u8> frame) {
    if (frame.size() < 13) return;  // no epoch field
    const int number = static_cast<int>(frameBits(frame, 24, 12));
    if (isAnchor(number)) {
        if (!decoder_) decoder_ = std::make_unique<Decoder>(*this);
        decoder_->hub.feed(frame);
        return;
    }
    const bool glonass = (number >= 1009 && number <= 1012) || number / 10 == 108;
    i64 ms = frameBits(frame, 48, glonass && number < 1071 ? 27 : 30);
    if (glonass) ms &= 0x7FFFFFF;  // MSM: the day of week goes
    if (number / 10 == 112) ms = (ms + kBeidouToGpsS * 1000) % (kWeekS * 1000);
    onObservation(glonass, glonass ? ms % kDayMs : ms % (kWeekS * 1000));
}

// GPS-timed messages step by their time of week: forward across any pause
// inside the week, back by up to a minute. GLONASS times of day step to the
// nearest time (a GLONASS-only stream pausing half a day or more is dated
// by the fallback of its content).
void RtcmDateScanner::onObservation(bool glonass, i64 ms) {
    Track& t = glonass ? glonass_ : gps_;
    if (t.seen) {
        const i64 period = glonass ? kDayMs : kWeekS * 1000;
        const i64 back = glonass ? kDayMs / 2 : kBackStepMs;
        i64 step = util::euclidMod(ms - t.lastMs, period);
        if (step >= period - back) step -= period;
        t.elapsedMs += step;
    }
    t.seen = true;
    t.lastMs = ms;
    if (anchor_ && !dating_) date(*anchor_);
}

void RtcmDateScanner::onAnchor(const Anchor& anchor) {
    if (dating_ || anchor_) return;
    anchor_ = anchor;
    if (gps_.seen || glonass_.seen) date(anchor);
}

// The observation nearest the anchor takes the anchor's day; the first one
// lies the followed time before it.
void RtcmDateScanner::date(const Anchor& anchor) {
    const Track& t = gps_.seen ? gps_ : glonass_;
    i64 tod = t.lastMs % kDayMs;
    if (!gps_.seen) tod = util::euclidMod(tod - kMoscowOffsetMs + anchor.leapSeconds * 1000, kDayMs);
    const i64 first = nearestWithTimeOfDay(anchor.gpsSeconds, static_cast<i32>(tod)) - t.elapsedMs;
    dating_ = RtcmFileDating{gpsDate(util::floorDiv(first, 1000)), anchor.leapSeconds};
}

}  // namespace decoders
