#include "app/shell/store_messages.h"

#include <algorithm>
#include <filesystem>

#include "app/shell/general_settings.h"

namespace shell {

namespace {

using platform::RegStore;

// The file's problems and the bad values, one line each, in line order.
void appendLines(std::string& text, const RegStore::Load& load, const std::vector<BadStoreValue>& badValues) {
    std::vector<BadStoreValue> lines;
    for (const platform::RegLineProblem& p : load.problems) lines.push_back({p.line, p.reason});
    lines.insert(lines.end(), badValues.begin(), badValues.end());
    std::stable_sort(lines.begin(), lines.end(),
                     [](const BadStoreValue& a, const BadStoreValue& b) { return a.line < b.line; });
    for (const BadStoreValue& l : lines) {
        text += '\n';
        if (l.line != 0) text += "Line " + std::to_string(l.line) + ": ";
        text += l.text;
        text += '.';
    }
    if (load.problemCount > load.problems.size())
        text += "\nAnd " + std::to_string(load.problemCount - load.problems.size()) + " more lines like these.";
}

}  // namespace

std::string storeDamageText(const RegStore& store, const RegStore::Load& load,
                            const std::vector<BadStoreValue>& badValues) {
    if (load.state == RegStore::State::Unreadable)
        return "The settings file can't be read: " + load.error +
               ".\nThe default settings are used and no reference point is listed; the file is not replaced "
               "while it can't be read.";
    const bool damaged = load.state == RegStore::State::Damaged;
    if (!damaged && badValues.empty()) return {};
    std::string text(kSettingsCorruptedText);
    text += "\n\nFile: " + store.path();
    appendLines(text, load, badValues);
    text += '\n';
    if (load.linesLeftOut > 0) {
        text += "\n" + std::to_string(load.linesLeftOut) + (load.linesLeftOut == 1 ? " line was" : " lines were") +
                " left out; every other setting and reference point was read.";
    } else if (damaged) {
        text += "\nEvery setting and reference point was read.";
    }
    const std::string keepAt = damaged ? load.keepPath : store.keepPath();
    if (keepAt.empty()) {
        text += "\nNo name beside the file is free to keep it: it is not replaced until its kept copies (";
        text += store.path() + ".bak ...) are moved away.";
    } else {
        text += "\nBefore the next save the file is kept as " + keepAt + ".";
    }
    return text;
}

std::string storeFolderText(const RegStore& store) {
    const std::optional<std::string> problem = store.folderProblem();
    if (!problem) return {};
    std::string text;
    if (store.path().empty()) {
        text = "There is no settings folder: neither XDG_CONFIG_HOME nor HOME is an absolute path.";
    } else {
        text = "The settings folder " + std::filesystem::path(store.path()).parent_path().string();
        if (!store.folderOrigin().empty()) text += " (" + store.folderOrigin() + ")";
        text += " can't be written: " + *problem + ".";
    }
    return text + "\nSettings and reference points can't be saved.";
}

std::string saveFailureText(std::string_view text, std::string_view reason) {
    std::string out(text);
    out += '\n';
    out += reason;
    return out;
}

}  // namespace shell
