/*
 * Streams rows of the epoch index into a KML document and publishes it under an unused numbered
 * name. exportKml settles the folders and clamps the rows, writeNumberedFile picks the name and
 * commits the file, and writeDocument sends styles, then path folders, then point folders through
 * one KmlWriter. Placemarks find their colours through the ids that writeStyleIds builds for both
 * sides. Paths and points share the filter drawnEpoch, so they cover the same epochs. The writer
 * must be finished before the commit, because it still holds the last part of the document in
 * memory.
 */
#include "reports/kml_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/epoch.h"
#include "model/position_type_names.h"
#include "platform/message_sink.h"
#include "platform/replacing_file.h"
#include "platform/user_folders.h"
#include "reports/page_text.h"

namespace reports {

namespace {

using model::f64;
using model::i32;

// Every line of the file ends so (the program's text files use CR LF).
constexpr std::string_view kEol = "\r\n";
// Styles exist for channels 0 to 5 and types 0 to 19. A placemark with a channel or type beyond
// these would refer to a style id that the document doesn't define.
constexpr int kStyleChannels = 6;
constexpr int kStyleTypes = 20;
constexpr f64 kPi = 3.141592653589793;

// Buffered writing into the file made beside its name; the file keeps the
// first failure.
class KmlWriter {
public:
    // put appends before it tests the size, so the extra 1024 bytes let a short last piece pass
    // the chunk limit without a reallocation.
    explicit KmlWriter(platform::ReplacingFile& file) : file_(file) { buffer_.reserve(kChunk + 1024); }
    void put(std::string_view s) {
        buffer_.append(s);
        if (buffer_.size() >= kChunk) flush();
    }
    void line(std::string_view s) {
        put(s);
        put(kEol);
    }
    // printf's "%.<precision>f" in the C locale, whatever the process's.
    void fixed(f64 v, int precision) {
        // The longest double has 309 digits before the point; with a sign, the point and the ten
        // decimals used here that makes 321 characters, so the conversion always fits.
        char text[400];
        const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, precision);
        put(std::string_view(text, static_cast<std::size_t>(r.ptr - text)));
    }
    void integer(long long v) {
        // The longest value, the smallest 64-bit integer, takes 20 characters with its sign.
        char text[24];
        const auto r = std::to_chars(text, text + sizeof text, v);
        put(std::string_view(text, static_cast<std::size_t>(r.ptr - text)));
    }
    // Everything handed to the file.
    void finish() { flush(); }

private:
    // One mebibyte: small pieces gather in memory and reach the file in few large writes.
    static constexpr std::size_t kChunk = std::size_t{1} << 20;
    void flush() {
        file_.write(buffer_);
        buffer_.clear();
    }

