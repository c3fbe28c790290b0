#pragma once
// Helpers for the tests that run the real window offscreen.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/reg_store.h"

namespace apptest {

// Writes `text` as the settings store the program reads at start (inside
// the folders of a ScopedXdgFolders); returns its path, empty when it
// can't be written.
inline std::filesystem::path writeSettingsStore(const char* text) {
    const std::filesystem::path path = platform::defaultRegStorePath().value();
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return {};
    const bool written = std::fputs(text, f) >= 0;
    return std::fclose(f) == 0 && written ? path : std::filesystem::path{};
}

// Points XDG_DATA_HOME and XDG_CONFIG_HOME into a temporary folder for the
// object's lifetime, so the program's store and settings start empty.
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
inline bool runUntil(const std::function<bool()>& done, const std::function<void()>& step, int timeoutMs) {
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

// Runs `act` on each modal dialog that shows while `run` runs (polled every 10 ms).
inline void withModals(const std::function<void()>& run, const std::function<void(QWidget*)>& act) {
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) act(modal);
    });
    poll.start();
    run();
}

// Answers every message box with OK while it lives, keeping its caption,
// text and icon; the first is pictured as `picture` under the test output.
struct MessageBoxAnswerer {
    explicit MessageBoxAnswerer(const char* picture) {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this, picture] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            if (texts.empty()) {
                QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
                box->grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/" + picture);
            }
            texts.push_back(box->text().toStdString());
            captions.push_back(box->windowTitle().toStdString());
            icons.push_back(box->icon());
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();
    }
    QTimer poll;
    std::vector<std::string> texts, captions;
    std::vector<QMessageBox::Icon> icons;
};

}  // namespace apptest
