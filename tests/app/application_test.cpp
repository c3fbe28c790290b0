// The program end to end, offscreen: start-up opens New Project, a real file
// and its navigation files load through the dialogs and the worker, the
// panes fill, and a tree click draws.

#include "app/application.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/data_tree_widget.h"
#include "app/main_frame.h"
#include "app/new_project_dialog.h"
#include "app/progress_dialog.h"
#include "app/sat_tree_widget.h"
#include "app/shell/sat_tree_pane.h"
#include "app/skarvelin_view.h"
#include "app/view_tree.h"
#include "support/test_data.h"

namespace app {
namespace {

struct ScopedXdgFolders {
    QTemporaryDir dir;
    QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    ScopedXdgFolders() {
        qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    }
    ~ScopedXdgFolders() {
        qputenv("XDG_DATA_HOME", oldData);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
};

// Runs the event loop until `done` holds or the time is up; `step` runs every 20 ms.
bool runUntil(const std::function<bool()>& done, const std::function<void()>& step, int timeoutMs) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        step();
        if (done()) loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

int countColour(const QImage& img, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

QStringList topLevelTexts(QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) out << tree->topLevelItem(i)->text(0);
    return out;
}

TEST(Application, NewProjectThroughTheDialogsToAPlot) {
    const auto crx = testsupport::dataFile("rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
    const auto gn = testsupport::dataFile("rinex-nav/NYA100NOR_S_20241240000_01D_GN.rnx");
    const auto en = testsupport::dataFile("rinex-nav/NYA100NOR_S_20241240000_01D_EN.rnx");
    const auto cn = testsupport::dataFile("rinex-nav/NYA100NOR_S_20241240000_01D_CN.rnx");
    if (!crx || !gn || !en || !cn) GTEST_SKIP() << "NYA100NOR files not available";
    ScopedXdgFolders folders;
    SkarvelinWindow window;
    window.start();
    EXPECT_EQ(window.frame().windowTitle(), "Skarvelin - \\Skarvelin");
    shell::ViewController& controller = window.view().controller();

    // Timer 3 opens New Project; row 1 gets the file, decoder left "AUTO".
    bool uploaded = false, progressClosed = false;
    auto step = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* np = dynamic_cast<NewProjectDialog*>(modal); np && !uploaded) {
            np->rowWidgets(0).path->setText(QString::fromStdString(crx->string()));
            const std::vector<std::string> nav = {gn->string(), en->string(), cn->string()};
            controller.newProjectForm().onNavigationFilesChosen(nav);
            uploaded = true;
            np->uploadButton()->click();
        } else if (auto* pd = dynamic_cast<ProgressDialog*>(modal); pd && !progressClosed) {
            if (pd->logBox()->toPlainText().endsWith("All Complete")) {
                progressClosed = true;
                pd->accept();
            }
        }
    };
    ASSERT_TRUE(runUntil([&] { return progressClosed && controller.engine().ready == 1; }, step, 120000))
        << "uploaded " << uploaded << " closed " << progressClosed;
    EXPECT_EQ(window.frame().windowTitle(), "Skarvelin:: " + QString::fromStdString(crx->string()) + ",  ");

    // Data Tree: the engine's tree, orbits reckoned ("SV Elev/Azim").
    CViewTree* dataTree = window.dataTree().tree();
    EXPECT_EQ(topLevelTexts(dataTree), (QStringList{"Receiver Data", "Computed", "Statistic"}));
    bool elevAzim = false;
    QTreeWidgetItem* snrItem = nullptr;
    for (QTreeWidgetItemIterator it(dataTree); *it; ++it) {
        elevAzim |= (*it)->text(0) == "SV Elev/Azim";
        if ((*it)->text(0) == "SNR" && (*it)->parent() && (*it)->parent()->text(0) == "SV Data") snrItem = *it;
    }
    EXPECT_TRUE(elevAzim);
    ASSERT_NE(snrItem, nullptr);

    // SAT Tree: the systems of the file.
    QStringList systems;
    CViewTree* satTree = window.satTree().tree();
    ASSERT_GE(satTree->topLevelItemCount(), 1);
    QTreeWidgetItem* sats = satTree->topLevelItem(0);
    for (int i = 0; i < sats->childCount(); ++i) systems << sats->child(i)->text(0);
    for (const char* s : {"GPS", "GLONASS", "GALILEO", "BEIDOU"}) EXPECT_TRUE(systems.contains(s)) << s << systems.join(",").toStdString();

    // A click on the SNR node draws the default satellite's SNR in the first channel's colour.
    const int snrId = 197;
    window.view().messageTarget().sendTyped(platform::ViewMessage::WM_TREE_SELECTION, snrId);
    const QImage first = window.view().imageHost().backImage()->copy();
    EXPECT_GT(countColour(first, qRgb(0, 128, 255)), 200);
    // "Next SAT" draws the next satellite of that system: another picture.
    window.satTree().runCommand(shell::SatTreeCommand::kNextSatellite);
    const QImage second = window.view().imageHost().backImage()->copy();
    EXPECT_GT(countColour(second, qRgb(0, 128, 255)), 200);
    EXPECT_NE(first, second);

    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    window.frame().grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/main_window_snr.png");
    window.close();
}

}  // namespace
}  // namespace app
