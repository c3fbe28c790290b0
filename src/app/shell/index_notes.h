#pragma once
// What the progress log says of the common epoch index beyond its status:
// the epochs that stand out of order, the folded empty stretches, and for a
// span that ends before it starts, which epochs and files.

#include <string>
#include <vector>

#include "model/epoch_index.h"
#include "model/project.h"

namespace shell {

// "2024-05-03 10:00:00.000"; an undated time counts its day ("day 4 ...").
std::string epochTimeText(const model::EpochTime& time);

// The lines for a build of `index` over the job's inputs that ended with
// `status` (a ProcessingStatus).
std::vector<std::string> epochIndexNotes(const model::EpochIndex& index, const model::ProcessingJob& job, int status);

}  // namespace shell
