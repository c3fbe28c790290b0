// Benchmark: RTCM 3 framing through the decoder hub. The file is read into
// memory, then fed to a hub in 64 KB blocks (best of three runs); a message
// sink counts the frame headers per message number. Prints the counts, MB/s
// (wall and thread CPU time) and frames/s, and the CPU figure of the framing
// alone (driver and kernel without body decoders).
//   rtcm_frames [FILE] [--peer] [--date YYYY/MM/DD] [--write-runs DIR]
// With --peer, Debian rtklib's convbin first converts the same file to
// RINEX in a child process (-r rtcm3 -tr DATE), timed beside our run. The
// date defaults to 2019/10/17, the day of ublox-zed-f9t-rtcm3.log.
// make_rtcm builds the ~100 MB input from that capture.
//
// Then runs of false frame starts, 30 MB each, written as files: 'D3 03 FF'
// repeated (every third byte a candidate of the longest length), 'D3 0x yy'
// headers with random x (0-3) and yy (candidates of random lengths), and
// for comparison 0xD3 alone (no candidate: its reserved bits are set). Each
// is loaded as an RTCM 3 input (best of three; d303ff_mbps,
// random_header_mbps, d3_run_mbps) and framed through a hub
// (d303ff_hub_mbps, random_header_hub_mbps); with --peer, convbin converts
// the two files of false starts. --write-runs keeps the files in DIR.

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench_util.h"
#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_conversion.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/stream/decoder_hub.h"
#include "model/channel.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class FrameCounter : public decoders::IMessageSink {
public:
    void onMessage(const decoders::HubMessage& m) override {
        ++posts;
        if (m.kinds.rtcm != decoders::RtcmKind::Header) return;
        const decoders::RtcmFrameHeader* h = m.rtcm ? m.rtcm->header : nullptr;
        if (h == nullptr) return;
        auto& slot = m.good ? good[h->msgNumber] : bad[h->msgNumber];
        ++slot;
        ++(m.good ? goodFrames : badFrames);
    }
    std::map<int, std::uint64_t> good, bad;
    std::uint64_t goodFrames = 0, badFrames = 0, posts = 0;
};

// Frame headers only: the kernel without its body decoders, for the
// framing figure alone.
class HeaderCounter final : public decoders::RTC3_Decoder_Client {
public:
    void reset() override {}
    void onHeader(const decoders::RtcmFrameHeader*, bool good) override { ++(good ? goodFrames : badFrames); }
    void onMsm(const decoders::RtcmMsmMsg*, bool) override {}
    void onRtcm1001(const decoders::Rtcm1001Msg*, bool) override {}
    void onRtcm1002(const decoders::Rtcm1002Msg*, bool) override {}
    void onRtcm1003(const decoders::Rtcm1003Msg*, bool) override {}
    void onRtcm1004(const decoders::Rtcm1004Msg*, bool) override {}
    void onRtcm1009(const decoders::Rtcm1009Msg*, bool) override {}
    void onRtcm1010(const decoders::Rtcm1010Msg*, bool) override {}
    void onRtcm1011(const decoders::Rtcm1011Msg*, bool) override {}
    void onRtcm1012(const decoders::Rtcm1012Msg*, bool) override {}
    void onRtcm1005(const decoders::Rtcm1005Msg*, bool) override {}
    void onRtcm1006(const decoders::Rtcm1006Msg*, bool) override {}
    void onRtcm1007(const decoders::Rtcm1007Msg*, bool) override {}
    void onRtcm1008(const decoders::Rtcm1008Msg*, bool) override {}
    void onRtcm1019(const decoders::Rtcm1019Msg*, bool) override {}
    void onRtcm1020(const decoders::Rtcm1020Msg*, bool) override {}
    void onRtcm1042(const decoders::Rtcm1042Msg*, bool) override {}
    void onRtcm1044(const decoders::Rtcm1044Msg*, bool) override {}
    void onRtcm1045(const decoders::RtcmGalEphMsg*, bool) override {}
    void onRtcm1046(const decoders::RtcmGalEphMsg*, bool) override {}
    void onRtcm1013(const decoders::Rtcm1013Msg*, bool) override {}
    void onRtcm1029(const decoders::Rtcm1029Msg*, bool) override {}
    void onRtcm1032(const decoders::Rtcm1032Msg*, bool) override {}
    void onRtcm1033(const decoders::Rtcm1033Msg*, bool) override {}
    void onSsrCombinedGps(const decoders::RtcmSsrCombinedMsg*, int, bool) override {}
    void onSsrCombinedGlo(const decoders::RtcmSsrCombinedMsg*, int, bool) override {}
    void onSsrCombinedGal(const decoders::RtcmSsrCombinedMsg*, int, bool) override {}
    void onSsrCombinedQzs(const decoders::RtcmSsrCombinedMsg*, int, bool) override {}
    void onSsrCombinedBds(const decoders::RtcmSsrCombinedMsg*, int, bool) override {}
    void onSsrOrbitGps(const decoders::RtcmSsrOrbitMsg*, bool) override {}
    void onSsrOrbitGlo(const decoders::RtcmSsrOrbitMsg*, bool) override {}
    void onSsrOrbitGal(const decoders::RtcmSsrOrbitMsg*, bool) override {}
    void onSsrOrbitQzs(const decoders::RtcmSsrOrbitMsg*, bool) override {}
    void onSsrOrbitBds(const decoders::RtcmSsrOrbitMsg*, bool) override {}
    void onSsrClockGps(const decoders::RtcmSsrClockMsg*, bool) override {}
    void onSsrClockGlo(const decoders::RtcmSsrClockMsg*, bool) override {}
    void onSsrClockGal(const decoders::RtcmSsrClockMsg*, bool) override {}
    void onSsrClockQzs(const decoders::RtcmSsrClockMsg*, bool) override {}
    void onSsrClockBds(const decoders::RtcmSsrClockMsg*, bool) override {}
    void onRtcm1230(const decoders::Rtcm1230Msg*, bool) override {}
    void on4091_102(const decoders::Rtcm4091PositionMsg*, bool) override {}
    void on4091_100(const decoders::Rtcm4091TextMsg*, bool) override {}
    void on4091_101(const decoders::Rtcm4091Sub101Msg*, bool) override {}
    void on4091_112(const decoders::Rtcm4091Sub112Msg*, bool) override {}
    std::uint64_t goodFrames = 0, badFrames = 0;
};

