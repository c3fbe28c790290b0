// The Positions Filter and Satellite Filter offscreen: their widgets over the
// view's fields, their clicks, refusals and Apply, and the view's commands
// that run them. Each dialog's picture is written for a look.

#include "app/filter_dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/plot_view.h"
#include "app/shell/command_table.h"
#include "app_test_util.h"
#include "platform/message_sink.h"

namespace app {
namespace {

using C = shell::CommandId;

// Renders the widget to a PNG in the test output folder. The folder is made first because saving
// into a missing one fails. A failed save marks the test failed but lets it run on, since the
// picture is only a by-product.
void savePicture(QWidget& widget, const char* name) {
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(widget.grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/" + name));
}

// Collects the text of each label at any depth below the dialog, because findChildren searches
// recursively. Callers only ask whether a text is in the list, so the order of the labels doesn't
// matter.
QStringList labelTexts(const QWidget& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

TEST(PositionsFilterDialog, ControlsFollowTheFieldsAndClicks) {
    // The dialog writes clicks straight into this object, so it is declared before the dialog and
    // outlives it.
    shell::PositionsFilterFields fields;
    // Only types 2 and 4 are both present and ticked, so in the loop below their boxes alone must
    // be enabled and checked.
    fields.present[2] = fields.present[4] = 1;
    fields.tick[2] = fields.tick[4] = 1;
    fields.positionTypeSwitch = 1;
    fields.svSwitch = 1;
    fields.svText = "5";
    PositionsFilterDialog dialog(fields);
    EXPECT_EQ(dialog.windowTitle(), "Positions Filter");
    const std::pair<int, const char*> names[] = {{0, "NO_SOLUTION"}, {1, "STAND_ALONE"}, {2, "CODE_DIFF"},
                                                 {3, "FLOAT"},       {4, "FIXED"},       {5, "FIXED_POS"},
                                                 {8, "IMU_DEAD"},    {19, "NO_INFO"}};
    for (const auto& [type, name] : names) {
        // Stops the test here if a box is missing, because the next lines dereference it.
        ASSERT_NE(dialog.typeBox(type), nullptr) << type;
        EXPECT_EQ(dialog.typeBox(type)->text(), name);
        EXPECT_EQ(dialog.typeBox(type)->isEnabled(), type == 2 || type == 4) << type;
        EXPECT_EQ(dialog.typeBox(type)->isChecked(), type == 2 || type == 4) << type;
    }
    // A type without a box gives null, so callers must check the pointer before using it.
    EXPECT_EQ(dialog.typeBox(6), nullptr);
    EXPECT_TRUE(dialog.unselectAllBox()->isEnabled());
    // The age switch was left off, so the edit shows its value but can't be typed in. The
    // satellite edit, whose switch was set to 1, is open.
    EXPECT_EQ(dialog.ageEdit()->text(), "30.0");
    EXPECT_FALSE(dialog.ageEdit()->isEnabled());
    EXPECT_TRUE(dialog.svEdit()->isEnabled());
    EXPECT_EQ(dialog.svEdit()->text(), "5");
    const QStringList labels = labelTexts(dialog);
    for (const char* text : {"Age, s:    >", "GPS:    <", "Mean SNR <", "dbHz",
                             "Drop out those epochs where mean GPS L1CA SNR is less than specified threshold:"})
        EXPECT_TRUE(labels.contains(text)) << text;
    dialog.ageBox()->click();
    dialog.snrBox()->click();
    dialog.show();
    savePicture(dialog, "dialog_positions_filter.png");

    // Unselect All clears the present types; the type switch off disables them.
    dialog.unselectAllBox()->click();
    EXPECT_FALSE(dialog.typeBox(2)->isChecked());
    EXPECT_FALSE(dialog.typeBox(4)->isChecked());
    // This click takes the switch from 1 to 0. The field is already 0 on the next check although
    // Apply was never pressed.
    dialog.positionTypesBox()->click();
    EXPECT_EQ(fields.positionTypeSwitch, 0);
    EXPECT_FALSE(dialog.typeBox(2)->isEnabled());
    EXPECT_FALSE(dialog.unselectAllBox()->isEnabled());
    // Still 1 from the click made before the picture, so switching the position types off leaves
    // the age filter alone.
    EXPECT_EQ(fields.ageSwitch, 1);
    EXPECT_TRUE(dialog.ageEdit()->isEnabled());
    dialog.close();
}

TEST(PositionsFilterDialog, ARefusalKeepsItOpenAndApplyEndsItWithOk) {
    // Declared before the scope that installs it, so it is destroyed after that scope has ended.
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    shell::PositionsFilterFields fields;
    PositionsFilterDialog dialog(fields);
    dialog.show();
    dialog.snrBox()->click();
    dialog.snrEdit()->setText("100.5");
    dialog.applyButton()->click();
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "Incorrect 'Mean SNR' value\nMean SNR value \"100.5\" is out of range.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.snrEdit()->text(), "100.5");
    // A text that is a number only in its start is no number.
    dialog.ageBox()->click();
    dialog.ageEdit()->setText("12abc");
    // 100 is accepted where 100.5 was refused, so the upper limit itself is in range. With this
    // value mended, the next Apply can only stumble over the age.
    dialog.snrEdit()->setText("100");
    dialog.applyButton()->click();
    ASSERT_EQ(sink.messages().size(), 2u);
    EXPECT_EQ(sink.messages()[1].text,
              "Incorrect 'Age of Corrections' value\nAge of Corrections value \"12abc\" is not a number.");
    EXPECT_TRUE(dialog.isVisible());
    // Exponent notation counts as a number: 1e1 is stored as 10.
    dialog.ageEdit()->setText("1e1");
    dialog.applyButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fields.minMeanSnr, 100.0f);
    EXPECT_EQ(fields.maxCorrectionAge, 10.0f);
}

TEST(SatellitesFilterDialog, ControlsRefusalAndApply) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    shell::SatellitesFilterFields fields;
    SatellitesFilterDialog dialog(fields);
    EXPECT_EQ(dialog.windowTitle(), "Satellite Filter");
    const QStringList labels = labelTexts(dialog);
    for (const char* text :
         {"Drop out  SATs with elevetaion out of the thresholds below:", "Elevation:", ">=", "AND", "<=", "deg"})
        EXPECT_TRUE(labels.contains(text)) << text;
    EXPECT_EQ(dialog.minEdit()->text(), "-90");
    EXPECT_EQ(dialog.maxEdit()->text(), "255");
    EXPECT_FALSE(dialog.minEdit()->isEnabled());
    dialog.show();
    dialog.byElevationBox()->click();
    EXPECT_TRUE(dialog.maxEdit()->isEnabled());
    savePicture(dialog, "dialog_satellite_filter.png");

    // Equal limits are refused, so the maximum must be greater than the minimum.
    dialog.minEdit()->setText("10");
    dialog.maxEdit()->setText("10");
    dialog.applyButton()->click();
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "Incorrect data. MAX elevation is >= MIN.");
    EXPECT_TRUE(dialog.isVisible());
    // The limits are compared before the fraction is dropped: 10.9 passes against 10, then is
    // stored as 10. The fields therefore end as 10 and 10, the very pair refused when typed.
    dialog.maxEdit()->setText("10.9");
    dialog.applyButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fields.minElevation, 10);
    EXPECT_EQ(fields.maxElevation, 10);
}

