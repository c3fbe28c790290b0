/*
 * Plays an HTML page in memory, so that a test can drive page code without a browser. A small tag
 * scanner turns HTML text into a map of elements by id, and the page object then reads and edits
 * that map. Operations on the content, and clicks, pass through run(), which queues them until
 * finishLoading() and runs them at once from then on. Registering handlers and scripts, loading,
 * showing and hiding take effect immediately. The log gets its entries when an operation runs, so
 * a queued one appears there only after loading has finished.
 */
#include "support/recording_html_page.h"

#include <utility>

namespace testsupport {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerText(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The few character references the pages use in attribute values.
std::string decodeReferences(std::string_view s) {
    static constexpr std::pair<std::string_view, char> kRefs[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    // One pass over the text: decoded output is not looked at again, so "&amp;lt;" gives "&lt;"
    // and not "<". A reference outside the table is copied as it stands.
    for (std::size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == '&') {
            for (const auto& [ref, c] : kRefs) {
                if (s.substr(i, ref.size()) == ref) {
                    out += c;
                    i += ref.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += s[i++];
    }
    return out;
}

// The attributes of a start tag, names in lower case; `s` starts after the
// tag name and is left after the ">".
std::map<std::string, std::string> readAttributes(std::string_view& s) {
    std::map<std::string, std::string> attrs;
    std::size_t i = 0;
    while (i < s.size() && s[i] != '>') {
        if (isBlank(s[i]) || s[i] == '/') {
            ++i;
            continue;
        }
        const std::size_t nameStart = i;
        while (i < s.size() && !isBlank(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/') ++i;
        std::string name = lowerText(s.substr(nameStart, i - nameStart));
        // A stray "=" with no name before it ends up here; without the step forward the loop would
        // stay on it forever.
        if (name.empty()) {
            ++i;
            continue;
        }
        while (i < s.size() && isBlank(s[i])) ++i;
        std::string value;
        // An attribute without "=" keeps an empty value but is still entered, which is what lets a
        // bare "checked" be found.
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && isBlank(s[i])) ++i;
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                const char quote = s[i++];
                const std::size_t end = s.find(quote, i);
                // A quoted value may contain ">" without ending the tag. If the closing quote is
                // missing, the value takes the rest of the text.
                const std::size_t stop = end == std::string_view::npos ? s.size() : end;
                value = decodeReferences(s.substr(i, stop - i));
                i = stop == s.size() ? stop : stop + 1;
            } else {
                const std::size_t start = i;
                while (i < s.size() && !isBlank(s[i]) && s[i] != '>') ++i;
                value = decodeReferences(s.substr(start, i - start));
            }
        }
        // emplace leaves an existing entry alone, so the first of a repeated attribute counts.
        attrs.emplace(std::move(name), std::move(value));
    }
    s.remove_prefix(i < s.size() ? i + 1 : s.size());
    return attrs;
}

}  // namespace

std::map<std::string, PageElement> pageElementsById(std::string_view html) {
    std::map<std::string, PageElement> elements;
    while (!html.empty()) {
        const std::size_t lt = html.find('<');
        if (lt == std::string_view::npos) break;
        html.remove_prefix(lt + 1);
        if (html.starts_with("!--")) {
            const std::size_t end = html.find("-->");
            html.remove_prefix(end == std::string_view::npos ? html.size() : end + 3);
            continue;
        }
        std::size_t n = 0;
        while (n < html.size() && isNameChar(html[n])) ++n;
        // End tags and declarations such as "<!DOCTYPE" have no name character after "<"; the scan
        // goes on from there to the next "<".
        if (n == 0) continue;
        const std::string tag = lowerText(html.substr(0, n));
        html.remove_prefix(n);
        const std::map<std::string, std::string> attrs = readAttributes(html);
        // Script and style texts hold no elements.
        if (tag == "script" || tag == "style") {
            const std::string close = "</" + tag;
            std::size_t end = std::string_view::npos;
            // Compares in lower case at each position, so "</SCRIPT>" ends the text too. The end
            // tag itself is left in place and the next round passes over it as a tag without a
            // name.
            for (std::size_t i = 0; i + close.size() <= html.size(); ++i) {
                if (lowerText(html.substr(i, close.size())) == close) {
                    end = i;
                    break;
                }
            }
            html.remove_prefix(end == std::string_view::npos ? html.size() : end);
        }
        const auto id = attrs.find("id");
        if (id == attrs.end() || id->second.empty() || elements.contains(id->second)) continue;
        PageElement e;
        e.tag = tag;
        if (tag == "input") {
            const auto type = attrs.find("type");
            // A missing type counts as text. Other types, such as "button", stay Kind::Other but
            // still get their value below.
            const std::string t = type == attrs.end() ? "text" : lowerText(type->second);
            if (t == "checkbox") {
                e.kind = PageElement::Kind::CheckBox;
                e.checked = attrs.contains("checked");
            } else if (t == "text") {
                e.kind = PageElement::Kind::TextInput;
            }
            if (const auto v = attrs.find("value"); v != attrs.end()) e.value = v->second;
        }
        if (const auto style = attrs.find("style"); style != attrs.end()) {
            // Blanks are dropped and case is folded before the search, so "Display : None" is
            // recognised as well.
            std::string compact;
            for (const char c : lowerText(style->second))
                if (!isBlank(c)) compact += c;
            e.hidden = compact.find("display:none") != std::string::npos;
        }
        elements.emplace(id->second, std::move(e));
    }
    return elements;
}

RecordingHtmlPage::RecordingHtmlPage(std::string html) : elements_(pageElementsById(html)) {}

// Only records the name: the elements were already built from the constructor's HTML, and the
// loaded state is left as it is.
void RecordingHtmlPage::load(std::string_view resource) {
    resource_ = resource;
    log_.push_back("load " + resource_);
}

void RecordingHtmlPage::show() {
    visible_ = true;
    ++showCount_;
    log_.push_back("show");
}

void RecordingHtmlPage::hide() {
    visible_ = false;
    log_.push_back("hide");
}

// The pointer leads into the map's own node, so it stays valid when other elements are added
// later. An unknown id gives nullptr.
PageElement* RecordingHtmlPage::element(std::string_view id) {
    const auto it = elements_.find(std::string(id));
    return it == elements_.end() ? nullptr : &it->second;
}

// An operation may run long after the call that made it, so the callers capture their own copies
// of strings and fields, not the views passed in.
void RecordingHtmlPage::run(std::function<void()> operation) {
    if (loaded_) {
        operation();
    } else {
        held_.push_back(std::move(operation));
    }
}

void RecordingHtmlPage::finishLoading() {
    // Set before the queue runs, so that an operation started from inside a held one runs at once,
    // ahead of the held ones still waiting. Taking the queue into a local keeps the loop
    // independent of the member.
    loaded_ = true;
    std::vector<std::function<void()>> held = std::move(held_);
    held_.clear();
    for (auto& op : held) op();
}

void RecordingHtmlPage::setInnerHtml(std::string_view id, std::string_view html) {
    run([this, id = std::string(id), html = std::string(html)] {
        // Logged before the lookup, so a write to an unknown id still shows in the log, though it
        // changes nothing.
        log_.push_back("html " + id);
        PageElement* e = element(id);
        if (e == nullptr) return;
        e->innerHtml = html;
        // Elements written into the page join it (the first of an id stays).
        for (auto& [newId, written] : pageElementsById(html)) elements_.try_emplace(newId, std::move(written));
    });
}

void RecordingHtmlPage::readElementText(std::string_view id, TextAnswer answer) {
    run([this, id = std::string(id), answer = std::move(answer)] {
        log_.push_back("read " + id);
        const PageElement* e = element(id);
        if (e == nullptr) {
            answer(std::nullopt);
        } else {
            // Check boxes and text inputs answer with an empty string, while an id that is not on
            // the page answers nullopt.
            answer(e->kind == PageElement::Kind::Other ? e->innerHtml : std::string());
        }
    });
}

void RecordingHtmlPage::putFields(const shell::PageFields& fields) {
    run([this, fields] {
        // Check boxes go first, then texts. An id that is missing or of another kind is skipped
        // without a log entry, so the log shows just the values that were put.
        for (const auto& [id, v] : fields.checkBoxes) {
            PageElement* e = element(id);
            if (e == nullptr || e->kind != PageElement::Kind::CheckBox) continue;
            e->checked = v != 0;
            log_.push_back("put " + id + "=" + (v != 0 ? "1" : "0"));
        }
        for (const auto& [id, text] : fields.texts) {
            PageElement* e = element(id);
            if (e == nullptr || e->kind != PageElement::Kind::TextInput) continue;
            e->value = text;
            log_.push_back("put " + id + "=" + text);
        }
    });
}

void RecordingHtmlPage::readFields(shell::PageFields fields, FieldsAnswer answer) {
    // The lambda is mutable because it fills in its own copy of the fields and then moves it to
    // the answer. A field without a matching element keeps the value the caller passed in.
    run([this, fields = std::move(fields), answer = std::move(answer)]() mutable {
        log_.push_back("read fields");
        for (auto& [id, v] : fields.checkBoxes)
            if (const PageElement* e = element(id); e && e->kind == PageElement::Kind::CheckBox) v = e->checked ? 1 : 0;
        for (auto& [id, text] : fields.texts)
            if (const PageElement* e = element(id); e && e->kind == PageElement::Kind::TextInput) text = e->value;
        answer(std::move(fields));
    });
}

void RecordingHtmlPage::bindClick(std::string_view id, std::function<void()> handler) {
    // Binding again replaces the earlier handler. It is not queued, so a click held during loading
    // finds a handler bound after it.
    clicks_[std::string(id)] = std::move(handler);
}

void RecordingHtmlPage::setPageScript(std::string_view id, std::function<void(RecordingHtmlPage&)> script) {
    scripts_[std::string(id)] = std::move(script);
}

void RecordingHtmlPage::click(std::string_view id) {
    run([this, id = std::string(id)] {
        log_.push_back("click " + id);
        if (element(id) == nullptr) return;
        // The script runs before the handler, so the handler sees what the script changed in the
        // elements. A click on an unknown id is logged but reaches neither.
        if (const auto s = scripts_.find(id); s != scripts_.end()) s->second(*this);
        if (const auto h = clicks_.find(id); h != clicks_.end()) h->second();
    });
}

}  // namespace testsupport
