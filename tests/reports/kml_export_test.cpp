// The KML export: real NMEA positions read back with a namespace-aware XML
// reader, the file's formats and line ends, the choice of the file name, and
// every failure with its message.

#include "reports/kml_export.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/epoch.h"
#include "model/fixed_text.h"
#include "platform/message_sink.h"
#include "reports/page_text.h"
#include "support/comma_locale.h"
#include "support/file_size_limit.h"
#include "support/scoped_env.h"
#include "support/small_disk.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;
namespace PositionType = model::PositionType;
using platform::MessageIcon;

constexpr const char* kKmlNamespace = "http://www.opengis.net/kml/2.2";

// A user data folder with the home folder as start-up makes it.
struct DataFolder {
    // Declared first because data is built from it and kml from data, and members are initialised
    // in the order they are declared.
    testsupport::TempDir dir;
    // The space, the ampersand and the two UTF-8 bytes of é are there for the marker's URL: they
    // must come back as %20, %26 and %C3%A9.
    fs::path data = dir.path() / "data dir&\xC3\xA9";
    fs::path kml = data / "Skarvelin" / "kml";
    // The export does not make these folders itself: with a data folder that does not exist it
    // fails and leaves nothing behind. A test that expects a written file therefore needs them
    // first.
    DataFolder() {
        fs::create_directories(kml);
        fs::create_directories(data / "Skarvelin" / "Resources");
    }
    std::optional<std::string> folder() const { return data.string(); }
    // A directory iterator gives names in no fixed order, so they are sorted. With three-digit
    // counters, the last name is then the one with the highest number.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(kml)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// What a namespace-aware reader finds in a KML file.
struct KmlFacts {
    QString error;
    QString encoding;
    // Starts true and can only turn false, so one element outside the namespace settles it for the
    // whole file. It also stays true for a file without elements, so it says something only beside
    // the counts.
    bool allKml = true;  // every element in the KML 2.2 namespace
    int styles = 0;
    std::vector<std::string> hrefs;
    struct Folder {
        std::string name;
        int placemarks = 0;
        std::vector<std::string> coordinates;
    };
    std::vector<Folder> folders;
};

// Reads the file token by token and files each placemark and coordinate text under the folder
// opened last. This works because the export closes one folder before it opens the next.
KmlFacts readKml(const std::string& bytes) {
    KmlFacts facts;
    QXmlStreamReader reader(QByteArray::fromStdString(bytes));
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartDocument) facts.encoding = reader.documentEncoding().toString();
        if (token != QXmlStreamReader::StartElement) continue;
        // The reader resolves the namespace, so this compares the URI an element belongs to and
        // not the prefix it is written with.
        facts.allKml = facts.allKml && reader.namespaceUri() == QLatin1String(kKmlNamespace);
        const QStringView name = reader.name();
        if (name == u"Style") ++facts.styles;
        if (name == u"href") facts.hrefs.push_back(reader.readElementText().toStdString());
        if (name == u"Folder") facts.folders.emplace_back();
        // Elements before the first folder, such as the shared styles, belong to no folder. This
        // also keeps back() below from being called on an empty vector.
        if (facts.folders.empty()) continue;
        KmlFacts::Folder& folder = facts.folders.back();
        // Placemarks can have names too. Only a name met before the folder's first placemark,
        // while none is held yet, is taken as the folder's own.
        if (name == u"name" && folder.name.empty() && folder.placemarks == 0)
            folder.name = reader.readElementText().toStdString();
        if (name == u"Placemark") ++folder.placemarks;
        if (name == u"coordinates") folder.coordinates.push_back(reader.readElementText().trimmed().toStdString());
    }
    // The loop also ends at malformed XML, so the error is read here. Facts gathered before it are
    // still returned, which is why tests look at the error before they trust the counts.
    if (reader.hasError()) facts.error = reader.errorString();
    return facts;
}

