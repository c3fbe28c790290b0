#pragma once
// The fields of the view's small dialogs that the view reads and writes:
// channel show/hide, Positions Filter, Satellite Filter and the SUB-ZERO
// tool. The view keeps one record of each for the program's life; the
// dialogs' widgets show and edit them.

#include <array>
#include <string>
#include <vector>

#include "app/shell/dispatcher.h"
#include "app/shell/shell_records.h"
#include "plot/plot_records.h"

namespace shell {

// Channel show/hide ("Chan select").
struct ChannelSelectionFields {
    ChannelStates states{};
    std::array<std::string, model::kChannelCount> texts{};
    std::array<bool, model::kChannelCount> enabled{};
    std::array<bool, model::kChannelCount> checked{};
};

inline constexpr int kFilterTypeCount = 20;  // position types 0..19

// Positions Filter.
struct PositionsFilterFields {
    i32 positionTypeSwitch = 0;
    std::array<i32, kFilterTypeCount> present{};  // set by the view after a load
    std::array<i32, kFilterTypeCount> tick{};
    i32 ageSwitch = 0;
    i32 svSwitch = 0;
    i32 snrSwitch = 0;
    std::string ageText = "30.0";
    std::string svText = "0";
    std::string snrText = "0.0";
    model::f32 maxCorrectionAge = 0;  // s
    u8 minGpsSats = 0;
    model::f32 minMeanSnr = 0;  // dB-Hz
};

// Satellite Filter.
struct SatellitesFilterFields {
    i32 elevationSwitch = 0;
    std::string minText = "-90";
    std::string maxText = "255";
    model::i16 minElevation = 0;  // degrees
    model::i16 maxElevation = 0;
};

// SUB-ZERO tool.
struct SubZeroFields {
    std::vector<SubZeroRange> ranges;
    u8 armed = 0;
    plot::EpochSelection band{};
};

}  // namespace shell
