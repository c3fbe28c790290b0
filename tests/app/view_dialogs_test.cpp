// The channel show/hide, epoch-range and SUB-ZERO dialogs offscreen: their
// widgets over the view's fields, and the view's commands that open them
// with a real project loaded. Each dialog's picture is written for a look.

#include "app/view_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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
#include "platform/message_sink.h"
#include "support/message_recorders.h"
#include "support/test_data.h"

namespace app {
namespace {

using C = shell::CommandId;
using plot::ChannelShow;

// The folder is made first because saving an image does not create missing directories. A failed
// save is recorded with EXPECT, so the rest of the calling test still runs.
void savePicture(QWidget& widget, const char* name) {
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(widget.grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/" + name));
}

// The search covers nested children and keeps their order, so the expected lists below also fix
// the order of the labels. A label that shows a pixmap has empty text and is left out, which keeps
// the SUB-ZERO picture out of its list.
QStringList labelTexts(const QWidget& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    return texts;
}

// The fields of a project of three channels, as the view fills them.
shell::ChannelSelectionFields threeChannels() {
    shell::ChannelSelectionFields f;
    // Entries 0 to 2 become york_1 to york_3, enabled, checked and shown. The later entries keep
    // their defaults, which the dialog test expects to see as disabled, cleared and unnamed boxes.
    for (std::size_t c = 0; c < 3; ++c) {
        f.texts[c] = "york_" + std::to_string(c + 1);
        f.enabled[c] = true;
        f.checked[c] = true;
        f.states[c] = ChannelShow::kShown;
    }
    return f;
}

TEST(ChannelSelectionDialog, BoxesFollowTheFieldsAndOnlyOkTellsTheView) {
    shell::ChannelSelectionFields fields = threeChannels();
    testsupport::RecordingViewMessages view;
    ChannelSelectionDialog dialog(fields, view);
    EXPECT_FALSE(dialog.isVisible()) << "created hidden";
    // Loads the boxes from the fields and shows the dialog. It is called again for each opening,
    // so edits dropped by Cancel do not come back.
    dialog.showFields();
    EXPECT_EQ(dialog.windowTitle(), "Chan select");
    EXPECT_EQ(labelTexts(dialog), QStringList{"Show / hide channles:"});
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(dialog.box(c)->isEnabled(), c < 3) << c;
        EXPECT_EQ(dialog.box(c)->isChecked(), c < 3) << c;
        EXPECT_EQ(dialog.box(c)->text().isEmpty(), c >= 3) << c;
    }
    savePicture(dialog, "dialog_chan_select.png");

    // Cancel hides the dialog and changes nothing.
    dialog.box(0)->setChecked(false);
    dialog.cancelButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(view.sent.empty());
    EXPECT_EQ(fields.states[0], ChannelShow::kShown);

    // OK with box 2 cleared: states 1, 2, 1, the rest 0.
    dialog.showFields();
    // Box 0 was cleared before Cancel. It is checked again because the fields still hold channel 0
    // as shown.
    EXPECT_TRUE(dialog.box(0)->isChecked());
    dialog.box(1)->setChecked(false);
    dialog.okButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    const plot::ChannelFlagSet expected = {ChannelShow::kShown, ChannelShow::kHidden, ChannelShow::kShown};
    EXPECT_EQ(fields.states, expected);
    // Compares the whole recording, so it also proves that opening the dialog twice and cancelling
    // once sent nothing.
    EXPECT_EQ(view.ids(), std::vector<testsupport::Msg>{testsupport::Msg::ChannelVisibility});
}

TEST(EpochRangeDialog, RefusalsKeepItOpenAndApplyTakesTheRange) {
    platform::RecordingMessageSink sink;
    // Refusals go to the recorder while this object lives. It is declared after the sink and so is
    // destroyed before it.
    platform::ScopedMessageSink scoped(sink);
    shell::EpochRangeFields fields{.maxStop = 100, .currentFirst = 20, .currentEnd = 80};
    EpochRangeDialog dialog(fields);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Epoch range");
    EXPECT_EQ(labelTexts(dialog), (QStringList{"START:", "STOP:"}));
    EXPECT_EQ(dialog.startEdit()->text(), "0");
    EXPECT_EQ(dialog.stopEdit()->text(), "0");
    EXPECT_TRUE(dialog.applyButton()->isDefault());
    // Copies the current range, 20 to 80, into the edits, replacing the initial zeros.
    dialog.currentButton()->click();
    EXPECT_EQ(dialog.startEdit()->text(), "20");
    EXPECT_EQ(dialog.stopEdit()->text(), "80");
    savePicture(dialog, "dialog_epoch_range.png");

    // One above maxStop, which is 100, so Apply refuses the range and the dialog stays open.
    dialog.stopEdit()->setText("101");
    dialog.applyButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.startEdit()->setText("abc");
    dialog.applyButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.startEdit()->text(), "20") << "the refused text gives way to the field";
    // Both refusals left one message each: first the 101, then the "abc". The count is asserted
    // because the next line indexes the second message.
    ASSERT_EQ(sink.messages().size(), 2u);
    EXPECT_EQ(sink.messages()[1].text, "Enter a positive integer.\nSTART value \"abc\" is not a number.");