// mt3339.log (30 DGPS epochs) and ublox-zed-f9p-nmea.log (29 epochs, south
// and east) as channels 0 and 1, lined up by epoch position.
struct NmeaPair : ::testing::Test {
    void SetUp() override {
        const auto mt = testsupport::dataFile("nmea/mt3339.log");
        const auto f9p = testsupport::dataFile("nmea/ublox-zed-f9p-nmea.log");
        if (!mt || !f9p) GTEST_SKIP() << "test data not found: nmea/mt3339.log, nmea/ublox-zed-f9p-nmea.log";
        const std::pair<fs::path, const char*> inputs[] = {{*mt, "mt3339"}, {*f9p, "A&B <rover> \xC3\xA9"}};
        ws->job.inputCount = 2;
        // Matches the index built by position below, where row k joins epoch k of both channels
        // whatever their times. The longer log has 30 epochs, so there are 30 rows, and the last
        // one has no epoch of the second channel.
        ws->job.syncLess = 1;
        for (std::size_t i = 0; i < 2; ++i) {
            model::setFixedTextTruncated(ws->job.inputs[i].path, inputs[i].first.string());
            model::setFixedTextTruncated(ws->job.inputs[i].channelName, inputs[i].second);
            ASSERT_EQ(decoders::loadInputFile(*ws, static_cast<int>(i), model::SourceType::kNmea), 0);
        }
        ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, 2));
        ASSERT_EQ(ws->epochIndex.buildEpochIndexByPosition(), 0);
        ASSERT_EQ(ws->epochIndex.rows().size(), 30u);
    }
    std::optional<std::string> exportAll(platform::FileOpener& opener) {
        return reports::exportKml(*ws, {0, 30}, folder.folder(), &opener);
    }
    std::unique_ptr<model::Workspace> ws = std::make_unique<model::Workspace>();
    DataFolder folder;
    platform::RecordingMessageSink sink;
    // Built from sink, so it has to be declared after it: sink then exists before scoped refers to
    // it and is destroyed after it.
    platform::ScopedMessageSink scoped{sink};
    platform::RecordingFileOpener opener;
};

TEST_F(NmeaPair, ReadsAsNamespacedUtf8KmlWithBothChannels) {
    const std::optional<std::string> path = exportAll(opener);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (folder.kml / "plrm_000.kml").string());
    EXPECT_EQ(opener.opened, std::vector<std::string>{*path});
    EXPECT_TRUE(sink.messages().empty());

    const KmlFacts kml = readKml(testsupport::readAll(*path));
    ASSERT_TRUE(kml.error.isEmpty()) << kml.error.toStdString();
    EXPECT_EQ(kml.encoding, "UTF-8");
    EXPECT_TRUE(kml.allKml) << "an element outside the KML namespace";
    // Six channels times twenty position types, each with a POINT and a LINE style: 6 * 20 * 2 =
    // 240. Only the 120 point styles hold an icon link, hence the 120 hrefs below. The number does
    // not depend on how many channels are loaded.
    EXPECT_EQ(kml.styles, 240);
    // The marker's file URL, percent-encoded from the data folder's name.
    const std::string marker =
        "file://" + folder.dir.path().string() + "/data%20dir%26%C3%A9/Skarvelin/Resources/marker.png";
    ASSERT_EQ(kml.hrefs.size(), 120u);
    EXPECT_EQ(kml.hrefs[0], marker);
    EXPECT_EQ(kml.hrefs[119], marker);

    // Two folders per channel, with the path folders of both channels before the point folders of
    // either.
    ASSERT_EQ(kml.folders.size(), 4u);
    const struct {
        const char* name;
        // A path has one segment between each two neighbouring drawn epochs, so 30 epochs give 29
        // placemarks and 29 give 28. The points folder has one placemark per epoch.
        int placemarks;
        // Longitude comes before latitude, as KML wants it. The path texts stop at the comma
        // before the height, because a segment carries the epoch's own height, while a point is
        // written with 0.00.
        const char* first;
    } expected[] = {
        {"PATH mt3339", 29, "-121.3141916667,44.0688433333,"},
        {"PATH A&B <rover> \xC3\xA9", 28, "170.5001113333,-45.8775671667,"},
        {"POINTS mt3339", 30, "-121.3141916667,44.0688433333,0.00"},
        {"POINTS A&B <rover> \xC3\xA9", 29, "170.5001113333,-45.8775671667,0.00"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(kml.folders[i].name, expected[i].name);
        EXPECT_EQ(kml.folders[i].placemarks, expected[i].placemarks);
        ASSERT_FALSE(kml.folders[i].coordinates.empty());
        EXPECT_TRUE(kml.folders[i].coordinates[0].starts_with(expected[i].first)) << kml.folders[i].coordinates[0];
    }
}

