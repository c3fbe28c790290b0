// Six inputs of six formats loaded side by side, beside a navigation file:
// every channel equals the same input loaded alone, and the log lists them in
// input order. Run under ThreadSanitizer by scripts/test.

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/loading_worker.h"
#include "decoders/input_format.h"
#include "decoders/input_loader.h"
#include "model/processing_status.h"
#include "orbits/orbit_reckoning.h"
#include "platform/task_pool.h"
#include "platform/vector_state.h"
#include "support/binex_writer.h"
#include "support/message_recorders.h"
#include "support/test_data.h"

namespace {

using testsupport::Msg;

// A BINEX file of GPS epochs one second apart, each with two satellites.
std::string binexDay(int epochs) {
    // Builds one record per epoch in rising time order and returns the whole file as a string,
    // ready for the temporary directory to write.
    testsupport::Bytes bytes;
    for (int e = 0; e < epochs; ++e) {
        testsupport::BinexEpochWrite w;
        // The epoch number splits into whole minutes and the milliseconds within the minute: epoch
        // 125 gives the base plus 2 minutes and 5000 ms. The second part peaks at 59000, which
        // still fits its 16 bits.
        w.minutes = 21'000'000 + static_cast<std::uint32_t>(e / 60);
        w.milliseconds = static_cast<std::uint16_t>((e % 60) * 1000);
        for (std::uint8_t prn : {5, 12}) {
            testsupport::BinexObsWrite o;
            o.longRange = true;
            // The range depends on both satellite and epoch, so no two observations of the file
            // share one: satellite 5 at epoch 10 gets 21,000,005,010 mm, satellite 12 at the same
            // epoch 21,000,012,010 mm.
            o.rangeMm = 21'000'000'000ull + static_cast<std::uint64_t>(prn) * 1000 + static_cast<std::uint64_t>(e);
            o.snr = 100;
            w.sats.push_back({prn, 0, false, {o}});
        }
        testsupport::appendBytes(bytes, testsupport::binexRecord(0x7F, testsupport::binexObsBody(w)));
    }
    return testsupport::asString(bytes);
}

// Input i takes paths[i], and the tests read its result from channel i. The count is stored in a
// u8, so the list has to stay short; both tests pass six.
void setInputs(model::Workspace& ws, const std::vector<std::string>& paths) {
    model::resetProcessingJob(ws.job);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        model::setFixedTextTruncated(ws.job.inputs[i].path, paths[i]);
        ws.job.inputs[i].sourceType = model::SourceType::kAuto;
    }
    ws.job.inputCount = static_cast<model::u8>(paths.size());
}

// What a channel holds, epoch by epoch.
void expectSameChannel(const model::ChannelRecord& a, const model::ChannelRecord& b) {
    // A failed ASSERT leaves only this helper, and the caller goes on with its next channel. The
    // size check has to come first because the loop below indexes both epoch lists with one
    // counter.
    ASSERT_EQ(a.epochs.size(), b.epochs.size());
    EXPECT_EQ(a.sourceType, b.sourceType);
    EXPECT_EQ(a.firstEpochTime.msOfDay, b.firstEpochTime.msOfDay);
    EXPECT_EQ(a.lastEpochTime.msOfDay, b.lastEpochTime.msOfDay);
    EXPECT_EQ(a.jumpBackEpochs, b.jumpBackEpochs);
    EXPECT_EQ(a.missedEpochs, b.missedEpochs);
    EXPECT_EQ(a.intervalMs, b.intervalMs);
    for (std::size_t e = 0; e < a.epochs.size(); ++e) {
        ASSERT_EQ(a.epochs[e].time.msOfDay, b.epochs[e].time.msOfDay) << "epoch " << e;
        ASSERT_EQ(a.epochs[e].satellites().size(), b.epochs[e].satellites().size()) << "epoch " << e;
    }
}

TEST(LoadingRace, SixFormatsSideBySideEqualEachAlone) {
    SKARVELIN_DATA_FILE(rnx, "rinex-obs/CEDA00USA_R_20182100000_23H_15S_MO.rnx");
    SKARVELIN_DATA_FILE(crx, "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.crx");
    SKARVELIN_DATA_FILE(rtcm, "rtcm3/ublox-zed-f9t-rtcm3.log");
    SKARVELIN_DATA_FILE(ubx, "ubx/ublox-neo-m8t.log");
    SKARVELIN_DATA_FILE(nmea, "nmea/ublox-zed-f9p-nmea.log");
    SKARVELIN_DATA_FILE(nav, "rinex-nav/brdc1820.10n");
    testsupport::TempDir dir;
    const auto bnx = dir.write("day.bnx", binexDay(3600));
    const std::vector<std::string> paths = {rnx.string(), crx.string(),  rtcm.string(),
                                            ubx.string(), nmea.string(), bnx.string()};
    // Runs parallel to paths: entry i is the format of input i. The reference load is told it,
    // while runLoading gets only kAuto from the job, so the comparisons also cover the format it
    // settles on.
    const std::vector<model::SourceTypeCode> types = {model::SourceType::kRinex, model::SourceType::kRinex,
                                                      model::SourceType::kRtcm3, model::SourceType::kUblox,
                                                      model::SourceType::kNmea,  model::SourceType::kBinex};

    model::Workspace alone;
    setInputs(alone, paths);
    // The reference loads go one after another into a workspace of their own. A failure ends the
    // test here, before a broken reference is compared with anything.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(decoders::loadInputFile(alone, i, types[i]), model::ProcessingStatus::kOk);

    model::Workspace ws;
    setInputs(ws, paths);
    shell::NavigationLoad navigation;
    navigation.files = {nav.string()};
    testsupport::RecordingProgress progress;
    testsupport::RecordingViewMessages view;
    // Never set in this test, so the load runs to its end.
    std::atomic<bool> stop{false};
    // Both lambdas apply each call to a local recorder captured by reference. The recorders are
    // read only after runLoading has returned.
    shell::runLoading(ws, navigation,
                      {[&](shell::ProgressCall c) { c(progress); }, [&](shell::ViewCall c) { c(view); }}, stop);

    // Three messages per input, 18 in all, with no input's messages mixed into another's even
    // though the loads overlap.
    std::vector<std::pair<Msg, int>> expected;
    for (int i = 0; i < 6; ++i) {
        expected.insert(expected.end(), {{Msg::ChannelBegin, i}, {Msg::SourceType, types[i]}, {Msg::ChannelEnd, 0}});
    }
    std::vector<std::pair<Msg, int>> calls;
    for (const testsupport::Sent& s : progress.sent) calls.emplace_back(s.id, s.value);
    // Keeps only the first 18 messages, so later ones don't matter. The min prevents resize from
    // padding a shorter log; that log stays short and fails the comparison.
    calls.resize(std::min(calls.size(), expected.size()));
    EXPECT_EQ(calls, expected);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(paths[static_cast<std::size_t>(i)]);
        // Two empty channels would compare equal, so the channel must hold epochs for the next
        // check to mean something.
        EXPECT_GT(ws.channels[i].epochs.size(), 0u);
        expectSameChannel(ws.channels[i], alone.channels[i]);
        EXPECT_EQ(ws.channels[i].loadStage.load(), model::LoadStage::kDone);
    }
    EXPECT_EQ(navigation.fileCount, 1u);
}

