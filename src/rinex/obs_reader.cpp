/*
 * Reads RINEX observation files, plain or compact, as a header followed by one epoch per call.
 * readObsHeader goes first: its lists of observation codes fix how many values each satellite
 * gets, and HeaderReader also leaves phase shifts and a fresh compact state in the parser.
 * readObsEpoch then builds an EpochReader, which reads an epoch line and hands the records to the
 * reader for version 2, version 3 and later, or compact files. Compact values are differences from
 * earlier epochs, so calls must follow file order. Problems are written to the file's error
 * stream, and an epoch cut off by the end of the file is noted in the parser.
 */
#include "rinex/obs_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "rinex/crinex.h"
#include "rinex/field_cursor.h"

namespace rinex {

// ---------------------------------------------------------------- records

void ObsData::clearSatellites() {
    // The value vectors move to spare_ before the satellites go, so that addSatellite can reuse
    // their memory for the next epoch instead of allocating it again.
    for (ObsSatData& sat : satellites) spare_.push_back(std::move(sat.values));
    satellites.clear();
}

void ObsData::clear() {
    year = month = day = hour = minute = 0;
    second = 0;
    epochFlag = 0;
    clockOffset = kNoClockOffset;
    clearSatellites();
}

// Appends a satellite with valueCount empty values. The reference is good only until the next
// call, since satellites may move when the vector grows.
ObsSatData& ObsData::addSatellite(char system, std::int32_t prn, std::int32_t listIndex, std::size_t valueCount) {
    ObsSatData& sat = satellites.emplace_back();
    sat.system = system;
    sat.prn = prn;
    sat.listIndex = listIndex;
    if (!spare_.empty()) {
        sat.values = std::move(spare_.back());
        spare_.pop_back();
    }
    // A reused vector still holds values of an earlier epoch; assign overwrites them all and sets
    // the new length.
    sat.values.assign(valueCount, ObsValue{});
    return sat;
}

// Both are defined here, where CrinexState is a complete type, as destroying the parser's
// unique_ptr to it requires.
ObsFileParser::ObsFileParser() = default;
ObsFileParser::~ObsFileParser() = default;

// ---------------------------------------------------------------- header

namespace {

// Version 4 is included and takes the version 3 branches throughout.
bool isV3(const TextFile& file) { return file.version().major >= 3; }

// Gives S20 as 120 and J01 as 193. The parser's epochSats keeps the number as written, and so do
// the keys of the compact state.
std::int32_t numberAsStored(char letter, std::int32_t number) {
    if (letter == 'S') return number + 100;
    if (letter == 'J') return number + 192;
    return number;
}

// A record line that the file ends inside stops within a field of 16
// columns from `firstValue` on: inside a value's 14, or on a blank before
// the field's end (a value ends on a digit at its 14th column, its flags at
// the 15th and 16th; writers that pad lines pad whole fields).
bool stopsInsideField(std::string_view line, std::size_t firstValue) {
    if (line.size() <= firstValue) return false;
    // With values from column 4 on, a line of 29 characters has 26 of them after the first three:
    // one whole field and 10 columns of the next, so it is cut. A line of 17 ends right after a
    // value's 14 columns and is whole if the last one is not blank.
    const std::size_t into = (line.size() - firstValue) % 16;
    return into != 0 && (into < 14 || line.back() == ' ');
}

ObsCode takeCode(FieldCursor& c, std::size_t width) {
    const std::string_view text = c.readView(width);
    ObsCode code;
    // A version 2 code fills two of the three characters; the third keeps its default.
    for (std::size_t i = 0; i < width && i < 3; ++i) code.chars[i] = text[i];
    return code;
}

// Three reals of width 14. Some writers use wider columns; then the values
// are taken as three blank-separated numbers of columns 1-60.
void readVector(std::string_view line, std::array<double, 3>& out) {
    FieldCursor c(line);
    try {
        for (double& v : out) v = c.readDouble(14);
    } catch (const NumberFormatException&) {
        // Stopping at column 60 keeps the label out of the numbers.
        std::string_view rest = line.substr(0, std::min<std::size_t>(60, line.size()));
        std::array<double, 3> values{};
        for (double& v : values) {
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            const std::size_t end = std::min(rest.find(' '), rest.size());
            // An end of 0 means that fewer than three numbers were found. The bare throw passes on
            // the exception of the first attempt, so the caller sees why the regular columns did
            // not read.
            if (end == 0 || !convertReal(rest.substr(0, end), v)) throw;
            rest.remove_prefix(end);
        }
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        // A fourth word means that the line is not three plain numbers, and it is refused as well.
        // Only after this test does out take the three values together.
        if (!rest.empty()) throw;
        out = values;
    }
}

// Header fields that special records of event epochs may change too.
void setObsHeaderField(int label, std::string_view line, ObsHeader& header) {
    FieldCursor c(line);
    switch (label) {
    case ObsLabel::kMarkerName:
        c.readText(header.markerName, 60, true);
        break;
    case ObsLabel::kMarkerNumber:
        c.readText(header.markerNumber, 20, true);
        break;
    case ObsLabel::kAntenna:
        c.readText(header.antennaNumber, 20, true);
        c.readText(header.antennaType, 20, true);
        break;
    case ObsLabel::kApproxPosition:
        readVector(line, header.approxPosition);
        break;
    case ObsLabel::kAntennaDelta:
        readVector(line, header.antennaDelta);
        break;
    // Other labels change nothing here, so an event epoch cannot alter the lists of observation
    // types that EpochReader has indexed.
    default:
        break;
    }
}

// Carries the state of one pass through the header. A continuation line has no key of its own and
// belongs to the entry begun last, so the lines must come in file order. The open list is held as
// an index because a pointer would dangle once obsTypes grows.
struct HeaderReader {
    ObsFileParser& parser;
    TextFile& file;
    ObsHeader& header;
    std::ostringstream& err;
    // The list or phase-shift entry that a continuation line continues.
    int typesList = -1;
    std::size_t typesFilled = 0;
    bool phaseShiftOpen = false;

