/*
 * Feeds NMEA text to NmeaParser and checks framing, checksums, per-name statistics, the decoded
 * records, and block input against byte input. Input is mostly built with sentence(), which
 * completes a bare body such as kGga, and pushed through feed(), which gathers the kinds that
 * parseByte() returns along the way. Further results are read straight from the parser's public
 * members: the counters, the statistics rows, the record of each type and pendingMask. These build
 * up from call to call until reset(), so table cases take a new parser apiece, while the counting
 * and reset tests feed one parser several times.
 */
#include "decoders/nmea/nmea_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nmea_test_util.h"
#include "support/test_data.h"

using namespace decoders;

namespace {

using nmeatest::sentence;

struct FeedResult {
    std::vector<NmeaSentenceKind> kinds;  // non-zero results in order
};

// Parsing state lives in the parser and not here, so a sentence may be split over several calls.
// The result covers this call alone.
FeedResult feed(NmeaParser& p, const std::string& bytes) {
    FeedResult r;
    // Reading the bytes as unsigned char keeps values above 0x7F, such as the 0xFF in the garbage
    // case, from turning negative where char is signed.
    for (unsigned char c : bytes) {
        const NmeaSentenceKind k = p.parseByte(c);
        if (k != NmeaSentenceKind::None) r.kinds.push_back(k);
    }
    return r;
}

// Returns -1 when no row has this name, which keeps a name that was not counted apart from a row
// whose good count is 0.
i32 goodCount(const NmeaParser& p, const std::string& key) {
    for (const auto& row : p.sentenceStats)
        if (key == row.name) return row.good;
    return -1;
}
i32 badCount(const NmeaParser& p, const std::string& key) {
    for (const auto& row : p.sentenceStats)
        if (key == row.name) return row.bad;
    return -1;
}

// The body alone, without dollar, asterisk or checksum. Tests either pass it to sentence() or add
// a bare dollar to get a sentence that lacks its checksum.
const std::string kGga = "GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";

}  // namespace

