/*
 * Turns a RINEX navigation file into one header and a series of ephemeris records for an
 * EphLoader. readNavFile opens the TextFile, has NavFileParser read the header and then asks for
 * record after record until the file has ended and no line is held back. In a record, the epoch
 * line sets how many orbit values follow and how far they are indented, and orbit lines are taken
 * until that number is reached. Problems travel as text in the file's error stream, and a line
 * that already belongs to the next record waits in the parser.
 */
#include "rinex/nav_reader.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "platform/load_steps.h"
#include "rinex/field_cursor.h"
#include "rinex/text_file.h"

namespace rinex {

namespace {

// parseRecord compares all three columns with the header line of a RINEX 4 record, and a record
// without a matching row passes unread. The value count in readEpochLine depends on the system
// letter alone, so a message with another layout needs more than a new row here.
constexpr NavRecordType kNavRecordTypes[] = {
    {"EPH", "G", "LNAV"}, {"EPH", "J", "LNAV"}, {"EPH", "E", "INAV"},
    {"EPH", "E", "FNAV"}, {"EPH", "R", "FDMA"}, {"EPH", "C", "D1"},
    {"EPH", "C", "D2"},   {"EPH", "S", "SBAS"}, {"EPH", "I", "LNAV"},
};

constexpr Version kMaxVersion{4, 1};
constexpr Version kCompactVersion{3, 0};
// From 3.05 on a GLONASS record carries 16 values in four lines instead of 12 in three. Version 4
// compares higher and takes 16 as well.
constexpr Version kFourLineGlonass{3, 5};
constexpr Version kVersion212{2, 12};
// Highest satellite number any store accepts.
constexpr int kMaxSatNumber = 254;

// At most N - 1 characters go into the zero-filled array, so a terminating zero remains at its
// end. nameView and sourceView build their views from data() and would run past the array without
// it.
template <std::size_t N>
void copyName(std::array<char, N>& out, std::string_view text) {
    out.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), out.begin());
}

// An empty line counts as blank too, since all_of is true for no characters; the search for the
// next record in parseRecord relies on it.
bool isBlank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Runs one parse step; any exception becomes a message in the error text.
template <class F>
bool guarded(TextFile& file, F&& step) {
    // A step that throws comes back as false, just like one that fails by itself. The text in the
    // error stream is what tells a problem from a plain end of the file.
    try {
        return step();
    } catch (const std::exception& e) {
        file.errorStream() << e.what();
    } catch (...) {
        file.errorStream() << "Unknown error";
    }
    return false;
}

// LEAP SECONDS: count, then from version 3 the future count, week and day
// (unless blank) and the time system flag of column 25 (B = BeiDou time).
LeapSecondsData readLeapSeconds(FieldCursor& c, Version version) {
    LeapSecondsData d;
    d.leapSeconds = c.readInt(6);
    if (version >= Version{3, 0}) {
        // Writers leave single fields blank (a week and day without a
        // future count); a blank field keeps its -1.
        if (!c.skipBlank(18)) {
            c.optionalInt(d.futureLeapSeconds, 6, -1);
            c.optionalInt(d.week, 6, -1);
            c.optionalInt(d.day, 6, -1);
        }
        // BeiDou time runs 14 seconds behind GPS time and counts its week days from 0, so both
        // values are moved to the GPS convention: a count of 4 becomes 18 and day 6 becomes day 7.
        if (c.readChar() == 'B') {
            d.leapSeconds += 14;
            d.day += 1;
        }
    }
    return d;
}

}  // namespace

std::span<const NavRecordType> navRecordTypes() { return kNavRecordTypes; }

bool checkNavVersion(TextFile& file) {
    if (file.isCompact() && file.compactVersion() != kCompactVersion) {
        file.errorStream() << "Unsupported compact version " << file.compactVersion().print();
        return false;
    }
    if (file.version() > kMaxVersion) {
        file.errorStream() << "Unsupported version " << file.version().print();
        return false;
    }
    return true;
}