    bool continuationWithoutStart(const HeaderLabel& label) {
        err << "Continuation line without a preceding " << label.text;
        return false;
    }

    bool typesOfObserv(FieldCursor& c, const HeaderLabel& label) {
        if (!c.isAll(' ', 6)) {
            const std::int32_t n = c.readInt(6);
            // More than the three digits that version 3 allows is no real list.
            if (n < 0 || n > 999) {
                err << "Incorrect Number of different observation types " << n;
                return false;
            }
            // The list gets its full length at once, and typesFilled moves through it over the
            // continuation lines. With 12 types the first line gives nine codes and the second
            // three, where the loop stops.
            header.obsTypes.push_back({' ', std::vector<ObsCode>(static_cast<std::size_t>(n))});
            typesList = static_cast<int>(header.obsTypes.size()) - 1;
            typesFilled = 0;
        } else {
            if (typesList < 0) return continuationWithoutStart(label);
            c.skip(6);
        }
        // Each code takes six columns, four skipped and two read, so the nine of a line fill
        // columns 7 to 60.
        auto& codes = header.obsTypes[static_cast<std::size_t>(typesList)].codes;
        for (int i = 0; i < 9 && typesFilled < codes.size(); ++i) {
            c.skip(4);
            codes[typesFilled++] = takeCode(c, 2);
        }
        return true;
    }

    bool sysObsTypes(FieldCursor& c, const HeaderLabel& label) {
        const char letter = c.readChar();
        // A blank system letter marks a continuation line. Either branch leaves the cursor after
        // column 6, where the codes begin: 1 + 5 columns here, 1 + 2 + 3 on a first line.
        if (letter == ' ') {
            if (typesList < 0) return continuationWithoutStart(label);
            c.skip(5);
        } else {
            c.skip(2);
            const std::int32_t n = c.readInt(3);
            if (n < 0) {
                err << "Incorrect Number of different observation types " << n;
                return false;
            }
            header.obsTypes.push_back({letter, std::vector<ObsCode>(static_cast<std::size_t>(n))});
            typesList = static_cast<int>(header.obsTypes.size()) - 1;
            typesFilled = 0;
        }
        auto& codes = header.obsTypes[static_cast<std::size_t>(typesList)].codes;
        // Thirteen codes of four columns fit on a line, so a list of 16 takes 13 from the first
        // line and three from the next.
        for (int i = 0; i < 13 && typesFilled < codes.size(); ++i) {
            c.skip(1);
            codes[typesFilled++] = takeCode(c, 3);
        }
        return true;
    }

    void leapSeconds(FieldCursor& c) {
        LeapSecondsData d;
        d.leapSeconds = c.readInt(6);
        if (isV3(file)) {
            // If one of the three fields is filled, all three are read; if all are blank, they
            // keep their defaults.
            if (!c.skipBlank(18)) {
                d.futureLeapSeconds = c.readInt(6);
                d.week = c.readInt(6);
                d.day = c.readInt(6);
            }
            if (c.readChar() == 'B') {  // values in BeiDou time
                d.leapSeconds += 14;
                d.day += 1;
            }
        }
        header.leapSeconds = d;
    }

