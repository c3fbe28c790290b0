// Epoch store: appends a day at 1 Hz of 33 satellites with 3 signals each to
// six channels, then builds the common epoch index on the time grid. Prints
// peak resident memory per signal entry, time per appended satellite and the
// index build time.
//
//   epoch_store [channels] [epochs]   (1..6, default 6; epochs per channel,
//                                      default 86400: a day at 1 Hz)
//
// Running it with fewer epochs shows how the index build time scales.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "model/epoch_index.h"
#include "model/workspace.h"

using namespace model;

namespace {

constexpr int kDayEpochs = 86'400;
constexpr int kSats = 33;
constexpr int kSignalsPerSat = 3;

long peakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// User and system CPU seconds of the process.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    int channelCount = argc > 1 ? std::atoi(argv[1]) : kChannelCount;
    if (channelCount < 1 || channelCount > kChannelCount) channelCount = kChannelCount;
    int epochs = argc > 2 ? std::atoi(argv[2]) : kDayEpochs;
    if (epochs < 2 || epochs > 10 * kDayEpochs) epochs = kDayEpochs;

    const long rssStartKb = peakRssKb();
    auto ws = std::make_unique<Workspace>();

    std::vector<SatEntry> sats(kSats);
    std::vector<SignalEntry> signals(kSats * kSignalsPerSat);
    double appendSeconds = 0;
    const double cpu0 = cpuSeconds();
    for (int c = 0; c < channelCount; ++c) {
        ChannelRecord& ch = ws->channels[static_cast<std::size_t>(c)];
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < epochs; ++k) {
            EpochRecord e;
            // Channel c starts c seconds later; a whole day runs past midnight.
            const int t = (k + c) * 1000;
            const int ms = t % 86'400'000;
            e.time.valid = 1;
            e.time.msOfDay = ms;
            e.time.hour = static_cast<u8>(ms / 3'600'000);
            e.time.minute = static_cast<u8>(ms / 60'000 % 60);
            e.time.second = static_cast<f32>(ms % 60'000) / 1000.0f;
            e.time.year = 2024;
            e.time.month = 5;
            e.time.day = static_cast<u8>(3 + t / 86'400'000);
            e.latitude = 0.9;
            e.longitude = 0.2;
            e.positionType = PositionType::kSingle;
            for (int s = 0; s < kSats; ++s) {
                SatEntry& sat = sats[static_cast<std::size_t>(s)];
                sat = SatEntry{};
                sat.system = static_cast<SatSystemId>(s % 4 == 3 ? kSysGalileo : kSysGps);
                sat.prn = static_cast<u8>(s + 1);
                sat.gloFreq = kGloFreqUnknown;
                sat.signalCount = kSignalsPerSat;
                for (int g = 0; g < kSignalsPerSat; ++g) {
                    SignalEntry& sig = signals[static_cast<std::size_t>(s * kSignalsPerSat + g)];
                    sig.slot = static_cast<SignalSlot>(1 + g * 19);
                    sig.flags = 0xf;
                    sig.snr = 45.0f;
                    sig.code = 2.2e7 + k;
                    sig.phase = 1.1e8 + k;
                    sig.doppler = -1200.0 + c;
                }
            }
            e.assignSatellites(sats, signals);
            if (!appendEpoch(ch, std::move(e))) {
                std::fprintf(stderr, "append failed\n");
                return 1;
            }
        }
        appendSeconds += secondsSince(t0);
        ch.firstEpochTime = ch.epochs.front().time;
        ch.lastEpochTime = ch.epochs.back().time;
    }
    const long rssAfterAppendKb = peakRssKb();
    const double appendCpu = cpuSeconds() - cpu0;

    auto t1 = std::chrono::steady_clock::now();
    ws->epochIndex.attachChannels(ws->channels, channelCount);
    const int status = ws->epochIndex.buildEpochIndexByTime();
    const double indexSeconds = secondsSince(t1);
    const std::size_t timeRows = ws->epochIndex.rows().size();
    std::size_t placed = 0;
    for (const EpochIndexRow& r : ws->epochIndex.rows())
        for (int c = 0; c < channelCount; ++c) placed += r.epoch[static_cast<std::size_t>(c)] != kNoEpoch;

    t1 = std::chrono::steady_clock::now();
    const int statusPos = ws->epochIndex.buildEpochIndexByPosition();
    const double indexPosSeconds = secondsSince(t1);

    const long rssPeakKb = peakRssKb();
    const double signalEntries = static_cast<double>(channelCount) * epochs * kSats * kSignalsPerSat;
    const double satEntries = static_cast<double>(channelCount) * epochs * kSats;
    const double bytesPerSignal = static_cast<double>(rssAfterAppendKb) * 1024.0 / signalEntries;
    const double bytesPerSignalAll = static_cast<double>(rssPeakKb) * 1024.0 / signalEntries;
    const double nsPerSat = appendSeconds * 1e9 / satEntries;
    const double nsPerIndexedEpoch = indexSeconds * 1e9 / (static_cast<double>(channelCount) * epochs);

    std::printf("channels %d, epochs per channel %d, satellites %.0f, signal entries %.0f\n", channelCount,
                epochs, satEntries, signalEntries);
    std::printf("sizeof EpochRecord %zu, SatEntry %zu, SignalEntry %zu\n", sizeof(EpochRecord), sizeof(SatEntry),
                sizeof(SignalEntry));
    std::printf("peak RSS at start %.1f MB, after appending %.1f MB, after index %.1f MB\n", rssStartKb / 1024.0,
                rssAfterAppendKb / 1024.0, rssPeakKb / 1024.0);
    std::printf("append %.3f s wall, %.3f s CPU (%.1f ns per satellite; first touch of fresh pages dominates)\n",
                appendSeconds, appendCpu, nsPerSat);
    std::printf("index by time: status %d, %zu rows, %zu epochs placed, %.4f s; by position: status %d, %zu rows, "
                "%.4f s\n",
                status, timeRows, placed, indexSeconds, statusPos, ws->epochIndex.rows().size(), indexPosSeconds);
    std::printf("bytes_per_signal=%.2f bytes_per_signal_with_index=%.2f ns_per_sat=%.1f index_by_time_s=%.4f "
                "index_by_position_s=%.4f index_ns_per_epoch=%.1f peak_rss_mb=%.1f channels=%d epochs=%d signals=%.0f\n",
                bytesPerSignal, bytesPerSignalAll, nsPerSat, indexSeconds, indexPosSeconds, nsPerIndexedEpoch,
                rssPeakKb / 1024.0,
                channelCount, epochs * channelCount, signalEntries);
    return status == 0 && statusPos == 0 ? 0 : 1;
}
