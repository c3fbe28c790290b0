#pragma once
// The Positions & Accuracy page: over the selected area, the channels' epochs
// per position type, their horizontal and vertical precision and their mean
// position. Hidden channels keep their column, marked, without values; a
// shown channel without a position in the range has no precision and no
// mean position.

#include <string>

#include "plot/plot_engine.h"

namespace reports {

// The mark in the header cell of a hidden channel's column.
inline constexpr const char* kHiddenChannelMark = " <img src='RED_EYE.gif' width=15 border=0 alt='Channel is hidden'>";

// Each replaces `text` with its table(s).
void writePositionTypeTable(const plot::PlotEngine& engine, std::string& text);
void writeAccuracyTable(const plot::PlotEngine& engine, std::string& text);

}  // namespace reports