TEST(FilterCommands, RunTheDialogsModally) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    model::Workspace ws;
    PlotView view{ws};
    shell::ViewController& c = view.controller();
    // The command runs the dialog modally and returns only once it closes, so the second callable
    // does the clicking while the first is still waiting.
    apptest::withModals([&] { c.runCommand(C::kPositionsFilter); },
                        [](QWidget* modal) {
                            auto* dialog = dynamic_cast<PositionsFilterDialog*>(modal);
                            if (dialog == nullptr) return;
                            // A click toggles the box, so it is made only when the box is off;
                            // otherwise it would switch the filter off.
                            if (!dialog->ageBox()->isChecked()) dialog->ageBox()->click();
                            dialog->ageEdit()->setText("2.5");
                            dialog->applyButton()->click();
                        });
    // Apply carries the dialog's values on to the engine: the age switch, the limit of 2.5 and the
    // overall epoch filter switch, which the test never touches itself.
    EXPECT_EQ(c.engine().filters.ageFilterOn, 1);
    EXPECT_EQ(c.engine().filters.maxCorrectionAge, 2.5f);
    EXPECT_EQ(c.engine().filters.epochFilterOn, 1);

    // Cancel after a click keeps the switch in the dialog's fields only.
    apptest::withModals([&] { c.runCommand(C::kSatellitesFilter); },
                        [](QWidget* modal) {
                            auto* dialog = dynamic_cast<SatellitesFilterDialog*>(modal);
                            if (dialog == nullptr) return;
                            dialog->byElevationBox()->click();
                            dialog->cancelButton()->click();
                        });
    // The controller owns these fields, so they can be read after the dialog has gone. The
    // engine's own switch stays 0 because only an applied dialog reaches it.
    EXPECT_EQ(c.satellitesFilter().elevationSwitch, 1);
    EXPECT_EQ(c.engine().filters.satFilterOn, 0);
    EXPECT_TRUE(sink.messages().empty());
}

}  // namespace
}  // namespace app
