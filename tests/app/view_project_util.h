#pragma once
// A project opened in the real view: the New Project dialog filled and
// uploaded, then the progress dialog handed to the test.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/new_project_dialog.h"
#include "app/plot_view.h"
#include "app/progress_dialog.h"
#include "app/shell/command_table.h"
#include "app_test_util.h"
#include "model/data_type_ids.h"

namespace apptest {

// Fills the New Project dialog's rows when it opens and presses UPLOAD; then
// runs `onProgress` once the progress dialog shows.
inline void scriptDialogs(const std::vector<std::string>& paths, std::function<void(app::ProgressDialog&)> onProgress) {
    QTimer::singleShot(0, [paths, onProgress] {
        auto* dialog = dynamic_cast<app::NewProjectDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (std::size_t r = 0; r < paths.size(); ++r)
            dialog->rowWidgets(static_cast<int>(r)).path->setText(QString::fromStdString(paths[r]));
        QTimer::singleShot(0, [onProgress] {
            auto* progress = dynamic_cast<app::ProgressDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(progress, nullptr);
            onProgress(*progress);
        });
        dialog->uploadButton()->click();
    });
}

// Opens `files` in the shown view and waits for the project; then area 0
// shows the L1 SNR of every GPS satellite and area 1 the position types.
inline void openSnrOverPositionTypes(app::PlotView& view, const std::vector<std::string>& files) {
    shell::ViewController& c = view.controller();
    scriptDialogs(files, [](app::ProgressDialog& p) { p.accept(); });
    c.onNewProject();
    ASSERT_TRUE(runUntil([&] { return c.engine().ready != 0 && !c.workerRunning(); }, [] {}, 60000));
    plot::PlotEngine& e = c.engine();
    for (int prn = 1; prn <= 32; ++prn) e.globalSelection.setSat(model::kSysGps, prn);
    e.globalSelection.setSignal(model::kSysGps, 1);
    c.runCommand(shell::CommandId::kTwoPlots);
    e.activeArea = 0;
    c.treeSelection({model::DataType::kSnr});
    e.activeArea = 1;
    c.treeSelection({model::DataType::kPositionType});
}

}  // namespace apptest