    bool phaseShift(FieldCursor& c, const HeaderLabel& label) {
        // The first 18 columns hold system, code, correction and satellite count. If they are
        // blank, the line only adds satellites to the entry begun before.
        if (c.isAll(' ', 18)) {
            if (!phaseShiftOpen) return continuationWithoutStart(label);
            c.skip(18);
        } else {
            PhaseShift& entry = parser.phaseShifts.emplace_back();
            phaseShiftOpen = true;
            entry.system = c.readChar();
            c.skip(1);
            entry.code = takeCode(c, 3);
            c.skip(1);
            double correction = 0;
            // A blank correction leaves the entry's own default in place, so that it can differ
            // from a written zero.
            if (c.optionalDouble(correction, 8, 0.0)) {
                c.skip(2);
                entry.correction = correction;
                c.skip(2);
            }
        }
        PhaseShift& entry = parser.phaseShifts.back();
        // The satellite count is skipped above and not used: the list ends at the first blank
        // group of four columns, after ten groups or at the end of the line. Only the number is
        // stored, since the entry already holds the system.
        for (int i = 0; i < 10 && c.remaining() >= 4 && !c.isAll(' ', 4); ++i) {
            c.skip(2);
            entry.satellites.insert(c.readInt(2));
        }
        return true;
    }

    bool glonassSlots(FieldCursor& c) {
        c.skip(4);
        // Each pair takes seven columns, such as "R05  1 " for slot 5 on frequency number 1. The
        // count in front is skipped, and a blank group ends the list.
        for (int i = 0; i < 8 && c.remaining() >= 7 && !c.isAll(' ', 7); ++i) {
            const char letter = c.readChar();
            if (letter != 'R') {
                err << "Incorrect system " << letter;
                return false;
            }
            const std::int32_t slot = c.readInt(2);
            c.skip(1);
            const std::int32_t frequency = c.readInt(2);
            c.skip(1);
            header.glonassFrequencies[slot] = frequency;
        }
        return true;
    }

    void glonassBiases(FieldCursor& c) {
        // The values are stored by their position on the line, as the code in front of each one is
        // skipped. A blank group ends the reading and leaves the remaining biases as they were.
        for (std::size_t i = 0; i < 4 && c.remaining() >= 13 && !c.isAll(' ', 13); ++i) {
            c.skip(5);
            header.glonassCodePhaseBias[i] = c.readDouble(8);
        }
    }

    // The labels every observation header carries.
    LabelFlags requiredLabels() const {
        LabelFlags required;
        required.mark(ObsLabel::kMarkerName);
        required.mark(ObsLabel::kReceiver);
        required.mark(ObsLabel::kAntenna);
        required.mark(isV3(file) ? ObsLabel::kSysObsTypes : ObsLabel::kTypesOfObserv);
        return required;
    }

    // Takes one labelled line into the header; false on an error.
    bool readLabel(const HeaderLabel& label, std::string_view line) {
        FieldCursor c(line);
        switch (label.index) {
            case ObsLabel::kMarkerName:
            case ObsLabel::kMarkerNumber:
            case ObsLabel::kAntenna:
            case ObsLabel::kApproxPosition:
            case ObsLabel::kAntennaDelta: setObsHeaderField(label.index, line, header); break;
            case ObsLabel::kReceiver:
                c.readText(header.receiverNumber, 20, true);
                c.readText(header.receiverType, 20, true);
                c.readText(header.receiverVersion, 20, true);
                break;
            case ObsLabel::kTypesOfObserv: return typesOfObserv(c, label);
            case ObsLabel::kSysObsTypes: return sysObsTypes(c, label);
            case ObsLabel::kInterval: header.interval = c.readDouble(10); break;
            case ObsLabel::kTimeOfFirstObs:
                // Only the time system in columns 49 to 51 is kept; the time of the first
                // observation is passed over.
                c.skip(48);
                c.readText(header.timeSystem, 3, false);
                break;
            case ObsLabel::kRcvClockOffsAppl:
                header.rcvClockOffsApplied = c.readInt(6);
                // Tells a header that states 0 from one without this line.
                parser.rcvClockOffsSeen = true;
                break;
            case ObsLabel::kLeapSeconds: leapSeconds(c); break;
            case ObsLabel::kSysPhaseShift: return phaseShift(c, label);
            case ObsLabel::kGlonassSlotFrq: return glonassSlots(c);
            case ObsLabel::kGlonassCodPhsBis: glonassBiases(c); break;
            // No value is divided by a scale factor in this reader, so reading on would deliver
            // observations that are off by that factor.
            case ObsLabel::kSysScaleFactor: err << "Unsupported label " << label.text; return false;
            default:  // WAVELENGTH FACT L1/2, END OF HEADER
                break;
        }
        return true;
    }

