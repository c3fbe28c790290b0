#pragma once
// Waits on the HTML page host for the Qt WebEngine tests: answers of the
// program's operations and scripts, settled clicks, and pictures of a page.
// Each wait is an event loop that ends on the host's answer.

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/web_page_bridge.h"
#include "app/web_page_host.h"

namespace apptest {

using app::WebPageBridge;
using app::WebPageHost;

inline constexpr int kTimeoutMs = 30000;

// The element's text once the host answers.
inline std::optional<std::string> readText(WebPageHost& host, std::string_view id) {
    std::optional<std::string> text;
    QEventLoop loop;
    host.readElementText(id, [&](std::optional<std::string> t) {
        text = std::move(t);
        loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return text;
}

// A script's value in the page once the host answers.
inline QVariant evaluate(WebPageHost& host, const QString& script) {
    QVariant value;
    bool answered = false;
    QEventLoop loop;
    host.runScript(script, [&](const QVariant& v) {
        value = v;
        answered = true;
        loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(answered) << script.toStdString();
    return value;
}

// Clicks the element and waits until its bound handler has run and the
// operations it queued have been answered.
inline void clickAndSettle(WebPageHost& host, std::string_view id) {
    QSignalSpy handled(&host.bridge(), &WebPageBridge::clickHandled);
    host.click(id);
    ASSERT_TRUE(handled.wait(kTimeoutMs)) << id;
    evaluate(host, QStringLiteral("0"));
}

// A script's value in the page's own world (its scripts' variables), once
// the page has loaded.
inline QVariant evaluateInPage(WebPageHost& host, const QString& script) {
    evaluate(host, QStringLiteral("0"));  // the page stands
    QVariant value;
    bool answered = false;
    QEventLoop loop;
    host.webView()->page()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& v) {
        value = v;
        answered = true;
        loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(answered) << script.toStdString();
    return value;
}

// Runs the event loop for a while (the renderer draws, the page's timers run).
inline void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Whether every pixel of the picture has one colour (a page not drawn yet).
inline bool isOneColour(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] != first) return false;
    }
    return true;
}

// The view's picture once the renderer has drawn the page: on a busy
// machine the first paint of a fresh page can come seconds after it has
// loaded, and a grab before it is blank. Waits at most kTimeoutMs.
inline QImage grabDrawnPage(WebPageHost& host) {
    QImage image;
    for (int waited = 0; waited < kTimeoutMs; waited += 300) {
        pause(waited == 0 ? 600 : 300);
        image = host.webView()->grab().toImage();
        if (!isOneColour(image)) break;
    }
    return image;
}

// Writes the page whole, its height grown to the content, as a PNG.
inline void savePagePicture(WebPageHost& host, const QString& name) {
    const int height = evaluate(host, QStringLiteral("document.documentElement.scrollHeight")).toInt();
    ASSERT_GT(height, 300);
    host.resize(host.width(), height);
    // The renderer draws the new size.
    evaluate(host, QStringLiteral("window.innerHeight"));
    const QImage image = grabDrawnPage(host);
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(image.save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR "/") + name));
}

}  // namespace apptest