    // Both edits are set again, so the accepted range of 10 to 40 does not depend on what the
    // refusals left in them.
    dialog.startEdit()->setText("10");
    dialog.stopEdit()->setText("40");
    dialog.applyButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fields.start, 10u);
    EXPECT_EQ(fields.stop, 40u);
}

TEST(SubZeroDialog, TextsPictureAndButtons) {
    model::Workspace ws;
    PlotView view(ws);
    // The reference is taken before the command runs, and the same dialog is then expected to be
    // visible: the command shows the view's own dialog.
    SubZeroDialog& dialog = view.subZeroDialog();
    shell::ViewController& c = view.controller();
    EXPECT_FALSE(dialog.isVisible());
    c.runCommand(C::kSubZero);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), "SUB-ZERO");
    EXPECT_EQ(labelTexts(dialog),
              (QStringList{"Freeze out (hide) undesired epochs. ", "Select epochs to be freezed by selection tool.",
                           "Freezed epochs are marked with blue markers."}));
    EXPECT_EQ(dialog.addButton()->text(), "Add Area By Selection");
    EXPECT_EQ(dialog.unfreezeButton()->text(), "Unfreese ALL");
    EXPECT_EQ(dialog.okButton()->text(), "OK");
    const QImage picture = dialog.picture()->pixmap().toImage();
    // Samples the centre pixel. A QColor made from three components is opaque, so the alpha must
    // match too, and a missing picture fails here because its pixel has no valid colour.
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(109, 207, 246));
    savePicture(dialog, "dialog_sub_zero.png");

    // Adding an area arms the selection and hides the dialog; the armed state outlasts the
    // dialog's closing.
    dialog.addButton()->click();
    EXPECT_TRUE(c.subZeroArmed());
    EXPECT_FALSE(dialog.isVisible());
    c.runCommand(C::kSubZero);
    // Puts one range in directly, so that the emptiness check after the unfreeze click cannot pass
    // trivially.
    c.subZero().ranges.push_back({1, 2, 0});
    dialog.unfreezeButton()->click();
    EXPECT_TRUE(c.subZero().ranges.empty());
    EXPECT_TRUE(dialog.isVisible());
    // Unlike the unfreeze button, which leaves the dialog open, OK closes it, and the selection is
    // no longer armed.
    dialog.okButton()->click();
    EXPECT_FALSE(c.subZeroArmed());
    EXPECT_FALSE(dialog.isVisible());
}

using apptest::withModals;

