// Cross-checks the loader's decoding of a receiver log against RTKLIB's
// convbin: convbin converts FILE to RINEX observations, our RINEX loader reads
// them into channel 0, and FILE goes through the loader into channel 1 (time-
// only inputs are dated from channel 0, as the loader does). Epochs are
// matched by time; for every satellite and signal slot that both channels
// hold, code, phase, Doppler and SNR are compared where both carry them.
//   xcheck [--type N] [--date YYYY-MM-DD] FILE
// --type: source type code of FILE (14 UBX, 8 RTCM 3, 12 BINEX; default 14).
// --date: the approximate date convbin needs for time-only logs (-tr).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"
#include "decoders/input_loader.h"
#include "model/signal_catalog.h"
#include "model/workspace.h"

namespace {

using model::EpochRecord;
using model::SatEntry;
using model::SignalEntry;

// Gives convbin's -r name for a source type. A type without one yields nullptr, which main answers
// with the usage text and exit status 2.
const char* convbinFormat(int type) {
    switch (type) {
        case model::SourceType::kUblox: return "ubx";
        case model::SourceType::kRtcm3: return "rtcm3";
        case model::SourceType::kBinex: return "binex";
        default: return nullptr;
    }
}

// Days from 1970-01-01 of a civil date.
long long daysFromCivil(int y, int m, int d) {
    // January and February count as months 10 and 11 of the year before, so a leap day falls at
    // the end of the counted year and the month formula needs no leap-year case.
    y -= m <= 2;
    // C++ division rounds towards zero, so a negative year is shifted by 399 first to land in the
    // 400-year era below it.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the count from 0000-03-01 to 1970-01-01. For
    // 2019-10-17: era 5, yoe 19, doy 230, doe 7169, so 730485 + 7169 - 719468 = 18186.
    return era * 146097 + doe - 719468;
}

// Time of an epoch in ms on one scale; an undated epoch counts days in its
// day field.
long long epochMs(const EpochRecord& e) {
    // A year of 0 marks an undated epoch. Dated and undated times lie far apart on this scale, so
    // epochs of the two channels can match only when both are dated or both are not.
    const model::EpochTime& t = e.time;
    const long long day = t.year != 0 ? daysFromCivil(t.year, t.month, t.day) : t.day;
    return day * 86400000LL + t.msOfDay;
}

std::string satName(const SatEntry& s) {
    // Indexed by the system code; codes of 7 and above are clamped to the '?' at the end instead
    // of reading past the letters.
    static constexpr char kLetters[] = "GRSJECI?";
    int prn = s.prn;
    // QZSS numbers above 192 are brought down to the two-digit form, so 193 prints as J01.
    if (s.system == model::kSysQzss && prn > 192) prn -= 192;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d", kLetters[std::min<int>(s.system, 7)], prn);
    return buf;
}

// Running result for one kind of measurement. take() is fed the values both sides carry, while
// onlyPeer and onlyOurs are raised from outside, by the sides lambda in main.
struct Worst {
    double diff = 0;
    std::string where;
    long long compared = 0;
    long long above = 0;     // differences above the tolerance
    long long onlyPeer = 0;  // signals both hold with the value in convbin's RINEX only
    long long onlyOurs = 0;
    void take(double d, double tolerance, const std::string& at) {
        ++compared;
        const double a = std::fabs(d);
        if (a > tolerance) ++above;
        // Magnitudes are compared but the signed difference is kept, so the report shows the
        // direction. Of equal magnitudes the first keeps its place, and if the differences are all
        // zero, where stays empty.
        if (a > std::fabs(diff)) {
            diff = d;
            where = at;
        }
    }
};

struct Sides {
    long long onlyPeer = 0;  // in convbin's RINEX only
    long long onlyOurs = 0;  // in our decoding only
};

// Keeps just the system letter of the satellite name, so the satellites of a system share one
// count per signal code.
std::string signalKey(const SatEntry& s, int slot) {
    return satName(s).substr(0, 1) + std::string(model::signalCode(slot));
}

// A signal counts when it carries a measurement (a RINEX reader may keep the
// blank fields of a satellite's line as a signal without flags).
const SignalEntry* findSignal(const SatEntry& s, int slot) {
    for (const SignalEntry& g : s.signalSpan())
        if (g.slot == slot && g.flags != 0) return &g;
    return nullptr;
}

// Counts by the same flags test as findSignal, so blank signals stay out of the totals for
// satellites that one side lacks.
int measuredSignals(const SatEntry& s) {
    int n = 0;
    for (const SignalEntry& g : s.signalSpan()) n += g.flags != 0;
    return n;
}

const SatEntry* findSat(const EpochRecord& e, const SatEntry& like) {
    for (const SatEntry& s : e.satellites())
        if (s.system == like.system && s.prn == like.prn) return &s;
    return nullptr;
}

}  // namespace

