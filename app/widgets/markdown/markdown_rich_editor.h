#pragma once

// A multi-line editor of a markdown text: the source itself is edited, in a
// view of fixed height. The controller holds the document; the editor shows it.

#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/textbuffer.h>

#include <string>

namespace Gtk {
class TextView;
}

namespace quillory {

class MarkdownRichEditorController {
public:
    // A blank text gives a blank document.
    explicit MarkdownRichEditorController(const std::string& markdown = "");
    ~MarkdownRichEditorController();
    MarkdownRichEditorController(const MarkdownRichEditorController&) = delete;
    MarkdownRichEditorController& operator=(const MarkdownRichEditorController&) = delete;

    // The document as markdown, trimmed.
    std::string markdown() const;
    // Replaces the whole document in one step and clears the selection.
    void setMarkdown(const std::string& markdown);
    // Releases the document; the editor then shows nothing.
    void dispose();

    const Glib::RefPtr<Gtk::TextBuffer>& buffer() const { return buffer_; }

private:
    Glib::RefPtr<Gtk::TextBuffer> buffer_;
};

class MarkdownRichEditor : public engine::ui::View<Gtk::Box> {
public:
    MarkdownRichEditor(engine::Ref ref, MarkdownRichEditorController& controller, bool editable, int height);
    ~MarkdownRichEditor() override;

    Gtk::TextView& textView() const { return *text_; }

private:
    Gtk::TextView* text_ = nullptr;
};

}  // namespace quillory