bool NavFileParser::parseHeader(TextFile& file, NavHeader& header) {
    header = NavHeader{};
    // A line held back from an earlier file must not become the first record line of this one.
    hasPending_ = false;
    if (!checkNavVersion(file)) return false;
    const Version version = file.version();
    const char fileType = static_cast<char>(std::toupper(static_cast<unsigned char>(file.fileType())));
    if (version < Version{3, 0} && fileType != 'N' && fileType != 'G' && fileType != 'E' && fileType != 'H') {
        file.errorStream() << "Unsupported file type " << file.fileType();
        return false;
    }

    // Labels are marked once their line has been read. Only ION ALPHA and ION BETA are looked up
    // afterwards: for a type N file without a system letter, one without the other is an error.
    LabelFlags seen;
    for (;;) {
        const std::string_view line = file.readLine();
        if (line.empty()) {
            // The end of the file may already be flagged when the last line with text is returned,
            // so only an empty line together with the flag means that nothing is left.
            if (file.isEof()) {
                // A header cut off by the end of the file.
                file.errorStream() << "Not found label "
                                   << navHeaderLabels()[NavLabel::kEndOfHeader].text;
                return false;
            }
            continue;
        }
        const HeaderLabel* label = findHeaderLabel(navHeaderLabels(), line);
        if (label == nullptr) continue;
        FieldCursor c(line);
        switch (label->index) {
            case NavLabel::kIonAlpha:
            case NavLabel::kIonBeta: {
                IonoCorr corr;
                copyName(corr.name, label->index == NavLabel::kIonAlpha ? "GPSA" : "GPSB");
                c.skip(2);
                // Galileo RINEX 2 files carry three coefficients here.
                for (double& v : corr.coefficients) c.optionalDouble(v, 12, 0.0);
                header.ionoCorrections.push_back(corr);
                break;
            }
            case NavLabel::kIonosphericCorr: {
                IonoCorr corr;
                const std::string_view name = c.readView(4, true);
                copyName(corr.name, name);
                c.skip(1);
                for (double& v : corr.coefficients) c.optionalDouble(v, 12, 0.0);
                c.skip(1);
                corr.timeMark = c.readChar();
                c.skip(1);
                c.optionalInt(corr.sv, 2, 0);
                header.ionoCorrections.push_back(corr);
                // A type N file may give its GPS coefficients under this label instead. Marking
                // the older labels lets the check after the loop treat both notations alike.
                if (fileType == 'N' && name == "GPSA") seen.mark(NavLabel::kIonAlpha);
                if (fileType == 'N' && name == "GPSB") seen.mark(NavLabel::kIonBeta);
                break;
            }
            case NavLabel::kDeltaUtc: {
                TimeSysCorr corr;
                copyName(corr.name, "GPUT");
                c.skip(3);
                corr.a0 = c.readDouble(19);
                corr.a1 = c.readDouble(19);
                corr.refTime = c.readInt(9);
                corr.refWeek = c.readInt(9);
                header.timeSystemCorrections.push_back(corr);
                break;
            }
            case NavLabel::kDUtc: {
                TimeSysCorr corr;
                copyName(corr.name, "SBUT");
                corr.a0 = c.readDouble(19);
                corr.a1 = c.readDouble(19);
                corr.refTime = c.readInt(7);
                corr.refWeek = c.readInt(5);
                c.skip(1);
                copyName(corr.source, c.readView(5, true));
                c.skip(1);
                corr.utcId = c.readInt(2);
                header.timeSystemCorrections.push_back(corr);
                break;
            }
            case NavLabel::kCorrToSystemTime: {
                TimeSysCorr corr;
                copyName(corr.name, "GLUT");
                const int year = c.readInt(6);
                const int month = c.readInt(6);
                const int day = c.readInt(6);
                // The date is only checked, not kept: refTime and refWeek of the GLONASS
                // correction stay 0.
                if (!isValidRinexDate(year, month, day)) {
                    file.errorStream() << "Incorrect Date";
                    return false;
                }
                c.skip(3);
                corr.a0 = c.readDouble(19);
                header.timeSystemCorrections.push_back(corr);
                break;
            }
            case NavLabel::kTimeSystemCorr: {
                TimeSysCorr corr;
                const std::string_view name = c.readView(4, true);
                copyName(corr.name, name);
                c.skip(1);
                corr.a0 = c.readDouble(17);
                corr.a1 = c.readDouble(16);
                corr.refTime = c.readInt(7);
                corr.refWeek = c.readInt(5);
                if (version >= Version{3, 0} && name == "SBUT") {
                    c.skip(1);
                    copyName(corr.source, c.readView(5, true));
                    c.skip(1);
                    corr.utcId = c.readInt(2);
                }
                header.timeSystemCorrections.push_back(corr);
                break;
            }
            case NavLabel::kLeapSeconds:
                // A second LEAP SECONDS line replaces the first, while the corrections above are
                // appended in file order.
                header.leapSeconds = readLeapSeconds(c, version);
                break;
            default:
                break;
        }
        seen.mark(label->index);
        // The breaks inside the switch leave only the switch, so the loop over the header lines
        // needs this test of its own.
        if (label->index == NavLabel::kEndOfHeader) break;
    }

    // RINEX 2 GPS files carry both Klobuchar halves or neither.
    if (fileType == 'N' && file.system() == ' ' &&
        seen.contains(NavLabel::kIonAlpha) != seen.contains(NavLabel::kIonBeta)) {
        file.errorStream() << "Incomplete Iono Corrections";
        return false;
    }
    return true;
}

