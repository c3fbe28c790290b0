// RINEX observation files through the loader into a channel (plain and
// Compact RINEX, versions 2 to 4), then the epoch index and orbit reckoning
// over the loaded epochs.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "decoders/input_loader.h"
#include "decoders/rinex/rinex_convert.h"
#include "fuzz_input_file.h"
#include "model/workspace.h"
#include "orbits/orbit_reckoning.h"
#include "platform/message_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzsupport::QuietSink sink;
    static const platform::ScopedMessageSink quiet(sink);
    static const auto ws = std::make_unique<model::Workspace>();
    const fuzzsupport::AtRunEnd release{[] { ws->resetForNewProject(); }};
    static orbits::SvEphManager noEphemerides(0);

    // The log would grow without end over a fuzzing run.
    std::filesystem::remove(std::filesystem::path(fuzzsupport::issueFolder("issues")) / decoders::kRinexIssueFileName);

    const std::string& path = fuzzsupport::writeInput(data, size, ".rnx");
    ws->resetForNewProject();
    ws->job.issueFolder = fuzzsupport::issueFolder("issues");
    ws->job.inputCount = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, path);
    if (decoders::loadInputFile(*ws, 0, model::SourceType::kRinex) != 0) return 0;
    if (!ws->epochIndex.attachChannels(ws->channels, 1)) return 0;
    if (ws->epochIndex.buildEpochIndexByPosition() != 0) return 0;
    orbits::reckonOrbitsWithStore(&ws->epochIndex, &noEphemerides);
    orbits::reckonOrbits(&ws->epochIndex);
    return 0;
}
