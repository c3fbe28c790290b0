/*
 * Turns the body of one observation record into plain fields, in a single forward pass in which
 * earlier bytes decide which later ones exist and how wide they are. The epoch time and flags come
 * first, then the optional clock and extra values, then the satellites with their observables. One
 * cursor runs through all the reads, so a field taken at the wrong width would shift everything
 * behind it. The first read that fails ends the pass, and the counters in the output tell how far
 * it got.
 */
#include "decoders/binex/binex_obs_fields.h"

namespace decoders {

namespace {

// Reads the fields of one record; every read is checked against the body.
struct ObsFieldReader {
    const BinexRecordReader& reader;
    std::span<const std::uint8_t> body;
    std::int32_t cursor;

    bool u8(std::uint8_t& v) { return binexReadU8(reader, body, cursor, v); }
    bool i16(std::int16_t& v) { return binexReadI16(reader, body, cursor, v); }
    bool u16(std::uint16_t& v) {
        // The cast keeps the bit pattern, so values above 32767 survive the signed read: -5537
        // becomes 59999.
        std::int16_t h = 0;
        if (!i16(h)) return false;
        v = static_cast<std::uint16_t>(h);
        return true;
    }
    bool u32(std::uint32_t& v) { return binexRead32(reader, body, cursor, v); }
    // A 2-byte field H followed by a byte B: the 24-bit pattern H << 8 | B.
    bool h24(std::uint32_t& v) {
        std::uint16_t h = 0;
        std::uint8_t b = 0;
        if (!u16(h) || !u8(b)) return false;
        v = static_cast<std::uint32_t>(h) << 8 | b;
        return true;
    }

    bool observable(BinexObsFieldValue& o, double& base) {
        o = BinexObsFieldValue{};
        if (!u8(o.codeByte)) return false;
        if (o.codeByte & 0x80) {
            do {
                // The count bound ends the chain after four bytes even if the fourth has bit 7
                // set; the next byte is then taken as the SNR.
                if (!u8(o.flags[o.flagCount])) return false;
                ++o.flagCount;
            } while ((o.flags[o.flagCount - 1] & 0x80) && o.flagCount < kBinexMaxFlagBytes);
        }
        // Without flag bytes G is 0, which selects the 2-byte pseudorange difference, the 22-bit
        // phase in steps of 1/50000 m, and neither Doppler nor lock count.
        const std::uint8_t g = o.flagG();
        if (!u8(o.snrByte)) return false;

        if (o.codeByte & 0x40) {
            std::uint32_t p = 0;
            std::uint8_t b = 0;
            if (!u32(p) || !u8(b)) return false;
            o.snrExtra = static_cast<std::uint8_t>((p >> 30) & 3);
            // 38 bits of millimetres: (P AND 0x3FFFFFFF) x 256 + B.
            const std::uint64_t mm = static_cast<std::uint64_t>(p & 0x3FFFFFFFu) * 256u + b;
            // With 78125000 in the low 30 bits and b = 0, mm is 20000000000 and the pseudorange
            // 20000000 m.
            o.pseudorange = static_cast<double>(mm) / 1000.0;
            base = o.pseudorange;
        } else if (g & 0x40) {
            std::uint32_t v = 0;
            if (!h24(v)) return false;
            o.snrExtra = static_cast<std::uint8_t>((v >> 22) & 3);
            o.pseudorange = base + signExtend(v & 0x3FFFFF, 22) / 1000.0;
        } else {
            std::int16_t h = 0;
            if (!i16(h)) return false;
            o.pseudorange = base + h / 1000.0;
        }

        std::uint32_t ph = 0;
        if (!h24(ph)) return false;
        std::int32_t v;
        if (g & 0x40) {
            v = signExtend(ph, 24);
            o.phasePresent = 1;
        } else {
            // Replaces the extension bits of a long pseudorange; the 24-bit phase has none to
            // spare and leaves them standing.
            o.snrExtra = static_cast<std::uint8_t>((ph >> 22) & 3);
            const std::uint32_t low = ph & 0x3FFFFF;
            o.phasePresent = low != static_cast<std::uint32_t>(kBinexPhaseMissing);
            v = o.phasePresent ? signExtend(low, 22) : 0;
        }
        o.phase = v / ((g & 0x20) ? 10000.0 : 50000.0);

        if (g & 0x04) {
            // Doppler: a signed 24-bit count of 1/256 Hz, taken with its sign
            // turned. RTKLIB reads the same field with the stored sign; the
            // public description of record 0x7F-05 that we could consult
            // does not settle which is meant, so the sign stays as it was.
            std::uint32_t d = 0;
            if (!h24(d)) return false;
            o.doppler = signExtend(d, 24) / -256.0;
            o.dopplerPresent = 1;
        }
        if (g & 0x08) {
            if (g & 0x10) {
                if (!u16(o.lock)) return false;
            } else {
                std::uint8_t l = 0;
                if (!u8(l)) return false;
                o.lock = l;
            }
            o.lockPresent = 1;
        }
        // A byte of 100 with extension 3 gives 40 + 0.3 - 0.2 = 40.1 dB-Hz.
        o.snr = static_cast<float>(o.snrByte * 0.4 + o.snrExtra * 0.1 - 0.2);
        return true;
    }

