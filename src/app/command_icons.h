#pragma once
// Toolbar pictures of the plot commands, drawn here.

#include <QIcon>

#include "model/gnss_ids.h"

namespace app {

QIcon commandIcon(model::u32 id);

}  // namespace app
