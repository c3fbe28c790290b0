#include "app/shell/store_messages.h"

#include <algorithm>
#include <filesystem>

#include "app/shell/general_settings.h"
#include "app/shell/ref_points.h"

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

// "Reference point 'Beta' (line 10)".
std::string pointNamed(const RefPointFault& f) {
    std::string text = "Reference point '" + f.point + "'";
    if (f.line != 0) text += " (line " + std::to_string(f.line) + ")";
    return text;
}

// The points a reload leaves out of the list, and those it lists without
// their comment, one line each; the rest counted.
void appendPointFaults(std::string& text, const RefPointFaults& faults) {
    for (const RefPointFault& f : faults.unlisted) text += "\n" + pointNamed(f) + " is not listed: " + f.reason + ".";
    if (faults.unlistedCount > faults.unlisted.size())
        text += "\nAnd " + std::to_string(faults.unlistedCount - faults.unlisted.size()) +
                " more reference points are not listed.";
    for (const RefPointFault& f : faults.commentLost) text += "\n" + pointNamed(f) + " is listed without its comment.";
    if (faults.commentLostCount > faults.commentLost.size())
        text += "\nAnd " + std::to_string(faults.commentLostCount - faults.commentLost.size()) +
                " more reference points are listed without their comment.";
}

}  // namespace

std::string storeDamageText(const RegStore& store, const RegStore::Load& load,
                            const std::vector<BadStoreValue>& badValues) {
    if (load.state == RegStore::State::Unreadable)
        return "The settings file can't be read: " + load.error +
               ".\nThe default settings are used and no reference point is listed; the file is not replaced "
               "while it can't be read.";
    const bool damaged = load.state == RegStore::State::Damaged;
    // A comment counts as lost only where lines were: elsewhere a point may simply have none.
    const RefPointFaults faults = findRefPointFaults(load.document, damaged && load.linesLeftOut > 0);
    if (!damaged && badValues.empty() && faults.unlistedCount == 0) return {};
    std::string text(kSettingsCorruptedText);
    text += "\n\nFile: " + store.path();
    appendLines(text, load, badValues);
    text += '\n';
    // A line left out may have been any setting or any value of a point: only the lines are counted.
    if (load.linesLeftOut > 0) {
        text += "\n" + std::to_string(load.linesLeftOut) + (load.linesLeftOut == 1 ? " line was" : " lines were") +
                " left out; every other line was read.";
    } else if (damaged) {
        text += faults.unlistedCount == 0 ? "\nEvery setting and reference point was read." : "\nEvery line was read.";
    }
    appendPointFaults(text, faults);
    // A point that is not listed stays as it is in the file: a save need not keep it.
    if (!damaged && badValues.empty()) return text;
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
