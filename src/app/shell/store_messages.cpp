#include "app/shell/store_messages.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/shell/general_settings.h"
#include "app/shell/ref_points.h"
#include "platform/reg_text.h"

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

// A key path read from a damaged line ("?" for each byte that could not be
// shown) that may be `key`: each "?" one byte of it, or bytes that are not
// in it at all (a zero byte put in).
bool mayBeKey(std::string_view shown, std::string_view key) {
    if (shown.size() == key.size()) {
        for (std::size_t i = 0; i < key.size(); ++i)
            if (shown[i] != '?' && !platform::regNamesEqual(shown.substr(i, 1), key.substr(i, 1))) return false;
        return true;
    }
    std::string without(shown);
    std::erase(without, '?');
    return platform::regNamesEqual(without, key);
}

bool isPointSection(const platform::RegLeftOutSection& section) {
    const std::string parent = std::string(kRefPointsKeyPath) + "\\";
    if (section.path.size() > parent.size() && mayBeKey(section.path.substr(0, parent.size()), parent)) return true;
    const auto has = [&](std::string_view name) {
        return std::any_of(section.values.begin(), section.values.end(),
                           [&](const platform::RegValue& v) { return platform::regNamesEqual(v.name, name); });
    };
    return has("x") && has("y") && has("z");
}

// "A, B and C".
std::string namesText(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i].empty() ? "@" : names[i];
    }
    return text;
}

// As many names as a message lists (every setting); the rest counted.
constexpr std::size_t kListedNames = 32;

std::string someNames(std::vector<std::string> names, std::string_view quote) {
    // Each once: two sections run together hold their names twice.
    std::unordered_set<std::string> seen;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (seen.insert(names[i]).second) {
            if (kept != i) names[kept] = std::move(names[i]);
            ++kept;
        }
    names.resize(kept);
    const std::size_t more = names.size() > kListedNames ? names.size() - kListedNames : 0;
    names.resize(names.size() - more);
    for (std::string& n : names) n = std::string(quote) + n + std::string(quote);
    if (more > 0) names.push_back(std::to_string(more) + " more");
    return namesText(names);
}

// The names of what a section left out held: its points, its settings and
// its other values.
void sortNames(const platform::RegLeftOutSection& section, std::vector<std::string>& points,
               std::vector<std::string>& settings, std::vector<std::string>& others) {
    const bool settingsKey = mayBeKey(section.path, kSettingsKeyPath);
    const std::size_t pointsBefore = points.size();
    for (const platform::RegValue& v : section.values) {
        if (platform::regNamesEqual(v.name, "name") && v.type == platform::RegType::String && !settingsKey) {
            points.push_back(v.data);
        } else if (settingsKey || isSettingName(v.name)) {
            settings.push_back(v.name);
        } else {
            others.push_back(v.name);
        }
    }
    // A point's key without its name: the key names it.
    if (points.size() == pointsBefore && !section.path.empty() && isPointSection(section))
        points.push_back(section.path.substr(section.path.rfind('\\') + 1));
}

// What one section left out whole held: its points, its settings or its
// values; `named` tells whether that is a point or a setting.
std::string sectionTouches(const platform::RegLeftOutSection& section, bool& named) {
    std::vector<std::string> points, settings, others;
    sortNames(section, points, settings, others);
    named = !points.empty() || !settings.empty();
    std::vector<std::string> parts;
    if (!points.empty()) {
        const bool one = points.size() == 1;
        std::string text = (one ? "reference point " : "reference points ") + someNames(points, "'") +
                           (one ? " is" : " are") + " not listed";
        if (section.repeatsLine != 0 && !section.bothLeftOut)
            text += "; the point of line " + std::to_string(section.repeatsLine) + " is";
        parts.push_back(std::move(text));
    }
    if (!settings.empty()) {
        const bool one = settings.size() == 1;
        std::string text =
            (one ? "the setting " : "the settings ") + someNames(settings, "") + (one ? " is" : " are") + " not read";
        if (section.repeatsLine != 0 && !section.bothLeftOut) {
            text += "; those of line " + std::to_string(section.repeatsLine) + " are";
        } else {
            text += one ? ": it keeps its default" : ": they keep their defaults";
        }
        parts.push_back(std::move(text));
    }
    // A point's own values are said with it.
    if (points.empty() && !others.empty()) {
        const bool one = others.size() == 1;
        std::string text =
            (one ? "the value " : "the values ") + someNames(others, "") + (one ? " is" : " are") + " not read";
        if (section.repeatsLine != 0 && !section.bothLeftOut)
            text += "; those of line " + std::to_string(section.repeatsLine) + " are";
        parts.push_back(std::move(text));
    }
    if (parts.empty()) return "it holds no value";
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
    return text;
}

