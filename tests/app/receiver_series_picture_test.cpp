// Pictures of receiver-level series through the Qt canvas, written under the
// build folder and looked at by eye: an NMEA log's altitude, satellites used,
// HDOP and east offset from its mean; two RINEX days' average SNR and number
// of codes with every GPS satellite and signal selected.

#include <QImage>

#include <gtest/gtest.h>

#include "model/data_type_ids.h"
#include "picture_rig.h"
#include "plot/prepare_after_load.h"
#include "support/test_data.h"

namespace app {
namespace {

using namespace plot;
namespace DT = model::DataType;

// Pixels of the colour at the first channel's legend box inside the frame of
// area k (frames from (20, 30) in bands of height / areas).
QRgb rgbOf(platform::Rgb c) { return static_cast<QRgb>(c.r) << 16 | static_cast<QRgb>(c.g) << 8 | c.b; }

int channelPixels(const QImage& picture, const PlotEngine& engine, int k, QRgb colour) {
    const PlotPanel& p = engine.areas[static_cast<std::size_t>(k)];
    int n = 0;
    for (int y = p.top + 1; y < p.top + p.plotHeight; ++y)
        for (int x = p.left + 1; x < p.left + p.plotWidth; ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) == colour) ++n;
    return n;
}

TEST(ReceiverSeriesPictures, NmeaLog) {
    SKARVELIN_DATA_FILE(path, "nmea/ublox-zed-f9p-nmea.log");
    PictureRig rig(path, 1200, 1000, model::SourceType::kNmea, PictureRig::IndexBy::Time);
    PlotEngine& engine = *rig.engine;
    prepareAfterLoad(engine);
    engine.areaCount = 4;
    const i32 types[] = {DT::kAltitude, DT::kNumSatUsed, DT::kHdop, DT::kDeltaEast};
    for (int k = 0; k < 4; ++k) engine.areas[static_cast<std::size_t>(k)].dataType = types[k];
    redrawAllPanels(engine);
    const QImage picture = rig.save("receiver_nmea_series.png");
    const QRgb colour = rgbOf(engine.gdi.channelPensA[0].colour);
    for (int k = 0; k < 4; ++k) EXPECT_GT(channelPixels(picture, engine, k, colour), 50) << types[k];
}

TEST(ReceiverSeriesPictures, TwoRinexDays) {
    SKARVELIN_DATA_FILE(a, "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.rnx");
    SKARVELIN_DATA_FILE(b, "rinex-obs/ALAC00ESP_R_20220090000_01D_30S_MO.rnx");
    PictureRig rig({a, b}, 1200, 800);
    for (int prn = 1; prn < model::kSatNumberRows; ++prn) rig.engine->globalSelection.setSat(model::kSysGps, prn);
    for (int slot = 1; slot < model::kSlotRows; ++slot) rig.engine->globalSelection.setSignal(model::kSysGps, slot);
    PlotEngine& engine = *rig.engine;
    engine.areaCount = 2;
    engine.areas[0].dataType = DT::kAverageSnr;
    engine.areas[1].dataType = DT::kNumCodeMeasurements;
    redrawAllPanels(engine);
    const QImage picture = rig.save("receiver_rinex_counts.png");
    const QRgb colour = rgbOf(engine.gdi.channelPensA[1].colour);
    // The second day holds three epochs.
    for (int k = 0; k < 2; ++k) EXPECT_GT(channelPixels(picture, engine, k, colour), 30) << k;
}

// Two days nineteen days apart on the time grid: the empty stretch between
// them is one break row, a dotted line through each area at its place.
TEST(ReceiverSeriesPictures, TwoRinexDaysOnTheTimeGrid) {
    SKARVELIN_DATA_FILE(a, "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.rnx");
    SKARVELIN_DATA_FILE(b, "rinex-obs/ALAC00ESP_R_20220090000_01D_30S_MO.rnx");
    PictureRig rig({a, b}, 1200, 800, model::SourceType::kRinex, PictureRig::IndexBy::Time);
    PlotEngine& engine = *rig.engine;
    prepareAfterLoad(engine);
    const std::vector<i32>& breaks = rig.ws->epochIndex.breakRows();
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(rig.ws->epochIndex.leftOutEpochs(), 0);
    engine.areaCount = 2;
    engine.areas[0].dataType = DT::kAverageSnr;
    engine.areas[1].dataType = DT::kNumCodeMeasurements;
    redrawAllPanels(engine);
    const QImage picture = rig.save("receiver_rinex_days_time_grid.png");
    const PlotPanel& p = engine.areas[0];
    const i32 rows = static_cast<i32>(rig.ws->epochIndex.rows().size());
    const int x = p.left + static_cast<int>(static_cast<double>(breaks[0]) * p.plotWidth / rows - 1 + 0.5);
    int dark = 0;
    for (int y = p.top + 1; y < p.top + p.plotHeight; ++y) dark += (picture.pixel(x, y) & 0xFFFFFF) == 0x404040;
    EXPECT_GT(dark, p.plotHeight / 4);  // dotted: every other pixel or so
}

}  // namespace
}  // namespace app
