#pragma once
// A RINEX header line for hand-written fixtures: the text padded to 60
// columns, then the label.

#include <string>

namespace testsupport {

inline std::string hl(const std::string& text, const std::string& label) {
    std::string line = text;
    line.resize(60, ' ');
    return line + label + "\n";
}

}  // namespace testsupport