// Each section left out whole: its lines, its key and what it held.
void appendSections(std::string& text, const std::vector<platform::RegLeftOutSection>& sections) {
    // As many as the lines listed; the rest counted.
    const std::size_t listed = std::min(sections.size(), platform::RegLenientRead::kListedProblems);
    for (const platform::RegLeftOutSection& s : std::span(sections).first(listed)) {
        bool named = false;
        const std::string touches = sectionTouches(s, named);
        // A damaged line alone, of no point or setting, is said by its problem.
        if (s.afterDamage && s.path.empty() && s.firstLine == s.lastLine && !named) continue;
        const std::string key = s.afterDamage ? s.path.empty() ? "of no key: they follow a damaged line"
                                                               : "key " + s.path + " joined to a damaged line"
                                              : "key " + s.path;
        text += s.firstLine == s.lastLine ? "\nLine " + std::to_string(s.firstLine) + " (" + key + ") was"
                                          : "\nLines " + std::to_string(s.firstLine) + "-" +
                                                std::to_string(s.lastLine) + " (" + key + ") were";
        text += " left out whole";
        if (s.repeatsLine != 0)
            text += ", as a key written before on line " + std::to_string(s.repeatsLine) +
                    (s.otherCase ? " in another letter case" : "") +
                    (s.bothLeftOut ? ", with other values: neither is read" : "");
        if (s.writtenAgainOn != 0)
            text += ", as its key is written again on line " + std::to_string(s.writtenAgainOn) + " with other values";
        text += ": " + touches + ".";
    }
    if (sections.size() > listed) {
        text += "\nAnd " + std::to_string(sections.size() - listed) + " more sections were left out whole";
        // The points and settings they hold are named all the same; a point
        // of a key written before is listed or named there.
        std::vector<std::string> points, settings, others;
        for (const platform::RegLeftOutSection& s : std::span(sections).subspan(listed)) {
            std::vector<std::string> its;
            sortNames(s, its, settings, others);
            if (s.repeatsLine == 0 || s.bothLeftOut) points.insert(points.end(), its.begin(), its.end());
        }
        if (!points.empty())
            text +=
                std::string(", holding reference point") + (points.size() == 1 ? " " : "s ") + someNames(points, "'");
        if (!settings.empty())
            text += std::string(points.empty() ? ", holding" : " and") + " the setting" +
                    (settings.size() == 1 ? " " : "s ") + someNames(settings, "");
        text += ".";
    }
}

// Values of a key that are not its own: settings outside the settings key,
// a point's name outside a point's key, as a key line lost whole leaves them
// in the section above, or a key path damaged in place. One line each.
std::vector<std::string> strayValues(const platform::RegDocument& doc) {
    std::vector<std::string> out;
    for (const platform::RegKey& k : doc.keys()) {
        const std::string_view below = platform::regtext::belowKey(k.path, kRefPointsKeyPath);
        const bool pointKey = !below.empty() && below.find('\\') == std::string_view::npos;
        const bool settingsKey = platform::regNamesEqual(k.path, kSettingsKeyPath);
        std::vector<std::string> settings;
        const std::string* name = nullptr;
        for (const platform::RegKey::Entry& e : k.entries) {
            if (e.comment) continue;
            const std::string& n = e.value.name;
            if (!settingsKey && isSettingName(n)) settings.push_back(n);
            if (platform::regNamesEqual(n, "name") && e.value.type == platform::RegType::String) name = &e.value.data;
        }
        const std::string where = "Key " + k.path + " (line " + std::to_string(k.line) + ") holds ";
        // Only a point's key holds a "name" in the store.
        if (!pointKey && name != nullptr)
            out.push_back(where + "reference point '" + *name + "', which is not listed: its key line may be lost.");
        if (!settings.empty())
            out.push_back(where + (settings.size() == 1 ? "the setting " : "the settings ") + someNames(settings, "") +
                          (settings.size() == 1 ? ", which is not read: it keeps its default"
                                                : ", which are not read: they keep their defaults") +
                          "; their key line may be lost.");
    }
    return out;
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
    const std::vector<std::string> strays = strayValues(load.document);
    if (!damaged && badValues.empty() && faults.unlistedCount == 0 && strays.empty()) return {};
    std::string text(kSettingsCorruptedText);
    text += "\n\nFile: " + store.path();
    appendLines(text, load, badValues);
    text += '\n';
    // A line left out may have been any setting or any value of a point: only the lines are counted.
    if (load.linesLeftOut > 0) {
        text += "\n" + std::to_string(load.linesLeftOut) + (load.linesLeftOut == 1 ? " line was" : " lines were") +
                " left out; every other line was read.";
        appendSections(text, load.sectionsLeftOut);
    } else if (damaged) {
        text += faults.unlistedCount == 0 && strays.empty() ? "\nEvery setting and reference point was read."
                                                            : "\nEvery line was read.";
    }
    appendPointFaults(text, faults);
    const std::size_t listed = std::min(strays.size(), platform::RegLenientRead::kListedProblems);
    for (const std::string& line : std::span(strays).first(listed)) text += "\n" + line;
    if (strays.size() > listed)
        text += "\nAnd " + std::to_string(strays.size() - listed) + " more keys hold values not their own.";
    // A point that is not listed stays as it is in the file: a save need not keep it.
    if (!damaged && badValues.empty()) return text;
    const std::string keepAt = damaged ? load.keepPath : store.keepPath();
    if (keepAt.empty()) {
        text += "\nNo name beside the file is free to keep it: it is not replaced until its kept copies (";
        text += store.path() + ".bak ...) are moved away.";
    } else {
        text += "\nBefore the next save the file is kept as " + keepAt + ".";
        if (!load.sectionsLeftOut.empty())
            text += "\nThe sections left out are not written again: they stay in that copy.";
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