    // At END OF HEADER: true when every required label was seen, else the
    // missing ones are told.
    bool requiredSeen(const HeaderLabelSet& labels, const LabelFlags& required, const LabelFlags& seen) {
        bool complete = true;
        for (const HeaderLabel& l : labels.labels()) {
            if (required.contains(l.index) && !seen.contains(l.index)) {
                // The heading is written once, before the first missing label; clearing complete
                // afterwards suppresses it for the others.
                if (complete) err << "Not found labels:";
                complete = false;
                err << '\n' << l.text;
            }
        }
        return complete;
    }

    bool read() {
        if (std::toupper(static_cast<unsigned char>(file.fileType())) != 'O') {
            err << "File type != O or o";
            return false;
        }
        const HeaderLabelSet& labels = obsHeaderLabels();
        const LabelFlags required = requiredLabels();
        if (!checkObsVersion(file)) return false;
        // The presence of this state is what makes EpochReader take the compact path, so it must
        // be gone for a plain file.
        if (file.isCompact())
            parser.crinex = std::make_unique<CrinexState>();
        else
            parser.crinex.reset();

        LabelFlags seen;
        for (;;) {
            const std::string_view line = file.readLine();
            if (line.empty()) {
                if (file.isEof()) {
                    // A header cut short is an error, not an empty file.
                    err << "Not found label " << labels[ObsLabel::kEndOfHeader].text;
                    return false;
                }
                continue;
            }
            const HeaderLabel* label = findHeaderLabel(labels, line);
            if (label == nullptr) continue;
            // A line that fails ends the header before its label is marked, so marked labels stand
            // for lines that were read.
            if (!readLabel(*label, line)) return false;
            seen.mark(label->index);
            if (label->index == ObsLabel::kEndOfHeader) return requiredSeen(labels, required, seen);
        }
    }
};

}  // namespace

bool checkObsVersion(TextFile& file) {
    if (file.isCompact() && file.compactVersion() != Version(1, 0) && file.compactVersion() != Version(3, 0)) {
        file.errorStream() << "Unsupported compact version " << file.compactVersion().print();
        return false;
    }
    if (file.version() > Version(4, 1)) {
        file.errorStream() << "Unsupported version " << file.version().print();
        return false;
    }
    return true;
}

bool isObsEpochLineV3(std::string_view line) {
    // 32 columns reach up to the epoch flag, the same least length that readEpochLine asks for.
    if (line.size() < 32 || !line.starts_with("> ")) return false;
    try {
        FieldCursor c(line.substr(2));
        const std::int32_t year = c.readInt(4);
        c.skip(1);
        const std::int32_t month = c.readInt(2);
        c.skip(1);
        const std::int32_t day = c.readInt(2);
        c.skip(1);
        const std::int32_t hour = c.readInt(2);
        c.skip(1);
        const std::int32_t minute = c.readInt(2);
        const double second = c.readDouble(11);
        return year > 0 && isValidRinexDate(year, month, day) && isValidRinexTime(hour, minute, second);
    } catch (const std::exception&) {
        // Any text may be tested here, so a field that is not a number is an ordinary no and
        // leaves nothing in an error text.
        return false;
    }
}

bool readObsHeader(ObsFileParser& parser, TextFile& file, ObsHeader& header) {
    // Clears what an earlier file left behind, as phase shifts are only ever appended and the
    // compact state would restore values from the wrong file.
    parser.phaseShifts.clear();
    parser.rcvClockOffsSeen = false;
    parser.crinex.reset();
    header = ObsHeader();
    try {
        HeaderReader reader{parser, file, header, file.errorStream()};
        return reader.read();
    } catch (const std::exception& e) {
        file.errorStream() << e.what();
    } catch (...) {
        file.errorStream() << "Unknown error";
    }
    return false;
}

// ---------------------------------------------------------------- epochs

namespace {

// kEnd means that the file ended inside the epoch, which stopped() notes in the parser. With
// kError the message has already been written.
enum class Step { kDone, kEnd, kError };

// Lives for one readObsEpoch call. What must outlast it, such as the compact state, belongs to the
// parser. The members about the epoch line and the cut let an unfinished epoch be named by its
// time.
struct EpochReader {
    ObsFileParser& parser;
    TextFile& file;
    ObsData& epoch;
    ObsHeader& header;
    std::ostringstream& err;
    bool v3;
    CrinexState* crx;
    std::array<int, 256> listOf{};  // system letter -> list index, -1 none
    int firstList = -1;             // list of the smallest letter (RINEX 2)
    int count = 0;
    int flag = 0;
    // Where the read stands, for naming an epoch that the file ends inside.
    std::string_view epochLine;          // the current epoch line, while it is the line read last
    std::size_t writtenSize = SIZE_MAX;  // of a compact one, the characters the file gave
    bool onEpochLine = false;
    bool timeRead = false;  // the current epoch line's time was read
    bool lineCut = false;   // the file ends inside the line read last
    bool ended = false;     // the file ended before the epoch's records