// The view of a pending line points into pending_ and holds until the next keepPending.
// parseRecord is done with it by then, as it keeps a new line only after the epoch line has been
// read.
std::string_view NavFileParser::nextLine(TextFile& file) {
    if (hasPending_) {
        hasPending_ = false;
        return pending_;
    }
    return file.readLine();
}

void NavFileParser::keepPending(std::string_view line) {
    pending_.assign(line);
    hasPending_ = true;
}

// A record begins with ">" in RINEX 4, and in RINEX 2 and 3 with a line
// whose first two columns are not both blank (orbit lines are indented).
bool NavFileParser::isRecordStart(const TextFile& file, std::string_view line) const {
    if (file.version() >= Version{4, 0}) return !line.empty() && line[0] == '>';
    // Version 2 right-aligns the satellite number, so " 1" has a digit in its second column and
    // still counts as a start. Lines shorter than two columns never do.
    return line.size() >= 2 && (line[0] != ' ' || line[1] != ' ');
}

bool NavFileParser::parseRecord(TextFile& file, NavData& record) {
    // The caller reuses one record, and a GLONASS or SBAS record fills only the first 12 or 16 of
    // the 28 places. Without the reset the rest would show values of the record before.
    record.orbit.fill(0.0);
    record.orbitLine = 0;
    if (!checkNavVersion(file)) return false;
    const bool rinex4 = file.version() >= Version{4, 0};

    // Blank lines between records are passed over.
    std::string_view line;
    do {
        line = nextLine(file);
        // The file ended between two records, which is the regular end: false without a message.
        if (line.empty() && file.isEof()) return false;
    } while (isBlank(line));

    if (rinex4) {
        // Record header "> EPH G01 LNAV"; other kinds are passed over.
        for (;;) {
            if (line.empty() || line[0] != '>') {
                file.errorStream() << "Not found starting indicator '>'";
                return false;
            }
            // In "> EPH G01 LNAV" this takes EPH, G and LNAV and skips the satellite number, which
            // is read from the epoch line instead. The width of the last field is limited to what
            // is left, because a short message may end the line.
            FieldCursor c(line);
            c.skip(2);
            const std::string_view type = c.readView(3);
            c.skip(1);
            const std::string_view system = c.readView(1);
            c.skip(3);
            const std::string_view message = c.readView(std::min<std::size_t>(4, c.remaining()), true);
            const bool wanted = std::any_of(std::begin(kNavRecordTypes), std::end(kNavRecordTypes),
                                            [&](const NavRecordType& t) {
                                                return t.type == type && t.system == system &&
                                                       t.message == message;
                                            });
            if (wanted) break;
            do {
                line = file.readLine();
                if (line.empty() && file.isEof()) return false;
            } while (line.empty() || line[0] != '>');
        }
        line = file.readLine();
        if (line.empty() && file.isEof()) {
            file.errorStream() << "Incomplete record at the end of the file";
            return false;
        }
    }

    if (!readEpochLine(file, line, record)) return false;
    // The record still reaches the loader with its epoch and clock values, while orbitLine and the
    // orbit values stay 0.
    if (expected_ == 0) {
        // A system this reader does not know: its orbit lines are passed over.
        for (;;) {
            line = file.readLine();
            if (line.empty() && file.isEof()) return true;
            if (isRecordStart(file, line)) {
                keepPending(line);
                return true;
            }
        }
    }
    while (taken_ < expected_) {
        line = file.readLine();
        if (line.empty() && file.isEof()) {
            file.errorStream() << "Incomplete record at the end of the file";
            return false;
        }
        // The line read ahead is kept first, so that skipToNextRecord returns at once and the
        // following parseRecord begins with it. Otherwise one short record would cost its
        // neighbour too.
        if (isRecordStart(file, line)) {
            // The record stops short; this line begins the next one.
            keepPending(line);
            file.errorStream() << "Incomplete record: " << record.orbitLine
                               << " broadcast orbit lines before the next record";
            return false;
        }
        readOrbitLine(line, record);
    }
    return true;
}

