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
#include "decoders/rinex_convert.h"
#include "fuzz_input_file.h"
#include "model/workspace.h"
#include "orbits/orbit_reckoning.h"
#include "platform/message_sink.h"

namespace {

struct QuietSink : platform::MessageSink {
    void show(std::string_view, std::string_view) override {}
};

// The issue log of the fuzzed files goes to shared memory.
const std::string& issueFolder() {
    static const std::string folder = [] {
        const std::string f = "/dev/shm/skarvelin-fuzz-issues-" + std::to_string(::getpid());
        std::filesystem::create_directories(f);
        // Made before the handler is registered, so it outlives the handler.
        static std::string removeAtExit;
        removeAtExit = f;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QuietSink sink;
    static const platform::ScopedMessageSink quiet(sink);
    static const auto ws = std::make_unique<model::Workspace>();
    static orbits::SvEphManager noEphemerides(0);

    decoders::setRinexIssueFolder(issueFolder());
    // The log would grow without end over a fuzzing run.
    std::filesystem::remove(std::filesystem::path(issueFolder()) / decoders::kRinexIssueFileName);

    const std::string& path = fuzzsupport::writeInput(data, size, ".rnx");
    ws->resetForNewProject();
    ws->job.inputCount = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, path);
    if (decoders::loadInputFile(*ws, 0, model::SourceType::kRinex) != 0) return 0;
    if (!ws->epochIndex.attachChannels(ws->channels, 1)) return 0;
    if (ws->epochIndex.buildEpochIndexByPosition() != 0) return 0;
    orbits::reckonOrbitsWithStore(&ws->epochIndex, &noEphemerides);
    orbits::reckonOrbits(&ws->epochIndex);
    return 0;
}
