#pragma once
// An HTML page host for tests: the page's elements kept by id (taken from
// the page's HTML and from the HTML written into it), every operation
// recorded, and operations held until the test lets the page finish loading.
// Scripts of the page do not run; a test stands in for a button's own script
// with setPageScript.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/html_page.h"

namespace testsupport {

// An element of a page with an id.
struct PageElement {
    enum class Kind : model::u8 { CheckBox, TextInput, Other };
    std::string tag;  // lower case
    Kind kind = Kind::Other;
    bool checked = false;
    std::string value;      // a text input's value
    std::string innerHtml;  // written by the program; "" as loaded
    bool hidden = false;    // display: none in its style attribute
};

// The elements with an id of an HTML text, by id (first one wins), read from
// the start tags: an input of type checkbox is a check box (checked when it
// has the attribute), an input of type text (or none) a text input with its
// value; other tags are other elements.
std::map<std::string, PageElement> pageElementsById(std::string_view html);

class RecordingHtmlPage final : public shell::HtmlPage {
public:
    // The page's HTML stands in for the resource it loads.
    explicit RecordingHtmlPage(std::string html = {});

    void load(std::string_view resource) override;
    void setTitle(std::string_view title) override { title_ = title; }
    void show() override;
    void hide() override;
    bool visible() const override { return visible_; }
    void setInnerHtml(std::string_view id, std::string_view html) override;
    void readElementText(std::string_view id, TextAnswer answer) override;
    void putFields(const shell::PageFields& fields) override;
    void readFields(shell::PageFields fields, FieldsAnswer answer) override;
    void bindClick(std::string_view id, std::function<void()> handler) override;

    // The page has loaded: the held operations run in order, later ones at once.
    void finishLoading();
    bool loaded() const { return loaded_; }
    // A user's click: the page's own script for the element, then the bound handler.
    void click(std::string_view id);
    // Stands in for the page's own script of an element's click.
    void setPageScript(std::string_view id, std::function<void(RecordingHtmlPage&)> script);

    // The elements as they stand (the test's user edits them here).
    std::map<std::string, PageElement>& elements() { return elements_; }
    PageElement* element(std::string_view id);
    const std::string& resource() const { return resource_; }
    const std::string& title() const { return title_; }
    // Each operation as it ran ("put UTC_LEGEND_CHECK=1", "read FIN_RES", ...).
    const std::vector<std::string>& log() const { return log_; }
    int showCount() const { return showCount_; }

private:
    void run(std::function<void()> operation);

    std::map<std::string, PageElement> elements_;
    std::map<std::string, std::function<void()>, std::less<>> clicks_;
    std::map<std::string, std::function<void(RecordingHtmlPage&)>, std::less<>> scripts_;
    std::vector<std::function<void()>> held_;
    std::vector<std::string> log_;
    std::string resource_;
    std::string title_;
    bool loaded_ = false;
    bool visible_ = false;
    int showCount_ = 0;
};

}  // namespace testsupport
