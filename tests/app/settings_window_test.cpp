// The program offscreen with its General Settings page: "Bigger fonts"
// applied on the page redraws the plot with the big fonts at once, is
// stored, and the next start reads it back.

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <string>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/image_view_host.h"
#include "app/main_window.h"
#include "app/new_project_dialog.h"
#include "app/plot_view.h"
#include "app/progress_dialog.h"
#include "app/shell/command_table.h"
#include "app/web_page_bridge.h"
#include "app/web_page_host.h"
#include "app_test_util.h"
#include "model/data_type_ids.h"
#include "platform/reg_store.h"
#include "support/test_data.h"

namespace app {
namespace {

using apptest::runUntil;
using apptest::ScopedXdgFolders;

// Clicks an element of the page and waits until its bound handler and the
// page operations it queued are done.
void clickAndSettle(WebPageHost& page, std::string_view id) {
    QSignalSpy handled(&page.bridge(), &WebPageBridge::clickHandled);
    page.click(id);
    ASSERT_TRUE(handled.wait(30000)) << id;
    QEventLoop loop;
    page.runScript(QStringLiteral("0"), [&](const QVariant&) { loop.quit(); });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(SettingsWindow, BiggerFontsOnThePageRedrawBigAreStoredAndReadAtTheNextStart) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    ScopedXdgFolders folders;
    const std::string storePath = platform::defaultRegStorePath().value();
    {
        SkarvelinWindow window;
        window.start();
        shell::ViewController& controller = window.view().controller();
        EXPECT_EQ(window.workspace().settings.BIG_FONT_CHECK, 0);

        bool uploaded = false, progressClosed = false;
        auto step = [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* np = dynamic_cast<NewProjectDialog*>(modal); np && !uploaded) {
                np->rowWidgets(0).path->setText(QString::fromStdString(obs.string()));
                uploaded = true;
                np->uploadButton()->click();
            } else if (auto* pd = dynamic_cast<ProgressDialog*>(modal); pd && !progressClosed) {
                if (pd->logBox()->toPlainText().endsWith("All Complete")) {
                    progressClosed = true;
                    pd->accept();
                }
            }
        };
        ASSERT_TRUE(runUntil([&] { return progressClosed && controller.engine().ready == 1; }, step, 120000));
        window.view().messages().treeSelection({model::DataType::kSnr});
        const QImage normal = window.view().imageHost().backImage()->copy();
        EXPECT_EQ(controller.engine().gdi.fonts[0].pixelHeight, 14);

        // The Settings command opens the page with the block's values.
        QAction* settings = window.frame().commandAction(shell::CommandId::kSettings);
        ASSERT_NE(settings, nullptr);
        settings->trigger();
        WebPageHost& page = window.settingsPage();
        EXPECT_TRUE(page.visible());
        EXPECT_EQ(page.windowTitle(), "General Settings");

        page.click("BIG_FONT_CHECK");  // a box without a handler of ours: runs before the next click
        clickAndSettle(page, "ButtonOK");
        EXPECT_FALSE(page.visible());
        EXPECT_EQ(window.workspace().settings.BIG_FONT_CHECK, 1);
        EXPECT_EQ(controller.engine().gdi.fonts[0].pixelHeight, 20);
        const QImage big = window.view().imageHost().backImage()->copy();
        EXPECT_NE(big, normal);
        const std::string stored = testsupport::readAll(storePath);
        EXPECT_NE(stored.find("\"BIG_FONT_CHECK\"=dword:00000001\r\n"), std::string::npos) << stored;
        window.close();
    }
    // A new start reads the store: big fonts before any plot.
    SkarvelinWindow again;
    again.start();
    EXPECT_EQ(again.workspace().settings.BIG_FONT_CHECK, 1);
    EXPECT_EQ(again.view().controller().engine().gdi.fonts[0].pixelHeight, 20);
    again.close();
}

}  // namespace
}  // namespace app
