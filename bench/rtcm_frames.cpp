// Benchmark: RTCM 3 framing through the decoder hub. The file is read into
// memory, then fed to a hub in 64 KB blocks (best of three runs); a message
// sink counts the frame headers per message number. Prints the counts, MB/s
// (wall and thread CPU time) and frames/s, and the CPU figure of the framing
// alone (driver and kernel without body decoders).
//   rtcm_frames FILE [--peer] [--date YYYY/MM/DD]
// With --peer, Debian rtklib's convbin first converts the same file to
// RINEX in a child process (-r rtcm3 -tr DATE), timed beside our run. The
// date defaults to 2019/10/17, the day of ublox-zed-f9t-rtcm3.log.
// make_rtcm builds the ~100 MB input from that capture.

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "bench_util.h"
#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/stream/decoder_hub.h"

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

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    bool peer = false;
    std::string date = "2019/10/17";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--peer") == 0) peer = true;
        else if (std::strcmp(argv[i], "--date") == 0 && i + 1 < argc) date = argv[++i];
        else path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "usage: %s FILE [--peer] [--date YYYY/MM/DD]\n", argv[0]);
        return 2;
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (bytes.empty()) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    const double mb = static_cast<double>(bytes.size()) / 1e6;
    const std::span<const std::uint8_t> input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());

    if (peer) {
        if (!bench::peerInstalled("convbin")) {
            std::printf("peer not installed, skipped\n");
        } else {
            char dir[] = "/tmp/rtcm_frames_XXXXXX";
            if (mkdtemp(dir)) {
                const std::string out = std::string(dir) + "/out.obs";
                const bench::PeerRun r =
                    bench::runPeer("convbin", {"-r", "rtcm3", "-tr", date, "00:00:00", "-o", out, path});
                if (r.ran)
                    std::printf("peer=convbin seconds=%.3f mbps=%.1f peak_rss_mb=%.1f\n", r.seconds,
                                r.seconds > 0 ? mb / r.seconds : 0.0, r.peakRssMb);
                else std::printf("peer=convbin failed\n");
                std::remove(out.c_str());
                rmdir(dir);
            }
        }
    }

    // Best of three runs, each through a fresh hub; wall time and the
    // thread's CPU time (the machine may be shared).
    FrameCounter counter;
    double seconds = 0, cpuSeconds = 0;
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
        if (run == 0 || wall < seconds) seconds = wall;
        if (run == 0 || cpu < cpuSeconds) cpuSeconds = cpu;
    }

    // Framing alone: the same blocks through the driver and a kernel that
    // reports headers and decodes no bodies.
    double framingCpu = 0;
    std::uint64_t framingFrames = 0;
    for (int run = 0; run < 3; ++run) {
        HeaderCounter client;
        FramingOnlyKernel kernel(&client);
        decoders::DecoderDriver driver{&kernel, 0};
        const double cpu0 = threadCpuSeconds();
        for (std::size_t at = 0; at < bytes.size(); at += kBlock)
            driver.feed(input.subspan(at, std::min(kBlock, bytes.size() - at)));
        const double cpu = threadCpuSeconds() - cpu0;
        if (run == 0 || cpu < framingCpu) framingCpu = cpu;
        framingFrames = client.goodFrames;
    }

    for (const auto& [number, count] : counter.good)
        std::printf("msg %d good %llu\n", number, static_cast<unsigned long long>(count));
    for (const auto& [number, count] : counter.bad)
        std::printf("msg %d bad %llu\n", number, static_cast<unsigned long long>(count));
    const double frames = static_cast<double>(counter.goodFrames);
    std::printf(
        "seconds=%.3f cpu_seconds=%.3f mb=%.1f mbps=%.1f cpu_mbps=%.1f frames=%llu frames_per_s=%.0f bad=%llu "
        "posts=%llu framing_cpu_mbps=%.1f framing_frames=%llu peak_rss_mb=%.1f\n",
        seconds, cpuSeconds, mb, seconds > 0 ? mb / seconds : 0.0, cpuSeconds > 0 ? mb / cpuSeconds : 0.0,
        static_cast<unsigned long long>(counter.goodFrames), seconds > 0 ? frames / seconds : 0.0,
        static_cast<unsigned long long>(counter.badFrames), static_cast<unsigned long long>(counter.posts),
        framingCpu > 0 ? mb / framingCpu : 0.0, static_cast<unsigned long long>(framingFrames), bench::peakRssMb());
    return 0;
}