    EpochReader(ObsFileParser& p, TextFile& f, ObsData& e, ObsHeader& h)
        : parser(p), file(f), epoch(e), header(h), err(f.errorStream()), v3(isV3(f)), crx(p.crinex.get()) {
        listOf.fill(-1);
        // If a system letter has two lists, the later one wins.
        for (std::size_t i = 0; i < header.obsTypes.size(); ++i)
            listOf[static_cast<unsigned char>(header.obsTypes[i].system)] = static_cast<int>(i);
        for (int letter = 0; letter < 256 && firstList < 0; ++letter) firstList = listOf[static_cast<std::size_t>(letter)];
    }

    // Next line; false at the end of the file. An empty last line is a
    // blank record line, except where an epoch line is due.
    bool next(std::string_view& line) {
        // The flag is looked at before reading: once the last line has been taken, there is no
        // further record line.
        if (file.isEof()) return false;
        line = file.readLine();
        // From here on the view in epochLine may be stale, and timeText goes by the values already
        // read instead.
        onEpochLine = false;
        return true;
    }
    bool nextEpochLine(std::string_view& line) {
        line = file.readLine();
        if (line.empty() && file.isEof()) return false;
        onEpochLine = true;
        return true;
    }
    // The line read last is the file's last and has no line end.
    bool atCutEnd() const { return file.isEof() && !file.lastLineEnded(); }

    // The epoch's date and time from the cursor; false when invalid.
    bool readEpochTime(FieldCursor& c) {
        // The fields add up to 28 columns in version 3 and 26 in version 2, the widths that the
        // caller tests for a blank time.
        c.skip(1);
        const std::int32_t year = rinexFullYear(c.readInt(v3 ? 4 : 2));
        c.skip(1);
        const std::int32_t month = c.readInt(2);
        c.skip(1);
        const std::int32_t day = c.readInt(2);
        if (!isValidRinexDate(year, month, day)) {
            err << "Inocrrect Date";
            return false;
        }
        c.skip(1);
        const std::int32_t hour = c.readInt(2);
        c.skip(1);
        const std::int32_t minute = c.readInt(2);
        const double second = c.readDouble(11);
        if (!isValidRinexTime(hour, minute, second)) {
            err << "Incorrect Time";
            return false;
        }
        // Stored only after date and time have passed their checks, so a bad epoch line leaves the
        // time read before it untouched.
        epoch.year = year;
        epoch.month = month;
        epoch.day = day;
        epoch.hour = hour;
        epoch.minute = minute;
        epoch.second = second;
        timeRead = true;
        return true;
    }

    bool readEpochLine(std::string_view line) {
        epochLine = line;
        timeRead = false;
        // The lengths reach just to the flag: 1 + 28 + 2 + 1 columns in version 3 and 26 + 2 + 1
        // in version 2.
        if (line.size() < (v3 ? 32u : 29u)) {
            err << "Not available epoch time";
            return false;
        }
        FieldCursor c(line);
        if (v3) {
            if (line.front() != '>') {
                err << "Not found Record identifier '>'";
                return false;
            }
            c.skip(1);
        }
        // A blank time keeps the previous epoch's (event records).
        if (!c.skipBlank(v3 ? 28 : 26) && !readEpochTime(c)) return false;
        c.skip(2);
        flag = c.readInt(1);
        if (flag < 0 || flag > 6) {
            err << "Undefined epoch flag " << flag;
            return false;
        }
        epoch.epochFlag = flag;
        // One call may read several epoch lines, so whatever an event epoch left behind is dropped
        // here.
        epoch.clearSatellites();
        epoch.clockOffset = kNoClockOffset;
        parser.epochSats.clear();
        count = 0;
        if (c.remaining() > 2) count = c.readInt(3);
        else if (atCutEnd()) lineCut = true;  // the count is cut off
        if (count < 0) {
            err << "Incorrect Number of satellites " << count;
            return false;
        }
        // Version 2 has its offset read in readRecords2 and compact files on a line of their own.
        // The offset starts after 32 + 3 + 6 columns, that is in column 42.
        if (crx == nullptr && v3 && (flag <= 1 || flag == 6) && c.remaining() > 6) {
            c.skip(6);
            c.optionalDouble(epoch.clockOffset, std::min<std::size_t>(15, c.remaining()), kNoClockOffset);
        }
        return true;
    }