    // Not owned: the file must outlive the writer. There is no flush on destruction, so whatever
    // is buffered is lost unless finish() is called.
    platform::ReplacingFile& file_;
    std::string buffer_;
};

// Opaque colour of a position type, as "ff" and six hexadecimal digits.
std::string_view typeColour(int type) {
    // KML orders colour bytes alpha, blue, green, red, the reverse of HTML. So "ff00a5ff" is blue
    // 00, green a5, red ff, an orange, and "ffff0000" is blue, not red.
    switch (type) {
        case 1: return "ff00f2ff";
        case 2: return "ff00a5ff";
        case 3: return "ffff0000";
        case 4: return "ff008000";
        default: return "ffffffff";
    }
}

f64 degrees(f64 radians) { return radians * 180.0 / kPi; }

// A row's epoch of the channel that the export draws: a position of type 1 to 18.
const model::EpochRecord* drawnEpoch(const model::Workspace& ws, int channel, i32 row) {
    // Neither index is checked here: the caller must keep the row within the epoch index, which
    // exportKml does by clamping, and the channel within the channel count, which writeDocument
    // does.
    const i32 e = ws.epochIndex.rows()[static_cast<std::size_t>(row)].epoch[static_cast<std::size_t>(channel)];
    const model::ChannelRecord& ch = ws.channels[static_cast<std::size_t>(channel)];
    // A negative index marks a row without an epoch of this channel; the upper bound keeps the
    // access within the epochs that the channel holds.
    if (e < 0 || static_cast<std::size_t>(e) >= model::channelEpochCount(ch)) return nullptr;
    const model::EpochRecord& epoch = ch.epochs[static_cast<std::size_t>(e)];
    if ((epoch.flags & model::EpochFlags::kPosition) == 0) return nullptr;
    // The accepted types all lie within the 0 to 19 that have styles, so a drawn epoch's style
    // exists for its type.
    if (epoch.positionType < 1 || epoch.positionType > 18) return nullptr;
    return &epoch;
}

// Channel 2 and type 4 of kind "POINT" give "POINT_C2_T4". Style definitions and styleUrl
// references both come through here, so a change of the format keeps them matched.
void writeStyleIds(KmlWriter& w, std::string_view kind, int channel, int type) {
    w.put(kind);
    w.put("_C");
    w.integer(channel);
    w.put("_T");
    w.integer(type);
}

// The href goes out as it is, so it must already be XML-escaped; exportKml does that.
void writePointStyle(KmlWriter& w, int channel, int type, std::string_view markerHref) {
    w.put("<Style id=\"");
    writeStyleIds(w, "POINT", channel, type);
    w.line("\">");
    w.line("<IconStyle>");
    w.put("<color>");
    w.put(typeColour(type));
    w.line("</color>");
    w.line("<colorMode>normal</colorMode>");
    w.line("<scale>0.5</scale>");
    // Heading 0 keeps the icon north up: no extension element is needed.
    w.line("<heading>0</heading>");
    w.line("<Icon>");
    w.put("<href>");
    w.put(markerHref);
    w.line("</href>");
    w.line("</Icon>");
    w.line("</IconStyle>");
    w.line("</Style>");
}

void writeLineStyle(KmlWriter& w, int channel, int type) {
    w.put("<Style id=\"");
    writeStyleIds(w, "LINE", channel, type);
    w.line("\">");
    w.line("<LineStyle>");
    w.put("<color>");
    w.put(typeColour(type));
    w.line("</color>");
    w.line("<width>1</width>");
    w.line("</LineStyle>");
    w.line("</Style>");
}

// Styles of all six channels and twenty types, whatever the project holds.
void writeStyles(KmlWriter& w, std::string_view markerHref) {
    // 6 channels times 20 types, with a point and a line style for each pair, make 240 styles.
    for (int c = 0; c < kStyleChannels; ++c) {
        for (int t = 0; t < kStyleTypes; ++t) {
            writePointStyle(w, c, t, markerHref);
            writeLineStyle(w, c, t);
        }
    }
}

// "lon,lat,h" of a path point: degrees with ten decimals, the height with six.
void pathPoint(std::string& out, const model::EpochRecord& epoch) {
    // Two numbers of up to 321 characters, a height of up to 317 and two commas make 961
    // characters at most, so the unchecked commas stay inside the buffer.
    char text[1024];
    char* p = text;
    char* const end = text + sizeof text;
    // KML wants the longitude before the latitude.
    p = std::to_chars(p, end, degrees(epoch.longitude), std::chars_format::fixed, 10).ptr;
    *p++ = ',';
    p = std::to_chars(p, end, degrees(epoch.latitude), std::chars_format::fixed, 10).ptr;
    *p++ = ',';
    p = std::to_chars(p, end, static_cast<f64>(epoch.height), std::chars_format::fixed, 6).ptr;
    out.assign(text, p);
}

// A segment is a placemark of its own because a placemark's line takes a single style, while the
// colour may change from one epoch to the next. The name must already be escaped.
void writeSegment(KmlWriter& w, std::string_view name, int channel, int type, std::string_view from,
                  std::string_view to) {
    w.line("<Placemark>");
    w.put("<name>PATH ");
    w.put(name);
    w.line("</name>");
    w.line("<visibility>1</visibility>");
    w.put("<styleUrl>#");
    writeStyleIds(w, "LINE", channel, type);
    w.line("</styleUrl>");
    w.line("<LineString>");
    // Tessellation lets a long segment follow the terrain instead of cutting through it.
    w.line("<tessellate>1</tessellate>");
    w.line("<extrude>1</extrude>");
    w.line("<coordinates>");
    w.put(from);
    w.put(" ");
    w.put(to);
    w.put(" ");
    w.line("</coordinates>");
    w.line("</LineString>");
    w.line("</Placemark>");
}

// The channel's drawn epochs joined by segments, each in the later epoch's colour.
void writePathFolder(KmlWriter& w, const model::Workspace& ws, int channel, plot::ZoomWindow rows,
                     std::string_view name) {
    w.line("<Folder>");
    w.put("<name>PATH ");
    w.put(name);
    w.line("</name>");
    std::string previous, current;
    bool first = true;
    for (i32 r = rows.first; r < rows.end; ++r) {
        const model::EpochRecord* epoch = drawnEpoch(ws, channel, r);
        // A row that isn't drawn doesn't break the path: the next drawn epoch is joined to the
        // last one before the gap.
        if (epoch == nullptr) continue;
        pathPoint(current, *epoch);
        // The first drawn epoch only supplies a starting point, so n drawn epochs give n - 1
        // segments, and a single one gives an empty folder.
        if (!first) writeSegment(w, name, channel, epoch->positionType, previous, current);
        first = false;
        // The end of this segment becomes the start of the next; swapping reuses both strings'
        // memory instead of copying.
        std::swap(previous, current);
    }
    w.line("</Folder>");
}

void writePointTable(KmlWriter& w, const model::EpochRecord& epoch, i32 row) {
    // CDATA keeps the HTML tags from being read as KML elements; the viewer gets them as
    // description text.
    w.line("<![CDATA[<table cellpadding=\"2\" cellspacing=\"0\">");
    w.put("<tr><td>Epoch: </td><td>");
    // The number shown is the zero-based row of the whole epoch index, not a count from the start
    // of the zoom range.
    w.integer(row);
    w.line("</td></tr>");
    w.put("<tr><td>GPS Time: </td><td>");
    w.integer(epoch.time.hour);
    w.put(":");
    w.integer(epoch.time.minute);
    w.put(":");
    w.fixed(epoch.time.second, 6);
    w.line("</td></tr>");
    w.put("<tr><td>Pos Type: </td><td>");
    // A type without a name leaves the cell empty.
    w.put(model::positionTypeName(epoch.positionType).value_or(""));
    w.line("</td></tr>");
    w.put("<tr><td>Age of Corr: </td><td>");
    w.fixed(epoch.correctionAge, 1);
    w.line(" s</td></tr>");
    w.line("</table>]]>");
}

void writePoint(KmlWriter& w, const model::EpochRecord& epoch, i32 row, int channel) {
    w.line("<Placemark>");
    w.line("<name></name>");
    w.line("<visibility>1</visibility>");
    w.line("<description>");
    writePointTable(w, epoch, row);
    w.line("</description>");
    w.put("<styleUrl>#");
    writeStyleIds(w, "POINT", channel, epoch.positionType);
    w.line("</styleUrl>");
    w.line("<Point>");
    w.line("<altitudeMode></altitudeMode>");
    w.put("<coordinates>");
    w.fixed(degrees(epoch.longitude), 10);
    w.put(",");
    w.fixed(degrees(epoch.latitude), 10);
    // Points are written at height 0.00, whereas path coordinates carry the epoch's own height.
    w.line(",0.00</coordinates>");
    w.line("</Point>");
    w.line("</Placemark>");
}

void writePointFolder(KmlWriter& w, const model::Workspace& ws, int channel, plot::ZoomWindow rows,
                      std::string_view name) {
    w.line("<Folder>");
    w.put("<name>POINTS ");
    w.put(name);
    w.line("</name>");
    for (i32 r = rows.first; r < rows.end; ++r)
        if (const model::EpochRecord* epoch = drawnEpoch(ws, channel, r)) writePoint(w, *epoch, r, channel);
    w.line("</Folder>");
}

void writeDocument(KmlWriter& w, const model::Workspace& ws, plot::ZoomWindow rows, std::string_view markerHref) {
    w.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    w.put("<kml xmlns=\"http://www.opengis.net/kml/2.2\">");
    w.put("<Document> ");
    writeStyles(w, markerHref);
    // The count comes from the job, so it is held to the channel range before it serves as an
    // index.
    const int channels = std::clamp<int>(ws.job.inputCount, 0, model::kChannelCount);
    // Names are escaped once here and then written unchanged into both kinds of folder.
    std::vector<std::string> names;
    for (int c = 0; c < channels; ++c)
        names.push_back(xmlEscapedText(ws.job.inputs[static_cast<std::size_t>(c)].channelNameText()));
    for (int c = 0; c < channels; ++c) writePathFolder(w, ws, c, rows, names[static_cast<std::size_t>(c)]);
    for (int c = 0; c < channels; ++c) writePointFolder(w, ws, c, rows, names[static_cast<std::size_t>(c)]);
    w.line("</Document>");
    w.line("</kml>");
}

void stop(std::string_view text, std::string_view caption = kKmlCaption) {
    platform::showMessage(text, caption, platform::MessageIcon::Stop);
}

// The first counter from `from` on whose name is free in the folder: a name
// that exists (readable or not) is passed over. None beyond 10000.
std::optional<int> freeCounter(const std::string& folder, int from) {
    // The limit is inclusive: counters 0 to 10000 give 10001 possible names.
    for (int counter = from; counter <= kMaxKmlCounter; ++counter) {
        struct stat st {};
        // lstat doesn't follow links, so a dangling link still counts as a taken name. Any failure
        // of the call counts as free; the answer is just a candidate, and commitAsNew decides.
        if (::lstat((folder + "/" + kmlFileName(counter)).c_str(), &st) != 0) return counter;
    }
    return std::nullopt;
}

// Writes the document beside the first free name and gives it that name,
// the next free one when another file took it meanwhile: an existing file
// is never replaced, a failed write leaves no file. The name, or none after
// the failure's message.
std::optional<std::string> writeNumberedFile(const std::string& folder, const model::Workspace& ws,
                                             plot::ZoomWindow rows, std::string_view markerHref) {
    std::optional<int> counter = freeCounter(folder, 0);
    if (!counter) {
        stop(kKmlFolderFullText);
        return std::nullopt;
    }
    platform::ReplacingFile file(folder + "/" + kmlFileName(*counter));
    KmlWriter writer(file);
    // The document is written once, before the loop; when a name turns out to be taken, only the
    // commit is repeated.
    writeDocument(writer, ws, rows, markerHref);
    writer.finish();
    for (;;) {
        const std::string path = folder + "/" + kmlFileName(*counter);
        switch (file.commitAsNew(path)) {
            case platform::ReplacingFile::NewName::Taken: return path;
            case platform::ReplacingFile::NewName::Failed:
                // Write errors surface here too, since the writer itself reports none.
                stop(std::string(kKmlCreateErrorText) + "\n" + file.error());
                return std::nullopt;
            case platform::ReplacingFile::NewName::Exists: break;
        }
        // The search resumes after the refused name, so the counter grows on each turn and the
        // loop must end at the limit.
        counter = freeCounter(folder, *counter + 1);
        if (!counter) {
            stop(kKmlFolderFullText);
            return std::nullopt;
        }
    }
}

}  // namespace

