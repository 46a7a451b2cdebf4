#pragma once

// The rich-text editor of a markdown file: the markdown read into styled
// lines of a text buffer, edited in place with command and typing shortcuts
// and an undo history. Nothing is written back: the text lives as long as
// the editor.

#include <glibmm/refptr.h>
#include <sigc++/connection.h>

#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class TextBuffer;
class TextView;
}

namespace vondi {
struct AppThemeData;
}

namespace quillory {

class RichTextEditorState {
public:
    // A blank text gives one empty line, ready for typing.
    explicit RichTextEditorState(const std::string& markdown);
    ~RichTextEditorState();
    RichTextEditorState(const RichTextEditorState&) = delete;
    RichTextEditorState& operator=(const RichTextEditorState&) = delete;

    // The text as shown, one line a block.
    std::string text() const;
    // The style tags ("bold", "h1", "bullet", ...) on the character at offset.
    std::vector<std::string> stylesAt(int offset) const;
    // Bold, italic or underline on the selection, off when all of it has
    // it; with no selection, for what is typed next.
    void toggleStyle(const std::string& name);
    bool undo();
    bool redo();

    // Colours and faces from the theme.
    void applyTheme(const vondi::AppThemeData& theme);
    // Takes view's command shortcuts; the view must show this buffer.
    void attach(Gtk::TextView& view);
    // Drops the history and the buffer's handlers; the text stays with any view.
    void dispose();

    const Glib::RefPtr<Gtk::TextBuffer>& buffer() const { return buffer_; }

    struct History;

private:
    friend struct History;
    void connect();

    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    std::unique_ptr<History> history_;
    std::vector<sigc::connection> views_;
};

}  // namespace quillory