    bool addObsSatellite(char letter, std::int32_t number) {
        // Version 2 has one list for all systems, while later versions choose it by letter. The
        // satellite gets as many values as the list has codes, so value k belongs to code k.
        const int list = v3 ? listOf[static_cast<unsigned char>(letter)] : firstList;
        if (list < 0) {
            err << "Not found observation code for system " << letter;
            return false;
        }
        epoch.addSatellite(letter, numberAsStored(letter, number), list,
                           header.obsTypes[static_cast<std::size_t>(list)].codes.size());
        return true;
    }

    static void readObservation(FieldCursor& c, ObsValue& v) {
        c.optionalDouble(v.value, 14, 0.0);
        if (c.remaining() > 0) {
            const char ch = c.readChar();
            // A blank or any other character that is not a digit gives 0. The line may also end
            // right after the value, and then both flags keep their defaults.
            v.lli = (ch >= '0' && ch <= '9') ? ch - '0' : 0;
        }
        if (c.remaining() > 0) {
            const char ch = c.readChar();
            v.ssi = (ch >= '0' && ch <= '9') ? ch - '0' : 0;
        }
    }

    // Special records of event epochs: header lines, some of which update the header.
    Step skipSpecialRecords() {
        // For these epochs the count is a number of lines, not of satellites. All of them must be
        // consumed, or the next one would be taken for an epoch line.
        for (int i = 0; i < count; ++i) {
            std::string_view line;
            if (!next(line)) return Step::kEnd;
            // Compact RINEX writes the records of a cycle-slip epoch as they
            // are: observation lines, not header lines.
            if (flag == 6) continue;
            const HeaderLabel* label = findHeaderLabel(obsHeaderLabels(), line);
            if (label != nullptr) setObsHeaderField(label->index, line, header);
        }
        return Step::kDone;
    }

    Step readRecords2(std::string_view line) {
        int taken = 0;
        bool first = true;
        for (;;) {
            FieldCursor c(line);
            c.skip(32);
            int onLine = 0;
            // Twelve satellites of three columns fit on a line, and further ones follow from
            // column 33 of the next line: 14 satellites take 12 and then two.
            for (; onLine < 12 && taken < count; ++onLine, ++taken) {
                const char letter = c.readChar();
                parser.epochSats.push_back({letter, c.readInt(2)});
            }
            if (first) {
                // Receiver clock offset, columns 69-80, whether applied or not.
                const std::size_t gap = static_cast<std::size_t>(36 - 3 * onLine);
                // With five satellites the cursor stands after column 47 and the gap is 36 - 15 =
                // 21, which leads to column 69. The gap is 0 on a full line.
                if (c.remaining() > gap) {
                    c.skip(gap);
                    c.optionalDouble(epoch.clockOffset, std::min<std::size_t>(12, c.remaining()), kNoClockOffset);
                }
                first = false;
            }
            if (taken >= count) break;
            if (!next(line)) return Step::kEnd;
        }
        // The value lines carry no satellite of their own, so they are matched to the list purely
        // by order.
        for (const ObsFileParser::SatId& sat : parser.epochSats) {
            if (!addObsSatellite(sat.system, sat.number)) return Step::kError;
            std::vector<ObsValue>& values = epoch.satellites.back().values;
            std::size_t filled = 0;
            do {
                if (!next(line)) {
                    // At the end of the file, lines missing after a satellite's
                    // first one are blank fields, as blank lines would be; the
                    // file may as well have been cut there, which is said.
                    if (filled == 0) return Step::kEnd;
                    lineCut = true;
                    break;
                }
                if (atCutEnd() && stopsInsideField(line, 0)) lineCut = true;
                FieldCursor c(line);
                // Five values fit on a line, so 12 codes take three lines. A value missing at the
                // end of a short line is still counted, which keeps the later ones with their
                // codes.
                for (int i = 0; i < 5 && filled < values.size(); ++i, ++filled) {
                    if (c.remaining() >= 14) readObservation(c, values[filled]);
                }
            } while (filled < values.size());
        }
        return Step::kDone;
    }

