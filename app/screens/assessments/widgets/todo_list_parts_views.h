#pragma once

// The small views the to-do lists share: a collapsible group card, a fix hint,
// a type badge with its priority dot, a needs-answer dot and an assignee avatar.

#include "app/screens/assessments/widgets/todo_list_parts.h"

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vondi {
class DocBox;
class DocThemeFollow;
}  // namespace vondi

namespace quillory {

// A managed icon widget of the named glyph.
Gtk::Widget* todoIcon(std::string_view name, int size);
// A managed icon widget of a to-do type's glyph (todoTypeIcon).
Gtk::Widget* todoTypeGlyph(char32_t icon, int size);
// A managed, wrapping label of plain text: server and user texts are never markup.
Gtk::Label* todoPlainLabel(const std::string& text, const std::string& name);

// A round dot in a tone's colour, optionally ringed in the surface colour.
class TodoDot : public Gtk::DrawingArea {
public:
    TodoDot(PaneTone tone, int diameter, bool ringed);
    ~TodoDot() override;
    // Another tone in place: a list that hands a row to another to-do keeps its dots.
    void setTone(PaneTone tone);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    bool ringed_;
    PaneTone tone_;
    vondi::Argb fill_ = 0;
    vondi::Argb ring_ = 0;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

class TodoGroupTile : public Gtk::Box {
public:
    // children are managed; with bodyBuilder they are ignored and the body is
    // built each time the tile opens, and dropped when it closes.
    TodoGroupTile(std::string title, char32_t icon, PaneTone tone, bool initiallyExpanded,
                  std::vector<Gtk::Widget*> children, std::function<Gtk::Widget*()> bodyBuilder = nullptr);
    ~TodoGroupTile() override;
    bool expanded() const { return expander_.get_expanded(); }
    void setExpanded(bool expanded) { expander_.set_expanded(expanded); }

private:
    void syncBody();
    Gtk::Expander expander_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    std::function<Gtk::Widget*()> bodyBuilder_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

class TodoFixHint : public Gtk::Box {
public:
    explicit TodoFixHint(const std::string& text);
    ~TodoFixHint() override;

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

class TodoTypeBadge : public Gtk::Overlay {
public:
    explicit TodoTypeBadge(const AssessmentTodo& todo);
    ~TodoTypeBadge() override;

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

class TodoNeedsAnswerDot : public TodoDot {
public:
    TodoNeedsAnswerDot();
};

class TodoAssigneeAvatar : public Gtk::Overlay {
public:
    static constexpr int kRadius = 11;
    explicit TodoAssigneeAvatar(const std::string& name);
    ~TodoAssigneeAvatar() override;

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