class FramingOnlyKernel final : public decoders::RTC3_Decoder {
public:
    using RTC3_Decoder::RTC3_Decoder;
    decoders::KernelStatus decodeFrame() override {
        headerCopy = header;
        client->onHeader(&headerCopy, true);
        return decoders::KernelStatus::Seek;
    }
};

// Hub runs over `bytes` in 64 KB blocks: best wall and thread CPU time of
// three, each through a fresh hub; `counter` keeps the last run's counts.
struct HubTimes {
    double seconds = 0, cpuSeconds = 0;
};
HubTimes timeHub(const std::vector<char>& bytes, FrameCounter& counter) {
    const std::span<const std::uint8_t> input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    HubTimes best;
    for (int run = 0; run < 3; ++run) {
        decoders::DecoderHub hub;
        const std::int32_t streams[1] = {static_cast<std::int32_t>(decoders::DecoderStreamType::Rtcm3)};
        hub.open(nullptr, streams, 1);
        counter = FrameCounter{};
        hub.setMessageSink(&counter);
        const double cpu0 = threadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < bytes.size(); at += kBlock)
            hub.feed(input.subspan(at, std::min(kBlock, bytes.size() - at)));
        const double wall = bench::secondsSince(t0);
        const double cpu = threadCpuSeconds() - cpu0;
        if (run == 0 || wall < best.seconds) best.seconds = wall;
        if (run == 0 || cpu < best.cpuSeconds) best.cpuSeconds = cpu;
    }
    return best;
}

// Framing alone: the same blocks through the driver and a kernel that
// reports headers and decodes no bodies; best CPU time of three.
double timeFraming(const std::vector<char>& bytes, std::uint64_t& frames) {
    const std::span<const std::uint8_t> input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        HeaderCounter client;
        FramingOnlyKernel kernel(&client);
        decoders::DecoderDriver driver{&kernel, 0};
        const double cpu0 = threadCpuSeconds();
        for (std::size_t at = 0; at < bytes.size(); at += kBlock)
            driver.feed(input.subspan(at, std::min(kBlock, bytes.size() - at)));
        const double cpu = threadCpuSeconds() - cpu0;
        if (run == 0 || cpu < best) best = cpu;
        frames = client.goodFrames;
    }
    return best;
}

double mbps(std::size_t bytes, double seconds) {
    return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0;
}

void runConvbin(const char* path, const std::string& date, const char* label, double mb) {
    if (!bench::peerInstalled("convbin")) {
        std::printf("peer not installed, skipped\n");
        return;
    }
    char dir[] = "/tmp/rtcm_frames_XXXXXX";
    if (!mkdtemp(dir)) return;
    const std::string out = std::string(dir) + "/out.obs";
    const bench::PeerRun r = bench::runPeer("convbin", {"-r", "rtcm3", "-tr", date, "00:00:00", "-o", out, path});
    if (r.ran)
        std::printf("peer=convbin input=%s seconds=%.3f mbps=%.1f peak_rss_mb=%.1f\n", label, r.seconds,
                    r.seconds > 0 ? mb / r.seconds : 0.0, r.peakRssMb);
    else std::printf("peer=convbin input=%s failed\n", label);
    std::remove(out.c_str());
    rmdir(dir);
}