TEST_F(NmeaPair, LinesEndInCrLfAndACommaLocaleChangesNoByte) {
    const std::optional<std::string> plain = exportAll(opener);
    ASSERT_TRUE(plain);
    const std::string bytes = testsupport::readAll(*plain);
    std::optional<std::string> comma;
    // The first export has taken plrm_000.kml, so this one goes to plrm_001.kml and both files can
    // be compared. A number formatted with the locale's decimal comma would change the bytes, and
    // would also break the comma-separated coordinates.
    const bool ran = testsupport::runUnderCommaLocale([&] { comma = exportAll(opener); });
    ASSERT_TRUE(ran) << "de_DE.UTF-8 missing: run scripts/setup";
    ASSERT_TRUE(comma);
    EXPECT_EQ(*comma, (folder.kml / "plrm_001.kml").string());
    EXPECT_TRUE(testsupport::readAll(*comma) == bytes) << "the file differs under a comma locale";

    // One CR LF per line, no bare CR or LF; the declaration, kml and Document
    // start tags share the first line.
    std::size_t lines = 0;
    // Checks both directions: each LF needs a CR before it and each CR an LF after it. Counting
    // the LFs alone then gives the number of lines.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
            ++lines;
        }
        if (bytes[i] == '\r') {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    EXPECT_TRUE(
        bytes.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\">"
                          "<Document> <Style id=\"POINT_C0_T0\">\r\n"));
    EXPECT_TRUE(bytes.ends_with("</Folder>\r\n</Document>\r\n</kml>\r\n"));
    // 120 pairs of styles of 11 and 6 lines; 11 lines per segment, 17 per
    // point, 3 per folder, then the two end tags.
    EXPECT_EQ(lines, 120u * (11 + 6) + 11u * (29 + 28) + 17u * (30 + 29) + 4u * 3 + 2);
    // The root element declares only the default namespace, so an element with this prefix would
    // have no namespace bound to it and the file would not be well formed for a namespace-aware
    // reader.
    EXPECT_EQ(bytes.find("gx:"), std::string::npos);
}

// ---- Cases on made-up channels ---------------------------------------------------------

struct Epoch {
    // The defaults describe an epoch that is drawn: type 1 with a position, at latitude and
    // longitude 0. So {{{1}}} in the tests below is one channel with one drawable epoch.
    model::u8 type = 1;
    bool position = true;
    double latDeg = 0, lonDeg = 0;
    float height = 0;
};

