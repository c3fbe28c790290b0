/*
 * Checks the sentences that tell the user which epochs a time grid leaves out and which gaps it
 * folds. Each case fills channels with chosen epoch times, builds the index over them, and passes
 * the resulting status with the index and job to the note writer, whose text is compared word for
 * word. The channels have to be filled before the index is built, since the index takes its rows
 * from their epochs.
 */
#include "app/shell/index_notes.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/fixed_text.h"
#include "model/model_test_util.h"
#include "model/processing_status.h"

namespace {

using modeltest::fillChannel;
using modeltest::series;
using modeltest::timeAt;

struct Project {
    std::array<model::ChannelRecord, model::kChannelCount> channels;
    model::EpochIndex index;
    model::ProcessingJob job;
    // Gives the first `count` inputs paths such as "/data/in0.rnx", of which the notes quote only
    // "in0.rnx", then attaches the channels and returns the status of the build. The attach check
    // is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    int build(int count) {
        for (int c = 0; c < count; ++c)
            model::setFixedTextTruncated(job.inputs[static_cast<std::size_t>(c)].path,
                                         "/data/in" + std::to_string(c) + ".rnx");
        EXPECT_TRUE(index.attachChannels(channels, count));
        return index.buildEpochIndexByTime();
    }
};

TEST(IndexNotes, NameTheEpochsAndFilesOfWhatTheGridLeavesOrFolds) {
    {  // a file whose epochs run back as a whole
        Project p;
        fillChannel(p.channels[0], {timeAt(60'000, 2024), timeAt(30'000, 2024), timeAt(0, 2024)});
        const int status = p.build(1);
        ASSERT_EQ(status, model::ProcessingStatus::kTimeReversed);
        EXPECT_EQ(shell::epochIndexNotes(p.index, p.job, status),
                  std::vector<std::string>{"The last epoch of \"in0.rnx\", 2024-05-03 00:00:00.000, lies before its "
                                           "first, 2024-05-03 00:01:00.000. SyncLess Mode lines the files up by "
                                           "position."});
    }
    {  // a last epoch a year before the first costs only itself
        Project p;
        // The third time is a year back, so the grid keeps two rows and the status stays 0; the
        // note counts epochs from 1 and calls it epoch 3.
        fillChannel(p.channels[0], {timeAt(0, 2024), timeAt(30'000, 2024), timeAt(60'000, 2023)});
        const int status = p.build(1);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(p.index.rows().size(), 2u);
        EXPECT_EQ(shell::epochIndexNotes(p.index, p.job, status),
                  std::vector<std::string>{"1 epoch of \"in0.rnx\" has no row on the time grid (1 stray past the "
                                           "last epoch): epoch 3 at 2023-05-03 00:01:00.000, stray past the last "
                                           "epoch. SyncLess Mode keeps them by position."});
    }
    {  // a second file that steps back and repeats, and a fold before a later day
        Project p;
        fillChannel(p.channels[0], series(0, 9000, 1000));
        // (steady after the odd epochs, so that its 1 s step is plain: five
        // epochs, half their steps 500 ms, would read as 2 Hz)
        fillChannel(p.channels[1], {timeAt(0), timeAt(1000), timeAt(1000), timeAt(500), timeAt(2000), timeAt(3000),
                                    timeAt(4000), timeAt(5000)});
        // Six days after the other two channels, which makes the long empty stretch that the grid
        // folds into one break row.
        fillChannel(p.channels[2], series(0, 9000, 1000, 2024, 5, 9));
        const int status = p.build(3);
        ASSERT_EQ(status, 0);
        // Of the two epochs at 1000 ms the earlier, epoch 2, is the one reported as the repeat.
        // The file's note precedes the grid's, and the extra parentheses keep the macro from
        // splitting the list at its commas.
        EXPECT_EQ(shell::epochIndexNotes(p.index, p.job, status),
                  (std::vector<std::string>{
                      "2 epochs of \"in1.rnx\" have no row on the time grid (1 stepped back in time, 1 repeats a "
                      "time): epoch 2 at 2024-05-03 00:00:01.000, repeats a time; epoch 4 at 2024-05-03 "
                      "00:00:00.500, stepped back in time. SyncLess Mode keeps them by position.",
                      "The time grid shows 1 long empty stretch as one break row."}));
    }
    {  // regular data: nothing to say
        Project p;
        fillChannel(p.channels[0], series(0, 9000, 1000));
        EXPECT_TRUE(shell::epochIndexNotes(p.index, p.job, p.build(1)).empty());
    }
}

TEST(IndexNotes, EpochTimeText) {
    // One millisecond before midnight: nothing rounds up into the next day.
    EXPECT_EQ(shell::epochTimeText(timeAt(86'399'999, 2024, 12, 31)), "2024-12-31 23:59:59.999");
    // With year and month 0 the text gives a day number instead of a date; 3,723,004 ms is 1 h, 2
    // min, 3 s and 4 ms, each padded with zeros.
    EXPECT_EQ(shell::epochTimeText(timeAt(3'723'004, 0, 0, 4)), "day 4 01:02:03.004");
}

}  // namespace
