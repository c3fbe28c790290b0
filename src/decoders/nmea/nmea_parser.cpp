/*
 * Cuts a byte stream into NMEA sentences and decodes the supported ones into records. Each byte
 * moves a small state machine: 0 waits for '$', 1 collects the name, 2 the body, 3 and 4 the
 * checksum digits. A completed sentence is counted by name and, if its checksum matches, passed to
 * the parse method of its type. That method replaces the one record kept for the type and, unless
 * it rejects the sentence, sets its bit in pendingMask. The mask is only added to here and the
 * next sentence of a type overwrites its record, so the user must take records in time and restart
 * the mask per group.
 */
#include "decoders/nmea/nmea_parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace decoders {

namespace {

// The fields of one body, split once at the commas. A field is cut to the
// parser's field size less one, as getField cuts it.
class Fields {
public:
    // Stores views into the body, not copies, so the body has to outlive the object. Two commas in
    // a row give an empty field and an empty body gives one empty field: "a,,b" makes three. After
    // 64 fields the rest of the body is ignored.
    explicit Fields(std::string_view body) {
        const char* p = body.data();
        const char* const end = p + body.size();
        const char* start = p;
        int count = 0;  // kept in a register, apart from the table
        for (;; ++p) {
            if (p == end || *p == ',') {
                std::size_t len = static_cast<std::size_t>(p - start);
                if (len > NmeaParser::kFieldSize - 1) len = NmeaParser::kFieldSize - 1;
                fields_[static_cast<std::size_t>(count++)] = {start, len};
                if (p == end || count == kMax) break;
                start = p + 1;
            }
        }
        count_ = count;
    }
    // Field n, empty when absent.
    std::string_view operator[](int n) const {
        // Lets the parse methods ask for trailing fields that older or shorter sentences lack;
        // those read as empty and are treated like a blank field.
        if (n < 0 || n >= count_) return {};
        const Span& f = fields_[static_cast<std::size_t>(n)];
        return {f.start, f.length};
    }

private:
    static constexpr int kMax = 64;
    // Trivial, so that the table is not cleared for every sentence: only
    // the first count_ entries are ever read.
    struct Span {
        const char* start;
        std::size_t length;
    };
    std::array<Span, kMax> fields_;
    int count_ = 0;
};

// Independent of the locale and defined for negative char values, unlike std::isdigit, so stray
// bytes above 127 can be tested.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); }

// Leading decimal number of a field; none when the field is empty, does not
// begin with a number or spells an infinity or a NaN.
std::optional<f64> toDouble(std::string_view f) {
    // std::from_chars accepts a minus sign but not a plus sign, so "+1.5" would be refused without
    // this.
    if (!f.empty() && f.front() == '+') f.remove_prefix(1);
    if (f.empty()) return std::nullopt;
    f64 v = 0;
    const auto [ptr, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
    // Text behind the number is ignored, so "12.3abc" gives 12.3. The finite test is needed
    // because from_chars also reads "inf" and "nan".
    if (ec != std::errc{} || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Leading decimal integer of a field (sign allowed); none when the field is
// empty, does not begin with digits or does not fit.
std::optional<i32> toInt(std::string_view f) {
    std::size_t i = 0;
    bool negative = false;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
    if (i >= f.size() || !isDigit(f[i])) return std::nullopt;
    i64 v = 0;
    for (; i < f.size() && isDigit(f[i]); ++i) {
        v = v * 10 + (f[i] - '0');
        // Tested at each digit, so a long run of digits ends the loop before the i64 can overflow.
        // Reading stops at the first other character: "12.7" gives 12.
        if (v > std::numeric_limits<i32>::max()) return std::nullopt;
    }
    return static_cast<i32>(negative ? -v : v);
}

// Sub-field of a fixed-column value, bounded by the field's real length.
std::string_view columns(std::string_view f, std::size_t pos, std::size_t count) {
    // substr throws when the position lies beyond the end, so a short field gives an empty view
    // here instead.
    if (pos >= f.size()) return {};
    return f.substr(pos, count);
}

struct TimeOfDay {
    i32 hour = 0;
    i32 minute = 0;
    f64 second = 0;
};

// hhmmss[.ss]; `secondChars` characters of seconds are read (5 or 2).
std::optional<TimeOfDay> readTime(std::string_view f, std::size_t secondChars) {
    // The six leading characters must all be digits, which makes the digit arithmetic below valid.
    // Ranges are not checked: "996099" passes with hour 99, and the users of the record test them
    // before building a time.
    if (f.size() < 6 || !allDigits(f.substr(0, 6))) return std::nullopt;
    TimeOfDay t;
    t.hour = (f[0] - '0') * 10 + (f[1] - '0');
    t.minute = (f[2] - '0') * 10 + (f[3] - '0');
    // Seconds are cut, not rounded, to the given width: from "123519.257" five characters give
    // 19.25 and two give 19.
    const auto s = toDouble(columns(f, 4, secondChars));
    if (!s) return std::nullopt;
    t.second = *s;
    return t;
}

// ddmm.mmmm (degreeChars 2) or dddmm.mmmm (degreeChars 3), in degrees.
std::optional<f64> readAngle(std::string_view f, std::size_t degreeChars) {
    // At least one character must follow the degrees. The sign is not known here; callers apply it
    // from the hemisphere field.
    if (f.size() <= degreeChars || !allDigits(f.substr(0, degreeChars))) return std::nullopt;
    f64 degrees = 0;
    for (std::size_t i = 0; i < degreeChars; ++i) degrees = degrees * 10 + (f[i] - '0');
    const auto minutes = toDouble(f.substr(degreeChars));
    if (!minutes) return std::nullopt;
    // "4807.038" with two degree digits is 48 + 7.038 / 60 = 48.1173 degrees; "01131.000" with
    // three is 11 + 31 / 60 = 11.5167.
    return degrees + *minutes / 60.0;
}

// An empty field gives 0, which matches no letter, so a coordinate without a hemisphere stays
// positive.
u8 firstChar(std::string_view f) { return f.empty() ? 0 : static_cast<u8>(f.front()); }

// A GSV number; kGsvAbsent when empty, not a number or beyond an i16.
i16 gsvValue(std::string_view f) {
    std::size_t i = 0;
    const std::size_t n = f.size();
    bool negative = false;
    if (i < n && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
    if (i >= n || !isDigit(f[i])) return kGsvAbsent;
    i32 v = 0;
    for (; i < n && isDigit(f[i]); ++i) {
        v = v * 10 + (f[i] - '0');
        // The test at each digit keeps v within 32767 * 10 + 9, well inside an i32. Too large a
        // number counts as absent instead of wrapping into another value.
        if (v > std::numeric_limits<i16>::max()) return kGsvAbsent;
    }
    return static_cast<i16>(negative ? -v : v);
}

constexpr bool isName(u8 b) { return b >= 'A' && b <= 'Z'; }

}  // namespace

NmeaParser::NmeaParser() { reset(); }

void NmeaParser::reset() {
    // Without an empty mask, the cleared records below would be packed into the next epoch's blob
    // as if they had been received.
    pendingMask = 0;
    sentenceStats.clear();
    sentenceCount = 0;
    checksumErrors = 0;
    gst = {};
    gga = {};
    vtg = {};
    hdt = {};
    zda = {};
    rmc = {};
    gsa = {};
    gsv = {};
    std::fill(std::begin(reservedRecord), std::end(reservedRecord), u8{0});
}

void NmeaParser::startSentence() {
    // The checksum covers the bytes between '$' and '*', so it starts at zero here, after the '$'
    // has been taken.
    runningChecksum_ = 0;
    receivedChecksum_ = 0;
    checksumMalformed_ = false;
    // length_ counts first the name and then the body; nameByte sets it back to 0 between the two.
    length_ = 0;
    state_ = 1;
}

NmeaSentenceKind NmeaParser::parseByte(u8 byte) {
    // A '$' always starts a new sentence; a sentence cut short before its
    // checksum digits is dropped.
    if (byte == '$') {
        NmeaSentenceKind k = NmeaSentenceKind::None;
        if (state_ >= 3) {  // checksum field cut short
            // The digits are incomplete, so the sentence is marked malformed: it is counted as bad
            // and the result is None. This must come before startSentence, which resets the
            // checksum state that completeSentence reads.
            checksumMalformed_ = true;
            k = completeSentence();
        }
        startSentence();
        return k;
    }
    switch (state_) {
        case 0: return NmeaSentenceKind::None;
        case 1: nameByte(byte); return NmeaSentenceKind::None;
        case 2: bodyByte(byte); return NmeaSentenceKind::None;
        case 3:
        case 4: return checksumByte(byte);
        default: state_ = 0; return NmeaSentenceKind::None;
    }
}

// Talker and sentence name up to the first ',' (or the '*' of a sentence
// without fields); the talker starts with G, P or B.
void NmeaParser::nameByte(u8 byte) {
    if (length_ == 0 && byte != 'G' && byte != 'P' && byte != 'B') {
        state_ = 0;
    } else if (byte == ',') {
        name_[length_] = '\0';
        // The comma behind the name is part of the checksummed text, while the '*' in the branch
        // below is not.
        runningChecksum_ ^= byte;
        length_ = 0;
        state_ = 2;
    } else if (byte == '*') {  // a sentence without fields
        name_[length_] = '\0';
        // body_ still holds the text of the previous sentence, which would otherwise be parsed
        // under this name.
        body_[0] = '\0';
        length_ = 0;
        state_ = 3;
    } else if (isName(byte)) {
        name_[length_++] = static_cast<char>(byte);
        runningChecksum_ ^= byte;
        // Checked after the write, so name_ must have room for kMaxName + 1 characters: either the
        // closing NUL or the one letter too many that makes the sentence be dropped.
        if (length_ > kMaxName) state_ = 0;
    } else {
        state_ = 0;
    }
}

void NmeaParser::bodyByte(u8 byte) {
    if (byte == '*') {
        body_[length_] = '\0';
        state_ = 3;
    } else if (byte == '\r' || byte == '\n') {
        state_ = 0;  // no checksum: neither parsed nor counted
    } else {
        runningChecksum_ ^= byte;
        body_[length_++] = static_cast<char>(byte);
        // Same scheme as for the name: body_ needs one place beyond kMaxBody. A sentence that runs
        // too long is dropped without being counted, and the parser waits for the next '$'.
        if (length_ > kMaxBody) state_ = 0;
    }
}

// The two hex digits behind '*'; a line end after the first completes the
// sentence too (its checksum then malformed).
NmeaSentenceKind NmeaParser::checksumByte(u8 byte) {
    int v = -1;
    if (byte >= '0' && byte <= '9') v = byte - '0';
    else if ((byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f')) v = byte - 55;
    // A character that is no hex digit does not stop the sentence; it is remembered, so the
    // sentence still completes and shows up in the error counts.
    if (v < 0) checksumMalformed_ = true;
    if (state_ == 3) {
        // The first digit is the high half of the byte: "47" gives 0x40 here and 0x47 once the
        // second digit is added.
        receivedChecksum_ = static_cast<u8>((v < 0 ? 0 : v) << 4);
        if (byte == '\r' || byte == '\n') return completeSentence();
        state_ = 4;
        return NmeaSentenceKind::None;
    }
    receivedChecksum_ = static_cast<u8>(receivedChecksum_ | (v < 0 ? 0 : v));
    return completeSentence();
}

// Finds the counters of a sentence name, adding a row at its first appearance. The returned
// reference holds only until the next new name, as adding a row can move the others.
NmeaSentenceStat& NmeaParser::statRow(std::string_view key) {
    // Keys are at most 9 letters and hold no NUL: compare without strlen.
    for (auto& row : sentenceStats) {
        // The NUL test comes first and rules out longer names that merely begin with the key. It
        // needs name to have at least ten characters, since a key can have nine.
        if (row.name[key.size()] == '\0' && std::memcmp(row.name, key.data(), key.size()) == 0) return row;
    }
    // Zero-filled, so the copied key ends with a NUL without one being written.
    NmeaSentenceStat row{};
    std::copy(key.begin(), key.end(), row.name);
    sentenceStats.push_back(row);
    return sentenceStats.back();
}

// Counts the finished sentence and decodes it if the checksum is right. Name and body are read as
// NUL-terminated text, so both must have been closed by nameByte or bodyByte.
NmeaSentenceKind NmeaParser::completeSentence() {
    state_ = 0;
    const std::string_view name(name_);
    const std::string_view body(body_);
    std::string_view key = name;
    // These sentences carry their real type in the first field, so the statistics list them apart.
    // Only the key changes: dispatchSentence gets the plain name, which it does not decode, so
    // they are counted and give None.
    if (name == "PTPSR") {
        if (body.starts_with("ATT,")) key = "PTPSR,ATT";
        else if (body.starts_with("VHD,")) key = "PTPSR,VHD";
        else key = "PTPSR,???";
    }
    // Names outside 3 to 9 characters leave no trace in the counters. The upper limit is also what
    // statRow relies on.
    if (key.size() < 3 || key.size() > 9) return NmeaSentenceKind::None;
    NmeaSentenceStat& row = statRow(key);
    if (!checksumMalformed_ && runningChecksum_ == receivedChecksum_) {
        // Counts sentences of types that are not decoded too; sentenceCount goes up only for the
        // decoded ones.
        ++row.good;
        return dispatchSentence(name, body);
    }
    ++row.bad;
    ++checksumErrors;
    return NmeaSentenceKind::None;
}

NmeaSentenceKind NmeaParser::dispatchSentence(std::string_view name, std::string_view body) {
    NmeaSentenceKind kind = NmeaSentenceKind::None;
    // Most sentences of a log are GSV: their names are tried first.
    if (name.ends_with("GSV")) {
        // For GSV the talker is part of the kind, because it decides how satellite numbers are
        // read later. A talker not named here, such as GN, gives None and its satellites are not
        // used.
        if (name == "GPGSV") kind = NmeaSentenceKind::GsvGps;
        else if (name == "GLGSV") kind = NmeaSentenceKind::GsvGlonass;
        else if (name == "GBGSV" || name == "BDGSV" || name == "GBDGSV") kind = NmeaSentenceKind::GsvBeidou;
        else if (name == "GQGSV") kind = NmeaSentenceKind::GsvQzss;
        else if (name == "GAGSV") kind = NmeaSentenceKind::GsvGalileo;
        else if (name == "GIGSV") kind = NmeaSentenceKind::GsvNavic;
        if (kind != NmeaSentenceKind::None) {
            // The kind is reported even if parseGSV rejects the contents, so the record must never
            // be left with an earlier sentence's satellites.
            parseGSV(body);
            ++sentenceCount;
        }
        return kind;
    }
    if (name.size() >= 2) {
        // For these types the talker is only checked and then forgotten: GPGGA and GNGGA both give
        // the kind GGA and share one record, the later one replacing the earlier.
        const std::string_view talker = name.substr(0, 2);
        if (talker == "GP" || talker == "GL" || talker == "GN" || talker == "GA" || talker == "GQ" || talker == "GB" ||
            talker == "BD") {
            const std::string_view type = name.substr(2);
            if (type == "GGA") {
                parseGGA(body);
                kind = NmeaSentenceKind::GGA;
            } else if (type == "VTG") {
                parseVTG(body);
                kind = NmeaSentenceKind::VTG;
            } else if (type == "GST") {
                parseGST(body);
                kind = NmeaSentenceKind::GST;
            } else if (type == "ZDA") {
                parseZDA(body);
                kind = NmeaSentenceKind::ZDA;
            } else if (type == "HDT") {
                parseHDT(body);
                kind = NmeaSentenceKind::HDT;
            } else if (type == "GSA") {
                parseGSA(body);
                kind = NmeaSentenceKind::GSA;
            } else if (type == "RMC") {
                parseRMC(body);
                kind = NmeaSentenceKind::RMC;
            }
        }
    }
    if (kind != NmeaSentenceKind::None) ++sentenceCount;
    return kind;
}

// Copies field n, counted from 0, into dest with a closing NUL, cutting it to size - 1 characters.
// In "a,,b" field 2 gives "b", while field 1 is empty and gives false. Once the arguments are
// accepted dest is emptied first, so a false result leaves an empty string.
bool NmeaParser::getField(std::string_view body, char* dest, int n, int size) {
    if (dest == nullptr || size <= 0 || n < 0) return false;
    dest[0] = '\0';
    std::size_t pos = 0;
    for (int commas = 0; commas < n; ++commas) {
        const std::size_t comma = body.find(',', pos);
        if (comma == std::string_view::npos) return false;
        pos = comma + 1;
    }
    if (pos < body.size() && (body[pos] == ',' || body[pos] == '*')) return false;
    if (pos >= body.size() && n > 0) return false;
    std::size_t len = 0;
    while (pos + len < body.size() && body[pos + len] != ',' && body[pos + len] != '*' &&
           len < static_cast<std::size_t>(size - 1)) {
        dest[len] = body[pos + len];
        ++len;
    }
    dest[len] = '\0';
    return true;
}

// Fields count from 0 behind the name. In
// "123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,," the altitude 545.4 is field 8 and the
// separation 46.9 field 10; fields 9 and 11 are units and are not read. A bit in validMask is set
// only for a field that could be read.
void NmeaParser::parseGGA(std::string_view body) {
    const Fields f(body);
    GgaData r{};
    if (const auto t = readTime(f[0], 5)) {
        r.hour = static_cast<u8>(t->hour);
        r.minute = static_cast<u8>(t->minute);
        r.second = static_cast<f32>(t->second);
        r.timeValid = 1;
        r.validMask |= GgaData::kTime;
    } else {
        // 255 lies outside the range of hours, minutes and seconds, so a missing time cannot be
        // taken for midnight.
        r.hour = 255;
        r.minute = 255;
        r.second = 255.0f;
    }
    if (const auto lat = readAngle(f[1], 2)) {
        r.latitude = firstChar(f[2]) == 'S' ? -*lat : *lat;
        r.validMask |= GgaData::kLatitude;
    }
    if (const auto lon = readAngle(f[3], 3)) {
        r.longitude = firstChar(f[4]) == 'W' ? -*lon : *lon;
        r.validMask |= GgaData::kLongitude;
    }
    if (!f[5].empty()) {
        // Takes one character as a digit without checking that it is one; ggaQualityToPosType
        // sends unknown values to its default.
        r.quality = static_cast<u8>(f[5].front() - '0');
        r.validMask |= GgaData::kQuality;
    }
    if (const auto n = toInt(columns(f[6], 0, 2))) {
        r.satellitesUsed = static_cast<u8>(*n);
        r.validMask |= GgaData::kSatellitesUsed;
    }
    if (const auto v = toDouble(f[7])) r.hdop = *v, r.validMask |= GgaData::kHdop;
    if (const auto v = toDouble(f[8])) r.altitude = *v, r.validMask |= GgaData::kAltitude;
    if (const auto v = toDouble(f[10])) r.geoidSeparation = *v, r.validMask |= GgaData::kGeoidSeparation;
    if (const auto v = toDouble(f[12])) r.correctionAge = *v, r.validMask |= GgaData::kCorrectionAge;
    // The range test keeps the value within u16; without it, station 65537 would be stored as 1.
    if (const auto v = toInt(f[13]); v && *v >= 0 && *v <= 0xFFFF) {
        r.stationId = static_cast<u16>(*v);
        r.validMask |= GgaData::kStationId;
    }
    // The record is built apart and replaced whole, so a field missing from this sentence cannot
    // keep the value of the one before. The other parse methods, apart from parseGSV, do the same.
    gga = r;
    pendingMask |= NmeaPending::kGga;
}

void NmeaParser::parseGSA(std::string_view body) {
    const Fields f(body);
    GsaData r{};
    // The three DOP values follow two mode fields and twelve satellite numbers, hence fields 14 to
    // 16. The satellite numbers are not kept.
    if (const auto v = toDouble(f[14])) r.pdop = static_cast<f32>(*v), r.validMask |= GsaData::kPdop;
    if (const auto v = toDouble(f[15])) r.hdop = static_cast<f32>(*v), r.validMask |= GsaData::kHdop;
    if (const auto v = toDouble(f[16])) r.vdop = static_cast<f32>(*v), r.validMask |= GsaData::kVdop;
    gsa = r;
    pendingMask |= NmeaPending::kGsa;
}

void NmeaParser::parseGSV(std::string_view body) {
    const Fields f(body);
    // As gsv = {}, but only the four satellites a sentence can fill are
    // cleared: the rest of the table is never written.
    static_assert(sizeof(GsvData::satellites) / sizeof(GsvSatellite) >= 4);
    gsv.reserved0 = 0;
    gsv.messageNumber = 0;
    gsv.reserved1[0] = gsv.reserved1[1] = 0;
    // Must come before the early returns below: the sentence is reported as GSV all the same, and
    // its user would add the satellites of the previous sentence again, perhaps under another
    // system.
    for (int i = 0; i < 4; ++i) gsv.satellites[i] = {};
    gsv.signalId = 0;
    std::fill(std::begin(gsv.reserved2), std::end(gsv.reserved2), u8{0});
    const i32 total = toInt(f[0]).value_or(0);
    const i32 number = toInt(f[1]).value_or(0);
    const i32 inView = toInt(f[2]).value_or(0);
    // A blank count is accepted and treated as 0, but one that is present has to be in range. Text
    // such as "abc" also reads as 0 and is refused here.
    if (!f[0].empty() && (total < 1 || total > 20)) return;
    if (!f[1].empty() && (number < 0 || number > 20)) return;
    if (!f[2].empty() && (inView == 0 || inView > 64 || inView < 0)) return;
    gsv.messageNumber = static_cast<u8>(number);
    int held = 4;
    // The last sentence can hold fewer than four satellites. With 11 in view, sentence 3 of 3
    // holds 11 % 4 = 3; with 12 the remainder is 0 and it holds four. Reading four from a short
    // sentence would take its signal id for a satellite number.
    if (number == total && inView % 4 != 0) held = inView % 4;
    for (int i = 0; i < held; ++i) {
        GsvSatellite& s = gsv.satellites[i];
        s.prn = gsvValue(f[4 * i + 3]);
        s.elevation = gsvValue(f[4 * i + 4]);
        s.azimuth = gsvValue(f[4 * i + 5]);
        s.snr = gsvValue(f[4 * i + 6]);
    }
    // The signal id directly follows the last satellite: field 15 after three satellites, field 19
    // after four. Sentences without one give 0. It is kept as a character, not as a number.
    gsv.signalId = firstChar(f[4 * held + 3]);
    pendingMask |= NmeaPending::kGsv;
}

void NmeaParser::parseVTG(std::string_view body) {
    const Fields f(body);
    VtgData r{};
    // Values and unit letters alternate, so the numbers are in the even fields: in
    // "054.7,T,034.4,M,005.5,N,010.2,K" field 6 is the speed of 10.2 km/h.
    if (const auto v = toDouble(f[0])) r.courseTrue = static_cast<f32>(*v), r.validMask |= VtgData::kCourseTrue;
    if (const auto v = toDouble(f[2])) r.courseMagnetic = static_cast<f32>(*v), r.validMask |= VtgData::kCourseMagnetic;
    if (const auto v = toDouble(f[4])) r.speedKnots = static_cast<f32>(*v), r.validMask |= VtgData::kSpeedKnots;
    if (const auto v = toDouble(f[6])) r.speedKmh = static_cast<f32>(*v), r.validMask |= VtgData::kSpeedKmh;
    if (!f[8].empty()) r.modeIndicator = firstChar(f[8]), r.validMask |= VtgData::kModeIndicator;
    vtg = r;
    pendingMask |= NmeaPending::kVtg;
}

void NmeaParser::parseGST(std::string_view body) {
    const Fields f(body);
    GstData r{};
    if (const auto t = readTime(f[0], 5)) {
        r.hour = static_cast<u8>(t->hour);
        r.minute = static_cast<u8>(t->minute);
        r.second = static_cast<f32>(t->second);
        r.validMask |= GstData::kTime;
    }
    // The order is that of fields 1 to 7 and also that of the flags: the bit for entry i is
    // kRangeRms shifted by i. A change to the flags in GstData has to keep these seven in
    // consecutive bits and in this order.
    f32* const values[7] = {&r.rangeRms,   &r.semiMajorSd, &r.semiMinorSd, &r.orientation,
                            &r.latitudeSd, &r.longitudeSd, &r.altitudeSd};
    for (int i = 0; i < 7; ++i) {
        if (const auto v = toDouble(f[i + 1])) {
            *values[i] = static_cast<f32>(*v);
            r.validMask |= GstData::kRangeRms << i;
        }
    }
    gst = r;
    pendingMask |= NmeaPending::kGst;
}

void NmeaParser::parseZDA(std::string_view body) {
    const Fields f(body);
    ZdaData r{};
    // Reads two characters of seconds, so a fraction is dropped: "160012.71" gives 12.
    if (const auto t = readTime(f[0], 2)) {
        r.hour = static_cast<u8>(t->hour);
        r.minute = static_cast<u8>(t->minute);
        r.second = static_cast<f32>(t->second);
        r.validMask |= ZdaData::kTime;
    }
    // Limited to what the field can hold, so that 257 does not turn into day 1. Whether the values
    // form a real date is tested by the user of the record.
    if (const auto v = toInt(f[1]); v && *v >= 0 && *v <= 255)
        r.day = static_cast<u8>(*v), r.validMask |= ZdaData::kDay;
    if (const auto v = toInt(f[2]); v && *v >= 0 && *v <= 255)
        r.month = static_cast<u8>(*v), r.validMask |= ZdaData::kMonth;
    if (const auto v = toInt(f[3]); v && *v >= 0 && *v <= 0xFFFF)
        r.year = static_cast<u16>(*v), r.validMask |= ZdaData::kYear;
    // Zones west of Greenwich are negative, and the low byte keeps them in two's complement: -5 is
    // stored as 251.
    if (const auto v = toInt(f[4])) r.zoneHours = static_cast<u8>(*v & 0xFF), r.validMask |= ZdaData::kZoneHours;
    if (const auto v = toInt(f[5])) r.zoneMinutes = static_cast<u8>(*v & 0xFF), r.validMask |= ZdaData::kZoneMinutes;
    zda = r;
    pendingMask |= NmeaPending::kZda;
}

void NmeaParser::parseHDT(std::string_view body) {
    const Fields f(body);
    HdtData r{};
    // Without a readable heading the record is still replaced and its pending bit set, with no
    // validity flag.
    if (const auto v = toDouble(f[0])) r.heading = static_cast<f32>(*v), r.validMask |= HdtData::kHeading;
    hdt = r;
    pendingMask |= NmeaPending::kHdt;
}

void NmeaParser::parseRMC(std::string_view body) {
    const Fields f(body);
    RmcData r{};
    if (const auto t = readTime(f[0], 5)) {
        r.hour = static_cast<u8>(t->hour);
        r.minute = static_cast<u8>(t->minute);
        // The record holds whole seconds, so 12.75 becomes 12. The clamp comes first because
        // converting an f64 outside the range of u8 is undefined.
        r.second = static_cast<u8>(std::clamp(t->second, 0.0, 255.0));
        r.validMask |= RmcData::kTime;
    }
    if (!f[1].empty()) r.status = firstChar(f[1]), r.validMask |= RmcData::kStatus;
    if (const auto lat = readAngle(f[2], 2)) {
        r.latitude = firstChar(f[3]) == 'S' ? -*lat : *lat;
        r.validMask |= RmcData::kLatitude;
    }
    if (const auto lon = readAngle(f[4], 3)) {
        r.longitude = firstChar(f[5]) == 'W' ? -*lon : *lon;
        r.validMask |= RmcData::kLongitude;
    }
    if (const auto v = toDouble(f[6])) r.speedKnots = static_cast<f32>(*v), r.validMask |= RmcData::kSpeedKnots;
    if (const auto v = toDouble(f[7])) r.course = static_cast<f32>(*v), r.validMask |= RmcData::kCourse;
    // The date is written ddmmyy: "150624" gives day 15, month 6 and year 2000 + 24 = 2024. The
    // six digits are checked, but not whether the date exists.
    if (const std::string_view d = f[8]; d.size() >= 6 && allDigits(d.substr(0, 6))) {
        r.day = static_cast<u8>((d[0] - '0') * 10 + (d[1] - '0'));
        r.month = static_cast<u8>((d[2] - '0') * 10 + (d[3] - '0'));
        r.year = static_cast<u16>(2000 + (d[4] - '0') * 10 + (d[5] - '0'));
        r.validMask |= RmcData::kDate;
    }
    if (const auto v = toDouble(f[9])) {
        // West is stored as negative, as for longitude: "003.1" with W gives -3.1. Without a
        // letter the value stays positive.
        r.magneticVariation = static_cast<f32>(firstChar(f[10]) == 'W' ? -*v : *v);
        r.validMask |= RmcData::kMagneticVariation;
    }
    rmc = r;
    pendingMask |= NmeaPending::kRmc;
}

}  // namespace decoders