// One channel per list, lined up by position; epoch k at 9:05:(7.25 + k) with age k/4 s.
std::unique_ptr<model::Workspace> madeUp(const std::vector<std::vector<Epoch>>& channels) {
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = static_cast<model::u8>(channels.size());
    for (std::size_t c = 0; c < channels.size(); ++c) {
        model::setFixedTextTruncated(ws->job.inputs[c].channelName, "ch" + std::to_string(c));
        for (std::size_t k = 0; k < channels[c].size(); ++k) {
            const Epoch& in = channels[c][k];
            model::EpochRecord e;
            e.positionType = in.type;
            // The coordinates are stored even when the flag is left out, so an epoch without a
            // position would show up in the output if the export went by the coordinates and not
            // by the flag.
            e.flags = in.position ? model::EpochFlags::kPosition : 0;
            // The model holds angles in radians, and the export writes degrees with ten decimals.
            // Made from 10 degrees, the value has to come back as 10.0000000000.
            e.latitude = in.latDeg * 3.141592653589793 / 180.0;
            e.longitude = in.lonDeg * 3.141592653589793 / 180.0;
            e.height = in.height;
            e.time.hour = 9;
            e.time.minute = 5;
            // Seconds are not carried into the minutes, so they pass 60 from k = 53 on. The tests
            // that read times stay below that: epoch 6 is at 7.25 + 6 = 13.25 s with an age of 6 /
            // 4 = 1.5 s, both held exactly in single precision.
            e.time.second = 7.25f + static_cast<float>(k);
            e.correctionAge = static_cast<float>(k) / 4.0f;
            EXPECT_TRUE(ws->channels[c].epochs.push_back(std::move(e)));
        }
    }
    // The index is built after all epochs are in place. By position a channel shorter than the
    // others simply has no epoch in the later rows, as channel 1 in the test of drawn types.
    EXPECT_TRUE(ws->epochIndex.attachChannels(ws->channels, static_cast<int>(channels.size())));
    EXPECT_EQ(ws->epochIndex.buildEpochIndexByPosition(), 0);
    return ws;
}

struct MadeUp : ::testing::Test {
    DataFolder folder;
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped{sink};
    platform::RecordingFileOpener opener;
    // A failed export gives an empty string, which no content check below accepts. The opener is
    // kept between calls, so its list of opened files grows with each run in the same test.
    std::string run(const model::Workspace& ws, plot::ZoomWindow rows) {
        const std::optional<std::string> path = reports::exportKml(ws, rows, folder.folder(), &opener);
        return path ? testsupport::readAll(*path) : std::string();
    }
};

TEST_F(MadeUp, OnlyPositionsOfTypesOneToEighteenAreDrawnAndSegmentsSpanTheRest) {
    // Types 0 and 19 lie just outside the drawn range and 18 is its upper end. The gap and
    // excluded marks are left out too, and so is type 4 because it has no position. Of channel 0
    // only the first and the last epoch remain, rows 0 and 6.
    const auto ws = madeUp({
        {{2, true, 10, 20, 5.5f},
         {0, true, 11, 21},
         {19, true, 12, 22},
         {PositionType::kGap, true, 13, 23},
         {PositionType::kExcluded, true, 14, 24},
         {4, false, 15, 25},
         {18, true, 16, 26, 7.25f}},
        {{3, true, 1, 2, 0}},
    });
    // A name from a file name: any bytes, here one that is no UTF-8 and a control character.
    model::setFixedTextTruncated(ws->job.inputs[1].channelName, "ch1\xFF\x01");
    const std::string kml = run(*ws, {0, 7});
    const KmlFacts facts = readKml(kml);
    // The bad name must not spoil the file: the byte FF becomes one replacement character and the
    // control character is dropped. Written as they are, either would stop the reader with an
    // error here.
    ASSERT_TRUE(facts.error.isEmpty()) << facts.error.toStdString();
    ASSERT_EQ(facts.folders.size(), 4u);
    // One segment from the first to the last drawn epoch, in the later one's style.
    EXPECT_EQ(facts.folders[0].placemarks, 1);
    EXPECT_EQ(facts.folders[0].coordinates,
              std::vector<std::string>{"20.0000000000,10.0000000000,5.500000 26.0000000000,16.0000000000,7.250000"});
    EXPECT_NE(kml.find("<styleUrl>#LINE_C0_T18</styleUrl>"), std::string::npos);
    // A single drawn epoch: an empty path folder and one point.
    EXPECT_EQ(facts.folders[1].name, "PATH ch1\xEF\xBF\xBD");
    EXPECT_EQ(facts.folders[1].placemarks, 0);
    EXPECT_EQ(facts.folders[2].coordinates,
              (std::vector<std::string>{"20.0000000000,10.0000000000,0.00", "26.0000000000,16.0000000000,0.00"}));
    EXPECT_EQ(facts.folders[3].placemarks, 1);
    // The point's table: row number, time without leading zeros, type name, age.
    EXPECT_NE(kml.find("<tr><td>Epoch: </td><td>6</td></tr>\r\n"
                       "<tr><td>GPS Time: </td><td>9:5:13.250000</td></tr>\r\n"
                       "<tr><td>Pos Type: </td><td>Terra-L</td></tr>\r\n"
                       "<tr><td>Age of Corr: </td><td>1.5 s</td></tr>\r\n"),
              std::string::npos);
    // Made at latitude 1 and longitude 2, so the pair 2, 1 shows the order in which they are
    // written. The style name carries the channel's number and the epoch's type.
    EXPECT_NE(kml.find("<styleUrl>#POINT_C1_T3</styleUrl>\r\n<Point>\r\n<altitudeMode></altitudeMode>\r\n"
                       "<coordinates>2.0000000000,1.0000000000,0.00</coordinates>\r\n</Point>\r\n</Placemark>\r\n"),
              std::string::npos);
}

