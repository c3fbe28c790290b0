#include "app/shell/nav_file_report.h"

#include <cstdio>
#include <filesystem>

#include "orbits/rinex_eph_loader.h"
#include "rinex/in_text_file.h"
#include "rinex/nav_reader.h"
#include "rinex/text_file.h"

namespace shell {

namespace {

// Passes the file's header and records on to the loader and keeps count.
class NavFileTally final : public rinex::EphLoader {
public:
    NavFileTally(orbits::RtkRinexEphLoader& loader, NavFileReport& report) : loader_(loader), report_(report) {}

    void onHeader(const rinex::NavHeader& header) override {
        report_.read = true;
        loader_.onHeader(header);
    }
    void onRecord(const rinex::NavData& record) override {
        const std::size_t refused = loader_.refusedRecords();
        loader_.onRecord(record);
        if (loader_.refusedRecords() == refused) {
            ++report_.used;
        } else {
            skip(recordName(record) + " refused: a time or week out of range");
        }
    }
    void onOpenFailed(const std::string& path) override {
        // The reader names no reason; the same opening finds it.
        rinex::InTextFile probe;
        report_.failure = probe.open(std::filesystem::path(path)) ? "cannot be opened" : probe.openError();
    }
    void onError(const rinex::TextFile& file) override {
        if (report_.read) {
            skip(file.errorReport());
        } else {
            report_.failure = file.errorReport();
        }
    }

private:
    void skip(std::string reason) {
        ++report_.skipped;
        if (report_.reasons.size() < kNavSkipReasonsShown) report_.reasons.push_back(std::move(reason));
    }
    // "G05 2005-04-02 00:00".
    static std::string recordName(const rinex::NavData& r) {
        char text[48];
        std::snprintf(text, sizeof text, "%c%02d %04d-%02d-%02d %02d:%02d", r.system, r.prn, r.year, r.month, r.day,
                      r.hour, r.minute);
        return text;
    }

    orbits::RtkRinexEphLoader& loader_;
    NavFileReport& report_;
};

}  // namespace

NavFileReport readNavigationFile(const std::string& path, orbits::RtkRinexEphLoader& loader) {
    NavFileReport report;
    NavFileTally tally(loader, report);
    rinex::readNavFile(std::filesystem::path(path), tally);
    return report;
}

std::optional<std::string> navFileMessage(const std::string& path, const NavFileReport& report) {
    if (!report.read) return "Can't load Ephemeris file:: " + path + "\n" + report.failure;
    if (report.skipped == 0) return std::nullopt;
    std::string text = "Ephemeris file " + path + ": " + std::to_string(report.skipped) + " record" +
                       (report.skipped == 1 ? "" : "s") + " skipped, " + std::to_string(report.used) + " used.";
    for (const std::string& reason : report.reasons) text += "\n" + reason;
    if (report.skipped > report.reasons.size())
        text += "\n... and " + std::to_string(report.skipped - report.reasons.size()) + " more";
    return text;
}

}  // namespace shell
