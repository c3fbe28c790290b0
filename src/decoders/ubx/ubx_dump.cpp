/*
 * Turns one UBX frame into readable text and writes it out. dumpUbxMessage checks the channel's
 * dump mode, has ubxMessageText build the whole string, then passes it to the sink or to standard
 * output. ubxMessageText writes a header line, stops there for a failed checksum, and otherwise
 * picks a body writer by message key. Four messages print values from the channel's records, a set
 * of NAV messages print fixed tables of zeros, and others get the header alone. No payload is
 * parsed here, so the records must already be filled when the dump is called.
 */
#include "decoders/ubx/ubx_dump.h"

#include <cstdarg>
#include <cstdio>
#include <span>

#include "decoders/ubx/ubx_conversion.h"
#include "model/ubx_messages.h"

namespace decoders {

namespace {

#if defined(__GNUC__)
// Lets the compiler check the arguments against the format string: parameter 2 is the format and
// the variadic arguments start at 3. The numbers must follow if the parameters are moved.
__attribute__((format(printf, 2, 3)))
#endif
void append(std::string& text, const char* format, ...) {
    // One call adds at most 511 characters; longer text is cut, so long output has to be built
    // from several calls.
    char buf[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what it stored. A result of
    // 600 therefore appends 511 characters, and a negative result (a formatting error) appends
    // nothing.
    if (n > 0)
        text.append(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
}

// Takes long long so that signed and unsigned 32-bit fields both print with their true value. A
// null unit leaves out the bracket.
void intLine(std::string& t, const char* label, long long v, const char* unit = nullptr) {
    if (unit) append(t, "%-10s: %lld [%s]\n", label, v, unit);
    else append(t, "%-10s: %lld\n", label, v);
}

void hexLine(std::string& t, const char* label, unsigned v) { append(t, "%-10s: 0x%02X\n", label, v); }

// Record integers stay unscaled until they are printed. Each flag byte is shown whole in hex
// first, then split into its bit fields, whose labels start with a space to mark them as parts of
// the line above.
void navPvt(std::string& t, const UbxPvtRecord& p) {
    // The value goes through a variadic call, where %d needs an int. A week has 604,800,000 ms, so
    // a time of week fits.
    append(t, "%-10s: %d [ms]\n", "iTOW", static_cast<int>(p.iTOW));
    intLine(t, "year", p.year);
    intLine(t, "month", p.month);
    intLine(t, "day", p.day);
    intLine(t, "hour", p.hour);
    intLine(t, "min", p.min);
    intLine(t, "sec", p.sec);
    hexLine(t, "valid", p.valid);
    intLine(t, " validDate", p.valid & 1);
    // The shift binds tighter than the mask, so this reads (valid >> 1) & 1. With valid = 0x37 the
    // four lines show 1, 1, 1 and 0.
    intLine(t, " validTime", p.valid >> 1 & 1);
    intLine(t, " fullRsvld", p.valid >> 2 & 1);
    intLine(t, " validMag", p.valid >> 3 & 1);
    intLine(t, "tAcc", static_cast<int>(p.tAcc));
    intLine(t, "nano", p.nano);
    intLine(t, "fixType", p.fixType);
    hexLine(t, "flags", p.flags);
    intLine(t, " gnssFixOK", p.flags & 1);
    intLine(t, " diffSoln", p.flags >> 1 & 1);
    // A three-bit field, bits 2 to 4, hence the mask 7; carrSoln below takes the top two bits. For
    // flags = 0x83, gnssFixOK and diffSoln are 1, psmState is 0 and carrSoln is 2.
    intLine(t, " psmState", p.flags >> 2 & 7);
    intLine(t, " headVehVld", p.flags >> 5 & 1);
    intLine(t, " carrSoln", p.flags >> 6 & 3);
    hexLine(t, "flags2", p.flags2);
    // Just the top three bits are split out; the lower five can be read from the hex line alone.
    intLine(t, " confAvai", p.flags2 >> 5 & 1);
    intLine(t, " confDate", p.flags2 >> 6 & 1);
    intLine(t, " confTime", p.flags2 >> 7 & 1);
    intLine(t, "numSV", p.numSV);
    // Stored in units of 1e-7 degree: 85412345 prints as 8.54123450000.
    append(t, "%-10s: %.11f [deg]\n", "lon", p.lon * 1e-7);
    append(t, "%-10s: %.11f [deg]\n", "lat", p.lat * 1e-7);
    intLine(t, "height", p.height, "mm");
    intLine(t, "hMSL", p.hMSL, "mm");
    intLine(t, "hAcc", p.hAcc, "mm");
    intLine(t, "vAcc", p.vAcc, "mm");
    intLine(t, "velN", p.velN, "mm/s");
    intLine(t, "velE", p.velE, "mm/s");
    intLine(t, "velD", p.velD, "mm/s");
    intLine(t, "gSpeed", p.gSpeed, "mm/s");
    // Motion heading has a coarser unit than the position, 1e-5 degree: 9012345 prints as
    // 90.12345.
    append(t, "%-10s: %.5f [deg]\n", "headMot", p.headMot * 1e-5);
    intLine(t, "sAcc", p.sAcc, "mm/s");
    append(t, "%-10s: %.4f [deg]\n", "headAcc", p.headAcc * 1e-5);
    append(t, "%-10s: %.4f\n", "pDOP", p.pDOP * 0.01);
    hexLine(t, "flags3", p.flags3);
    intLine(t, " invalidLlh", p.flags3 & 1);
    // Four bits starting at bit 1. With flags3 = 0x0B, invalidLlh is 1 and lastCorAge is 5.
    intLine(t, " lastCorAge", p.flags3 >> 1 & 0xF);
    append(t, "%-10s: %.4f\n", "headVeh", p.headVeh * 1e-5);
    append(t, "%-10s: %.4f\n", "magDec", p.magDec * 0.01);
    append(t, "%-10s: %.4f\n", "magAcc", p.magAcc * 0.01);
}

void navClock(std::string& t, const UbxClockRecord& c) {
    append(t, "%-10s: %d [ms]\n", "iTOW", static_cast<int>(c.iTOW));
    append(t, "%-10s: %d [ns]\n", "clkB", c.clkB);
    append(t, "%-10s: %d [ns]/s\n", "clkD", c.clkD);
    append(t, "%-10s: %d [ns]\n", "tAcc", static_cast<int>(c.tAcc));
    append(t, "%-10s: %d [ps]/s\n", "fAcc", static_cast<int>(c.fAcc));
}

// Prints the epoch fields, then a table with one row per measurement, in record order.
void rxmRawx(std::string& t, const UbxRawxRecord& x) {
    append(t, "%-10s:  %.9f [s]\n", "rcvTow", x.rcvTow);
    append(t, "%-10s:  %d\n", "week", x.week);
    append(t, "%-10s:  %d\n", "leapS", x.leapS);
    append(t, "%-10s:  %d\n", "numMeas", x.numMeas);
    append(t, "%-10s:  0x%02X\n", "recStat", x.recStat);
    append(t, "%-10s:  %d\n", " leapSec", x.recStat & 1);
    append(t, "%-10s:  %d\n", " clkReset", x.recStat >> 1 & 1);
    append(t, "%-10s:  %d\n", "version", x.version);
    // The column widths here repeat those of the row format in the loop, so a change to one needs
    // the same change in the other to keep the columns aligned.
    append(t, "%4s %4s %4s %4s %4s %-18s %-18s %-15s %-5s %-7s %-7s %-7s %4s %4s %4s %4s\n", "gnss", "sv", "sig",
           "freq", "cno", "range", "pahse", "dopp", "lockt", "prStd", "cpStd", "doStd", "prV", "cpV", "1/2", "-1/2");
    for (std::size_t i = 0; i < x.numMeas; ++i) {
        const UbxRawxMeas& m = x.meas[i];
        // Both columns start as text and are replaced by a number only when their trkStat bit is
        // set, which is why the row prints them as strings. With trkStat = 1 the range is a number
        // and the phase reads Invalid.
        char range[32] = "Invalid", phase[32] = "Invalid";
        if (m.trkStat & 1) std::snprintf(range, sizeof range, "%.6f", m.prMes);
        if (m.trkStat & 2) std::snprintf(phase, sizeof phase, "%.6f", m.cpMes);
        // The deviations are codes in the low four bits. Range and Doppler double with each step,
        // phase grows linearly: codes 5, 3 and 7 give 0.01 * 32 = 0.32, 0.004 * 3 = 0.012 and
        // 0.002 * 128 = 0.256.
        append(t, "%4d %4d %4d %4d %4d %18s %18s %15.5f %5d %7.2f %7.3f %7.3f %4d %4d %4d %4d\n", m.gnssId, m.svId,
               m.sigId, m.freqId, m.cno, range, phase, static_cast<double>(m.doMes), m.locktime,
               0.01 * (1 << (m.prStdev & 0xF)), 0.004 * (m.cpStdev & 0xF), 0.002 * (1 << (m.doStdev & 0xF)),
               m.trkStat & 1, m.trkStat >> 1 & 1, m.trkStat >> 2 & 1, m.trkStat >> 3 & 1);
    }
}

// The precision in %.30s and %.10s limits how far the text is read, so a string of that full
// length needs no terminating null.
void monVer(std::string& t, const UbxMonVerRecord& v) {
    append(t, "%-10s: %.30s\n", "sw", v.swVersion);
    append(t, "%-10s: %.10s\n", "hw", v.hwVersion);
    append(t, "%-10s: %d\n", "ext_num", v.extensionCount);
    // The loop also stops at kUbxMonVerExtensions, so ext_num above can be larger than the number
    // of lines that follow.
    for (std::size_t i = 0; i < v.extensionCount && i < kUbxMonVerExtensions; ++i)
        append(t, "%.30s:\n", v.extensions[i]);
}

// Messages whose records the conversion never fills: their lines show zeros.
struct ZeroLine {
    const char* label;
    const char* unit;  // null: none; "hex", "x", "dop" and "deg" choose the form
};

// The unit text doubles as a format selector: four reserved words choose a number form, and other
// text is printed in brackets. {"pDOP", "dop"} gives 0.00, while {"ecefX", "cm"} gives 0 [cm].
void zeroLines(std::string& t, std::span<const ZeroLine> lines) {
    for (const ZeroLine& l : lines) {
        // A string_view must not be built from a null pointer, so null becomes the empty view that
        // the first branch tests.
        const std::string_view unit = l.unit ? l.unit : "";
        if (unit.empty()) append(t, "%-10s: %d\n", l.label, 0);
        else if (unit == "hex") append(t, "%-10s: 0x%02X\n", l.label, 0u);
        else if (unit == "x") append(t, "%-10s: %X\n", l.label, 0u);
        else if (unit == "dop") append(t, "%-10s: %.2f\n", l.label, 0.0);
        else if (unit == "deg") append(t, "%-10s: %.7f [deg]\n", l.label, 0.0);
        else append(t, "%-10s: %d [%s]\n", l.label, 0, l.unit);
    }
}

// NAV messages by id, with their zero lines.
constexpr ZeroLine kNavPosEcefZero[] = {
    {"iTOW", "ms"}, {"ecefX", "cm"}, {"ecefY", "cm"}, {"ecefZ", "cm"}, {"pAcc", "cm"}};
constexpr ZeroLine kNavPosLlhZero[] = {{"iTOW", "ms"}, {"lon", "deg"}, {"lat", "deg"}, {"height", "mm"},
                                       {"hMSL", "mm"}, {"hAcc", "mm"}, {"vAcc", "mm"}};
// Rows print in table order, so each flag byte has to stay directly above its space-indented bit
// fields.
constexpr ZeroLine kNavStatusZero[] = {
    {"iTOW", "ms"},         {"gpsFix", nullptr},    {"flags", "hex"},     {" gpsFixOk", nullptr},
    {" diffSoln", nullptr}, {" wknSet", nullptr},   {" towSet", nullptr}, {"fixStat", "hex"},
    {" diffCorr", nullptr}, {" carSlVld", nullptr}, {" rsrvd", nullptr},  {" mapMatch", nullptr},
    {"flags2", "hex"},      {" psmState", nullptr}, {" rsrvd1", nullptr}, {" spfDetSt", nullptr},
    {" rsrvd2", nullptr},   {" carrSoln", nullptr}, {"ttff", "ms"},       {"msss", "ms"}};
constexpr ZeroLine kNavDopZero[] = {{"iTOW", "ms"},  {"gDOP", "dop"}, {"pDOP", "dop"}, {"tDOP", "dop"},
                                    {"vDOP", "dop"}, {"hDOP", "dop"}, {"nDOP", "dop"}, {"eDOP", "dop"}};
constexpr ZeroLine kNavVelEcefZero[] = {
    {"iTOW", "ms"}, {"ecefVX", "cm/s"}, {"ecefVY", "cm/s"}, {"ecefVZ", "cm/s"}, {"sAcc", "cm/s"}};
constexpr ZeroLine kNavVelNedZero[] = {{"iTOW", "ms"},     {"velN", "cm/s"},  {"velE", "cm/s"},
                                       {"velD", "cm/s"},   {"speed", "cm/s"}, {"gSpeed", "cm/s"},
                                       {"heading", "deg"}, {"sAcc", "cm/s"},  {"cAcc", "deg"}};
// "x" prints a bare 0, unlike "hex", which prints 0x00.
constexpr ZeroLine kNavHpPosLlhZero[] = {
    {"version", nullptr},  {"flags", "x"},      {" invalidLlh", nullptr}, {"iTOW", "ms"},     {"lon", "deg"},
    {"lat", "deg"},        {"height", "mm"},    {"hMSL", "mm"},           {"lonHp", nullptr}, {"latHp", nullptr},
    {"heightHp", nullptr}, {"hMSLHp", nullptr}, {"hAcc", nullptr},        {"vAcc", nullptr}};
constexpr ZeroLine kNavSatZero[] = {{"iTOW", "ms"}, {"version", nullptr}, {"numSvs", nullptr}};
// Units stand inside some labels here, with a null unit to avoid a second bracket. Labels over ten
// characters, such as meanXHP [mm], push their colon to the right.
constexpr ZeroLine kNavSvinZero[] = {{"version", nullptr},
                                     {"iTOW", "ms"},
                                     {"dur", "s"},
                                     {"meanX [cm]", nullptr},
                                     {"meanY [cm]", nullptr},
                                     {"meanZ [cm]", nullptr},
                                     {"meanXHP [mm]", nullptr},
                                     {"meanYHP [mm]", nullptr},
                                     {"meanZHP [mm]", nullptr},
                                     {"meanAcc [mm]", nullptr},
                                     {"obs", nullptr},
                                     {"valid", nullptr},
                                     {"active", nullptr}};
constexpr ZeroLine kNavRelPosNedZero[] = {
    {"version", nullptr},    {"refStId", nullptr},     {"iTOW", "ms"},          {"relPosN", "cm"},
    {"relPosE", "cm"},       {"relPosD", "cm"},        {"relPosLength", "cm"},  {"relPosHeading", "deg"},
    {"relPosHPN", nullptr},  {"relPosHPE", nullptr},   {"relPosHPD", nullptr},  {"relPosHPL", nullptr},
    {"accN", nullptr},       {"accE", nullptr},        {"accD", nullptr},       {"accLen", nullptr},
    {"accHead", nullptr},    {"flags", "hex"},         {" gnssFixOK", nullptr}, {" diffSoln", nullptr},
    {" relPosVld", nullptr}, {" carrSoln", nullptr},   {" isMoving", nullptr},  {" refPosMis", nullptr},
    {" refObsMis", nullptr}, {" relPosHVld", nullptr}, {" relPosNorm", nullptr}};

// The span only refers to a table, so the table must outlive it; the namespace-level arrays do.
struct ZeroBody {
    u8 id;
    std::span<const ZeroLine> lines;
};

constexpr ZeroBody kZeroBodies[] = {
    {0x01, kNavPosEcefZero}, {0x02, kNavPosLlhZero},    {0x03, kNavStatusZero},   {0x04, kNavDopZero},
    {0x11, kNavVelEcefZero}, {0x12, kNavVelNedZero},    {0x14, kNavHpPosLlhZero}, {0x35, kNavSatZero},
    {0x3B, kNavSvinZero},    {0x3C, kNavRelPosNedZero},
};

// The table is keyed by id alone and ids repeat between classes, so the class is tested first. A
// class or id without a table adds nothing to the text.
void zeroBody(std::string& t, u8 cls, u8 id) {
    if (cls != 0x01) return;
    for (const ZeroBody& body : kZeroBodies) {
        if (body.id != id) continue;
        zeroLines(t, body.lines);
        // This message also gets the column titles of its satellite table, with no rows below
        // them.
        if (id == 0x35) {
            append(t,
                   "%4s %4s %4s %4s %4s %-6s %4s %4s %4s %4s %4s %4s %4s %4s %4s %4s %4s %4s %4s %4s %4s %4s %4s "
                   "%4s\n",
                   "gnss", "svId", "cno", "elev", "azim", "prR", "qual", "svU", "hlth", "difC", "smth", "orbS", "ephA",
                   "almA", "anoA", "aopA", "sbas", "rtcm", "slas", "sprn", "pr", "cr", "do", "clas");
        }
        return;
    }
}

}  // namespace

std::string ubxMessageText(model::ChannelRecord& channel, bool checksumGood, u8 cls, u8 id) {
    std::string text = "\n[UBX] ";
    // A negative index means the pair has no names; the header then goes straight to the numbers.
    const model::i32 row = model::ubxMessageIndex(cls, id);
    if (row >= 0) {
        const model::UbxMessageRow& m = model::UbxMessageTable[static_cast<std::size_t>(row)];
        // Names are passed with their lengths, which %.*s expects as int, so no terminating null
        // is relied on.
        append(text, "[%.*s-%.*s] ", static_cast<int>(m.className.size()), m.className.data(),
               static_cast<int>(m.messageName.size()), m.messageName.data());
    }
    // The same pair in decimal and hex: class 0x0A with id 0x04 gives 10-04 [0x0A-0x04].
    append(text, "%02d-%02d [0x%02X-0x%02X] ", cls, id, cls, id);
    // Returning here keeps record values from being printed under a frame that failed.
    if (!checksumGood) {
        text += "CRC: ERR\n";
        return text;
    }
    text += "CRC: OK\n";
    const UbxRecords& r = channelUbxRecords(channel);
    switch (ubxMessageKey(cls, id)) {
        case kUbxKeyNavPvt: navPvt(text, r.pvt); break;
        case kUbxKeyNavClock: navClock(text, r.clock); break;
        case kUbxKeyRxmRawx: rxmRawx(text, r.rawx); break;
        // Usable as a case label because ubxMessageKey is constexpr; the id is the high byte, so
        // this key is 0x040A.
        case ubxMessageKey(0x0A, 0x04): monVer(text, r.monVer); break;
        default: zeroBody(text, cls, id); break;
    }
    return text;
}

void dumpUbxMessage(model::ChannelRecord& channel, bool checksumGood, u8 cls, u8 id) {
    // Tested before any text is built, so a switched-off dump costs only this comparison.
    if (channel.ubxDumpMode == 0) return;
    const std::string text = ubxMessageText(channel, checksumGood, cls, id);
    if (channel.ubxDumpSink) channel.ubxDumpSink(text);
    else std::printf("%s", text.c_str());
}

}  // namespace decoders
