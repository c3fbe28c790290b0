// Benchmark helper: writes a RINEX 3 observation file as Compact RINEX 3.0
// (third-order differences, text-differenced epoch lines and flags), so that
// reading a compact file can be timed against its plain twin. Prints the
// sizes.

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "rinex/in_text_file.h"
#include "rinex/obs_reader.h"

namespace {

struct Encoder {
    std::array<long long, 4> d{};
    int count = 0;
    bool active = false;

    // The text of one field for value x, restarting the arc when asked.
    std::string put(long long x, bool restart) {
        if (restart || !active) {
            active = true;
            count = 0;
            d = {};
            d[0] = x;
            if (count < 3) ++count;
            return "3&" + std::to_string(x);
        }
        long long e = x;
        for (int k = 0; k < count; ++k) {
            const long long next = e - d[static_cast<std::size_t>(k)];
            d[static_cast<std::size_t>(k)] = e;
            e = next;
        }
        d[static_cast<std::size_t>(count)] = e;
        if (count < 3) ++count;
        return std::to_string(e);
    }
};

struct SatState {
    std::vector<Encoder> fields;
    std::string flags;
};

std::string diffText(const std::string& old, const std::string& now) {
    std::string out(std::max(old.size(), now.size()), ' ');
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char o = i < old.size() ? old[i] : ' ';
        const char n = i < now.size() ? now[i] : ' ';
        if (o == n) continue;
        out[i] = n == ' ' ? '&' : n;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

char flagChar(int v) { return v > 0 && v <= 9 ? static_cast<char>('0' + v) : ' '; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_crx IN.rnx OUT.crx\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) return 1;
    std::fprintf(out, "%-20s%-20s%-20s%s\n", "3.0", "COMPACT RINEX FORMAT", "", "CRINEX VERS   / TYPE");
    std::fprintf(out, "%-40s%-20s%s\n", "make_crx", "", "CRINEX PROG / DATE");
    {
        rinex::InTextFile head;
        if (!head.open(argv[1])) return 1;
        for (;;) {
            const std::string_view line = head.readLine();
            std::fprintf(out, "%.*s\n", static_cast<int>(line.size()), line.data());
            if (head.isEof() || (line.size() >= 73 && line.substr(60, 13) == "END OF HEADER")) break;
        }
    }
    rinex::TextFile file;
    rinex::ObsFileParser parser;
    rinex::ObsHeader header;
    if (!file.open(argv[1]) || !rinex::readObsHeader(parser, file, header)) {
        std::fprintf(stderr, "%s\n", file.errorReport().c_str());
        return 1;
    }
    rinex::ObsData epoch;
    std::string previousLine;
    Encoder clock;
    std::unordered_map<int, SatState> sats;
    std::unordered_map<int, SatState> nextSats;
    long long epochs = 0;
    char buf[128];
    while (!file.isEof()) {
        if (!rinex::readObsEpoch(parser, file, epoch, header)) continue;
        std::snprintf(buf, sizeof buf, "> %4d %02d %02d %02d %02d%11.7f  %d%3zu      ", epoch.year, epoch.month,
                      epoch.day, epoch.hour, epoch.minute, epoch.second, epoch.epochFlag, epoch.satellites.size());
        std::string line = buf;
        for (const auto& sat : epoch.satellites) {
            const int number = sat.prn - (sat.system == 'S' ? 100 : sat.system == 'J' ? 192 : 0);
            std::snprintf(buf, sizeof buf, "%c%02d", sat.system, number);
            line += buf;
        }
        std::fprintf(out, "%s\n", epochs == 0 ? line.c_str() : diffText(previousLine, line).c_str());
        previousLine = line;
        if (epoch.hasClockOffset())
            std::fprintf(out, "%s\n", clock.put(std::llround(epoch.clockOffset * 1e12), false).c_str());
        else {
            clock.active = false;
            std::fprintf(out, "\n");
        }
        nextSats.clear();
        for (const auto& sat : epoch.satellites) {
            const int key = sat.prn * 256 + sat.system;
            auto found = sats.find(key);
            const bool known = found != sats.end();
            SatState state = known ? std::move(found->second) : SatState{};
            state.fields.resize(sat.values.size());
            std::string text;
            std::string flags;
            for (std::size_t k = 0; k < sat.values.size(); ++k) {
                const rinex::ObsValue& v = sat.values[k];
                if (v.isPresent()) {
                    text += state.fields[k].put(std::llround(v.value * 1000.0), !known);
                } else {
                    state.fields[k].active = false;
                }
                text += ' ';
                flags += flagChar(v.lli);
                flags += flagChar(v.ssi);
            }
            text += diffText(known ? state.flags : std::string(), flags);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            state.flags = flags;
            std::fprintf(out, "%s\n", text.c_str());
            nextSats.emplace(key, std::move(state));
        }
        sats.swap(nextSats);
        ++epochs;
    }
    const long outSize = std::ftell(out);
    std::fclose(out);
    std::printf("epochs=%lld in_mb=%.1f out_mb=%.1f\n", epochs, static_cast<double>(file.size()) / 1e6,
                static_cast<double>(outSize) / 1e6);
    return 0;
}