    Step readRecords3() {
        for (int i = 0; i < count; ++i) {
            std::string_view line;
            if (!next(line)) return Step::kEnd;
            if (atCutEnd() && stopsInsideField(line, 3)) lineCut = true;
            FieldCursor c(line);
            const char letter = c.readChar();
            const std::int32_t number = c.readInt(2);
            parser.epochSats.push_back({letter, number});
            if (!addObsSatellite(letter, number)) return Step::kError;
            std::vector<ObsValue>& values = epoch.satellites.back().values;
            // Values beyond the end of a short line stay empty, as addSatellite made them.
            for (std::size_t k = 0; k < values.size() && c.remaining() >= 14; ++k) readObservation(c, values[k]);
        }
        return Step::kDone;
    }

    Step readCompact(std::string_view epochLine) {
        FieldCursor c(epochLine);
        // The restored epoch line names all satellites in one row, however many there are, so no
        // continuation lines are read as in a plain version 2 file.
        c.skip(v3 ? 41 : 32);
        for (int i = 0; i < count; ++i) {
            const char letter = c.readChar();
            parser.epochSats.push_back({letter, c.readInt(2)});
        }
        // Satellites absent from the previous epoch start afresh; those not
        // listed now are dropped, so the state never outgrows one epoch.
        const std::uint64_t serial = ++crx->epochSerial;
        for (const ObsFileParser::SatId& sat : parser.epochSats) {
            CrinexSatArc& arc = crx->satFields[satelliteKey(sat.system, sat.number)];
            // With serial 8, an arc last seen at 7 goes on, and one already set to 8 belongs to a
            // satellite listed twice. The serial only counts epochs that come through here, so an
            // event epoch in between does not break an arc.
            if (arc.lastEpoch != serial && arc.lastEpoch + 1 != serial) arc.fields.clear();
            arc.lastEpoch = serial;
        }
        std::erase_if(crx->satFields, [serial](const auto& entry) { return entry.second.lastEpoch != serial; });

        std::string_view line;
        // The clock has a line of its own right after the epoch line, and it must be consumed even
        // when it is empty.
        if (!next(line)) return Step::kEnd;
        std::size_t pos = 0;
        readDifferencedField(crx->clock, line, pos);
        if (crx->clock.holdsValue()) {
            // The clock is written in units of the plain field's last digit.
            epoch.clockOffset = static_cast<double>(crx->clock.value()) / (v3 ? 1e12 : 1e9);
        }

        const bool version1 = !v3;
        for (const ObsFileParser::SatId& sat : parser.epochSats) {
            if (!next(line)) return Step::kEnd;
            if (!addObsSatellite(sat.system, sat.number)) return Step::kError;
            std::vector<ObsValue>& values = epoch.satellites.back().values;
            CrinexSatArc& arc = crx->satFields[satelliteKey(sat.system, sat.number)];
            arc.fields.resize(values.size());
            constexpr std::size_t kWhole = SIZE_MAX;
            // Has to come before the loop below, because it works with the fields as the previous
            // epoch left them. kWhole stands for a line that is not cut.
            const std::size_t cutField = atCutEnd() ? cutCompactField(arc.fields, line).value_or(kWhole) : kWhole;
            pos = 0;
            // Each call moves pos past one field, so all the values must be taken before the flags
            // that follow them on the line.
            for (CrinexDataField& field : arc.fields) readDifferencedField(field, line, pos);
            readFieldFlags(arc.fields, line, pos);
            for (std::size_t k = 0; k < values.size(); ++k) {
                CrinexDataField& field = arc.fields[k];
                ObsValue& v = values[k];
                if (field.holdsValue()) {
                    // The restored integer counts thousandths: 23456789012 gives 23456789.012.
                    v.value = static_cast<double>(field.value()) / 1000.0;
                } else if (version1) {
                    field.flags = {' ', ' '};  // 1.0: a blank field has blank flags
                }
                v.lli = (field.flags[0] >= '0' && field.flags[0] <= '9') ? field.flags[0] - '0' : 0;
                v.ssi = (field.flags[1] >= '0' && field.flags[1] <= '9') ? field.flags[1] - '0' : 0;
            }
            if (cutField != kWhole) {
                // A number cut short would restore a wrong value.
                lineCut = true;
                // The index may lie past the last value; then the values stay and only the cut is
                // noted.
                if (cutField < values.size()) values[cutField] = ObsValue{};
            }
        }
        return Step::kDone;
    }

    // Turns an unfinished step into the false of read(), noting an end of the file for the caller.
    // A record error passes through unmarked, as its message is already there.
    bool stopped(Step step) {
        if (step == Step::kEnd) {
            parser.endedInsideEpoch = true;
            ended = true;
        }
        return false;
    }

