#include "rinex/text_file.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "model/time_scales.h"
#include "rinex/field_cursor.h"

namespace rinex {

Version::Version(double x) {
    if (!(x > -1e6 && x < 1e6)) x = 0.0;  // keeps the integer casts defined
    major = static_cast<std::int32_t>(x + 0.001);
    minor = static_cast<std::int32_t>(x * 100.0 + 0.1) - major * 100;
}

std::string Version::print() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%02d", major, minor);
    return buf;
}

namespace {

constexpr std::array<HeaderLabel, 2> kVersionLabels{{
    {"RINEX VERSION / TYPE", VersionLabel::kRinexVersionType},
    {"CRINEX VERS   / TYPE", VersionLabel::kCrinexVersType},
}};

constexpr std::array<HeaderLabel, 18> kObsLabels{{
    {"MARKER NAME", ObsLabel::kMarkerName},
    {"MARKER NUMBER", ObsLabel::kMarkerNumber},
    {"REC # / TYPE / VERS", ObsLabel::kReceiver},
    {"ANT # / TYPE", ObsLabel::kAntenna},
    {"APPROX POSITION XYZ", ObsLabel::kApproxPosition},
    {"ANTENNA: DELTA H/E/N", ObsLabel::kAntennaDelta},
    {"WAVELENGTH FACT L1/2", ObsLabel::kWavelengthFact},
    {"# / TYPES OF OBSERV", ObsLabel::kTypesOfObserv},
    {"SYS / # / OBS TYPES", ObsLabel::kSysObsTypes},
    {"INTERVAL", ObsLabel::kInterval},
    {"TIME OF FIRST OBS", ObsLabel::kTimeOfFirstObs},
    {"RCV CLOCK OFFS APPL", ObsLabel::kRcvClockOffsAppl},
    {"LEAP SECONDS", ObsLabel::kLeapSeconds},
    {"SYS / SCALE FACTOR", ObsLabel::kSysScaleFactor},
    {"SYS / PHASE SHIFT", ObsLabel::kSysPhaseShift},
    {"GLONASS SLOT / FRQ #", ObsLabel::kGlonassSlotFrq},
    {"GLONASS COD/PHS/BIS", ObsLabel::kGlonassCodPhsBis},
    {"END OF HEADER", ObsLabel::kEndOfHeader},
}};

constexpr std::array<HeaderLabel, 10> kNavLabels{{
    {"PGM / RUN BY / DATE", NavLabel::kPgmRunByDate},
    {"IONOSPHERIC CORR", NavLabel::kIonosphericCorr},
    {"ION ALPHA", NavLabel::kIonAlpha},
    {"ION BETA", NavLabel::kIonBeta},
    {"TIME SYSTEM CORR", NavLabel::kTimeSystemCorr},
    {"CORR TO SYSTEM TIME", NavLabel::kCorrToSystemTime},
    {"D-UTC A0,A1,T,W,S,U", NavLabel::kDUtc},
    {"DELTA-UTC: A0,A1,T,W", NavLabel::kDeltaUtc},
    {"LEAP SECONDS", NavLabel::kLeapSeconds},
    {"END OF HEADER", NavLabel::kEndOfHeader},
}};

constexpr bool indicesInOrder(std::span<const HeaderLabel> labels) {
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i].index != static_cast<int>(i)) return false;
    }
    return true;
}
static_assert(indicesInOrder(kVersionLabels) && indicesInOrder(kObsLabels) && indicesInOrder(kNavLabels));

const HeaderLabelSet kVersionSet{kVersionLabels};
const HeaderLabelSet kObsSet{kObsLabels};
const HeaderLabelSet kNavSet{kNavLabels};

}  // namespace

const HeaderLabelSet& versionLabels() { return kVersionSet; }
const HeaderLabelSet& obsHeaderLabels() { return kObsSet; }
const HeaderLabelSet& navHeaderLabels() { return kNavSet; }

const HeaderLabel* findHeaderLabel(const HeaderLabelSet& set, std::string_view line) {
    if (line.size() < 60)
        throw std::out_of_range("Line of " + std::to_string(line.size()) +
                                " characters, too short for a header label in columns 61-80");
    const std::string_view text = line.substr(60);
    for (const HeaderLabel& label : set.labels()) {
        if (text.starts_with(label.text)) return &label;
    }
    return nullptr;
}

bool isValidRinexDate(int year, int month, int day) { return util::isValidDate(rinexFullYear(year), month, day); }

bool isValidRinexTime(int hour, int minute, double seconds) { return util::isValidTimeOfDay(hour, minute, seconds); }

void TextFile::close() {
    if (!isOpen()) return;
    InTextFile::close();
    clearErrors();
}

bool TextFile::open(const std::filesystem::path& path) {
    close();
    clearErrors();
    version_ = Version();
    fileType_ = '?';
    system_ = '?';
    compact_ = false;
    compactVersion_ = Version();
    if (!InTextFile::open(path)) {
        errors_ << "Cannot open file " << path.string() << ": " << openError();
        return false;
    }
    try {
        return identify();
    } catch (const std::exception& e) {
        errors_ << e.what();
    } catch (...) {
        errors_ << "Unknown error";
    }
    return false;
}

bool TextFile::openPart(const TextFile& identified, std::uint64_t begin, std::uint64_t end, std::uint64_t linesBefore) {
    close();
    clearErrors();
    version_ = identified.version_;
    fileType_ = identified.fileType_;
    system_ = identified.system_;
    compact_ = identified.compact_;
    compactVersion_ = identified.compactVersion_;
    if (!InTextFile::open(identified.path())) {
        errors_ << "Cannot open file " << identified.path() << ": " << openError();
        return false;
    }
    if (!selectRange(begin, end, linesBefore)) {
        errors_ << "Cannot select bytes " << begin << " to " << end;
        return false;
    }
    return true;
}

bool TextFile::identify() {
    std::string_view line = readLine();
    if (line.empty() && isEof()) {
        errors_ << "Empty file";
        return false;
    }
    const HeaderLabel* label = findHeaderLabel(versionLabels(), line);
    if (label == nullptr) {
        errors_ << "Unknown file type";
        return false;
    }
    if (label->index == VersionLabel::kCrinexVersType) {
        compact_ = true;
        // Columns 1-20 as an integer: "1.0" is 1, "3.0" is 3.
        std::string_view head = line.substr(0, 20);
        while (!head.empty() && head.front() == ' ') head.remove_prefix(1);
        int value = 0;
        for (char c : head) {
            if (c < '0' || c > '9') break;
            value = value * 10 + (c - '0');
            if (value > 1000000) break;
        }
        compactVersion_ = Version(static_cast<double>(value));
        for (;;) {
            line = readLine();
            if (line.empty()) {
                if (isEof()) {
                    errors_ << "Not found label " << versionLabels()[VersionLabel::kRinexVersionType].text;
                    return false;
                }
                continue;
            }
            const HeaderLabel* found = findHeaderLabel(versionLabels(), line);
            if (found != nullptr && found->index == VersionLabel::kRinexVersionType) break;
        }
    }
    FieldCursor cursor(line);
    version_ = Version(cursor.readDouble(9));
    cursor.skip(11);
    fileType_ = cursor.readChar();
    cursor.skip(19);
    system_ = cursor.readChar();
    return true;
}

std::string TextFile::errorReport() const { return "Ln:" + std::to_string(lineCount()) + " " + errors_.str(); }

}  // namespace rinex
