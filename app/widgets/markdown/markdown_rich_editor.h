#pragma once

// The product's WYSIWYG editor of markdown text: formatted blocks and inline
// styles with a toolbar, over a controller that reads and writes plain
// markdown. The controller outlives rebuilds of the view.

#include "engine/ui/view.h"

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Adjustment;
class Button;
class TextBuffer;
class ScrolledWindow;
class TextView;
}  // namespace Gtk

namespace vondi {
class RichTextSurface;
}

namespace quillory {

class MarkdownRichEditorController {
public:
    // A blank text gives one empty paragraph.
    explicit MarkdownRichEditorController(const std::string& markdown = "");
    ~MarkdownRichEditorController();
    MarkdownRichEditorController(const MarkdownRichEditorController&) = delete;
    MarkdownRichEditorController& operator=(const MarkdownRichEditorController&) = delete;

    // The document as markdown, trimmed; "" once disposed.
    std::string markdown() const;
    // Replaces the whole document in one step that is not a user edit, and
    // clears the selection. Applied when it returns.
    void setMarkdown(const std::string& markdown);
    // Releases the editor state and the scroll position.
    void dispose();

    // None once disposed.
    const std::shared_ptr<vondi::RichTextSurface>& editorState() const { return editorState_; }
    const Glib::RefPtr<Gtk::Adjustment>& editorScrollController() const { return editorScrollController_; }
    // The text buffer that shows the document; empty once disposed.
    Glib::RefPtr<Gtk::TextBuffer> buffer() const;

private:
    std::shared_ptr<vondi::RichTextSurface> editorState_;
    Glib::RefPtr<Gtk::Adjustment> editorScrollController_;
};

class MarkdownRichEditor : public engine::ui::View<Gtk::Box> {
public:
    // Not editable: the text read-only and no toolbar. With height, the
    // frame is exactly that high; without, it takes what its parent gives.
    MarkdownRichEditor(engine::Ref ref, MarkdownRichEditorController& controller, bool editable,
                       std::optional<int> height = std::nullopt);
    ~MarkdownRichEditor() override;

    Gtk::TextView& textView() const { return *text_; }
    // Below 600 pixels wide.
    bool compact() const { return compact_; }

private:
    struct Item;
    void onMount() override;
    void style();
    void restyle(Gtk::Widget& widget, const char* slot, const std::string& css);
    void showActive();
    void layOut(int width);

    std::weak_ptr<vondi::RichTextSurface> state_;
    bool editable_;
    std::optional<int> height_;
    bool compact_ = false;
    int listener_ = 0;
    Gtk::TextView* text_ = nullptr;
    Gtk::ScrolledWindow* frame_ = nullptr;
    Gtk::Box* toolbar_ = nullptr;
    std::vector<Item> items_;
    std::vector<Gtk::Widget*> dividers_;
    // The style sheets loaded, by slot.
    std::map<std::string, std::string> sheets_;
};

}  // namespace quillory
