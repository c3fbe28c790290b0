// The satellite-status filter page in the program's window: made hidden and
// never built until used; its own script writes the twelve hexadecimal
// fields, and "Apply Changes" saves the settings block as it stands.

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QVariant>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/plot_view.h"
#include "app/web_page_bridge.h"
#include "app/web_page_host.h"
#include "app_test_util.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"

namespace app {
namespace {

// The value of a script run in the program's world of the page.
QVariant scriptValue(WebPageHost& page, const QString& script) {
    QVariant value;
    QEventLoop loop;
    page.runScript(script, [&](const QVariant& v) {
        value = v;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return value;
}

// The text of an expression of the page's own script: a script element runs
// in the page's world and leaves the value in an attribute.
QString pageValue(WebPageHost& page, const QString& expression) {
    return scriptValue(page, QStringLiteral("(function () { var s = document.createElement('script');"
                                            " s.textContent = \"document.body.setAttribute('data-value', String(%1))\";"
                                            " document.head.appendChild(s); s.remove();"
                                            " return document.body.getAttribute('data-value'); })()")
                                 .arg(expression))
        .toString();
}

// Apply sends the view its settings change without the settings page's
// values: nothing is stored, so what another window saved stays.
TEST(SatStatusPage, ScriptWritesTheStatusSetAndApplyStoresNoSettings) {
    apptest::ScopedXdgFolders folders;
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    SkarvelinWindow window;
    WebPageHost& page = window.satStatusPage();
    EXPECT_FALSE(page.visible());
    EXPECT_EQ(page.webView(), nullptr) << "a page never shown is never built";
    window.view().controller().startSettings();  // the defaults: MP_MOVAVER 900, MATH_MA 50

    // Only a test shows it: its buttons' own scripts and the result.
    page.show();
    page.click("ButtonCheckBad");
    page.click("ELEV_FLT_ZERO_1");
    // Bits of codes 4 and 6 in byte 0, 16, 18, 22 and 23 in byte 2, 28 in byte 3.
    EXPECT_EQ(pageValue(page, QStringLiteral("statusResult()")), "0000FF015000C51000000000");
    page.click("ButtonCheckAll");
    page.click("BTN_USE_ELEV_FLT");
    page.runScript(
        QStringLiteral("document.getElementById('ELEV_MIN').value = '10';"
                       "document.getElementById('ELEV_MAX').value = 'x';"));
    EXPECT_EQ(pageValue(page, QStringLiteral("statusResult()")), "010A0001FFFFFFFFFFFFFFFF");

    QSignalSpy handled(&page.bridge(), &WebPageBridge::clickHandled);
    page.click("ButtonOK");
    ASSERT_TRUE(handled.wait(30000));
    EXPECT_EQ(scriptValue(page, QStringLiteral("document.getElementById('FIN_RES').innerText")).toString(), "");
    EXPECT_FALSE(page.visible());
    EXPECT_FALSE(std::filesystem::exists(platform::defaultRegStorePath().value()));
    EXPECT_TRUE(sink.messages().empty());
    window.close();
}

}  // namespace
}  // namespace app
