// The reference-point database at scale: a REGEDIT4 file of 256,000 points
// imported into an empty store (its read-and-check and apply steps), the list
// read back as the database dialog reloads it, the settings read at start-up
// from a store that also holds 8,000 points, and the same import through the
// database dialog on the offscreen platform while a 10 ms timer ticks on the
// window thread, then once more into the store that now holds every point:
// each of them meets its own name and the conflict dialog, answered with
// Replace, lists them. Then Add New of one more point and its Delete in the
// dialog's database of every point, and the same file imported once more
// keeping both of each pair, which would outgrow the store and is refused.
// The last line holds the figures as key=value: seconds of the import steps,
// of the read-back and of the start-up read, the longest the window went
// without a tick during each of the dialog's imports, its Add New and its
// Delete, and the seconds until the oversized import was refused.
//
//   ref_points

#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/reference_dialogs.h"
#include "app/shell/general_settings.h"
#include "app/shell/ref_points.h"
#include "app/shell/ref_points_import.h"
#include "app/shell/settings_page.h"
#include "bench_util.h"
#include "model/workspace.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"

namespace {

constexpr int kImportPoints = 256'000;
constexpr int kStartupPoints = 8'000;

// A database file as an export writes it: one key per point, five values.
std::string databaseFile(int points) {
    std::string text = "REGEDIT4\r\n\r\n";
    char block[512];
    for (int k = 0; k < points; ++k) {
        const double x = 4027894.0 + k * 0.125, y = 307045.5 - k * 0.25, z = 4919474.75 + k;
        std::snprintf(block, sizeof block,
                      "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Pillar %05d]\r\n"
                      "\"name\"=\"Pillar %05d\"\r\n\"x\"=\"%.6f\"\r\n\"y\"=\"%.6f\"\r\n\"z\"=\"%.6f\"\r\n"
                      "\"txt\"=\"survey %d\"\r\n\r\n\r\n",
                      k, k, x, y, z, k % 97);
        text += block;
    }
    return text;
}

bool writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

struct Timed {
    double seconds = 0;
    bool ok = false;
};

// The two steps of an import: reading and checking the file, then applying it.
struct TimedImport {
    Timed plan, apply;
};

TimedImport timeImport(const platform::RegStore& store, const std::string& file) {
    TimedImport t;
    auto t0 = std::chrono::steady_clock::now();
    shell::RefPointsImportPlan plan = shell::planRefPointsImport(store, file);
    t.plan = {bench::secondsSince(t0), !plan.error && plan.conflicts.empty()};
    t0 = std::chrono::steady_clock::now();
    t.apply = {0, !shell::applyRefPointsImport(store, plan, shell::RefPointsConflictChoice::Replace)};
    t.apply.seconds = bench::secondsSince(t0);
    return t;
}

Timed timeReadBack(const platform::RegStore& store, std::size_t expected) {
    const auto t0 = std::chrono::steady_clock::now();
    const shell::RefPointList list = shell::readRefPoints(store);
    return {bench::secondsSince(t0), list.points.size() == expected};
}

// A store of points and the settings, then the settings read as the view starts.
Timed timeStartup(platform::RegStore& store, const std::string& file) {
    if (shell::importRefPointsFile(store, file, shell::RefPointsConflictChoice::Replace)) return {};
    auto workspace = std::make_unique<model::Workspace>();
    shell::ChannelSettingsSync channels(*workspace);
    shell::SettingsContext context{*workspace, store, channels, nullptr};
    // The settings page applied with every value it shows changed from zero.
    shell::SettingsEdit edit{model::GeneralSettings{}, workspace->settings};
    for (const shell::SettingsResultKey& key : shell::kSettingsResultKeys) {
        if (key.u8Field != nullptr) edit.shown.*key.u8Field = 0;
        if (key.u32Field != nullptr) edit.shown.*key.u32Field = 0;
    }
    if (shell::saveSettings(context, &edit) != 1) return {};
    const auto t0 = std::chrono::steady_clock::now();
    const shell::SettingsLoad outcome = shell::startSettings(context);
    return {bench::secondsSince(t0), outcome == shell::SettingsLoad::Loaded};
}

// The program's windows with the file dialog answered, and the conflict
// dialog shown and answered with Replace.
struct FileUi : shell::RefDialogsUi {
    app::QtRefDialogsUi windows{nullptr};
    std::string file;
    std::size_t conflicts = 0;
    bool runRefPoints(shell::RefPointsForm&) override { return false; }
    bool runAddNewRefPoint(shell::AddNewRefPointForm&) override { return false; }
    std::optional<shell::RefPointsConflictChoice> runImportConflicts(const shell::ImportConflictsForm& d) override {
        conflicts = d.conflicts.size();
        QTimer::singleShot(0, [] {
            if (auto* dialog = dynamic_cast<app::ImportConflictsDialog*>(QApplication::activeModalWidget()))
                dialog->replaceButton()->click();
        });
        return windows.runImportConflicts(d);
    }
    void runWork(const std::function<void()>& work) override { windows.runWork(work); }
    std::optional<std::string> chooseFile(const shell::FileDialogRequest&) override { return file; }
};

// The longest the window thread went without a tick of a 10 ms timer while
// `step` ran on it, in milliseconds.
template <class Step>
double longestHoldMs(const Step& step) {
    QElapsedTimer sinceTick;
    double longestMs = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestMs = std::max(longestMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    tick.start();
    sinceTick.start();
    QTimer::singleShot(0, [&] {
        step();
        QTimer::singleShot(20, [] { QApplication::quit(); });
    });
    QApplication::exec();
    return std::max(longestMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
}

// "Import" in the database dialog; the longest gap between two ticks of the
// window thread, in milliseconds, and whether every point came in (and met
// its own name as many times as asked).
Timed windowImport(const platform::RegStore& store, const std::string& file, int points, std::size_t conflicts) {
    shell::RefPointsForm form(store);
    FileUi ui;
    ui.file = file;
    app::RefPointsDialog dialog(form, ui);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // The click returns once the import is applied and the list filled.
    const double longestMs = longestHoldMs([&] { dialog.importButton()->click(); });
    return {longestMs, form.rows().size() == static_cast<std::size_t>(points) && ui.conflicts == conflicts};
}


// The new point's dialog answered with OK.
struct AddNewUi : shell::RefDialogsUi {
    app::QtRefDialogsUi windows{nullptr};
    bool runRefPoints(shell::RefPointsForm&) override { return false; }
    bool runAddNewRefPoint(shell::AddNewRefPointForm& d) override {
        d.name = "Benchmark pillar";
        d.x = "4027894.125";
        d.y = "307045.5";
        d.z = "4919474.75";
        d.comment = "added";
        return true;
    }
    std::optional<shell::RefPointsConflictChoice> runImportConflicts(const shell::ImportConflictsForm&) override {
        return std::nullopt;
    }
    void runWork(const std::function<void()>& work) override { windows.runWork(work); }
    std::optional<std::string> chooseFile(const shell::FileDialogRequest&) override { return std::nullopt; }
};

// "Add New" of one point in the open database dialog, then "Delete" of its
// row from the dialog's menu (each refills the list): the longest hold of
// each, and whether the list grew by one and shrank back.
struct AddDelete {
    Timed add, remove;
};

AddDelete windowAddDelete(const platform::RegStore& store, int points) {
    shell::RefPointsForm form(store);
    AddNewUi ui;
    app::RefPointsDialog dialog(form, ui);
    dialog.show();
    // Shown and painted before the click.
    longestHoldMs([] {});
    AddDelete out;
    out.add.seconds = longestHoldMs([&] { dialog.addButton()->click(); });
    out.add.ok = form.rows().size() == static_cast<std::size_t>(points) + 1;
    // The new row selected, then "Delete" of the dialog's menu.
    int selected = 0;
    const QAbstractItemModel& rows = *dialog.list()->model();
    for (int k = 0; k < rows.rowCount(); ++k)
        if (rows.index(k, 0).data().toString() == QStringLiteral("Benchmark pillar")) {
            dialog.list()->selectionModel()->select(rows.index(k, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
            ++selected;
        }
    QMenu* menu = dialog.makeContextMenu();
    QAction* remove = nullptr;
    if (menu != nullptr)
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Delete")) remove = action;
    if (remove != nullptr) out.remove.seconds = longestHoldMs([&] { remove->trigger(); });
    out.remove.ok = selected == 1 && remove != nullptr && form.rows().size() == static_cast<std::size_t>(points);
    delete menu;
    return out;
}

// The file imported again into the store that holds it, keeping both of
// each pair: twice the points, past what the store may hold.
Timed oversizedImport(const platform::RegStore& store, const std::string& file) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::optional<shell::RefPointsImportError> error =
        shell::importRefPointsFile(store, file, shell::RefPointsConflictChoice::KeepBoth);
    return {bench::secondsSince(t0), error && error->kind == shell::RefPointsImportError::Kind::StoreTooLarge};
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/ref_points_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path dir = pattern;
    const fs::path bigFile = dir / "points16k.reg", smallFile = dir / "points8k.reg";
    if (!writeFile(bigFile, databaseFile(kImportPoints)) || !writeFile(smallFile, databaseFile(kStartupPoints))) {
        fs::remove_all(dir);
        return 1;
    }

    const platform::RegStore importStore((dir / "import" / "registry.reg").string());
    const TimedImport imported = timeImport(importStore, bigFile.string());
    const Timed readBack = timeReadBack(importStore, kImportPoints);
    platform::RegStore startupStore((dir / "startup" / "registry.reg").string());
    const Timed startup = timeStartup(startupStore, smallFile.string());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scopedSink(sink);
    const platform::RegStore windowStore((dir / "window" / "registry.reg").string());
    const Timed window = windowImport(windowStore, bigFile.string(), kImportPoints, 0);
    const Timed conflicts = windowImport(windowStore, bigFile.string(), kImportPoints, kImportPoints);
    const AddDelete addDelete = windowAddDelete(windowStore, kImportPoints);
    const Timed oversized = oversizedImport(windowStore, bigFile.string());
    fs::remove_all(dir);
    if (!imported.plan.ok || !imported.apply.ok || !readBack.ok || !startup.ok || !window.ok || !conflicts.ok ||
        !addDelete.add.ok || !addDelete.remove.ok || !oversized.ok)
        return 1;
    std::printf(
        "import_seconds=%.3f plan_seconds=%.3f apply_seconds=%.3f readback_seconds=%.3f startup_seconds=%.3f "
        "window_longest_hold_ms=%.0f conflict_window_longest_hold_ms=%.0f add_new_longest_hold_ms=%.0f "
        "delete_longest_hold_ms=%.0f oversized_import_refused_seconds=%.3f points=%d startup_points=%d\n",
        imported.plan.seconds + imported.apply.seconds, imported.plan.seconds, imported.apply.seconds, readBack.seconds,
        startup.seconds, window.seconds, conflicts.seconds, addDelete.add.seconds, addDelete.remove.seconds,
        oversized.seconds, kImportPoints, kStartupPoints);
    return 0;
}
