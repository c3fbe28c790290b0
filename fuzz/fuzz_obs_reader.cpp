// RINEX observation files, plain and Compact RINEX: the header, its
// observation-code map (RINEX 3/4) and every epoch, resynchronising after errors as the
// load does.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_input_file.h"
#include "platform/message_sink.h"
#include "rinex/obs_reader.h"
#include "rinex/obs_type_map.h"
#include "rinex/text_file.h"

namespace {

// SKARVELIN_FUZZ_VERBOSE=1 prints what the reader reports (for triage).
const bool kVerbose = std::getenv("SKARVELIN_FUZZ_VERBOSE") != nullptr;

// Unlike the shared sink in fuzzsupport, this one can print the first text to stderr; the second
// is dropped either way.
struct QuietSink : platform::MessageSink {
    void show(std::string_view text, std::string_view) override {
        if (kVerbose) std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    }
};

// The report text is built even when nothing is printed, so its formatting runs on fuzzed input
// too. Clearing the errors afterwards makes the next hasErrors() speak for the next epoch alone.
void report(rinex::TextFile& file) {
    if (!file.hasErrors()) return;
    const std::string text = file.errorReport();
    if (kVerbose) std::fprintf(stderr, "error: %s\n", text.c_str());
    file.clearErrors();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QuietSink sink;
    // Installed by the first input and kept for the whole process; sink is declared first, so it
    // is destroyed after this.
    static const platform::ScopedMessageSink quiet(sink);

    const std::string& path = fuzzsupport::writeInput(data, size, ".obs");
    rinex::TextFile file;
    if (!file.open(path)) {
        report(file);
        return 0;
    }
    rinex::ObsFileParser parser;
    rinex::ObsHeader header;
    // A header that reads but leaves errors also ends the run, so the epoch loop starts with none
    // pending.
    if (!rinex::readObsHeader(parser, file, header) || file.hasErrors()) {
        report(file);
        return 0;
    }
    if (file.version() >= rinex::Version{3, 0}) {
        rinex::RinexObsTypeMap map;
        map.header = &header;
        // The flag is true for version 3.2 exactly: 3.3 passes false, and 2.11 never gets here.
        rinex::mapObsTypes(map, file.version() == rinex::Version{3, 2});
    }

    // One object serves every read; its satellites are looked at only after a successful one.
    rinex::ObsData epoch;
    std::size_t values = 0;
    while (!file.isEof()) {
        const std::uint64_t before = file.consumed();
        const bool ok = rinex::readObsEpoch(parser, file, epoch, header);
        // Taken before report(), which clears the errors this flag has to remember for the exit
        // test below.
        const bool failed = file.hasErrors();
        report(file);
        if (ok) {
            for (const rinex::ObsSatData& sat : epoch.satellites) {
                // Each satellite carries one value per code of its list.
                if (sat.listIndex < 0 || static_cast<std::size_t>(sat.listIndex) >= header.obsTypes.size() ||
                    sat.values.size() != header.obsTypes[static_cast<std::size_t>(sat.listIndex)].codes.size())
                    __builtin_trap();
                for (const rinex::ObsValue& v : sat.values) values += v.isPresent() ? 1 : 0;
            }
            if (kVerbose)
                std::fprintf(stderr, "epoch %d-%d-%d %d:%d:%g flag %d sats %zu\n", epoch.year, epoch.month, epoch.day,
                             epoch.hour, epoch.minute, epoch.second, epoch.epochFlag, epoch.satellites.size());
        } else if (!failed && file.consumed() == before) {
            break;  // no types, or nothing more to read
        }
    }
    return values == static_cast<std::size_t>(-1) ? 1 : 0;
}