TEST_F(MadeUp, StylesOfSixChannelsAndTwentyTypesWithTheTypeColours) {
    const auto ws = madeUp({{{1}}});
    const std::string kml = run(*ws, {0, 1});
    // KML writes a colour as alpha, blue, green, red. So ffff0000 for type 3 is opaque blue and
    // not red, and ff00a5ff for type 2 is orange.
    const std::pair<int, const char*> colours[] = {{0, "ffffffff"}, {1, "ff00f2ff"}, {2, "ff00a5ff"}, {3, "ffff0000"},
                                                   {4, "ff008000"}, {5, "ffffffff"}, {19, "ffffffff"}};
    for (int c : {0, 5}) {
        for (const auto& [type, colour] : colours) {
            // The closing quote belongs to the search text; without it T1 would also match T10 to
            // T19.
            const std::string id = "_C" + std::to_string(c) + "_T" + std::to_string(type) + "\">\r\n";
            const std::size_t point = kml.find("<Style id=\"POINT" + id);
            const std::size_t line = kml.find("<Style id=\"LINE" + id);
            ASSERT_NE(point, std::string::npos) << id;
            ASSERT_NE(line, std::string::npos) << id;
            // Both searches start at the style's own tag. They meet at the same place only if the
            // first colour after the tag is the expected one; a match further on, in another
            // style, gives a different position.
            EXPECT_EQ(kml.find(std::string("<color>") + colour + "</color>", point), kml.find("<color>", point)) << id;
            EXPECT_EQ(kml.find(std::string("<color>") + colour + "</color>", line), kml.find("<color>", line)) << id;
        }
    }
    EXPECT_EQ(kml.find("_C6_"), std::string::npos);
    EXPECT_EQ(kml.find("_T20\""), std::string::npos);
}

TEST_F(MadeUp, TheZoomRangeLeavesItsEndRowOutAndIsHeldToTheIndex) {
    std::vector<Epoch> epochs;
    // Epoch k lies at latitude and longitude k, so a coordinate text tells which row it came from.
    for (int k = 0; k < 10; ++k) epochs.push_back({1, true, double(k), double(k)});
    const auto ws = madeUp({epochs});
    KmlFacts facts = readKml(run(*ws, {3, 6}));
    // With one channel, folder 0 is its path and folder 1 its points. The range 3 to 6 draws rows
    // 3, 4 and 5; the range -5 to 99 below is cut to the ten rows there are.
    EXPECT_EQ(facts.folders[1].coordinates,
              (std::vector<std::string>{"3.0000000000,3.0000000000,0.00", "4.0000000000,4.0000000000,0.00",
                                        "5.0000000000,5.0000000000,0.00"}));
    facts = readKml(run(*ws, {-5, 99}));
    EXPECT_EQ(facts.folders[1].placemarks, 10);
}

