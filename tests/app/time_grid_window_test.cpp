// A 1 Hz input whose time tags jitter, with a stray epoch dated ahead and a
// swapped pair, beside a 20 Hz burst, in the real window: the progress window
// names the stray, and the plot shows every other epoch on its row.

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
#include "support/made_rinex.h"
#include "support/test_data.h"

namespace app {
namespace {

using apptest::runUntil;
using apptest::ScopedXdgFolders;

TEST(TimeGridWindow, AStrayCostsOnlyItselfAndABurstFillsNoRows) {
    ScopedXdgFolders folders;
    testsupport::TempDir dir;
    // 10 min at 1 Hz, +-10 ms jitter; the epoch after 00:03:00 dated
    // 00:08:00, and 00:05:00 swapped with 00:05:01.
    auto day = testsupport::jitteredEpochs(testsupport::steadyEpochs(0, 599'000, 1000), 10);
    day[181].ms = 480'000;
    std::swap(day[300], day[301]);
    const std::string jittery = dir.write("jittery.rnx", testsupport::madeRinex3(day, 4)).string();
    const std::string burst =
        dir.write("burst.rnx", testsupport::madeRinex3(testsupport::steadyEpochs(120'000, 129'950, 50), 4)).string();

    SkarvelinWindow window;
    shell::ViewController& controller = window.view().controller();
    window.start();
    bool uploaded = false, progressClosed = false;
    QString log;
    auto step = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* np = dynamic_cast<NewProjectDialog*>(modal); np && !uploaded) {
            np->rowWidgets(0).path->setText(QString::fromStdString(jittery));
            np->rowWidgets(1).path->setText(QString::fromStdString(burst));
            uploaded = true;
            np->uploadButton()->click();
        } else if (auto* pd = dynamic_cast<ProgressDialog*>(modal); pd && !progressClosed) {
            if (pd->logBox()->toPlainText().endsWith("All Complete")) {
                log = pd->logBox()->toPlainText();
                QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
                pd->grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/progress_dialog_stray.png");
                progressClosed = true;
                pd->accept();
            }
        }
    };
    ASSERT_TRUE(runUntil(
        [&] { return progressClosed && controller.engine().ready == 1 && !controller.workerRunning(); }, step, 120000));
    EXPECT_TRUE(
        log.contains("1 epoch of \"jittery.rnx\" has no row on the time grid (1 stray ahead): epoch 182 at "
                     "2024-05-03 00:08:00.000, stray ahead."))
        << log.toStdString();

    // One row per second but the stray's (its second missed), and the
    // burst's 200 epochs of which 10 share the seconds' rows.
    const model::EpochIndex& index = window.workspace().epochIndex;
    EXPECT_EQ(index.rows().size(), 600u + 190u);
    EXPECT_EQ(index.leftOutEpochs(0), 1);
    EXPECT_EQ(window.workspace().channels[0].missedEpochs, 1);
    EXPECT_EQ(window.workspace().channels[0].intervalMs, 1000);

    plot::PlotEngine& e = controller.engine();
    for (int prn = 1; prn <= 4; ++prn) e.globalSelection.setSat(model::kSysGps, prn);
    e.globalSelection.setSignal(model::kSysGps, 1);
    window.view().messages().treeSelection({model::DataType::kSnr});
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    window.frame().grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/main_window_stray_and_burst.png");
    window.close();
}

}  // namespace
}  // namespace app