std::string kmlFileName(int counter) {
    // The width is a minimum: 7 gives "plrm_007.kml" and 10000 gives "plrm_10000.kml".
    char name[32];
    std::snprintf(name, sizeof name, "plrm_%03d.kml", counter);
    return name;
}

std::string fileUrl(std::string_view absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : absolutePath) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and
        // index outside kHex. Unsigned, it gives "%C3".
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

std::optional<std::string> exportKml(const model::Workspace& ws, plot::ZoomWindow rows,
                                     const std::optional<std::string>& dataFolder, platform::FileOpener* opener) {
    if (!dataFolder) {
        // The folder is looked up again just to word the message; the empty caption replaces the
        // default one.
        stop(platform::noDataFolderMessage(platform::lookUpUserDataFolder()), "");
        return std::nullopt;
    }
    const std::string home = *dataFolder + "/" + std::string(platform::kHomeFolderName);
    const std::string marker =
        home + "/" + std::string(platform::kResourcesFolderName) + "/" + std::string(platform::kMarkerFileName);
    const i32 indexRows = static_cast<i32>(ws.epochIndex.rows().size());
    // The start is clamped first because it is the lower bound of the end. With 100 rows, [90,
    // 250) becomes [90, 100) and [150, 200) becomes the empty [100, 100), which still yields a
    // file with styles and empty folders.
    rows.first = std::clamp(rows.first, 0, indexRows);
    rows.end = std::clamp(rows.end, rows.first, indexRows);
    const std::optional<std::string> path = writeNumberedFile(home + "/" + std::string(platform::kKmlFolderName), ws,
                                                              rows, xmlEscapedText(fileUrl(marker)));
    // writeNumberedFile has already shown the failure's message.
    if (!path) return std::nullopt;
    // Written is done: a machine without a KML viewer is told where the file is.
    if (opener == nullptr || !opener->open(*path))
        platform::showMessage("KML file written:\n" + *path + "\n\n" + std::string(kKmlNotOpenedText), kKmlNoteCaption,
                              platform::MessageIcon::Information);
    // The path is returned even when nothing opened the file, because the file itself is complete.
    return path;
}

}  // namespace reports
