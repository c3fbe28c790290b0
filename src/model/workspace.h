#pragma once
// The program's data records: the six channels, the common epoch index, the
// project record with its loaded navigation, and the general settings. The
// program makes one; tests make their own.

#include <array>
#include <span>

#include "model/channel.h"
#include "model/epoch_index.h"
#include "model/project.h"

namespace model {

struct Workspace {
    std::array<ChannelRecord, kChannelCount> channels;
    EpochIndex epochIndex;
    ProcessingJob job;
    LoadedNavigation navigation;  // the project's navigation files, beside its inputs
    GeneralSettings settings;

    std::span<ChannelRecord> channelSpan() { return channels; }

    // Copies `settings` into every channel (after loading or editing them).
    void copySettingsToChannels() { model::copySettingsToChannels(settings, channels); }

    // New Project: resets every channel, the epoch index and the loaded
    // navigation. The loading thread must have been joined first.
    void resetForNewProject() {
        for (ChannelRecord& c : channels) c.reset();
        epochIndex.reset();
        navigation = {};
    }
};

}  // namespace model
