// The HTML page host in Qt WebEngine with the General Settings page: element
// writes and reads, data exchange, bound clicks after the page's own script,
// alerts, the request guard, and the page's "Apply Changes" script against
// the checks and result the program expects of it. Waits are event loops
// that end on the host's answers.

#include "app/web_page_host.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/general_settings.h"
#include "app/shell/general_settings_form.h"
#include "app/shell/settings_page.h"
#include "app/web_page_bridge.h"
#include "model/workspace.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"
#include "support/message_recorders.h"
#include "support/test_data.h"
#include "web_page_test_util.h"

namespace app {
namespace {

using namespace apptest;

using RecordingView = testsupport::RecordingViewMessages;

int settingsChanges(const RecordingView& view) {
    return static_cast<int>(view.values(testsupport::Msg::SettingsChanged).size());
}

TEST(WebPageHost, ElementsFieldsAndClicksOfTheSettingsPage) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    WebPageHost host;
    host.load(shell::kGenSettingsPageResource);
    EXPECT_EQ(host.webView(), nullptr);  // nothing made before the first operation

    // Queued before the page exists; answered once it has loaded.
    EXPECT_EQ(readText(host, "FIN_RES"), std::string());  // present and empty
    EXPECT_TRUE(host.pageReady());
    EXPECT_EQ(readText(host, "NO_SUCH_ELEMENT"), std::nullopt);
    EXPECT_EQ(evaluate(host, QStringLiteral("document.compatMode")).toString(), "BackCompat");  // quirks mode

    host.setInnerHtml("FIN_RES", "A=1;<b>B</b>=&lt;2&gt;;");
    host.setInnerHtml("NO_SUCH_ELEMENT", "x");
    EXPECT_EQ(readText(host, "FIN_RES"), "A=1;B=<2>;");

    // Exchange: ids the page lacks are skipped, in both directions.
    shell::PageFields put;
    put.checkBoxes = {{"PDB_CHECK", 1}, {"ORBITS_CALC_CHECK", 1}, {"BIG_FONT_CHECK", 0}};
    put.texts = {{"MATH_MA", "12 \"x\" <y> \xC3\xA9"}, {"TPS_SKIP", "RD"}};
    host.putFields(put);
    shell::PageFields asked;
    asked.checkBoxes = {{"PDB_CHECK", 7}, {"ORBITS_CALC_CHECK", 7}, {"BIG_FONT_CHECK", 7}};
    asked.texts = {{"MATH_MA", "?"}, {"TPS_SKIP", "?"}, {"MP_MOVAVER", "?"}};
    shell::PageFields got;
    QEventLoop loop;
    host.readFields(asked, [&](shell::PageFields f) {
        got = std::move(f);
        loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(got.checkBoxes, (std::vector<std::pair<std::string, shell::i32>>{
                                  {"PDB_CHECK", 1}, {"ORBITS_CALC_CHECK", 7}, {"BIG_FONT_CHECK", 0}}));
    EXPECT_EQ(got.texts, (std::vector<std::pair<std::string, std::string>>{
                             {"MATH_MA", "12 \"x\" <y> \xC3\xA9"}, {"TPS_SKIP", "?"}, {"MP_MOVAVER", "900"}}));

    // A bound click runs after the page's own script: the handler reads the
    // result that the script has just written over FIN_RES.
    host.putFields({{}, {{"MATH_MA", "0"}}});
    std::optional<std::string> seen = std::string("unread");
    int clicks = 0;
    host.bindClick("ButtonOK", [&] {
        ++clicks;
        host.readElementText("FIN_RES", [&](std::optional<std::string> t) { seen = std::move(t); });
    });
    clickAndSettle(host, "ButtonOK");
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(sink.messages().empty());
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->starts_with("UTC_LEGEND_CHECK=")) << *seen;
    EXPECT_NE(seen->find(";MATH_MA=0;"), std::string::npos) << *seen;

    // A page's alert is a message box.
    evaluate(host, QStringLiteral("alert('Moving average window size is: [1 - 10000]'), 0"));
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "Moving average window size is: [1 - 10000]");
    EXPECT_EQ(sink.messages()[0].icon, platform::MessageIcon::Exclamation);

