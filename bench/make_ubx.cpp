// Benchmark helper: builds a large UBX log from a small one. The RXM-RAWX and
// NAV-CLOCK frames of IN are written again and again, each copy moved on in
// time by the span of the log (rcvTow and week of RXM-RAWX, iTOW of
// NAV-CLOCK; checksums rewritten), until OUT reaches SIZE megabytes.
//   make_ubx IN OUT [SIZE_MB] [SHIFT_S]
// SHIFT_S defaults to 654 s, the span of ublox-zed-f9p_hpg1.11.log.
// With --false-syncs, OUT holds nothing but false frame starts: the six
// header bytes of an RXM-RAWX announcing the longest payload a frame can
// have (8,184 bytes), again and again, so that every candidate spans some
// 1,360 others and none is a frame (SIZE_MB defaults to 8).
//   make_ubx --false-syncs OUT [SIZE_MB]

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Frame = std::vector<std::uint8_t>;

void setChecksum(Frame& f) {
    std::uint8_t a = 0, b = 0;
    for (std::size_t i = 2; i + 2 < f.size(); ++i) {
        a = static_cast<std::uint8_t>(a + f[i]);
        b = static_cast<std::uint8_t>(b + a);
    }
    f[f.size() - 2] = a;
    f[f.size() - 1] = b;
}

bool checksumGood(const std::uint8_t* p, std::size_t length) {
    std::uint8_t a = 0, b = 0;
    for (std::size_t i = 2; i < 6 + length; ++i) {
        a = static_cast<std::uint8_t>(a + p[i]);
        b = static_cast<std::uint8_t>(b + a);
    }
    return a == p[6 + length] && b == p[7 + length];
}

int writeFalseSyncs(const char* path, double sizeMb) {
    static constexpr std::uint8_t kHeader[6] = {0xB5, 0x62, 0x02, 0x15, 0xF8, 0x1F};
    const auto target = static_cast<std::size_t>(sizeMb * 1e6);
    std::vector<std::uint8_t> bytes(target);
    for (std::size_t i = 0; i < target; ++i) bytes[i] = kHeader[i % 6];
    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    std::printf("%zu false frame starts, %.1f MB written to %s\n", target / 6, target / 1e6, path);
    std::printf("false_syncs=%zu bytes=%zu\n", target / 6, target);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--false-syncs") == 0)
        return writeFalseSyncs(argv[2], argc > 3 ? std::atof(argv[3]) : 8.0);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IN OUT [SIZE_MB] [SHIFT_S]\n       %s --false-syncs OUT [SIZE_MB]\n", argv[0],
                     argv[0]);
        return 2;
    }
    const double sizeMb = argc > 3 ? std::atof(argv[3]) : 100.0;
    const double shift = argc > 4 ? std::atof(argv[4]) : 654.0;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::vector<Frame> frames;
    std::size_t rawx = 0;
    for (std::size_t i = 0; i + 8 <= log.size();) {
        if (log[i] != 0xB5 || log[i + 1] != 0x62) {
            ++i;
            continue;
        }
        const std::size_t length = log[i + 4] | static_cast<std::size_t>(log[i + 5]) << 8;
        if (i + 8 + length > log.size() || !checksumGood(&log[i], length)) {
            ++i;
            continue;
        }
        const std::uint8_t cls = log[i + 2], id = log[i + 3];
        const bool isRawx = cls == 0x02 && id == 0x15 && length >= 16;
        const bool isClock = cls == 0x01 && id == 0x22 && length >= 20;
        if (isRawx || isClock)
            frames.emplace_back(log.begin() + static_cast<std::ptrdiff_t>(i),
                                log.begin() + static_cast<std::ptrdiff_t>(i + 8 + length));
        rawx += isRawx;
        i += 8 + length;
    }
    std::size_t perCopy = 0;
    for (const Frame& f : frames) perCopy += f.size();
    if (perCopy == 0) {
        std::fprintf(stderr, "no RXM-RAWX or NAV-CLOCK frames in %s\n", argv[1]);
        return 1;
    }

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    const auto target = static_cast<std::size_t>(sizeMb * 1e6);
    std::size_t written = 0, copies = 0;
    for (; written + perCopy <= target || copies == 0; ++copies) {
        for (Frame f : frames) {
            std::uint8_t* payload = f.data() + 6;
            if (f[2] == 0x02) {
                double tow;
                std::uint16_t week;
                std::memcpy(&tow, payload, 8);
                std::memcpy(&week, payload + 8, 2);
                tow += shift * static_cast<double>(copies);
                while (tow >= 604800.0) {
                    tow -= 604800.0;
                    ++week;
                }
                std::memcpy(payload, &tow, 8);
                std::memcpy(payload + 8, &week, 2);
            } else {
                std::uint32_t itow;
                std::memcpy(&itow, payload, 4);
                const auto ms = static_cast<std::uint64_t>(std::llround(shift * 1000.0)) * copies;
                itow = static_cast<std::uint32_t>((itow + ms) % 604800000ULL);
                std::memcpy(payload, &itow, 4);
            }
            setChecksum(f);
            std::fwrite(f.data(), 1, f.size(), out);
        }
        written += perCopy;
    }
    std::fclose(out);
    std::printf("%zu frames (%zu RXM-RAWX) per copy, %zu copies, %zu epochs, %.1f MB written to %s\n", frames.size(),
                rawx, copies, rawx * copies, written / 1e6, argv[2]);
    std::printf("copies=%zu epochs=%zu bytes=%zu\n", copies, rawx * copies, written);
    return 0;
}