std::vector<char> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The figures of FILE (its counts on lines of their own); the key=value
// part of the last line.
std::string fileFigures(const std::vector<char>& bytes) {
    FrameCounter counter;
    const HubTimes hub = timeHub(bytes, counter);
    std::uint64_t framingFrames = 0;
    const double framingCpu = timeFraming(bytes, framingFrames);
    for (const auto& [number, count] : counter.good)
        std::printf("msg %d good %llu\n", number, static_cast<unsigned long long>(count));
    for (const auto& [number, count] : counter.bad)
        std::printf("msg %d bad %llu\n", number, static_cast<unsigned long long>(count));
    const double frames = static_cast<double>(counter.goodFrames);
    char line[512];
    std::snprintf(line, sizeof line,
                  "seconds=%.3f cpu_seconds=%.3f mb=%.1f mbps=%.1f cpu_mbps=%.1f frames=%llu frames_per_s=%.0f "
                  "bad=%llu posts=%llu framing_cpu_mbps=%.1f framing_frames=%llu ",
                  hub.seconds, hub.cpuSeconds, static_cast<double>(bytes.size()) / 1e6, mbps(bytes.size(), hub.seconds),
                  mbps(bytes.size(), hub.cpuSeconds), static_cast<unsigned long long>(counter.goodFrames),
                  hub.seconds > 0 ? frames / hub.seconds : 0.0, static_cast<unsigned long long>(counter.badFrames),
                  static_cast<unsigned long long>(counter.posts), mbps(bytes.size(), framingCpu),
                  static_cast<unsigned long long>(framingFrames));
    return line;
}

// ---- Runs of false frame starts ------------------------------------------------

constexpr std::size_t kRunBytes = 30'000'000;

struct FalseStartRun {
    const char* key;   // figure name
    const char* file;  // file name
};
constexpr FalseStartRun kRuns[] = {
    {"d303ff", "d303ff.rtcm3"},
    {"random_header", "random_header.rtcm3"},
    {"d3_run", "d3_run.rtcm3"},
};

// The bytes of run k of kRuns.
std::vector<char> makeRun(std::size_t k) {
    std::vector<char> bytes(kRunBytes, '\xD3');
    if (k == 0) {
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = "\xD3\x03\xFF"[i % 3];
    } else if (k == 1) {
        std::mt19937 gen(1);
        for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
            bytes[i + 1] = static_cast<char>(gen() & 3u);
            bytes[i + 2] = static_cast<char>(gen() & 0xFFu);
        }
    }
    return bytes;
}

bool writeFile(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Best wall time of three loads of the file as an undated RTCM 3 input (its
// date looked for in its first bytes, then every block framed and
// converted); false when a load fails.
bool timeLoad(const std::string& path, double& seconds) {
    for (int run = 0; run < 3; ++run) {
        model::ChannelRecord channel;
        channel.fileSize = static_cast<model::i64>(std::filesystem::file_size(path));
        const auto t0 = std::chrono::steady_clock::now();
        if (!decoders::loadRtcmFile(channel, path)) return false;
        const double wall = bench::secondsSince(t0);
        if (run == 0 || wall < seconds) seconds = wall;
    }
    return true;
}

// The runs' figures for the last line; the files stay in `keepDir` when
// given, else in a temporary folder removed at the end.
std::string runFigures(const char* keepDir, bool peer, const std::string& date) {
    char tmp[] = "/tmp/rtcm_runs_XXXXXX";
    const std::string dir = keepDir ? keepDir : (mkdtemp(tmp) ? tmp : "");
    if (dir.empty()) return "runs=unwritten ";
    std::string figures;
    for (std::size_t k = 0; k < std::size(kRuns); ++k) {
        const FalseStartRun& r = kRuns[k];
        const std::vector<char> bytes = makeRun(k);
        const std::string path = dir + "/" + r.file;
        double seconds = 0;
        char part[160];
        if (!writeFile(path, bytes) || !timeLoad(path, seconds)) {
            std::snprintf(part, sizeof part, "%s_mbps=failed ", r.key);
        } else {
            FrameCounter counter;
            const HubTimes hub = timeHub(bytes, counter);
            std::snprintf(part, sizeof part, "%s_mbps=%.1f %s_hub_mbps=%.1f ", r.key, mbps(bytes.size(), seconds),
                          r.key, mbps(bytes.size(), hub.seconds));
            if (peer && std::strcmp(r.key, "d3_run") != 0) runConvbin(path.c_str(), date, r.key, 30.0);
        }
        figures += part;
        if (!keepDir) std::remove(path.c_str());
    }
    if (!keepDir) rmdir(dir.c_str());
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    const char* keepDir = nullptr;
    bool peer = false;
    std::string date = "2019/10/17";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--peer") == 0) peer = true;
        else if (std::strcmp(argv[i], "--date") == 0 && i + 1 < argc) date = argv[++i];
        else if (std::strcmp(argv[i], "--write-runs") == 0 && i + 1 < argc) keepDir = argv[++i];
        else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: %s [FILE] [--peer] [--date YYYY/MM/DD] [--write-runs DIR]\n", argv[0]);
            return 2;
        } else path = argv[i];
    }
    std::string last;
    if (path) {
        const std::vector<char> bytes = readFile(path);
        if (bytes.empty()) {
            std::fprintf(stderr, "cannot read %s\n", path);
            return 1;
        }
        if (peer) runConvbin(path, date, "file", static_cast<double>(bytes.size()) / 1e6);
        last = fileFigures(bytes);
    }
    last += runFigures(keepDir, peer, date);
    std::printf("%speak_rss_mb=%.1f\n", last.c_str(), bench::peakRssMb());
    return 0;
}