// The york pair loaded into a view through the New Project and progress dialogs.
struct YorkView : ::testing::Test {
    void SetUp() override {
        const auto obs = testsupport::dataFile("rinex-obs/york0440.15o");
        const auto crx = testsupport::dataFile("rinex-obs/york0440.15d");
        // Skipping inside SetUp also skips the test body, so the body can rely on a loaded
        // project.
        if (!obs || !crx) GTEST_SKIP() << "test data not found: rinex-obs/york0440.15o/.15d";
        view.resize(800, 500);
        view.show();
        shell::ViewController& c = view.controller();
        withModals([&] { c.onNewProject(); },
                   [&](QWidget* modal) {
                       if (auto* np = dynamic_cast<NewProjectDialog*>(modal)) {
                           np->rowWidgets(0).path->setText(QString::fromStdString(obs->string()));
                           np->rowWidgets(1).path->setText(QString::fromStdString(crx->string()));
                           np->uploadButton()->click();
                       } else if (auto* pd = dynamic_cast<ProgressDialog*>(modal)) {
                           // Accepted only when the log ends with the completion text; until then
                           // the dialog is left running and looked at again.
                           if (pd->logBox()->toPlainText().endsWith("All Complete")) pd->accept();
                       }
                   });
        // Waits for both conditions, since a ready project alone would let a test begin while the
        // worker is still running.
        ASSERT_TRUE(apptest::runUntil([&] { return c.engine().ready != 0 && !c.workerRunning(); }, [] {}, 60000));
    }
    // The order of these members matters: they are destroyed in reverse, so the view goes first,
    // while its workspace and the message sink still exist.
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped{sink};
    model::Workspace ws;
    PlotView view{ws};
};

TEST_F(YorkView, CommandsOpenTheDialogsAndTheirResultsReachThePlots) {
    shell::ViewController& c = view.controller();
    // Epoch Range: the typed rows become the zoom.
    withModals([&] { c.runCommand(C::kEpochRange); },
               [](QWidget* modal) {
                   auto* dialog = dynamic_cast<EpochRangeDialog*>(modal);
                   if (dialog == nullptr) return;
                   dialog->startEdit()->setText("10");
                   dialog->stopEdit()->setText("40");
                   dialog->applyButton()->click();
               });
    // The typed numbers reach the engine's zoom as they are, with no shift.
    EXPECT_EQ(c.engine().zoom.firstRow, 10);
    EXPECT_EQ(c.engine().zoom.lastRow, 40);

    // Show/Hide: two named boxes; the second cleared hides channel 2.
    c.runCommand(C::kShowHide);
    // This command returns with the dialog still open, so the test drives the boxes directly
    // instead of through withModals.
    ChannelSelectionDialog& channels = view.channelSelectionDialog();
    ASSERT_TRUE(channels.isVisible());
    EXPECT_EQ(channels.box(0)->text().toStdString(), ws.job.inputs[0].channelNameText());
    EXPECT_TRUE(channels.box(1)->isEnabled());
    // The project has two inputs, so the third box has no channel behind it.
    EXPECT_FALSE(channels.box(2)->isEnabled());
    channels.box(1)->setChecked(false);
    channels.okButton()->click();
    // Box index and flag index agree: clearing box 1 hides entry 1 and leaves entry 0 shown.
    EXPECT_EQ(c.engine().channelFlags[1], ChannelShow::kHidden);
    EXPECT_EQ(c.engine().channelFlags[0], ChannelShow::kShown);

    // Left open across New Project, the channel dialog goes.
    c.runCommand(C::kShowHide);
    ASSERT_TRUE(channels.isVisible());
    // The New Project dialog is rejected, yet the channel dialog closes and ready drops to 0:
    // starting a new project gives up the old one even when the user backs out.
    withModals([&] { c.onNewProject(); },
               [](QWidget* modal) {
                   if (auto* np = dynamic_cast<NewProjectDialog*>(modal)) np->reject();
               });
    EXPECT_FALSE(channels.isVisible());
    EXPECT_EQ(c.engine().ready, 0);
}

}  // namespace
}  // namespace app