TEST_F(MadeUp, NamesAreTakenInOrderAndAnExistingFileIsNeverTruncated) {
    const auto ws = madeUp({{{1}}});
    std::ofstream(folder.kml / "plrm_001.kml") << "other";
    ASSERT_TRUE(reports::exportKml(*ws, {0, 1}, folder.folder(), &opener));
    EXPECT_EQ(folder.files(), (std::vector<std::string>{"plrm_000.kml", "plrm_001.kml"})) << "the gap filled first";
    ASSERT_TRUE(reports::exportKml(*ws, {0, 1}, folder.folder(), &opener));
    EXPECT_EQ(folder.files().back(), "plrm_002.kml");
    EXPECT_EQ(testsupport::readAll(folder.kml / "plrm_001.kml"), "other");

    // An unreadable file keeps its bytes too.
    const fs::path locked = folder.kml / "plrm_003.kml";
    std::ofstream(locked) << "locked";
    // Whether a name is taken must not depend on being able to open the file. Number 3 is skipped
    // although it can't be read, and the export goes on to 4.
    fs::permissions(locked, fs::perms::none);
    const std::optional<std::string> next = reports::exportKml(*ws, {0, 1}, folder.folder(), &opener);
    // Given back before the assertion, which would leave the test at once on failure, and because
    // the locked file is read again below.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(next);
    EXPECT_EQ(fs::path(*next).filename(), "plrm_004.kml");
    EXPECT_EQ(testsupport::readAll(locked), "locked");

    // A file the user made read-only keeps its bytes: the next free name is taken.
    const fs::path readOnly = folder.kml / "plrm_005.kml";
    std::ofstream(readOnly) << "read-only";
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    const std::optional<std::string> after = reports::exportKml(*ws, {0, 1}, folder.folder(), &opener);
    ASSERT_TRUE(after);
    EXPECT_EQ(fs::path(*after).filename(), "plrm_006.kml");
    EXPECT_EQ(testsupport::readAll(readOnly), "read-only");
    // The file's permissions must be as they were, not only its bytes. Passing over taken names is
    // no error either, so no message may have been shown by the end.
    EXPECT_EQ(fs::status(readOnly).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_TRUE(sink.messages().empty());
}

TEST_F(MadeUp, BeyondCounterTenThousandNothingIsWritten) {
    const auto ws = madeUp({{{1}}});
    // The end is included: numbers 0 to 10000 make 10001 files and leave no name free. Three
    // digits are the least width of the number, not a limit, so the last name has five.
    for (int n = 0; n <= reports::kMaxKmlCounter; ++n) std::ofstream(folder.kml / reports::kmlFileName(n));
    EXPECT_EQ(reports::kmlFileName(7), "plrm_007.kml");
    EXPECT_EQ(reports::kmlFileName(10000), "plrm_10000.kml");
    EXPECT_FALSE(reports::exportKml(*ws, {0, 1}, folder.folder(), &opener));
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text,
              "ERROR. Can't create KML file.\nProbably it makes sense to clean 'KML' directory");
    EXPECT_EQ(sink.messages()[0].caption, "Skarvelin");
    EXPECT_EQ(sink.messages()[0].icon, MessageIcon::Stop);
    // Still the same number of files, so the refused export has left nothing extra in the folder.
    EXPECT_EQ(folder.files().size(), 10001u);
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(MadeUp, FailuresShowTheirMessage) {
    const auto ws = madeUp({{{1}}});
    struct Case {
        const char* what;
        std::optional<std::string> dataFolder;
        std::string text;
        const char* caption;
    };
    const std::string missing = (folder.dir.path() / "nowhere").string();
    const Case cases[] = {
        {"no data folder", std::nullopt,
         "FATAL ERROR. Can't find the user's data folder\nXDG_DATA_HOME is not set and HOME is not set", ""},
        {"no kml folder", missing,
         "ERROR. Can't create KML file.\n" + missing + "/Skarvelin/kml/plrm_000.kml: can't write beside it in " +
             missing + "/Skarvelin/kml: No such file or directory",
         "Skarvelin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.clear();
        // The program passes no folder when the environment gives none.
        const testsupport::ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        const testsupport::ScopedEnv home("HOME", std::nullopt);
        EXPECT_FALSE(reports::exportKml(*ws, {0, 1}, c.dataFolder, &opener));
        ASSERT_EQ(sink.messages().size(), 1u);
        EXPECT_EQ(sink.messages()[0].text, c.text);
        // The caption is empty when there is no data folder at all, and the program's name when
        // the file can't be created.
        EXPECT_EQ(sink.messages()[0].caption, c.caption);
        EXPECT_EQ(sink.messages()[0].icon, MessageIcon::Stop);
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(opener.opened.empty());
}

// The file written is done whether or not a program opens it: with one the
// file is opened and nothing is said; without one a note (no error) names
// the file, which stays whole.
TEST_F(MadeUp, WithoutAProgramForKmlANoteNamesTheFileWritten) {
    const auto ws = madeUp({{{1}}});
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "a program opens KML files" : "no program opens KML files");
        sink.clear();
        opener.opened.clear();
        // What the opener answers when asked to open a file. It notes the path whatever the
        // answer, so the list holds the file in both passes.
        opener.answer = opens;
        const std::optional<std::string> path = reports::exportKml(*ws, {0, 1}, folder.folder(), &opener);
        ASSERT_TRUE(path);
        // The lists are cleared for each pass but the folder is not: the first pass writes
        // plrm_000.kml and the second plrm_001.kml, the name the note below has to show.
        EXPECT_EQ(opener.opened, std::vector<std::string>{*path});
        EXPECT_TRUE(testsupport::readAll(*path).ends_with("</kml>\r\n"));
        if (opens) {
            EXPECT_TRUE(sink.messages().empty());
            continue;
        }
        ASSERT_EQ(sink.messages().size(), 1u);
        EXPECT_EQ(sink.messages()[0].text,
                  "KML file written:\n" + (folder.kml / "plrm_001.kml").string() +
                      "\n\nNo program on this computer opens KML files, so it was not opened.");
        EXPECT_EQ(sink.messages()[0].caption, "Info");
        EXPECT_EQ(sink.messages()[0].icon, MessageIcon::Information);
    }
    // Without an opener at all: the same note.
    sink.clear();
    const std::optional<std::string> path = reports::exportKml(*ws, {0, 1}, folder.folder(), nullptr);
    ASSERT_TRUE(path);
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_TRUE(sink.messages()[0].text.starts_with("KML file written:\n" + *path + "\n\n"));
    EXPECT_EQ(sink.messages()[0].icon, MessageIcon::Information);
}

// Writes that fail part-way (`runFailing`) into the kml folder of `data`:
// no file, nothing opened, and the message names the file and the reason.
void expectFailedExportLeavesNoFile(MadeUp& rig, const fs::path& data,
                                    const std::function<void(const std::function<void()>&)>& runFailing,
                                    const std::string& reason) {
    const fs::path kml = data / "Skarvelin" / "kml";
    // The data folder can be one on another disk than the rig's own, so the kml folder is made
    // here. Where it already exists, this does nothing.
    fs::create_directories(kml);
    // Takes number 0, so the failing export aims at plrm_001.kml, and an earlier export is there
    // to be found unchanged afterwards.
    std::ofstream(kml / "plrm_000.kml") << "older";
    // Enough to exceed both limits used below: 2000 points of 17 lines are 34000 lines, whose line
    // ends alone take 68000 bytes, more than 64 KiB.
    const auto ws = madeUp({std::vector<Epoch>(2000, Epoch{})});
    std::optional<std::string> path;
    runFailing([&] { path = reports::exportKml(*ws, {0, 2000}, data.string(), &rig.opener); });
    EXPECT_FALSE(path);
    // Exactly one message also proves that runFailing did call the export; the path alone would be
    // empty even if it had not.
    ASSERT_EQ(rig.sink.messages().size(), 1u);
    EXPECT_EQ(rig.sink.messages()[0].text,
              "ERROR. Can't create KML file.\n" + (kml / "plrm_001.kml").string() + ": " + reason);
    // Neither a half-written file nor a helper file beside it may remain, only the older one.
    EXPECT_EQ(testsupport::folderNames(kml), std::vector<std::string>{"plrm_000.kml"});
    EXPECT_EQ(testsupport::readAll(kml / "plrm_000.kml"), "older");
    EXPECT_TRUE(rig.opener.opened.empty());
}

TEST_F(MadeUp, AWriteFailingAtByteNLeavesNoFileAndOpensNothing) {
    // The assertion inside the lambda leaves only the lambda when it fails; the checks in the
    // shared function still run after it. The reason is the system's own text for a write beyond
    // the file size limit.
    expectFailedExportLeavesNoFile(
        *this, folder.data,
        [](const std::function<void()>& run) { ASSERT_TRUE(testsupport::runWithFileSizeLimit(64 * 1024, run)); },
        "File too large");
}

TEST_F(MadeUp, AFullDiskLeavesNoFileAndOpensNothing) {
    SKARVELIN_SMALL_DISK(disk, 1 << 20);
    expectFailedExportLeavesNoFile(
        *this, disk.path(),
        [&](const std::function<void()>& run) {
            // Done only now, when the folder and the older file are already on the disk. With 16
            // KiB left, the export can start writing but can't finish.
            disk.leaveFree(16 * 1024);
            run();
        },
        "No space left on device");
}

// ---- XML text ------------------------------------------------------------------------------

TEST(XmlEscapedText, EscapesReplacesInvalidUtf8AndDropsForbiddenCharacters) {
    // The input is a std::string because one case holds a NUL, which would end a plain literal;
    // its length of 6 is given by hand. In that case 7F stays, since XML 1.0 forbids only the
    // control characters below 20 hex, apart from tab, LF and CR.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"A&B <rover> \"x\" 'y'", "A&amp;B &lt;rover&gt; &quot;x&quot; &apos;y&apos;"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9B\xB0", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9B\xB0"},  // é € and a satellite
        {"a\tb\nc\rd", "a\tb\nc\rd"},
        {std::string("a\0b\x01\x1F\x7F", 6), "ab\x7F"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF.", "."},                                        // U+FFFE, U+FFFF
        {"x\xFFy", "x\xEF\xBF\xBDy"},                                              // a byte that starts nothing
        {"\xC3", "\xEF\xBF\xBD"},                                                  // cut short
        {"\xE2\x82z", "\xEF\xBF\xBDz"},                                            // one mark for the cut sequence
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
    };
    // The start of a valid sequence that is cut off gives one replacement mark for all its bytes,
    // as E2 82 before the z. Bytes that can't begin or continue a valid sequence give one each: C0
    // AF two, the surrogate three, F4 90 80 80 four.
    for (const auto& c : cases) EXPECT_EQ(reports::xmlEscapedText(c.in), c.out) << c.in;
}

TEST(KmlFileUrl, PercentEncodesAllButUnreservedAndSlash) {
    // The third slash is the first one of the absolute path. Encoding goes byte by byte, so é
    // gives two escapes, and a percent sign in a name becomes %25, or it would be read as the
    // start of an escape.
    EXPECT_EQ(reports::fileUrl("/home/a b/R&D/%/\xC3\xA9~_.-/marker.png"),
              "file:///home/a%20b/R%26D/%25/%C3%A9~_.-/marker.png");
}

}  // namespace
