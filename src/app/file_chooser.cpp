#include "app/file_chooser.h"

#include <QFileDialog>

#include "app/dialog_parts.h"
#include "app/path_text.h"

namespace app {

std::optional<std::string> QtFileChooser::chooseFile(const shell::FileDialogRequest& request) {
    using Mode = shell::FileDialogRequest::Mode;
    QFileDialog dialog(parent_, fromView(request.title));
    // The widget dialog, so that the patterns are matched as written.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(fromView(request.filter));
    switch (request.mode) {
        case Mode::Open: dialog.setFileMode(QFileDialog::ExistingFile); break;
        case Mode::OpenOrNew: dialog.setFileMode(QFileDialog::AnyFile); break;
        case Mode::Save:
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setAcceptMode(QFileDialog::AcceptSave);  // asks before it overwrites
            break;
    }
    if (!request.defaultName.empty()) dialog.selectFile(fromView(request.defaultName));
    noteUnusableNames(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::string() : pathBytes(chosen.front());
}

}  // namespace app
