#pragma once
// Colours written as Windows COLORREF values (0x00BBGGRR): 0x0000FF is red.

#include "model/gnss_ids.h"
#include "platform/canvas.h"

namespace plot {

// A COLORREF value (0x00BBGGRR) as a colour.
constexpr platform::Rgb colourOfColorref(model::u32 v) {
    return {static_cast<model::u8>(v & 0xFF), static_cast<model::u8>((v >> 8) & 0xFF),
            static_cast<model::u8>((v >> 16) & 0xFF)};
}

}  // namespace plot
