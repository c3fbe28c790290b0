// Benchmark: RTCM 3 framing through the decoder hub. The file is read into
// memory, then fed to a hub in 64 KB blocks; a message sink counts the frame
// headers per message number. Prints the counts, MB/s and frames/s.
//   rtcm_frames FILE [--peer] [--date YYYY/MM/DD]
// With --peer, Debian rtklib's convbin first converts the same file to
// RINEX in a child process (-r rtcm3 -tr DATE), timed beside our run. The
// date defaults to 2019/10/17, the day of ublox-zed-f9t-rtcm3.log.
// make_rtcm builds the ~100 MB input from that capture.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_util.h"
#include "decoders/decoder_hub.h"
#include "decoders/rtcm3_client.h"
#include "decoders/rtcm3_decoder.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;

class FrameCounter : public decoders::IMessageSink {
public:
    void onMessage(const decoders::HubMessage& m) override {
        ++posts;
        if (m.kinds.rtcm != decoders::RtcmKind::Header) return;
        const auto* h = static_cast<const decoders::RtcmFrameHeader*>(m.message);
        auto& slot = m.good ? good[h->msgNumber] : bad[h->msgNumber];
        ++slot;
        ++(m.good ? goodFrames : badFrames);
    }
    std::map<int, std::uint64_t> good, bad;
    std::uint64_t goodFrames = 0, badFrames = 0, posts = 0;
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
                else
                    std::printf("peer=convbin failed\n");
                std::remove(out.c_str());
                rmdir(dir);
            }
        }
    }

    decoders::DecoderHub hub;
    const std::int32_t streams[1] = {static_cast<std::int32_t>(decoders::DecoderStreamType::Rtcm3)};
    hub.open(nullptr, streams, 1);
    FrameCounter counter;
    hub.setMessageSink(&counter);
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < bytes.size(); at += kBlock)
        hub.feed(bytes.data() + at, std::min(kBlock, bytes.size() - at), nullptr);
    const double seconds = bench::secondsSince(t0);

    for (const auto& [number, count] : counter.good) std::printf("msg %d good %llu\n", number, static_cast<unsigned long long>(count));
    for (const auto& [number, count] : counter.bad) std::printf("msg %d bad %llu\n", number, static_cast<unsigned long long>(count));
    const double frames = static_cast<double>(counter.goodFrames);
    std::printf("seconds=%.3f mb=%.1f mbps=%.1f frames=%llu frames_per_s=%.0f bad=%llu posts=%llu peak_rss_mb=%.1f\n",
                seconds, mb, seconds > 0 ? mb / seconds : 0.0, static_cast<unsigned long long>(counter.goodFrames),
                seconds > 0 ? frames / seconds : 0.0, static_cast<unsigned long long>(counter.badFrames),
                static_cast<unsigned long long>(counter.posts), bench::peakRssMb());
    return 0;
}