// Fills the system, satellite, epoch and clock of the record and sets expected_, taken_ and
// indent_, which readOrbitLine needs. On false the record may be half written and must not be
// used.
bool NavFileParser::readEpochLine(TextFile& file, std::string_view line, NavData& record) {
    const Version version = file.version();
    const char fileType = static_cast<char>(std::toupper(static_cast<unsigned char>(file.fileType())));
    const char fileSystem = file.system();
    FieldCursor c(line);

    if (version >= Version{3, 0}) {
        record.system = c.readChar();
    } else {
        switch (fileType) {
            case 'N':
                record.system = (fileSystem == 'R' || fileSystem == 'S' || fileSystem == 'E' ||
                                 fileSystem == 'C' || fileSystem == 'J')
                                    ? fileSystem
                                    : 'G';
                break;
            case 'G': record.system = 'R'; break;
            case 'E': record.system = 'E'; break;
            case 'H': record.system = 'S'; break;
            default: record.system = 'G'; break;
        }
        // These two kinds of 2.12 files have one more column before the satellite number, and
        // their orbit lines are indented by 4 instead of 3 to match.
        if (version == kVersion212 && (fileSystem == 'E' || fileSystem == 'J')) c.skip(1);
    }

    const int written = c.readInt(2);
    int prn = written;
    if (record.system == 'J') prn += 192;
    if (record.system == 'S') prn += 100;
    // The lower bound looks at the number as written, the upper one at the shifted number: J62
    // becomes 254 and passes, J63 becomes 255 and is refused.
    if (written < 1 || prn > kMaxSatNumber) {
        file.errorStream() << "Invalid satellite number " << written;
        return false;
    }
    record.prn = prn;
    c.skip(1);

    // The old layout has a two-digit year and seconds in five columns, the newer one a four-digit
    // year and whole seconds in two columns after a blank. In 2.12 only files with system letter E
    // use the newer one.
    const bool oldLayout = version < kVersion212 || (version == kVersion212 && fileSystem != 'E');
    record.year = rinexFullYear(c.readInt(oldLayout ? 2 : 4));
    c.skip(1);
    record.month = c.readInt(2);
    c.skip(1);
    record.day = c.readInt(2);
    if (!isValidRinexDate(record.year, record.month, record.day)) {
        file.errorStream() << "Incorrect Date";
        return false;
    }
    c.skip(1);
    record.hour = c.readInt(2);
    c.skip(1);
    record.minute = c.readInt(2);
    if (oldLayout) {
        record.second = c.readDouble(5);
    } else {
        c.skip(1);
        record.second = c.readDouble(2);
    }
    if (!isValidRinexTime(record.hour, record.minute, record.second)) {
        file.errorStream() << "Incorrect Time";
        return false;
    }
    for (double& v : record.clock) v = c.readDouble(19);

    // These count values, not lines: 26 are six full lines of four and two values of a seventh, 25
    // are six lines and one value. 0 marks a system whose orbit lines parseRecord passes over.
    switch (record.system) {
        case 'G':
        case 'J':
        case 'C': expected_ = 26; break;
        case 'E':
        case 'I': expected_ = 25; break;
        case 'R': expected_ = version >= kFourLineGlonass ? 16 : 12; break;
        case 'S': expected_ = 12; break;
        default: expected_ = 0; break;
    }
    taken_ = 0;
    const bool shortIndent =
        version < kVersion212 || (version == kVersion212 && fileSystem != 'J' && fileSystem != 'E');
    indent_ = shortIndent ? 3 : 4;
    return true;
}