// Framing and checksums: each input yields the listed parsed kinds, good and
// bad counts.
TEST(NmeaParserFraming, Table) {
    const std::string good = sentence(kGga);
    // The same sentence with its checksum digits replaced.
    const std::string body = good.substr(0, good.size() - 2);
    struct Case {
        const char* what;
        std::string input;
        // A kind is returned as soon as the second checksum digit has been read, which is why the
        // case without a line end also expects 1.
        int parsed;        // sentences yielding a kind
        int good;          // sentenceCount
        int checksumErrs;  // checksumErrors
        // A failed checksum still opens a row, and so does a valid sentence whose type is not
        // parsed, such as GPTXT. A sentence that is dropped or has no checksum opens none. The 511
        // and 512 limits count the characters after the first comma.
        size_t rows;       // statistics rows
    };
    // body stops just before the two checksum digits, so cases can append their own. Choosing 01
    // when the right digits are 00, and 00 otherwise, gives a wrong checksum whatever kGga
    // contains.
    std::string badDigits = body + (good.substr(good.size() - 2) == "00" ? "01" : "00");
    const std::vector<Case> cases = {
        {"good with CR LF", good + "\r\n", 1, 1, 0, 1},
        {"good without line end", good, 1, 1, 0, 1},
        {"wrong checksum", badDigits + "\r\n", 0, 0, 1, 1},
        {"non-hex checksum", body + "G1\r\n", 0, 0, 1, 1},
        {"non-hex second digit", body + "5-\r\n", 0, 0, 1, 1},
        {"checksum cut by line end", body + "5\r\n", 0, 0, 1, 1},
        {"missing checksum, CR", "$" + kGga + "\r\n", 0, 0, 0, 0},
        // Without a checksum the line feed still ends the sentence: the next
        // one is found and parsed.
        {"missing checksum, LF only", "$" + kGga + "\n" + good + "\n", 1, 1, 0, 1},
        {"dollar restarts", "$GPGGA,12" + good + "\r\n", 1, 1, 0, 1},
        {"garbage and comments between",
         "# comment line\r\nxx\x01\xff yy\n" + good + "\r\n#another, $ not\n" + good + "\r\n", 2, 2, 0, 1},
        {"talker not G/P/B dropped", sentence("HEHDT,274.07,T") + "\r\n", 0, 0, 0, 0},
        {"ten-letter name dropped", sentence("GPABCDEFGH,1") + "\r\n", 0, 0, 0, 0},
        {"nine-letter name counted", sentence("GPABCDEFG,1") + "\r\n", 0, 0, 0, 1},
        {"body of 511 accepted", sentence("GPTXT," + std::string(511, 'x')), 0, 0, 0, 1},
        {"body of 512 dropped", sentence("GPTXT," + std::string(512, 'x')), 0, 0, 0, 0},
        {"GN GGA parsed", sentence("GNGGA" + kGga.substr(5)), 1, 1, 0, 1},
        {"GN GSV counted, not parsed", sentence("GNGSV,1,1,01,05,10,100,30"), 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new parser per case keeps counters and an unfinished sentence from leaking into the
        // next row.
        NmeaParser p;
        const FeedResult r = feed(p, c.input);
        EXPECT_EQ(static_cast<int>(r.kinds.size()), c.parsed);
        EXPECT_EQ(p.sentenceCount, c.good);
        EXPECT_EQ(p.checksumErrors, c.checksumErrs);
        EXPECT_EQ(p.sentenceStats.size(), c.rows);
    }
}

// Lowercase hex letters read 32 above their capitals, so "4a" for 0x4A is a
// checksum error while "6a" for 0x6A (bit 5 already set) matches.
TEST(NmeaParserFraming, LowercaseChecksumDigits) {
    // Find bodies whose checksums are 0x4A and 0xA4.
    auto withChecksum = [](unsigned want) {
        // Tries pairs of printable characters from 0x21 to 0x7E, the first character changing
        // slowest. The fixed part "GPTXT," has an XOR of 0x63, so a and b must XOR to 0x63 ^ want.
        // For 0x4A that is 0x29, first met by '@' and 'i' (0x40 ^ 0x69); for 0x6A it is 0x09,
        // first met by '!' and '(' (0x21 ^ 0x28).
        for (int i = 0; i < 94 * 94; ++i) {
            const char a = char(0x21 + i / 94), b = char(0x21 + i % 94);
            // These three characters have a framing meaning, or split fields, so a body holding
            // them would not test the checksum alone.
            if (a == ',' || a == '*' || a == '$' || b == ',' || b == '*' || b == '$') continue;
            const std::string c = std::string("GPTXT,") + a + b;
            unsigned x = 0;
            for (char ch : c) x ^= static_cast<unsigned char>(ch);
            if (x == want) return c;
        }
        // An empty string means that no pair fits. The assertions below stop the test then, before
        // it would feed a sentence without a body.
        return std::string();
    };
    const std::string c4a = withChecksum(0x4A), c6a = withChecksum(0x6A);
    ASSERT_FALSE(c4a.empty());
    ASSERT_FALSE(c6a.empty());
    NmeaParser p;
    feed(p, "$" + c4a + "*4a\r\n");
    EXPECT_EQ(badCount(p, "GPTXT"), 1);
    feed(p, "$" + c6a + "*6a\r\n");
    EXPECT_EQ(goodCount(p, "GPTXT"), 1);
    // Both sentences went to the same parser, so a total of 1 shows that the second one added no
    // error.
    EXPECT_EQ(p.checksumErrors, 1);
}

TEST(NmeaParserFraming, WrongChecksumLeavesRecordAndCountsRow) {
    NmeaParser p;
    feed(p, sentence(kGga) + "\r\n");
    // A copy is needed because the parser reuses its gga member. The bad sentence differs in time,
    // position and altitude, so a write made before the checksum is verified would show up in the
    // comparison.
    const GgaData before = p.gga;
    std::string bad = sentence("GPGGA,000001.00,0000.000,N,00000.000,E,1,08,0.9,1.0,M,0.0,M,,");
    // Changes the last digit to one that is certain to differ: 0 becomes 1, anything else becomes
    // 0.
    bad.back() = bad.back() == '0' ? '1' : '0';
    EXPECT_TRUE(feed(p, bad + "\r\n").kinds.empty());
    EXPECT_EQ(p.sentenceCount, 1);
    EXPECT_EQ(p.checksumErrors, 1);
    EXPECT_EQ(goodCount(p, "GPGGA"), 1);
    EXPECT_EQ(badCount(p, "GPGGA"), 1);
    // Comparing the raw bytes covers the whole record, validMask included, without naming its
    // fields.
    EXPECT_EQ(std::memcmp(&before, &p.gga, sizeof before), 0);
}

TEST(NmeaParserFraming, StatisticsKeysAndReset) {
    NmeaParser p;
    feed(p, sentence("PTPSR,ATT,1,2") + "\r\n" + sentence("PTPSR,VHD,3") + "\r\n" + sentence("PTPSR,XYZ,4") + "\r\n" +
                sentence("PTPSR,ATT,5") + "\r\n" + sentence("GPZDA,000000,01,01,2020,,") + "\r\n");
    ASSERT_EQ(p.sentenceStats.size(), 4u);
    EXPECT_STREQ(p.sentenceStats[0].name, "PTPSR,ATT");
    EXPECT_EQ(p.sentenceStats[0].good, 2);
    EXPECT_STREQ(p.sentenceStats[1].name, "PTPSR,VHD");
    EXPECT_STREQ(p.sentenceStats[2].name, "PTPSR,???");
    EXPECT_STREQ(p.sentenceStats[3].name, "GPZDA");
    // Of the five sentences only GPZDA fills a record. The PTPSR ones have rows but do not add to
    // sentenceCount or pendingMask.
    EXPECT_EQ(p.sentenceCount, 1);
    EXPECT_EQ(p.pendingMask, NmeaPending::kZda);
    p.reset();
    EXPECT_TRUE(p.sentenceStats.empty());
    EXPECT_EQ(p.sentenceCount, 0);
    EXPECT_EQ(p.pendingMask, 0u);
    EXPECT_EQ(p.zda.year, 0);
    // A sentence cut by the reset still completes afterwards.
    feed(p, sentence(kGga).substr(0, 20));
    // The first 20 bytes end inside the latitude field, and the rest has no dollar to start from.
    // It can complete only if reset() keeps the framing position and what was gathered of the
    // sentence so far.
    p.reset();
    EXPECT_EQ(feed(p, sentence(kGga).substr(20)).kinds.size(), 1u);
}

TEST(NmeaParser, GetField) {
    char buf[8];
    EXPECT_TRUE(NmeaParser::getField("a,bb,,ddd", buf, 1, 8));
    EXPECT_STREQ(buf, "bb");
    // An empty field and one past the end both return false, so callers cannot tell them apart by
    // the result. The empty field also leaves an empty string in the buffer.
    EXPECT_FALSE(NmeaParser::getField("a,bb,,ddd", buf, 2, 8));
    EXPECT_STREQ(buf, "");
    EXPECT_FALSE(NmeaParser::getField("a,bb,,ddd", buf, 4, 8));
    EXPECT_TRUE(NmeaParser::getField("a,bb,,0123456789", buf, 3, 8));
    // The size of 8 includes the terminator, which leaves seven characters. Cutting still counts
    // as success.
    EXPECT_STREQ(buf, "0123456");  // cut to the destination
    // With size 0 there is no room even for a terminator, so the call must fail although field 0
    // exists.
    EXPECT_FALSE(NmeaParser::getField("a", buf, 0, 0));
}

// Sentences to records, one row per sentence: the kind it yields and checks
// of the record it fills.
TEST(NmeaParserSentences, Table) {
    struct Case {
        std::string content;
        NmeaSentenceKind kind;
        // Null where the kind alone is of interest. The lambdas in the table capture nothing,
        // which lets them convert to this plain function pointer.
        void (*check)(const NmeaParser&);
    };
    using K = NmeaSentenceKind;
    const std::vector<Case> cases = {
        {"GPGGA,123519.123,4807.038,S,01131.000,W,4,08,0.9,545.4,M,46.9,M,1.5,0023", K::GGA,
         [](const NmeaParser& p) {
             const GgaData& g = p.gga;
             // Ten bits, one for each optional GGA value, so this row must supply them all.
             EXPECT_EQ(g.validMask, 0x3FFu);
             EXPECT_EQ(g.hour, 12);
             EXPECT_EQ(g.minute, 35);
             // The input is 19.123; GGA seconds keep hundredths and lose the rest.
             EXPECT_FLOAT_EQ(g.second, 19.12f);
             // Degrees and minutes become decimal degrees: 4807.038 is 48 + 7.038 / 60 = 48.1173,
             // negated for S. The longitude is negated for W in the same way.
             EXPECT_NEAR(g.latitude, -(48 + 7.038 / 60), 1e-12);
             EXPECT_NEAR(g.longitude, -(11 + 31.0 / 60), 1e-12);
             EXPECT_EQ(g.quality, 4);
             EXPECT_EQ(g.satellitesUsed, 8);
             EXPECT_DOUBLE_EQ(g.hdop, 0.9);
             EXPECT_DOUBLE_EQ(g.altitude, 545.4);
             EXPECT_DOUBLE_EQ(g.geoidSeparation, 46.9);
             EXPECT_DOUBLE_EQ(g.correctionAge, 1.5);
             // The leading zeros of 0023 do not make it octal, which would give 19.
             EXPECT_EQ(g.stationId, 23);
             EXPECT_EQ(g.timeValid, 1);
             EXPECT_EQ(p.pendingMask, NmeaPending::kGga);
         }},
        // Empty time, short position fields: absent values, no read past them.
        {"GLGGA,,48,N,011,E,,,,,M,,M,,", K::GGA,
         [](const NmeaParser& p) {
             const GgaData& g = p.gga;
             EXPECT_EQ(g.validMask, 0u);
             // 255 marks an absent time part, since 0 is a valid hour, minute and second.
             EXPECT_EQ(g.hour, 255);
             EXPECT_EQ(g.minute, 255);
             EXPECT_EQ(g.second, 255.0f);
             EXPECT_EQ(g.timeValid, 0);
             EXPECT_EQ(g.latitude, 0.0);
         }},
        {"GAGGA,1235,4807.038,N,01131.000,E,1,08,,,M,,M,,", K::GGA,
         [](const NmeaParser& p) {
             EXPECT_EQ(p.gga.validMask & GgaData::kTime, 0u);  // hhmm without seconds
             EXPECT_EQ(p.gga.validMask,
                       GgaData::kLatitude | GgaData::kLongitude | GgaData::kQuality | GgaData::kSatellitesUsed);
         }},
        {"GPGSA,A,3,13,16,21,15,10,29,27,20,,,,,1.05,0.64,0.83,1", K::GSA,
         [](const NmeaParser& p) {
             // The three values are found by position, after the twelve satellite slots. Only
             // eight slots are filled here, and the four empty ones must still be stepped over.
             EXPECT_EQ(p.gsa.validMask, 0x7u);
             EXPECT_FLOAT_EQ(p.gsa.pdop, 1.05f);
             EXPECT_FLOAT_EQ(p.gsa.hdop, 0.64f);
             EXPECT_FLOAT_EQ(p.gsa.vdop, 0.83f);
         }},
        {"GBGSA,A,1,,,,,,,,,,,,,,,", K::GSA, [](const NmeaParser& p) { EXPECT_EQ(p.gsa.validMask, 0u); }},
        // 13 in view, sentence 3 of 4: four satellites; the signal id follows.
        {"GPGSV,4,3,13,05,06,110,19,10,24,284,,13,,124,29,15,63,083,11,1", K::GsvGps,
         [](const NmeaParser& p) {
             const GsvData& g = p.gsv;
             // A sentence carries up to four satellites. Two earlier ones account for 8 of the 13,
             // leaving 5, so this one is full and the field after its fourth satellite is the
             // signal id.
             EXPECT_EQ(g.messageNumber, 3);
             EXPECT_EQ(g.satellites[0].prn, 5);
             EXPECT_EQ(g.satellites[0].elevation, 6);
             EXPECT_EQ(g.satellites[0].azimuth, 110);
             EXPECT_EQ(g.satellites[0].snr, 19);
             // An empty field gets the absent marker and not 0, because 0 is a real elevation or
             // signal reading.
             EXPECT_EQ(g.satellites[1].snr, kGsvAbsent);
             EXPECT_EQ(g.satellites[2].elevation, kGsvAbsent);
             EXPECT_EQ(g.satellites[3].prn, 15);
             EXPECT_EQ(g.satellites[4].prn, 0);
             // The signal id is kept as a character, so it is '1' and not 1; a sentence without
             // one leaves 0.
             EXPECT_EQ(g.signalId, '1');
             EXPECT_EQ(p.pendingMask, NmeaPending::kGsv);
         }},
        // Sentence 4 of 4 with 13 in view holds one satellite.
        {"GLGSV,4,4,13,65,53,144,40", K::GsvGlonass,
         [](const NmeaParser& p) {
             EXPECT_EQ(p.gsv.satellites[0].prn, 65);
             // 13 in view less the 12 in sentences 1 to 3 leaves one satellite, and the slots
             // after it stay zero.
             EXPECT_EQ(p.gsv.satellites[1].prn, 0);
             EXPECT_EQ(p.gsv.signalId, 0);
         }},
        {"GBGSV,2,1,05,201,00,000,44,202,14,089,35,204,00,000,42,205,27,091,", K::GsvBeidou,
         [](const NmeaParser& p) {
             EXPECT_EQ(p.gsv.satellites[0].prn, 201);
             EXPECT_EQ(p.gsv.satellites[3].snr, kGsvAbsent);
         }},
        {"BDGSV,1,1,01,07,40,100,33", K::GsvBeidou, [](const NmeaParser& p) { EXPECT_EQ(p.gsv.satellites[0].prn, 7); }},
        {"GBDGSV,1,1,01,07,40,100,33", K::GsvBeidou, nullptr},
        {"GAGSV,1,1,02,11,40,100,33,12,41,101,34,7", K::GsvGalileo,
         [](const NmeaParser& p) {
             EXPECT_EQ(p.gsv.satellites[1].prn, 12);
             EXPECT_EQ(p.gsv.signalId, '7');
         }},
        {"GQGSV,1,1,01,02,40,100,33", K::GsvQzss, nullptr},
        {"GIGSV,1,1,01,02,40,100,33", K::GsvNavic, nullptr},
        // Out-of-range counts leave the record cleared and no pending bit.
        {"GPGSV,21,1,13,05,06,110,19", K::GsvGps,
         [](const NmeaParser& p) {
             EXPECT_EQ(p.gsv.satellites[0].prn, 0);
             EXPECT_EQ(p.pendingMask, 0u);
         }},
        {"GPGSV,1,1,65,05,06,110,19", K::GsvGps, [](const NmeaParser& p) { EXPECT_EQ(p.pendingMask, 0u); }},
        {"GNVTG,054.7,T,034.4,M,005.5,N,010.2,K,A", K::VTG,
         [](const NmeaParser& p) {
             // One bit per value, the mode indicator being the fifth. In the next row both courses
             // and the mode are missing, which leaves bits 2 and 3 for the two speeds, 0xC.
             EXPECT_EQ(p.vtg.validMask, 0x1Fu);
             EXPECT_FLOAT_EQ(p.vtg.courseTrue, 54.7f);
             EXPECT_FLOAT_EQ(p.vtg.courseMagnetic, 34.4f);
             EXPECT_FLOAT_EQ(p.vtg.speedKnots, 5.5f);
             EXPECT_FLOAT_EQ(p.vtg.speedKmh, 10.2f);
             EXPECT_EQ(p.vtg.modeIndicator, 'A');
         }},
        {"GNVTG,,T,,M,0.025,N,0.045,K", K::VTG, [](const NmeaParser& p) { EXPECT_EQ(p.vtg.validMask, 0xCu); }},
        {"GPGST,172814.0,0.006,0.023,0.020,273.6,0.023,0.020,0.031", K::GST,
         [](const NmeaParser& p) {
             EXPECT_EQ(p.gst.validMask, 0xFFu);
             EXPECT_EQ(p.gst.hour, 17);
             EXPECT_FLOAT_EQ(p.gst.second, 14.0f);
             EXPECT_FLOAT_EQ(p.gst.orientation, 273.6f);
             EXPECT_FLOAT_EQ(p.gst.altitudeSd, 0.031f);
         }},
        {"GPZDA,123519.50,20,07,2000,-05,30", K::ZDA,
         [](const NmeaParser& p) {
             EXPECT_EQ(p.zda.validMask, 0x3Fu);
             // ZDA drops the fraction of 19.50, unlike GGA, which keeps hundredths.
             EXPECT_EQ(p.zda.second, 19.0f);  // whole seconds
             EXPECT_EQ(p.zda.day, 20);
             EXPECT_EQ(p.zda.month, 7);
             EXPECT_EQ(p.zda.year, 2000);
             // The zone is stored as an unsigned byte, so -5 reads back as 256 - 5 = 251, or 0xFB.
             // A reader has to convert it to a signed byte first.
             EXPECT_EQ(p.zda.zoneHours, 0xFB);
             EXPECT_EQ(p.zda.zoneMinutes, 30);
         }},
        {"GPHDT,274.07,T", K::HDT,
         [](const NmeaParser& p) {
             EXPECT_EQ(p.hdt.validMask, 1u);
             EXPECT_FLOAT_EQ(p.hdt.heading, 274.07f);
         }},
        {"GNRMC,123519.99,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", K::RMC,
         [](const NmeaParser& p) {
             const RmcData& r = p.rmc;
             EXPECT_EQ(r.validMask, 0xFFu);
             // 19.99 is cut to 19, not rounded up to 20.
             EXPECT_EQ(r.second, 19);
             EXPECT_EQ(r.status, 'A');
             EXPECT_NEAR(r.latitude, 48 + 7.038 / 60, 1e-12);
             EXPECT_FLOAT_EQ(r.speedKnots, 22.4f);
             EXPECT_FLOAT_EQ(r.course, 84.4f);
             EXPECT_EQ(r.day, 23);
             EXPECT_EQ(r.month, 3);
             // Two-digit years count from 2000 with no switch to the 1900s, so 94 becomes 2094.
             EXPECT_EQ(r.year, 2094);
             // West is negative for the variation too.
             EXPECT_FLOAT_EQ(r.magneticVariation, -3.1f);
         }},
        // Short date and a non-number speed give absent values.
        {"GQRMC,103607.00,A,5327.03942,N,00214.42462,W,XXXXX,,0603,,,A,V", K::RMC,
         [](const NmeaParser& p) {
             // The date 0603 lacks its year, so day, month and year are all reported absent
             // together, and a bad field does not make the parser reject the rest of the sentence.
             EXPECT_EQ(p.rmc.validMask, RmcData::kTime | RmcData::kStatus | RmcData::kLatitude | RmcData::kLongitude);
             EXPECT_NEAR(p.rmc.longitude, -(2 + 14.42462 / 60), 1e-12);
         }},
        // Infinities and NaNs are no numbers.
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,nan,inf,M,-infinity,M,NaN,", K::GGA,
         [](const NmeaParser& p) {
             // C number parsing such as strtod accepts these spellings, so they must be refused
             // explicitly. The rejected fields lose their bits and the altitude stays 0.
             EXPECT_EQ(p.gga.validMask, GgaData::kTime | GgaData::kLatitude | GgaData::kLongitude | GgaData::kQuality |
                                            GgaData::kSatellitesUsed);
             EXPECT_EQ(p.gga.altitude, 0.0);
         }},
        // Types of other talkers are counted only.
        {"GIGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", K::None, nullptr},
        {"GPGNS,053229.438,,,,,NNNN,00,,,0.0,,0000", K::None, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        NmeaParser p;
        const FeedResult r = feed(p, sentence(c.content) + "\r\n");
        if (c.kind == K::None) {
            EXPECT_TRUE(r.kinds.empty());
            EXPECT_EQ(p.sentenceCount, 0);
        } else {
            // A fatal assertion, since the next line reads element 0.
            ASSERT_EQ(r.kinds.size(), 1u);
            EXPECT_EQ(r.kinds[0], c.kind);
            EXPECT_EQ(p.sentenceCount, 1);
        }
        if (c.check) c.check(p);
    }
}

// The block feed gives the same sentences and counts as byte-by-byte
// parsing, on a real log with corrupted bytes and long bodies mixed in.
TEST(NmeaParserFraming, BlockFeedMatchesByteFeed) {
    SKARVELIN_DATA_FILE(path, "nmea/ublox-zed-f9p-nmea.log");
    std::string text = testsupport::readAll(path);
    // The 600-character body is over the limit and must be dropped; the good sentence after it
    // shows that both feeds find their way back. The corruption below runs over this tail as well.
    text += "$GPTXT," + std::string(600, 'y') + "*00\r\n" + sentence(kGga);
    // A fixed seed makes the damage the same on each run. The unsigned arithmetic wraps by
    // definition, so the sequence does not depend on the platform.
    unsigned seed = 12345;
    // Moves ahead 1 to 97 bytes at a time and overwrites a byte only when the new seed is
    // divisible by 3, so many sentences stay whole.
    for (std::size_t i = 0; i < text.size(); i += 1 + (seed % 97)) {
        seed = seed * 1103515245u + 12345u;
        if (seed % 3 == 0) text[i] = static_cast<char>(seed >> 16);
    }
    NmeaParser byByte, byBlock;
    std::vector<std::pair<NmeaSentenceKind, std::size_t>> a, b;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const NmeaSentenceKind k = byByte.parseByte(static_cast<u8>(text[i]));
        // Records the number of bytes read up to and including the one that completed the
        // sentence, to match the offsets from the block feed.
        if (k != NmeaSentenceKind::None) a.emplace_back(k, i + 1);
    }
    const auto* data = reinterpret_cast<const u8*>(text.data());
    // Block sizes run 1, 8, 15, 22 and so on, wrapping through the modulo, so block edges fall at
    // varied places inside sentences. pos advances by the old step before the new one is computed;
    // the last block is shortened to what is left.
    for (std::size_t pos = 0, step = 1; pos < text.size(); pos += step, step = step % 61 + 7) {
        const std::size_t n = std::min(step, text.size() - pos);
        // consumed counts from the start of the block, so pos makes it absolute. A sentence ending
        // at index 99 in a block that starts at 90 gives 90 + 10 = 100, the same as i + 1 above.
        byBlock.feed(data + pos, n,
                     [&](NmeaSentenceKind k, std::size_t consumed) { b.emplace_back(k, pos + consumed); });
    }
    // Without this, two empty lists would compare equal and the test would pass having shown
    // nothing.
    EXPECT_GT(a.size(), 100u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(byByte.sentenceCount, byBlock.sentenceCount);
    EXPECT_EQ(byByte.checksumErrors, byBlock.checksumErrors);
    ASSERT_EQ(byByte.sentenceStats.size(), byBlock.sentenceStats.size());
    // Confirms that the corruption did produce checksum failures, so the equal error counts above
    // mean something.
    EXPECT_GT(byByte.checksumErrors, 0);
}
