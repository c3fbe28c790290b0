// The program end to end, offscreen: start-up opens New Project, a real file
// and its navigation files load through the dialogs and the worker, the
// panes fill, and a tree click draws.

#include "app/application.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/data_tree_widget.h"
#include "app/main_window.h"
#include "app/new_project_dialog.h"
#include "app/plot_view.h"
#include "app/progress_dialog.h"
#include "app/sat_tree_widget.h"
#include "app/shell/sat_tree_pane.h"
#include "app/view_tree.h"
#include "app_test_util.h"
#include "platform/message_sink.h"
#include "support/test_data.h"

namespace app {
namespace {

using apptest::runUntil;
using apptest::ScopedXdgFolders;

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
    // The worker ends just after handing the project over; New Project waits for that.
    ASSERT_TRUE(runUntil(
        [&] { return progressClosed && controller.engine().ready == 1 && !controller.workerRunning(); }, step, 120000))
        << "uploaded " << uploaded << " closed " << progressClosed;
    EXPECT_EQ(window.frame().windowTitle(), "Skarvelin:: " + QString::fromStdString(crx->string()) + ",  ");

    // Data Tree: the engine's tree, orbits reckoned ("SV Elev/Azim").
    ViewTree* dataTree = window.dataTree().tree();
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
    ViewTree* satTree = window.satTree().tree();
    ASSERT_GE(satTree->topLevelItemCount(), 1);
    QTreeWidgetItem* sats = satTree->topLevelItem(0);
    for (int i = 0; i < sats->childCount(); ++i) systems << sats->child(i)->text(0);
    for (const char* s : {"GPS", "GLONASS", "GALILEO", "BEIDOU"})
        EXPECT_TRUE(systems.contains(s)) << s << systems.join(",").toStdString();

    // A click on the SNR node draws the default satellite's SNR in the first channel's colour.
    const int snrId = 197;
    window.view().messages().treeSelection({snrId});
    const QImage first = window.view().imageHost().backImage()->copy();
    EXPECT_GT(countColour(first, qRgb(0, 128, 255)), 200);
    // "Next SAT" draws the next satellite of that system: another picture.
    window.satTree().runCommand(shell::SatTreeCommand::kNextSatellite);
    const QImage second = window.view().imageHost().backImage()->copy();
    EXPECT_GT(countColour(second, qRgb(0, 128, 255)), 200);
    EXPECT_NE(first, second);

    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    window.frame().grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/main_window_snr.png");

    // A second project over the first: the question, then york0440.15o and its twin.
    const auto obs = testsupport::dataFile("rinex-obs/york0440.15o");
    const auto twin = testsupport::dataFile("rinex-obs/york0440.15d");
    if (!obs || !twin) {
        window.close();
        return;
    }
    platform::RecordingMessageSink sink;  // questions answer OK
    platform::ScopedMessageSink scope(sink);
    uploaded = false;
    progressClosed = false;
    auto step2 = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* np = dynamic_cast<NewProjectDialog*>(modal); np && !uploaded) {
            np->rowWidgets(0).path->setText(QString::fromStdString(obs->string()));
            np->rowWidgets(1).path->setText(QString::fromStdString(twin->string()));
            uploaded = true;
            np->uploadButton()->click();
        } else if (auto* pd = dynamic_cast<ProgressDialog*>(modal); pd && !progressClosed) {
            if (pd->logBox()->toPlainText().endsWith("All Complete")) {
                progressClosed = true;
                pd->accept();
            }
        }
    };
    QTimer::singleShot(0, [&] { controller.onNewProject(); });
    ASSERT_TRUE(runUntil([&] { return progressClosed && controller.engine().ready == 1; }, step2, 120000));
    ASSERT_FALSE(sink.messages().empty());
    EXPECT_EQ(sink.messages()[0].text, "Previously uploaded data will be lost.\nWould you like to continue?");

    // The SAT Tree's GPS leaves are the PRNs of the file's epoch lines.
    QStringList expected;
    {
        QFile f(QString::fromStdString(obs->string()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromLatin1(f.readAll()).split('\n');
        int i = 0, typeLines = 1;
        for (; i < lines.size() && !lines[i].contains("END OF HEADER"); ++i)
            if (lines[i].contains("# / TYPES OF OBSERV") && !lines[i].startsWith("      "))
                typeLines = (lines[i].left(6).trimmed().toInt() + 4) / 5;
        std::set<QString> seen;
        for (++i; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if (line.size() < 32) continue;
            const int n = line.mid(29, 3).trimmed().toInt();
            if (line[28] >= '2' && line[28] <= '5') {  // event: n header lines follow
                i += n;
                continue;
            }
            QString names = line.mid(32, 36);
            for (int k = 12; k < n; k += 12) names += lines[++i].mid(32, 36);
            for (int k = 0; k < n; ++k)
                if (names.mid(3 * k, 1) == "G") seen.insert("G" + names.mid(3 * k + 1, 2).replace(' ', '0'));
            i += n * typeLines;
        }
        for (const QString& s : seen) expected << s;
    }
    QStringList gps;
    QTreeWidgetItem* satsRoot = satTree->topLevelItem(0);
    for (int i = 0; i < satsRoot->childCount(); ++i)
        if (satsRoot->child(i)->text(0) == "GPS")
            for (int k = 0; k < satsRoot->child(i)->childCount(); ++k)
                gps << satsRoot->child(i)->child(k)->text(0).left(3);
    EXPECT_GE(expected.size(), 25);
    EXPECT_EQ(gps, expected);

    // Both channels draw the SNR; the twin is drawn over the original in its own colour.
    window.view().messages().treeSelection({snrId});
    const QImage both = window.view().imageHost().backImage()->copy();
    EXPECT_GT(countColour(both, qRgb(25, 123, 48)), 200);
    window.close();
}

}  // namespace
}  // namespace app
