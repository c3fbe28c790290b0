// Format detection of arbitrary bytes, then the whole load of whatever it
// detects into a channel (the loader refuses the formats it cannot load).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "decoders/input_format.h"
#include "decoders/input_loader.h"
#include "decoders/rinex/rinex_convert.h"
#include "fuzz_input_file.h"
#include "model/workspace.h"
#include "platform/message_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzsupport::QuietSink sink;
    static const platform::ScopedMessageSink quiet(sink);
    static const auto ws = std::make_unique<model::Workspace>();

    // The issue log of the last input goes (its path made once).
    static const std::string issueLog =
        (std::filesystem::path(fuzzsupport::issueFolder("detect-issues")) / decoders::kRinexIssueFileName).string();
    ::unlink(issueLog.c_str());

    const std::string& path = fuzzsupport::writeInput(data, size, ".in");
    const model::SourceTypeCode type = decoders::detectInputFormat(path);
    ws->resetForNewProject();
    ws->job.issueFolder = fuzzsupport::issueFolder("detect-issues");
    ws->job.inputCount = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, path);
    decoders::loadInputFile(*ws, 0, type);
    // What the input made is freed by its own run (see fuzzsupport::AtRunEnd).
    ws->resetForNewProject();
    return 0;
}
