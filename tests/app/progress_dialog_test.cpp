#include "app/progress_dialog.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/loading_worker.h"
#include "app/shell/progress_log.h"
#include "model/workspace.h"

namespace app {
namespace {

struct ProgressFixture {
    ProgressFixture() : log(ws.job, ws.channels) {
        const char* paths[] = {"/data/rinex-obs/york0440.15o", "/data/rinex-obs/york0440.15d"};
        for (const char* path : paths) model::setFixedText(ws.job.inputs[ws.job.inputCount++].path, path);
        log.setStartDecoding([this] { ++starts; });
        log.setSkipChannel([this](shell::u8 index) { skips.push_back(index); });
        log.prepareRun();
    }

    model::Workspace ws;
    shell::ProgressLog log;
    int starts = 0;
    std::vector<shell::u8> skips;
    std::unique_ptr<ProgressDialog> dialog;
};

void addEpochs(model::ChannelRecord& channel, int count) {
    for (int i = 0; i < count; ++i) channel.epochs.push_back(model::EpochRecord{});
}

TEST(ProgressDialog, ShowsTheLogAndPollsProgress) {
    ProgressFixture f;
    f.dialog = std::make_unique<ProgressDialog>(f.log);
    ProgressDialog& dialog = *f.dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Data reading...");
    EXPECT_EQ(f.starts, 1) << "showing the dialog starts the worker";
    EXPECT_TRUE(dialog.pollTimer().isActive());
    EXPECT_EQ(dialog.pollTimer().interval(), 350);
    EXPECT_EQ(dialog.skipButton()->text(), "Skip && GoNext");

    f.log.onChannelBegin(0);
    f.log.onSourceType(6);
    addEpochs(f.ws.channels[0], 12);
    f.log.onChannelEnd();
    f.log.onChannelBegin(1);
    f.log.onSourceType(6);
    addEpochs(f.ws.channels[1], 4);
    f.ws.channels[1].loadStage = model::LoadStage::kReading;
    f.ws.channels[1].progressPercent = 42.5f;

    // One poll of the timer: the mean of input 0 done and input 1 at 42.5 %.
    QSignalSpy polled(&dialog.pollTimer(), &QTimer::timeout);
    ASSERT_TRUE(polled.wait(60000));
    EXPECT_EQ(dialog.progressBar()->value(), 71);
    EXPECT_EQ(dialog.percentLabel()->text(), "71.25 %");
    EXPECT_EQ(dialog.logBox()->toPlainText(), "New Chan. ID = 0\nChan END\nNew Chan. ID = 1");

    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* l : labels) texts << l->text();
    EXPECT_TRUE(texts.contains("york0440.15d"));
    EXPECT_TRUE(texts.contains("RINEX"));
    EXPECT_TRUE(texts.contains("4"));
    EXPECT_TRUE(texts.contains("2")) << "Files:";

    dialog.skipButton()->click();
    EXPECT_EQ(f.skips, (std::vector<shell::u8>{1}));

    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const QRect inDialog(w->mapTo(&dialog, QPoint(0, 0)), w->size());
        EXPECT_TRUE(dialog.rect().contains(inDialog)) << w->metaObject()->className();
    }
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/progress_dialog.png"));

    f.log.onChannelEnd();
    f.log.onAllDone();
    EXPECT_FALSE(dialog.pollTimer().isActive()) << "the timer stops at All Complete";
    EXPECT_EQ(dialog.progressBar()->value(), 100);
}

TEST(ProgressDialog, CloseBoxIgnoredEscCloses) {
    ProgressFixture f;
    f.dialog = std::make_unique<ProgressDialog>(f.log);
    ProgressDialog& dialog = *f.dialog;
    dialog.show();
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(f.log.isOpen());

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &esc);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(f.log.isOpen());
    EXPECT_FALSE(dialog.pollTimer().isActive());
    const std::string logBefore = f.log.logText();
    f.log.onChannelBegin(0);
    EXPECT_EQ(f.log.logText(), logBefore) << "the worker's messages find no dialog";

    // A second run on the same log: the log of the first run stays.
    f.log.prepareRun();
    f.dialog = std::make_unique<ProgressDialog>(f.log);
    f.dialog->show();
    EXPECT_EQ(f.starts, 2);
    f.log.onChannelBegin(1);
    EXPECT_EQ(f.dialog->logBox()->toPlainText(), "New Chan. ID = 1");
}

// The note of an input cut inside its last epoch, in the input's lines of the
// log box, readable whole.
TEST(ProgressDialog, ShowsAnInputsNoteInItsLines) {
    ProgressFixture f;
    f.dialog = std::make_unique<ProgressDialog>(f.log);
    ProgressDialog& dialog = *f.dialog;
    dialog.show();
    const std::string note =
        "york0440.15d, line 1086: the last epoch (2015-02-13 23:59:30.0000000) is incomplete, the file ends "
        "inside it; what was read is kept";
    f.log.onChannelBegin(0);
    f.log.onSourceType(6);
    f.log.onChannelEnd();
    f.log.onChannelBegin(1);
    f.log.onSourceType(6);
    f.log.onNote(note);
    f.log.onChannelEnd();
    EXPECT_EQ(dialog.logBox()->toPlainText().toStdString(),
              "New Chan. ID = 0\nChan END\nNew Chan. ID = 1\n" + note + "\nChan END");
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/progress_dialog_note.png"));
}

// Two GGA logs and no dated input: after their lines, the note that names
// both and says how they are placed, readable whole.
TEST(ProgressDialog, ShowsWhichInputsHaveNoDate) {
    ProgressFixture f;
    model::setFixedText(f.ws.job.inputs[0].path, "/data/nmea/rover.nmea");
    model::setFixedText(f.ws.job.inputs[1].path, "/data/nmea/base.nmea");
    f.dialog = std::make_unique<ProgressDialog>(f.log);
    ProgressDialog& dialog = *f.dialog;
    dialog.show();
    const std::vector<int> undated{0, 1};
    const std::optional<std::string> note = shell::undatedInputsNote(f.ws.job, undated);
    ASSERT_TRUE(note.has_value());
    EXPECT_NE(note->find("\"rover.nmea\" and \"base.nmea\" have no date"), std::string::npos) << *note;
    for (int c = 0; c < 2; ++c) {
        f.log.onChannelBegin(c);
        f.log.onSourceType(5);
        f.log.onChannelEnd();
    }
    f.log.onNote(*note);
    f.log.onAllDone();
    EXPECT_EQ(dialog.logBox()->toPlainText().toStdString(),
              "New Chan. ID = 0\nChan END\nNew Chan. ID = 1\nChan END\n" + *note + "\nAll Complete");
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/progress_dialog_no_date.png"));
}

}  // namespace
}  // namespace app
