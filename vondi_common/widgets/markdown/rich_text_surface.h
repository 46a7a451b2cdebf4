#pragma once

// The rich-text editor's document shown in a Gtk::TextBuffer: one line a
// block, with tags that mirror the blocks' types and inline styles. Edits
// typed into a view become transactions of the document; a transaction made
// elsewhere (the toolbar, undo, a new text) rewrites only the lines of the
// blocks it touches. Views showing it get the command shortcuts (Ctrl+B,
// Ctrl+I, Ctrl+U, Ctrl+Z, Ctrl+Shift+Z), the character shortcuts at a line
// start ("# " to "### ", "- ", "* ", "1. ", "> ", "[ ] "), list markers and
// todo boxes in the margin, and plain-text paste.

#include <glibmm/refptr.h>
#include <sigc++/connection.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class TextBuffer;
class TextView;
}  // namespace Gtk

namespace vondi {

struct AppThemeData;
struct RichBlock;
struct RichChange;
class RichDocument;

class RichTextSurface {
public:
    explicit RichTextSurface(std::vector<RichBlock> blocks);
    ~RichTextSurface();
    RichTextSurface(const RichTextSurface&) = delete;
    RichTextSurface& operator=(const RichTextSurface&) = delete;

    RichDocument& document() { return *document_; }
    const RichDocument& document() const { return *document_; }
    const Glib::RefPtr<Gtk::TextBuffer>& buffer() const { return buffer_; }
    // The text as shown, one line a block.
    std::string text() const;

    // The tags' colours and faces from the theme.
    void applyTheme(const AppThemeData& theme);
    // Shortcuts, markers and plain paste for a view showing buffer().
    void attach(Gtk::TextView& view);
    // Lets go of the views and stops following edits; the text stays with any view.
    void dispose();

    struct Handlers;

private:
    friend struct Handlers;
    void mirror(const RichChange& change);
    void writeLines(int index, int removed, int inserted);
    void tagLines(int index, int count, bool fresh);
    void showSelection();
    void readSelection();
    void typed(int startOffset, const std::string& text);
    bool lineShortcut(int block);
    bool leaveBlock(bool backspace);

    std::unique_ptr<RichDocument> document_;
    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    std::unique_ptr<Handlers> handlers_;
    std::vector<sigc::connection> views_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int listener_ = 0;
    bool applying_ = false;
    struct PendingDelete {
        int fromBlock, fromOffset, toBlock, toOffset;
    };
    std::optional<PendingDelete> deleting_;
    // The theme's colours for what is drawn in the margin, as ARGB.
    // The theme's values the tags were last given.
    std::optional<std::array<double, 6>> themed_;
    std::uint32_t markerColor_ = 0xFF606060u;
    std::uint32_t accentColor_ = 0xFF3B82F6u;
};

}  // namespace vondi
