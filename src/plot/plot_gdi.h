#pragma once
// The fixed pens, brushes and fonts every plot drawer uses.

#include <array>

#include "model/gnss_ids.h"
#include "platform/canvas.h"

namespace plot {

inline constexpr int kPlotFontCount = 5;

// Font roles.
namespace PlotFont {
inline constexpr int kAxis = 0;      // axis texts, point labels
inline constexpr int kTitle = 1;
inline constexpr int kSmall = 2;
inline constexpr int kReadout = 3;   // cursor read-out boxes
inline constexpr int kStatistics = 4;
}  // namespace PlotFont

struct PlotGdiObjects {
    platform::Pen bandPen{platform::PenStyle::Null, 1, {}};
    platform::Pen gridPen{platform::PenStyle::Null, 1, {}};
    platform::Pen boxPen{platform::PenStyle::Null, 1, {}};
    platform::Pen cursorPen{platform::PenStyle::Null, 1, {}};
    platform::Pen eventPen{platform::PenStyle::Null, 1, {}};
    platform::Pen breakPen{platform::PenStyle::Null, 1, {}};  // folded empty stretches of the time grid
    platform::Pen secondBandPen{platform::PenStyle::Null, 1, {}};
    std::array<platform::Brush, model::kChannelCount> channelBrushes{};
    std::array<platform::Pen, model::kChannelCount> channelPensA{};
    std::array<platform::Pen, model::kChannelCount> channelPensB{};
    std::array<platform::Font, kPlotFontCount> fonts{};
    bool created = false;
};

// Channel colours 0..5.
inline constexpr std::array<platform::Rgb, model::kChannelCount> kChannelColours = {{
    {0, 128, 255}, {25, 123, 48}, {123, 46, 0}, {135, 129, 189}, {171, 160, 0}, {236, 0, 140},
}};

}  // namespace plot