bool NavFileParser::readOrbitLine(std::string_view line, NavData& record) {
    FieldCursor c(line);
    c.skip(indent_);
    // For the seventh line orbitLine is 6 and base 24, so a GPS record ends at index 25. As
    // expected_ is at most 26, the index stays inside the 28 places.
    const std::size_t base = static_cast<std::size_t>(NavData::kValuesPerLine * record.orbitLine);
    for (std::size_t i = 0; i < NavData::kValuesPerLine && taken_ < expected_; ++i) {
        double v = 0.0;
        // A line may end early; its missing values are 0.
        if (c.remaining() > 18) c.optionalDouble(v, 19, 0.0);
        record.orbit[base + i] = v;
        // A missing value is counted as well. Every value keeps its place that way, and the record
        // ends on its proper line even when lines are cut short.
        ++taken_;
    }
    ++record.orbitLine;
    return taken_ >= expected_;
}

// Returns at once if the next record's first line is already held back. Otherwise it reads on to
// such a line and keeps it, or stops at the end of the file.
void NavFileParser::skipToNextRecord(TextFile& file) {
    if (hasPending_) return;
    for (;;) {
        const std::string_view line = file.readLine();
        if (line.empty() && file.isEof()) return;
        if (isRecordStart(file, line)) {
            keepPending(line);
            return;
        }
    }
}

bool readNavFile(const std::filesystem::path& path, EphLoader& loader) {
    const platform::LoadStepScope step(platform::LoadStep::kNavigationFile);
    TextFile file;
    if (!file.open(path)) {
        // Opening can fail with the file itself open; then the reason is in its error text and
        // goes to onError instead of onOpenFailed.
        if (file.isOpen()) {
            loader.onError(file);
        } else {
            loader.onOpenFailed(path.string());
        }
        return false;
    }

    NavFileParser parser;
    NavHeader header;
    // The result is not needed, since the error text decides whether the header is handed over.
    guarded(file, [&] { return parser.parseHeader(file, header); });
    if (file.hasErrors()) {
        loader.onError(file);
        return false;
    }
    loader.onHeader(header);

    NavData record;
    bool clean = true;
    // The last line of the file may have been read ahead as the start of a record, so a pending
    // line keeps the loop going past the end of the file.
    while (!file.isEof() || parser.hasPendingLine()) {
        const bool complete = guarded(file, [&] { return parser.parseRecord(file, record); });
        if (file.hasErrors()) {
            // Report the broken record and go on with the next one.
            loader.onError(file);
            // The text must go before the next round, where hasErrors would otherwise blame the
            // following record too.
            file.clearErrors();
            clean = false;
            parser.skipToNextRecord(file);
            continue;
        }
        // Without errors, an incomplete record means that the file ended before another one began,
        // so there is nothing to hand over.
        if (complete) loader.onRecord(record);
    }
    return clean;
}

}  // namespace rinex
