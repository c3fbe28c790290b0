// The picture command in the real view over a real plot: the Qt save dialog
// as the user drives it, each format read back with Qt, the size of the
// client area, cancel, the question about the name written, a folder that
// cannot be written. The four pictures of the plot are kept for a look.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/gif_writer.h"
#include "app/image_view_host.h"
#include "app/plot_picture_saver.h"
#include "app/plot_view.h"
#include "app/progress_dialog.h"
#include "app/shell/command_table.h"
#include "app_test_util.h"
#include "model/data_type_ids.h"
#include "platform/message_sink.h"
#include "support/file_size_limit.h"
#include "support/small_disk.h"
#include "support/test_data.h"
#include "view_project_util.h"

namespace app {
namespace {

namespace fs = std::filesystem;

const QStringList kFilters = {"PNG format (*.png)", "Bitmap format (*.bmp)", "JPEG format (*.jpg)",
                              "GIF format (*.gif)"};

// The york pair in a shown view: the GPS L1 SNR over the position types.
struct YorkPlot : ::testing::Test {
    void SetUp() override {
        const auto obs = testsupport::dataFile("rinex-obs/york0440.15o");
        const auto crx = testsupport::dataFile("rinex-obs/york0440.15d");
        if (!obs || !crx) GTEST_SKIP() << "test data not found: rinex-obs/york0440.15o/.15d";
        view = std::make_unique<PlotView>(ws);
        view->resize(900, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_NO_FATAL_FAILURE(apptest::openSnrOverPositionTypes(*view, {obs->string(), crx->string()}));
    }
    void TearDown() override { view.reset(); }

    // The picture command with the save dialog answered: the filter and the
    // name typed, or cancelled (index 0).
    void saveAs(const QString& typed, int filterIndex) {
        bool answered = false;
        apptest::withModals([&] { view->controller().runCommand(shell::CommandId::kPrintScreen); },
                            [&](QWidget* modal) {
                                auto* dialog = dynamic_cast<QFileDialog*>(modal);
                                if (dialog == nullptr || answered) return;
                                answered = true;
                                answer(*dialog, typed, filterIndex);
                            });
        EXPECT_TRUE(answered);
    }
    static void answer(QFileDialog& dialog, const QString& typed, int filterIndex) {
        EXPECT_EQ(dialog.windowTitle(), " Save as...");
        EXPECT_EQ(dialog.nameFilters(), kFilters);
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (filterIndex == 0 || name == nullptr) {
            EXPECT_EQ(filterIndex, 0) << "no file name field";
            dialog.reject();
            return;
        }
        dialog.selectNameFilter(kFilters[filterIndex - 1]);
        name->setText(typed);                    // typed into the name field, as the user does
        static_cast<QDialog&>(dialog).accept();  // QFileDialog's own accept
    }
    // The plot areas as drawn, at the view's size.
    QImage plot() const { return view->imageHost().backImage()->copy(0, 0, view->width(), view->height()); }

    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped{sink};
    model::Workspace ws;
    std::unique_ptr<PlotView> view;
    testsupport::TempDir dir;
};

QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

// Mean absolute difference per colour channel.
double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

TEST_F(YorkPlot, EachFormatHoldsThePlotAtTheClientSize) {
    const QImage drawn = plot().convertToFormat(QImage::Format_RGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) colours.insert(drawn.pixel(x, y));
    std::printf("plot colours: %zu\n", colours.size());
    // The four pictures of the plot, kept for a look.
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    const QString kept = QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/plot_picture";
    const char* extensions[] = {".png", ".bmp", ".jpg", ".gif"};
    for (int index = 1; index <= 4; ++index) {
        SCOPED_TRACE(extensions[index - 1]);
        QFile::remove(kept + extensions[index - 1]);
        saveAs(kept, index);
        QImage read(kept + extensions[index - 1]);
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.size(), QSize(900, 600));
        read = read.convertToFormat(QImage::Format_RGB32);
        switch (index) {
            case 1:
            case 2: EXPECT_TRUE(read == drawn) << "PNG and BMP keep every pixel"; break;
            case 3: EXPECT_LT(meanDifference(read, drawn), 2.0); break;
            default:
                EXPECT_TRUE(read == gifPalettePicture(drawn).convertToFormat(QImage::Format_RGB32));
                EXPECT_TRUE(colours.size() > 256 || read == drawn) << "at most 256 colours: exact";
                break;
        }
    }
    EXPECT_TRUE(sink.messages().empty());
}

TEST_F(YorkPlot, TheExtensionIsAppendedAndTheNameWrittenIsAskedAbout) {
    const fs::path typed = dir.path() / "plot.png";
    saveAs(qpath(typed), 1);
    EXPECT_TRUE(fs::exists(dir.path() / "plot.png.png"));
    EXPECT_FALSE(fs::exists(typed));
    EXPECT_TRUE(sink.messages().empty());

    saveAs(qpath(dir.path() / "plot"), 3);
    EXPECT_FALSE(QImage(qpath(dir.path() / "plot.jpg"), "JPEG").isNull()) << "JPEG encoding";

    // Saved again: asked about plot.png.png; Cancel keeps the old file.
    std::ofstream(dir.path() / "plot.png.png") << "old";
    sink.scriptAnswer(platform::MessageAnswer::Cancel);
    saveAs(qpath(typed), 1);
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "plot.png.png already exists.\nDo you want to replace it?");
    EXPECT_EQ(testsupport::readAll(dir.path() / "plot.png.png"), "old");
    saveAs(qpath(typed), 1);
    EXPECT_FALSE(QImage(qpath(dir.path() / "plot.png.png")).isNull());
}

TEST_F(YorkPlot, AfterTheWindowGrewThePictureHasItsNewSize) {
    view->resize(1100, 700);
    QApplication::processEvents();
    ASSERT_EQ(view->size(), QSize(1100, 700));
    saveAs(qpath(dir.path() / "grown"), 1);
    const QImage read(qpath(dir.path() / "grown.png"));
    EXPECT_EQ(read.size(), QSize(1100, 700));
    EXPECT_TRUE(read.convertToFormat(QImage::Format_RGB32) == plot().convertToFormat(QImage::Format_RGB32));
}

TEST_F(YorkPlot, CancelWritesNothingAndAnUnwritableFolderSaysSo) {
    saveAs(QString(), 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(sink.messages().empty());

    // A file where the folder should be: nothing can be written there.
    std::ofstream(dir.path() / "notadir") << "x";
    const char* extensions[] = {".png", ".bmp", ".jpg", ".gif"};
    for (int index = 1; index <= 4; ++index) {
        sink.clear();
        saveAs(qpath(dir.path() / "notadir" / "plot"), index);
        ASSERT_EQ(sink.messages().size(), 1u) << index;
        const std::string file = (dir.path() / "notadir" / "plot").string() + extensions[index - 1];
        EXPECT_EQ(sink.messages()[0].text, "ERROR! Can't save the picture.\n" + file + ": Not a directory");
        EXPECT_EQ(sink.messages()[0].caption, "Error");
        EXPECT_EQ(sink.messages()[0].icon, platform::MessageIcon::Stop);
    }
}

// Each format saved over an old picture and under a new name while the
// writes fail part-way (`runFailing`): the old picture whole, no partial
// file, and the message names the file and the system's reason.
void expectFailedSavesLeaveNoTrace(YorkPlot& rig, const fs::path& folder,
                                   const std::function<void(const std::function<void()>&)>& runFailing,
                                   const std::string& reason) {
    const char* extensions[] = {".png", ".bmp", ".jpg", ".gif"};
    for (int index = 1; index <= 4; ++index) {
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(std::string(extensions[index - 1]) + (existing ? " over an old picture" : " new"));
            const fs::path file = folder / (std::string("plot") + extensions[index - 1]);
            if (existing) std::ofstream(file) << "old picture";
            rig.sink.clear();
            if (existing) rig.sink.scriptAnswer(platform::MessageAnswer::Ok);  // replace it
            runFailing([&] { rig.saveAs(qpath(folder / "plot"), index); });
            ASSERT_FALSE(rig.sink.messages().empty());
            EXPECT_EQ(rig.sink.messages().back().text,
                      "ERROR! Can't save the picture.\n" + file.string() + ": " + reason);
            if (existing) {
                EXPECT_EQ(testsupport::readAll(file), "old picture");
            } else {
                EXPECT_FALSE(fs::exists(file));
            }
            EXPECT_EQ(testsupport::folderNames(folder),
                      existing ? std::vector<std::string>{file.filename().string()} : std::vector<std::string>{});
            fs::remove(file);
        }
    }
}

TEST_F(YorkPlot, AFullDiskKeepsTheOldPictureWholeAndLeavesNoPartialFile) {
    SKARVELIN_SMALL_DISK(disk, 4 << 20);
    expectFailedSavesLeaveNoTrace(
        *this, disk.path(),
        [&](const std::function<void()>& save) {
            disk.leaveFree(4096);
            save();
        },
        "No space left on device");
}

TEST_F(YorkPlot, AWriteFailingAtByteNKeepsTheOldPictureWholeAndLeavesNoPartialFile) {
    expectFailedSavesLeaveNoTrace(
        *this, dir.path(),
        [](const std::function<void()>& save) { ASSERT_TRUE(testsupport::runWithFileSizeLimit(1000, save)); },
        "File too large");
}

// Each format saved over a picture the user made read-only, the question
// answered with replace: refused naming the file, the old picture and its
// mode kept, nothing beside it. The owner's write bit decides whoever saves.
TEST_F(YorkPlot, APictureMadeReadOnlyIsNotReplaced) {
    const char* extensions[] = {".png", ".bmp", ".jpg", ".gif"};
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // Root too (as the tests run in CI), onto a picture of another user.
    const bool root = ::geteuid() == 0;
    for (int index = 1; index <= 4; ++index) {
        const bool anotherUsers = root && index % 2 == 0;
        SCOPED_TRACE(std::string(extensions[index - 1]) + (anotherUsers ? ", another user's picture" : ""));
        const fs::path file = dir.path() / (std::string("plot") + extensions[index - 1]);
        std::ofstream(file) << "old picture";
        if (anotherUsers) {
            ASSERT_EQ(::chown(file.c_str(), 4242, 4242), 0);
        }
        fs::permissions(file, readOnly);
        sink.clear();
        sink.scriptAnswer(platform::MessageAnswer::Ok);  // replace it
        saveAs(qpath(dir.path() / "plot"), index);
        ASSERT_FALSE(sink.messages().empty());
        EXPECT_EQ(sink.messages().back().text, "ERROR! Can't save the picture.\n" + file.string() +
                                                   ": the file is read-only (its write permission is off); it is "
                                                   "not replaced");
        EXPECT_EQ(sink.messages().back().icon, platform::MessageIcon::Stop);
        EXPECT_EQ(testsupport::readAll(file), "old picture");
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, readOnly);
        EXPECT_EQ(testsupport::folderNames(dir.path()), std::vector<std::string>{file.filename().string()});
        fs::permissions(file, readOnly | fs::perms::owner_write);
        fs::remove(file);
    }
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// A name longer than the system takes is no existing file and no crash (the
// question of replacing it asked the system, which threw); the write names it.
TEST(PlotPictureFile, ANameTooLongIsRefusedWithItsReason) {
    testsupport::TempDir dir;
    ImageViewHost images;
    QtPlotPicture picture(images, nullptr);
    const std::string path = (dir.path() / (std::string(300, 'p') + ".png")).string();
    EXPECT_FALSE(picture.fileExists(path));
    const std::optional<std::string> failure = picture.writePicture(path);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->rfind(path, 0), 0u) << *failure;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace app
