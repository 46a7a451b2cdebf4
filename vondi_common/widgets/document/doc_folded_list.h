#pragma once

// Lists that show a preview and fold the rest behind a toggle, and the small
// open/close disclosure. The open state lives in the object: new inputs keep it.

#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// Draws the first `shown` items and places toggle (when given) after them.
using DocFoldBuilder = std::function<Gtk::Widget*(int shown, Gtk::Widget* toggle)>;

struct DocFoldedListInputs {
    int count = 0;
    int previewCount = 0;
    Gtk::Align alignment = Gtk::ALIGN_START;
    DocFoldBuilder builder;
};

struct DocFoldColumnOptions {
    int previewCount = 6;
    int spacing = 0;
    std::optional<std::string> key;
};

class DocFoldedList : public Gtk::Box {
public:
    explicit DocFoldedList(DocFoldedListInputs inputs);
    ~DocFoldedList() override;
    // A column of children (taken over), stretched to its width, spacing
    // apart, the toggle straight after the last one shown.
    static DocFoldedList* column(std::vector<Gtk::Widget*> children, DocFoldColumnOptions options = {});

    // New inputs; the open state stays.
    void setInputs(DocFoldedListInputs inputs);
    bool expanded() const { return expanded_; }
    // The toggle of the current build, or null.
    Gtk::Button* toggle() { return toggle_; }
    Gtk::Widget* content() { return content_; }
    // A toggle's words: "Show all " and the count while folded, else "Show fewer".
    static std::string toggleText(bool expanded, int count);

private:
    void rebuild();
    Gtk::Button* makeToggle();

    DocFoldedListInputs inputs_;
    bool expanded_ = false;
    // What the last build drew with: the builders read the theme.
    ColorScheme builtScheme_;
    TextTheme builtText_;
    std::unique_ptr<DocThemeFollow> follow_;
    Gtk::Button* toggle_ = nullptr;
    Gtk::Widget* content_ = nullptr;
    std::vector<Gtk::Widget*> held_;  // the column's children, referenced
};

struct DocDisclosureInputs {
    std::string label;
    Gtk::Widget* child = nullptr;  // managed, taken over
    bool initiallyExpanded = false;
};

class DocDisclosure : public Gtk::Box {
public:
    explicit DocDisclosure(DocDisclosureInputs inputs);
    ~DocDisclosure() override;
    // Later inputs: a new label; the open state is the taps' alone.
    void setInputs(DocDisclosureInputs inputs);
    bool expanded() const { return expanded_; }
    Gtk::Button& row() { return row_; }

private:
    void update();
    void restyle(const AppThemeData& theme);
    bool expanded_;
    DocFlatButton row_;
    Gtk::Box rowBox_;
    Gtk::Label label_;
    Gtk::Widget* up_ = nullptr;
    Gtk::Widget* down_ = nullptr;
    Gtk::Widget* child_ = nullptr;
    std::unique_ptr<DocThemeFollow> follow_;
};

}  // namespace vondi