    // Expects no bits set above the field. For 22 bits, 0x3FFFFF XOR 0x200000 is 0x1FFFFF, and
    // subtracting 0x200000 leaves -1.
    static std::int32_t signExtend(std::uint32_t v, int bits) {
        const std::uint32_t sign = 1u << (bits - 1);
        return static_cast<std::int32_t>((v ^ sign) - sign);
    }
};

}  // namespace

bool readBinexObsFields(const BinexRecordReader& reader, std::span<const std::uint8_t> body, std::int32_t cursor,
                        BinexObsFields& out) {
    ObsFieldReader r{reader, body, cursor};
    // Only the markers and counts are cleared, so a reused output keeps old clock bytes, extra
    // values and satellites beyond what they cover.
    out.timeRead = 0;
    out.satsRead = 0;
    out.hasClock = 0;
    out.hasExtra = 0;
    out.extraCount = 0;
    if (!r.u32(out.minutes) || !r.u16(out.milliseconds)) return false;
    out.timeRead = 1;
    if (!r.u8(out.flags)) return false;
    out.satCount = static_cast<std::uint8_t>((out.flags & 0x3F) + 1);
    if (out.flags & 0x80) {
        for (std::uint8_t& b : out.clockBytes)
            if (!r.u8(b)) return false;
        out.hasClock = 1;
    }
    if (out.flags & 0x40) {
        if (!r.u8(out.extraFlags)) return false;
        out.hasExtra = 1;
        // A nibble is at most 15, the size of extraValues.
        const int k = out.extraFlags >> 4;
        for (int i = 0; i < k; ++i) {
            if (!r.u32(out.extraValues[static_cast<std::size_t>(i)])) return false;
            out.extraCount = static_cast<std::uint8_t>(i + 1);
        }
    }
    for (int s = 0; s < out.satCount; ++s) {
        // Slots from obsCount on are not reset and may hold an earlier record's observables.
        BinexObsFieldSat& sat = out.sats[static_cast<std::size_t>(s)];
        if (!r.u8(sat.id) || !r.u8(sat.systemByte)) return false;
        sat.obsCount = static_cast<std::uint8_t>((sat.systemByte >> 4) & 7);
        double base = 0;  // the satellite's last long-form pseudorange
        for (int k = 0; k < sat.obsCount; ++k)
            if (!r.observable(sat.obs[static_cast<std::size_t>(k)], base)) return false;
        out.satsRead = static_cast<std::uint8_t>(s + 1);
    }
    return true;
}

}  // namespace decoders
