// The plot commands in the real window, offscreen: before a project only New
// Project, Settings and About act; after loading a real file the toolbar
// lays out three plot areas, each drawing its own data type, and the
// actions show the enabling rules.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/main_window.h"
#include "app/new_project_dialog.h"
#include "app/plot_view.h"
#include "app/progress_dialog.h"
#include "app/shell/command_table.h"
#include "app_test_util.h"
#include "model/data_type_ids.h"
#include "support/test_data.h"

namespace app {
namespace {

using C = shell::CommandId;

using apptest::runUntil;
using apptest::ScopedXdgFolders;

// Pixels of the colour in rows top .. bottom-1.
int countColour(const QImage& img, QRgb colour, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom && y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

TEST(ViewCommandsWindow, ThreePlotAreasAfterLoadingARealFile) {
    const auto obs = testsupport::dataFile("rinex-obs/york0440.15o");
    if (!obs) GTEST_SKIP() << "test data not found: rinex-obs/york0440.15o";
    ScopedXdgFolders folders;
    SkarvelinWindow window;
    MainWindow& frame = window.frame();
    shell::ViewController& controller = window.view().controller();
    const auto enabled = [&](C id) { return frame.commandAction(id)->isEnabled(); };
    const auto checked = [&](C id) { return frame.commandAction(id)->isChecked(); };
    window.start();

    // Start-up opens New Project; until the project is ready only these act.
    bool uploaded = false, progressClosed = false;
    auto step = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* np = dynamic_cast<NewProjectDialog*>(modal); np && !uploaded) {
            for (const shell::ViewCommand& c : shell::viewCommands()) {
                const auto id = static_cast<model::u32>(c.id);
                EXPECT_EQ(enabled(c.id), id == 32770 || id == 32771 || id == 32823 || id == 57664) << id;
            }
            np->rowWidgets(0).path->setText(QString::fromStdString(obs->string()));
            uploaded = true;
            np->uploadButton()->click();
        } else if (auto* pd = dynamic_cast<ProgressDialog*>(modal); pd && !progressClosed) {
            if (controller.workerRunning()) {
                EXPECT_FALSE(enabled(C::kNewProject));
            }
            if (pd->logBox()->toPlainText().endsWith("All Complete")) {
                progressClosed = true;
                pd->accept();
            }
        }
    };
    ASSERT_TRUE(runUntil(
        [&] { return progressClosed && controller.engine().ready == 1 && !controller.workerRunning(); }, step, 120000));
    // The polling shows the worker's end: New Project again.
    ASSERT_TRUE(runUntil([&] { return enabled(C::kNewProject); }, [] {}, 60000));
    EXPECT_TRUE(enabled(C::kOnePlot));
    EXPECT_TRUE(checked(C::kActivePlot1));
    EXPECT_FALSE(enabled(C::kActivePlot2));
    EXPECT_FALSE(enabled(C::kZoomOut));    // the whole range is shown
    EXPECT_FALSE(enabled(C::kDeltaPlot));  // one input
    EXPECT_FALSE(enabled(C::kDataExport));

    // 3 x Plots, then each area its own data type through the Data Tree.
    frame.commandAction(C::kThreePlots)->trigger();
    EXPECT_EQ(controller.engine().areaCount, 3);
    EXPECT_TRUE(enabled(C::kActivePlot3));
    EXPECT_FALSE(enabled(C::kActivePlot4));
    const C activeIds[] = {C::kActivePlot1, C::kActivePlot2, C::kActivePlot3};
    const int types[] = {model::DataType::kSnr, model::DataType::kCode, model::DataType::kPhase};
    for (int k = 0; k < 3; ++k) {
        frame.commandAction(activeIds[k])->trigger();
        window.view().messages().treeSelection({types[k]});
    }
    EXPECT_TRUE(checked(C::kActivePlot3));
    EXPECT_FALSE(checked(C::kActivePlot1));
    // The maths of the active area: its mark follows the toggle.
    frame.commandAction(C::kSubtractMean)->trigger();
    EXPECT_TRUE(checked(C::kSubtractMean));
    EXPECT_EQ(controller.engine().areas[2].maths.subtractMean, 1);

    // Every band holds the first channel's colour.
    const QImage back = window.view().imageHost().backImage()->copy();
    const int h = controller.engine().plotHeight / 3;
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(countColour(back, qRgb(0, 128, 255), k * h, (k + 1) * h), 500) << "band " << k;

    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    window.frame().grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/main_window_three_areas.png");
    window.close();
}

}  // namespace
}  // namespace app
