#include "decoders/input_format.h"

#include <string>

#include <gtest/gtest.h>

#include "support/test_data.h"

namespace {

namespace Src = model::SourceType;

struct DetectCase {
    const char* file;
    model::SourceTypeCode expected;
};

// Files the probes of this build recognise, and files they leave to decoders
// still to come.
TEST(DetectInputFormat, RealFilesByFirstMatchingProbe) {
    const DetectCase cases[] = {
        {"rinex-obs/york0440.15o", Src::kRinex},
        {"rinex-obs/york0440.15d", Src::kRinex},
        {"rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.crx", Src::kRinex},
        {"rinex-obs/flrs0010.12o", Src::kRinex},
        {"nmea/ublox-zed-f9p-nmea.log", Src::kNmea},
        {"nmea/mt3339.log", Src::kNmea},
        {"nmea/trimble_nmea.log", Src::kUnknown},  // no GGA in its first bytes
        {"ubx/ublox-neo-m8t.log", Src::kUnknown},
        {"rtcm3/testglo.rtcm3", Src::kUnknown},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.file);
        SKARVELIN_DATA_FILE(path, c.file);
        EXPECT_EQ(decoders::detectInputFormat(path.string()), c.expected);
    }
}

TEST(DetectInputFormat, NothingRecognisedOrNoFile) {
    testsupport::TempDir dir;
    std::string noise(60, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    EXPECT_EQ(decoders::detectInputFormat(dir.write("noise.bin", noise).string()), Src::kUnknown);
    EXPECT_EQ(decoders::detectInputFormat(dir.write("empty.txt", "").string()), Src::kUnknown);
    EXPECT_EQ(decoders::detectInputFormat((dir.path() / "missing.obs").string()), Src::kUnknown);
    // A GGA with a bad checksum is no NMEA log.
    EXPECT_EQ(decoders::detectInputFormat(
                  dir.write("badck.log", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n")
                      .string()),
              Src::kUnknown);
    EXPECT_EQ(decoders::detectInputFormat(
                  dir.write("good.log", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n")
                      .string()),
              Src::kNmea);
}

// The NMEA probe reads no further than its window.
TEST(DetectInputFormat, NmeaOnlyWithinTheFirstBytes) {
    testsupport::TempDir dir;
    const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    const std::string lateGga = std::string(static_cast<std::size_t>(decoders::kNmeaProbeBytes), 'x') + gga;
    EXPECT_EQ(decoders::detectInputFormat(dir.write("late.log", lateGga).string()), Src::kUnknown);
}

}  // namespace