// Exit status is 2 for wrong usage and 0 otherwise, also when convbin is absent or differences are
// found; a caller has to read the printed figures.
int main(int argc, char** argv) {
    int type = model::SourceType::kUblox;
    std::string date;
    int arg = 1;
    // Options are taken in pairs of name and value, and an option is read only while another
    // argument follows it.
    while (arg + 1 < argc && argv[arg][0] == '-' && argv[arg][1] == '-') {
        const std::string_view a = argv[arg];
        if (a == "--type") type = std::atoi(argv[arg + 1]);
        else if (a == "--date") date = argv[arg + 1];
        else break;
        arg += 2;
    }
    const char* format = convbinFormat(type);
    if (arg >= argc || !format) {
        std::fprintf(stderr, "usage: %s [--type 14|8|12] [--date YYYY-MM-DD] FILE\n", argv[0]);
        return 2;
    }
    const std::string path = argv[arg];
    if (!bench::peerInstalled("convbin")) {
        std::printf("peer not installed, skipped\n");
        return 0;
    }

    // mkdtemp writes the final name into this array and returns a pointer to it, so the array must
    // outlive dir.
    char dirTemplate[] = "/tmp/xcheck_XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) {
        std::printf("no temporary folder\n");
        return 0;
    }
    const std::string rinexPath = std::string(dir) + "/peer.obs";
    // -od and -os make convbin write Doppler and SNR too; without them those two comparisons would
    // have no values on the peer's side.
    std::vector<std::string> args = {"-r", format, "-od", "-os"};
    if (!date.empty()) {
        std::string ymd = date;
        // convbin reads the -tr date with slashes, so 2019-10-17 becomes 2019/10/17.
        std::replace(ymd.begin(), ymd.end(), '-', '/');
        args.insert(args.end(), {"-tr", ymd, "0:0:0"});
    }
    args.insert(args.end(), {"-d", dir, "-o", rinexPath, path});
    const bench::PeerRun peer = bench::runPeer("convbin", args);

    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = 2;
    ws->job.syncLess = 1;  // no gap epochs
    model::setFixedTextTruncated(ws->job.inputs[0].path, rinexPath);
    model::setFixedTextTruncated(ws->job.inputs[1].path, path);
    ws->job.inputs[0].sourceType = model::SourceType::kRinex;
    ws->job.inputs[1].sourceType = static_cast<model::SourceTypeCode>(type);
    // Channel 0 has to be filled before channel 1 is loaded, since a time-only log takes its date
    // from it. If convbin did not run, the status is -1 and our own load still goes ahead.
    const int peerStatus = peer.ran ? decoders::loadInputFile(*ws, 0, model::SourceType::kRinex) : -1;
    const int ourStatus = decoders::loadInputFile(*ws, 1, static_cast<model::SourceTypeCode>(type));
    std::error_code ec;
    // The RINEX file is no longer needed once both loads have returned. With the error code, a
    // failed removal does not throw and the comparison continues.
    std::filesystem::remove_all(dir, ec);

    const model::ChannelRecord& theirs = ws->channels[0];
    const model::ChannelRecord& ours = ws->channels[1];
    std::printf("file %s type %s\n", path.c_str(), std::string(model::sourceTypeName(type)).c_str());
    std::printf("convbin: %s, RINEX load status %d, %zu epochs; ours: status %d, %zu epochs\n",
                peer.ran ? "ran" : "did not run", peerStatus, theirs.epochs.size(), ourStatus, ours.epochs.size());

    // These lists point into the workspace's epochs, so the channels must not be changed while the
    // lists are in use.
    std::vector<const EpochRecord*> a, b;
    for (const EpochRecord& e : theirs.epochs)
        if (e.positionType != model::PositionType::kGap) a.push_back(&e);
    for (const EpochRecord& e : ours.epochs)
        if (e.positionType != model::PositionType::kGap) b.push_back(&e);

    // convbin writes the receiver's own epoch (a clock-steered receiver's
    // rcvTow is a few microseconds off the second); ours may be moved to the
    // step. Match within 20 ms.
    constexpr long long kToleranceMs = 20;
    Worst code, phase, doppler, snr;
    long long halfCycle = 0;
    Sides epochs, sats, signals;
    long long matched = 0, satPairs = 0, signalPairs = 0;
    std::map<std::string, long long> onlyPeerBySignal, onlyOursBySignal;  // by system letter and code
    std::size_t i = 0, j = 0;
    // Merges the two lists in step, which relies on both being in time order. With a at 1000 ms, b
    // at 1020 ms is a match, while b at 1021 ms makes a an epoch of convbin only and advances a
    // alone.
    while (i < a.size() || j < b.size()) {
        if (j >= b.size() || (i < a.size() && epochMs(*a[i]) < epochMs(*b[j]) - kToleranceMs)) {
            ++epochs.onlyPeer;
            ++i;
            continue;
        }
        // Here j is within b, because the branch above has taken the case where b is used up; past
        // this test both indexes are valid.
        if (i >= a.size() || epochMs(*b[j]) < epochMs(*a[i]) - kToleranceMs) {
            ++epochs.onlyOurs;
            ++j;
            continue;
        }
        const EpochRecord& ea = *a[i++];
        const EpochRecord& eb = *b[j++];
        ++matched;
        char when[32];
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %09.3f", ea.time.year, ea.time.month, ea.time.day,
                      ea.time.msOfDay / 1000.0);
        // The first pass goes over convbin's satellites: it compares the shared signals and counts
        // those we lack. A missing satellite also adds its measured signals to the signal counts.
        for (const SatEntry& sa : ea.satellites()) {
            const SatEntry* sb = findSat(eb, sa);
            if (!sb) {
                ++sats.onlyPeer;
                signals.onlyPeer += measuredSignals(sa);
                for (const SignalEntry& ga : sa.signalSpan())
                    if (ga.flags) ++onlyPeerBySignal[signalKey(sa, ga.slot)];
                continue;
            }
            ++satPairs;
            for (const SignalEntry& ga : sa.signalSpan()) {
                if (ga.flags == 0) continue;
                const SignalEntry* gb = findSignal(*sb, ga.slot);
                if (!gb) {
                    ++signals.onlyPeer;
                    ++onlyPeerBySignal[signalKey(sa, ga.slot)];
                    continue;
                }
                ++signalPairs;
                const std::string at =
                    std::string(when) + " " + satName(sa) + " " + std::string(model::signalCode(ga.slot));
                const model::u8 both = ga.flags & gb->flags;
                // For a signal both sides hold, counts a measurement that just one of them
                // carries. Such a value is not compared.
                auto sides = [&](Worst& w, model::u8 flag) {
                    if ((ga.flags & flag) && !(gb->flags & flag)) ++w.onlyPeer;
                    if (!(ga.flags & flag) && (gb->flags & flag)) ++w.onlyOurs;
                };
                sides(code, model::SignalFlags::kCode);
                sides(phase, model::SignalFlags::kPhase);
                sides(doppler, model::SignalFlags::kDoppler);
                sides(snr, model::SignalFlags::kSnr);
                // Differences are ours minus convbin's. RINEX observations have three decimals, so
                // rounding alone can shift a value by 0.0005; a difference of 0.0012 passes and
                // 0.002 counts as beyond tolerance.
                if (both & model::SignalFlags::kCode) code.take(gb->code - ga.code, 0.0015, at);
                if (both & model::SignalFlags::kPhase) {
                    const double d = gb->phase - ga.phase;
                    // A difference of -0.5004 is 0.0004 from half a cycle and is counted here; 1.5
                    // is not. The same difference still goes to take() and counts as beyond
                    // tolerance.
                    if (std::fabs(std::fabs(d) - 0.5) < 0.0015) ++halfCycle;
                    phase.take(d, 0.0015, at);
                }
                if (both & model::SignalFlags::kDoppler) doppler.take(gb->doppler - ga.doppler, 0.0015, at);
                if (both & model::SignalFlags::kSnr) snr.take(gb->snr - ga.snr, 0.5, at);
            }
        }
        // The second pass counts only what convbin lacks. Shared signals were compared in the
        // first pass, so they are not counted again.
        for (const SatEntry& sb : eb.satellites()) {
            const SatEntry* sa = findSat(ea, sb);
            if (!sa) {
                ++sats.onlyOurs;
                signals.onlyOurs += measuredSignals(sb);
                for (const SignalEntry& gb : sb.signalSpan())
                    if (gb.flags) ++onlyOursBySignal[signalKey(sb, gb.slot)];
                continue;
            }
            for (const SignalEntry& gb : sb.signalSpan())
                if (gb.flags != 0 && !findSignal(*sa, gb.slot)) {
                    ++signals.onlyOurs;
                    ++onlyOursBySignal[signalKey(sb, gb.slot)];
                }
        }
    }

    std::printf("epochs matched %lld, convbin only %lld, ours only %lld\n", matched, epochs.onlyPeer, epochs.onlyOurs);
    std::printf("satellites matched %lld, convbin only %lld, ours only %lld\n", satPairs, sats.onlyPeer, sats.onlyOurs);
    std::printf("signals matched %lld, convbin only %lld, ours only %lld\n", signalPairs, signals.onlyPeer,
                signals.onlyOurs);
    // Prints nothing for an empty map; otherwise the map's key order groups the signals by system
    // letter.
    auto bySignal = [](const char* side, const std::map<std::string, long long>& m) {
        if (m.empty()) return;
        std::printf("signals %s by system and code:", side);
        for (const auto& [key, n] : m) std::printf(" %s %lld", key.c_str(), n);
        std::printf("\n");
    };
    bySignal("convbin only", onlyPeerBySignal);
    bySignal("ours only", onlyOursBySignal);
    // The difference is printed with its sign here, whereas the key=value line below gives
    // magnitudes.
    auto line = [](const char* name, const Worst& w, const char* unit) {
        std::printf(
            "%-8s compared %lld, beyond tolerance %lld, largest difference %.6f %s%s%s; "
            "convbin only %lld, ours only %lld\n",
            name, w.compared, w.above, w.diff, unit, w.where.empty() ? "" : " at ", w.where.c_str(), w.onlyPeer,
            w.onlyOurs);
    };
    line("code", code, "m");
    line("phase", phase, "cycles");
    std::printf("phase differences of half a cycle: %lld\n", halfCycle);
    line("doppler", doppler, "Hz");
    line("snr", snr, "dB-Hz");
    std::printf(
        "epochs=%lld peer_only_epochs=%lld our_only_epochs=%lld signals=%lld peer_only_signals=%lld "
        "our_only_signals=%lld code_max=%.6f phase_max=%.6f doppler_max=%.6f snr_max=%.3f "
        "code_beyond=%lld phase_beyond=%lld doppler_beyond=%lld snr_beyond=%lld half_cycles=%lld\n",
        matched, epochs.onlyPeer, epochs.onlyOurs, signalPairs, signals.onlyPeer, signals.onlyOurs,
        std::fabs(code.diff), std::fabs(phase.diff), std::fabs(doppler.diff), std::fabs(snr.diff), code.above,
        phase.above, doppler.above, snr.above, halfCycle);
    return 0;
}
