#pragma once
// The General page: every input of the project side by side, from its file
// and format to its header texts and the antenna's L1 phase-centre offset.

#include <string>

#include "model/workspace.h"
#include "reports/antenna_table.h"

namespace reports {

// Replaces `text` with the page of the workspace's inputs (input i read
// from channel i), the antenna offsets looked up in `antennas`.
void writeGeneralStatistic(const model::Workspace& workspace, const AntennaCalTable& antennas, std::string& text);

}  // namespace reports