    // No context menu; a closed window is only hidden.
    host.show();
    EXPECT_EQ(host.webView()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_TRUE(host.visible());
    host.close();
    EXPECT_FALSE(host.visible());
    EXPECT_TRUE(host.pageReady());
}

TEST(WebPageHost, OnlyResourcesAndInlineDataLoad) {
    // A web server of our own that no request may reach.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { ++connections; });
    WebPageHost host;
    host.load(shell::kGenSettingsPageResource);
    // Images of the three schemes into the page; only qrc: and data: load.
    const QVariant started = evaluate(host, QStringLiteral(R"JS(
        (function (port) {
            window.probe = {};
            [['web', 'http://127.0.0.1:' + port + '/x.png'],
             ['file', 'file:///usr/share/pixmaps/debian-logo.png'],
             ['data', 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7'],
             ['qrc', 'qrc:/marker.png']].forEach(function (p) {
                var img = new Image();
                img.onload = function () { window.probe[p[0]] = 'loaded'; };
                img.onerror = function () { window.probe[p[0]] = 'refused'; };
                img.src = p[1];
            });
            return true;
        })(%1))JS")
                                                .arg(server.serverPort()));
    ASSERT_TRUE(started.toBool());
    QVariantMap probe;
    // Bounded only to catch a hang: a busy machine loads slowly.
    for (int i = 0; i < 6000 && probe.size() < 4; ++i) {
        QEventLoop pause;
        QTimer::singleShot(10, &pause, &QEventLoop::quit);
        pause.exec();
        probe = evaluate(host, QStringLiteral("window.probe")).toMap();
    }
    EXPECT_EQ(probe.value("web").toString(), "refused");
    EXPECT_EQ(connections, 0);
    EXPECT_EQ(probe.value("file").toString(), "refused");
    EXPECT_EQ(probe.value("data").toString(), "loaded");
    EXPECT_EQ(probe.value("qrc").toString(), "loaded");
}

// The page's own script against the program's model of it: the same
// refusal, or a result that parses into the same settings.
TEST(WebPageHost, SettingsPageScriptChecksAndBuildsTheResult) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    WebPageHost host;
    RecordingView view;
    shell::GeneralSettingsForm dialog(host, view);
    model::GeneralSettings block;
    block.UTC_LEGEND_CHECK = 1;
    block.ORBITS_CALC_CHECK = 1;
    block.USE_CALC_ELAZ_CHECK = 2;
    block.MP_MOVAVER = 600;

    const struct {
        const char* plotRefId;
        const char* order;
        const char* ma;
        const char* mp;
        bool bigFonts;
    } forms[] = {
        {"3", "4", "20", "300", true},
        {"6", "4", "20", "300", false},
        {"-1", "4", "20", "300", false},
        {"261x", "4", "20", "300", false},  // no number: refused, not read as 261
        {"0", "1", "20", "300", false},
        {"0", "11", "20", "300", false},
        {"0", "2", "0", "300", false},
        {"0", "2", "", "300", false},
        {"0", "2", "1e5", "300", false},
        {"0", "2", "10000", "1", false},
        {"0", "2", "10000", "1001", false},
        {" 5 ", "0x0a", "1", "abc", false},
        {"5", "10", "50", "100;PLOT_REF_ID=9", false},
        {"1", "2", "50", "99999999999x", false},
        {"0", "2", "1e3", "1e3", false},              // whole numbers: a sign and digits only
        {"0", "2", "1,000", "300", false},            // no grouping comma: never 1
        {"0", "2", "50;MP_MOVAVER=3", "300", false},  // a ";" typed: refused whole, never 50
        {"0", "2", "1000", "5;0", false},             // never 5
        {"0", "2", "1000", "+600", false},
        {"-0", " 2", "12 ", "1e-400", false},
    };
    int applied = 0;
    for (const auto& f : forms) {
        SCOPED_TRACE(std::string(f.plotRefId) + " " + f.order + " " + f.ma + " " + f.mp);
        sink.clear();
        shell::showSettingsDialog(dialog, block);
        shell::PageFields edit;
        edit.checkBoxes = {{"BIG_FONT_CHECK", f.bigFonts ? 1 : 0}, {"UTC_LEGEND_CHECK", 0}};
        edit.texts = {
            {"PLOT_REF_ID", f.plotRefId}, {"MATH_DERIVATIVE_ORDER", f.order}, {"MATH_MA", f.ma}, {"MP_MOVAVER", f.mp}};
        host.putFields(edit);
        clickAndSettle(host, "ButtonOK");

        shell::SettingsForm form = shell::settingsFormFromCopy(block);
        form.BIG_FONT_CHECK = f.bigFonts;
        form.UTC_LEGEND_CHECK = false;
        form.PLOT_REF_ID = f.plotRefId;
        form.MATH_DERIVATIVE_ORDER = f.order;
        form.MATH_MA = f.ma;
        form.MP_MOVAVER = f.mp;
        // The program's model of the page: the script's result, then the
        // program's reading of it.
        const std::string result = shell::settingsFormResult(form);
        model::GeneralSettings parsed = block;
        const std::string refusal = shell::applySettingsResult(result, parsed);
        if (refusal.empty()) {
            ++applied;
            EXPECT_TRUE(sink.messages().empty());
            EXPECT_EQ(settingsChanges(view), applied);
            EXPECT_FALSE(host.visible());
            ASSERT_NE(dialog.settings().shownCopy(), nullptr);
            const model::GeneralSettings& copy = *dialog.settings().shownCopy();
            EXPECT_EQ(copy.PLOT_REF_ID, parsed.PLOT_REF_ID);
            EXPECT_EQ(copy.MATH_DERIVATIVE_ORDER, parsed.MATH_DERIVATIVE_ORDER);
            EXPECT_EQ(copy.MATH_MA, parsed.MATH_MA);
            EXPECT_EQ(copy.MP_MOVAVER, parsed.MP_MOVAVER);
            EXPECT_EQ(copy.BIG_FONT_CHECK, parsed.BIG_FONT_CHECK);
            EXPECT_EQ(copy.UTC_LEGEND_CHECK, 0);
            EXPECT_EQ(copy.ORBITS_CALC_CHECK, 1);                 // no element: passes through
            EXPECT_EQ(readText(host, "FIN_RES"), std::string());  // taken
        } else {
            ASSERT_EQ(sink.messages().size(), 1u);
            EXPECT_EQ(sink.messages()[0].text, refusal);
            EXPECT_EQ(sink.messages()[0].caption, "General Settings");
            EXPECT_EQ(settingsChanges(view), applied);  // the earlier result is not applied again
            EXPECT_TRUE(host.visible());
        }
    }
    EXPECT_EQ(applied, 2);  // "3 4 20 300" and "0 2 1000 +600"

    // Cancel hides and sends nothing.
    shell::showSettingsDialog(dialog, block);
    clickAndSettle(host, "ButtonCancel");
    EXPECT_FALSE(host.visible());
    EXPECT_EQ(settingsChanges(view), applied);
}

// The page opens on the settings as stored: another window saved
// MP_MOVAVER 123 and Clocks in Meters after this one started.
TEST(WebPageHost, PictureOfTheSettingsPageAndItsMappingTable) {
    WebPageHost host;
    RecordingView view;
    shell::GeneralSettingsForm dialog(host, view);
    testsupport::TempDir dir;
    platform::RegStore store(dir.write("registry.reg",
                                       "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n"
                                       "\"MP_MOVAVER\"=dword:0000007b\r\n\"CLOKS_METER_CHECK\"=dword:00000001\r\n")
                                 .string());
    auto workspace = std::make_unique<model::Workspace>();
    shell::ChannelSettingsSync channels(*workspace);
    shell::SettingsContext context{*workspace, store, channels, nullptr};
    workspace->settings.UTC_LEGEND_CHECK = 1;
    workspace->settings.XSIG_CHECK = 1;
    shell::showStoredSettings(dialog, context);
    EXPECT_EQ(evaluate(host, QStringLiteral("document.getElementById('MP_MOVAVER').value")).toString(), "123");
    EXPECT_TRUE(evaluate(host, QStringLiteral("document.getElementById('CLOKS_METER_CHECK').checked")).toBool());
    EXPECT_TRUE(evaluate(host, QStringLiteral("document.getElementById('UTC_LEGEND_CHECK').checked")).toBool());
    const QString display = QStringLiteral("document.getElementById('DIV_SIG_MAPPING').style.display");
    EXPECT_EQ(evaluate(host, display).toString(), "none");
    savePagePicture(host, QStringLiteral("general_settings_page.png"));

    // "Mapping table" shows the table and hides it again.
    const QString link = QStringLiteral("document.querySelector('a.toggle').click(), 0");
    evaluate(host, link);
    EXPECT_EQ(evaluate(host, display).toString(), "block");
    savePagePicture(host, QStringLiteral("general_settings_mapping.png"));
    evaluate(host, link);
    EXPECT_EQ(evaluate(host, display).toString(), "none");
}

}  // namespace
}  // namespace app
