// The Reference Coordinates command and the view's steps after it: a typed
// Earth-centred point becomes the project's reference latitude, longitude
// and height, the source goes to the project and every channel, and the
// east, north and up offsets follow. Expected values come from a WGS-84
// conversion written here.

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/command_table.h"
#include "model/epoch.h"
#include "model/project.h"
#include "platform/message_sink.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using C = shell::CommandId;

// WGS-84 by its defining constants.
constexpr double kA = 6378137.0;
constexpr double kF = 1 / 298.257223563;
constexpr double kE2 = kF * (2 - kF);

struct Geodetic {
    double lat, lon, h;
};

Geodetic toGeodetic(double x, double y, double z) {
    const double p = std::hypot(x, y);
    double lat = std::atan2(z, p * (1 - kE2)), h = 0;
    for (int i = 0; i < 20; ++i) {
        const double n = kA / std::sqrt(1 - kE2 * std::sin(lat) * std::sin(lat));
        h = p / std::cos(lat) - n;
        lat = std::atan2(z, p * (1 - kE2 * n / (n + h)));
    }
    return {lat, std::atan2(y, x), h};
}

void toEcef(const Geodetic& g, double& x, double& y, double& z) {
    const double n = kA / std::sqrt(1 - kE2 * std::sin(g.lat) * std::sin(g.lat));
    x = (n + g.h) * std::cos(g.lat) * std::cos(g.lon);
    y = (n + g.h) * std::cos(g.lat) * std::sin(g.lon);
    z = (n * (1 - kE2) + g.h) * std::sin(g.lat);
}

std::string sixDecimals(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// The dialog as a user leaves it: a source and the texts typed, then Apply,
// which closes it unless a text is refused.
std::function<bool(shell::ReferenceCoordsForm&)> typed(bool specified, std::string x, std::string y, std::string z) {
    return [=](shell::ReferenceCoordsForm& d) {
        if (specified) {
            d.onSpecified();
        } else {
            d.onAverage();
        }
        EXPECT_EQ(d.pointEditsEnabled(), specified);
        d.x = x;
        d.y = y;
        d.z = z;
        return d.onApply();
    };
}

TEST(ReferenceCoords, TypedPointBecomesTheProjectsReference) {
    SKARVELIN_DATA_FILE(york, "rinex-obs/york0440.15o");
    shelltest::HeadlessView v;
    ASSERT_TRUE(v.load({york.string(), york.string()}));
    model::Workspace& ws = v.workspace;
    EXPECT_EQ(v.c().referenceCoords().source, model::ReferenceSource::kMeanPosition);

    // The header's APPROX POSITION XYZ, typed with blanks around.
    v.host.referenceCoords = typed(true, " 1122459.2250 ", "-4763243.0070\t", "4076945.5470");
    v.c().runCommand(C::kReferenceCoords);
    EXPECT_EQ(v.c().referenceCoords().x, "1122459.2250");
    const Geodetic expected = toGeodetic(1122459.2250, -4763243.0070, 4076945.5470);
    EXPECT_NEAR(ws.job.referencePosition[0], expected.lat, 1e-9);
    EXPECT_NEAR(ws.job.referencePosition[1], expected.lon, 1e-9);
    EXPECT_NEAR(ws.job.referencePosition[2], expected.h, 1e-3);
    EXPECT_EQ(ws.job.referenceSource, model::ReferenceSource::kUserPoint);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(ws.channels[c].referenceSource, model::ReferenceSource::kUserPoint) << c;
        EXPECT_EQ(ws.channels[c].referencePosition, ws.job.referencePosition) << c;
    }
    EXPECT_EQ(ws.channels[2].referenceSource, 0) << "no channel of the project";

    // Empty texts are the origin: the vector 0, 0, 0 has no geodetic position.
    v.host.referenceCoords = typed(true, "", " ", "");
    v.c().runCommand(C::kReferenceCoords);
    EXPECT_EQ(ws.job.referencePosition, (std::array<double, 3>{0, 0, 0}));

    // Cancel changes nothing; the mean position takes over again.
    v.host.referenceCoords = [](shell::ReferenceCoordsForm& d) {
        d.onAverage();
        return false;
    };
    v.c().runCommand(C::kReferenceCoords);
    EXPECT_EQ(ws.job.referenceSource, model::ReferenceSource::kUserPoint);
    v.host.referenceCoords = typed(false, "", "", "");
    v.c().runCommand(C::kReferenceCoords);
    EXPECT_EQ(ws.job.referenceSource, model::ReferenceSource::kMeanPosition);
    EXPECT_EQ(ws.channels[0].referenceSource, model::ReferenceSource::kMeanPosition);
    EXPECT_EQ(ws.channels[0].referencePosition, ws.channels[0].meanPosition);
}

TEST(ReferenceCoords, FirstEpochOfANmeaLogAsTheReferenceHasNoOffset) {
    SKARVELIN_DATA_FILE(log, "nmea/mt3339.log");
    shelltest::HeadlessView v;
    ASSERT_TRUE(v.load({log.string()}));
    const model::ChannelRecord& channel = v.workspace.channels[0];
    const model::EpochRecord* first = nullptr;
    for (const model::EpochRecord& e : channel.epochs)
        if ((e.flags & model::EpochFlags::kPosition) && e.positionType >= 1 && e.positionType <= 5) {
            first = &e;
            break;
        }
    ASSERT_NE(first, nullptr);
    double x = 0, y = 0, z = 0;
    toEcef({first->latitude, first->longitude, first->height}, x, y, z);
    v.host.referenceCoords = typed(true, sixDecimals(x), sixDecimals(y), sixDecimals(z));
    v.c().runCommand(C::kReferenceCoords);
    EXPECT_LT(std::fabs(first->offsetEast), 1e-3);
    EXPECT_LT(std::fabs(first->offsetNorth), 1e-3);
    EXPECT_LT(std::fabs(first->offsetUp), 1e-3);
    // A later epoch that moved is measured against the point, not the mean.
    double largest = 0;
    for (const model::EpochRecord& e : channel.epochs)
        if (e.flags & model::EpochFlags::kPosition) largest = std::max(largest, std::fabs(e.offsetHorizontal));
    EXPECT_GT(largest, 1e-3);
}

}  // namespace