// Six RINEX inputs and their orbits on a pool of three workers: the load
// starts no thread of its own, every step runs on the pool's workers and the
// loading thread, and the orbits are those of the one-thread reckoning.
TEST(LoadingRace, SixInputsAndOrbitsStayOnThePool) {
    SKARVELIN_DATA_FILE(rnx, "rinex-obs/CEDA00USA_R_20182100000_23H_15S_MO.rnx");
    SKARVELIN_DATA_FILE(nav, "rinex-nav/ceda2100.18e");
    const std::vector<std::string> paths(6, rnx.string());
    // Fewer workers than inputs, so the six loads have to share them. The pool is built before the
    // counters are read, which puts its own threads in the baseline.
    platform::TaskPool pool(3);

    model::Workspace ws;
    setInputs(ws, paths);
    shell::NavigationLoad navigation;
    navigation.files = {nav.string()};
    testsupport::RecordingProgress progress;
    testsupport::RecordingViewMessages view;
    std::atomic<bool> stop{false};
    const std::uint64_t started = platform::startedThreads();
    platform::resetThreadsPeak();
    const std::uint64_t alive = platform::threadsAlive();
    shell::runLoading(ws, navigation,
                      {[&](shell::ProgressCall c) { c(progress); }, [&](shell::ViewCall c) { c(view); }}, stop, &pool);
    EXPECT_EQ(platform::startedThreads(), started);
    // A thread that began and ended during the load would be missing from a count taken now, but
    // it would have raised the peak.
    EXPECT_EQ(platform::threadsPeak(), alive);
    ASSERT_TRUE(navigation.orbitsReckoned);

    // The same orbits reckoned on the calling thread alone.
    model::Workspace one;
    setInputs(one, paths);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(decoders::loadInputFile(one, i, model::SourceType::kRinex), 0);
    // The reckoning works through the epoch index, so the channels are loaded, attached and
    // indexed by time before it is called, and the navigation file is loaded before its manager is
    // handed over.
    one.epochIndex.attachChannels(one.channelSpan(), 6);
    ASSERT_EQ(one.epochIndex.buildEpochIndexByTime(), model::ProcessingStatus::kOk);
    shell::NavigationLoad oneNav;
    oneNav.files = {nav.string()};
    shell::loadNavigationFiles(oneNav);
    ASSERT_EQ(orbits::reckonOrbitsWithStore(&one.epochIndex, oneNav.manager.get(), nullptr, 1), 1);
    std::size_t reckoned = 0;
    for (int c = 0; c < 6; ++c) {
        const model::ChannelRecord& a = ws.channels[static_cast<std::size_t>(c)];
        const model::ChannelRecord& b = one.channels[static_cast<std::size_t>(c)];
        ASSERT_EQ(a.epochs.size(), b.epochs.size());
        for (std::size_t e = 0; e < a.epochs.size(); ++e) {
            const auto sa = a.epochs[e].satellites();
            const auto sb = b.epochs[e].satellites();
            ASSERT_EQ(sa.size(), sb.size());
            for (std::size_t k = 0; k < sa.size(); ++k) {
                // Both sides must agree on whether an orbit exists. After this, testing one
                // pointer is enough before both are dereferenced.
                ASSERT_EQ(sa[k].orbit != nullptr, sb[k].orbit != nullptr) << "channel " << c << " epoch " << e;
                if (!sa[k].orbit) continue;
                ++reckoned;
                // Compared exactly, without a tolerance: sharing the work among threads must not
                // change the result at all.
                EXPECT_TRUE(std::ranges::equal(sa[k].orbit->position, sb[k].orbit->position));
                EXPECT_EQ(sa[k].orbit->clock, sb[k].orbit->clock);
            }
        }
    }
    // Satellites without an orbit are skipped above, so without this count the test would pass
    // even if neither side had reckoned one.
    EXPECT_GT(reckoned, 0u);
}

}  // namespace