    // The epoch's time for a report: as read, or as written when it does not
    // read or the file ends inside the epoch line (a compact line's
    // characters past its end would be the previous epoch's).
    std::string timeText() const {
        if (onEpochLine && (!timeRead || atCutEnd())) {
            const std::string_view given = epochLine.substr(0, writtenSize);
            // Drops the columns before the time and takes 27 of them in version 3 or 25 in version
            // 2. The limit on the start matters, as substr throws when it lies past the end of a
            // short line.
            std::string_view written = given.substr(std::min<std::size_t>(given.size(), v3 ? 2 : 1), v3 ? 27 : 25);
            while (!written.empty() && written.front() == ' ') written.remove_prefix(1);
            while (!written.empty() && written.back() == ' ') written.remove_suffix(1);
            if (!written.empty()) return std::string(written);
        }
        // readObsEpoch clears the epoch first, so year 0 means that no time has been read in this
        // call.
        if (epoch.year == 0) return "no time";
        char text[96];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%010.7f", epoch.year, epoch.month, epoch.day,
                      epoch.hour, epoch.minute, epoch.second);
        return text;
    }

    // read(), an exception's text going to the error text; then names the
    // epoch when the file ends inside it.
    bool readNamingCut() {
        // The stream may already hold text from before, so only its growth shows an error of this
        // epoch.
        const std::size_t errorsBefore = err.view().size();
        bool delivered = false;
        try {
            delivered = read();
        } catch (const std::exception& e) {
            err << e.what();
        } catch (...) {
            err << "Unknown error";
        }
        // A line that fails to read and has no line end is a cut one too.
        const bool failedOnCut = atCutEnd() && err.view().size() > errorsBefore;
        // An epoch can be delivered and still be noted as cut, for instance when only its last
        // line is incomplete; the last member tells the two cases apart.
        if (ended || lineCut || failedOnCut) parser.cutEpoch = CutEpoch{timeText(), file.lineCount(), delivered};
        return delivered;
    }

    // Passes over event epochs, epochs without satellites and cycle-slip records until an epoch
    // with data is complete. False means the end of the file or a problem.
    bool read() {
        for (;;) {
            std::string_view line;
            if (!nextEpochLine(line)) return false;
            // Taken before the expansion, which fills the line up with characters of the previous
            // epoch; timeText must not show those as written here.
            writtenSize = line.size();
            if (crx != nullptr) {
                const CompactLineKind kind = expandEpochLine(*crx, !v3, line, parser.lineCopy);
                if (kind == CompactLineKind::kEscape || kind == CompactLineKind::kSkipped) continue;
                line = parser.lineCopy;
            }
            if (!readEpochLine(line)) return false;
            Step step = Step::kDone;
            if ((flag >= 2 && flag <= 5) || (flag == 6 && crx != nullptr)) {
                if (flag != 6 && count > 0) parser.sawSpecialRecords = true;
                step = skipSpecialRecords();
                if (step != Step::kDone) return stopped(step);
                continue;
            }
            // A compact epoch without satellites still has its clock line, so it must go through
            // readCompact, whereas a plain one has nothing more to read.
            if (crx != nullptr)
                step = readCompact(line);
            else if (count == 0)
                continue;
            else
                step = v3 ? readRecords3() : readRecords2(line);
            if (step != Step::kDone) return stopped(step);
            if (flag == 6 || epoch.satellites.empty()) {
                // Cycle-slip records are read through like data, then dropped.
                epoch.clearSatellites();
                epoch.clockOffset = kNoClockOffset;
                continue;
            }
            return true;
        }
    }
};

}  // namespace

bool readObsEpoch(ObsFileParser& parser, TextFile& file, ObsData& epoch, ObsHeader& header) {
    epoch.clear();
    // Without a list of observation types the number of values per satellite is unknown, so
    // nothing is read and no message is written.
    if (header.obsTypes.empty()) return false;
    CrinexState* crx = parser.crinex.get();
    const std::size_t errorsBefore = file.errorStream().view().size();
    try {
        if (!checkObsVersion(file)) return false;
        if (file.isCompact() && crx == nullptr) {
            // Covers a parser whose state was not created by readObsHeader. crx has to follow,
            // since the check after an error goes through it.
            parser.crinex = std::make_unique<CrinexState>();
            crx = parser.crinex.get();
        }
        EpochReader reader(parser, file, epoch, header);
        if (reader.readNamingCut()) return true;
    } catch (const std::exception& e) {
        file.errorStream() << e.what();
    } catch (...) {
        file.errorStream() << "Unknown error";
    }
    // After an error the differences that follow cannot be restored.
    if (crx != nullptr && file.errorStream().view().size() > errorsBefore) crx->needInit = true;
    // Reached at the regular end of the file as well as after a problem; only new text in the
    // error stream tells them apart.
    return false;
}

}  // namespace rinex
