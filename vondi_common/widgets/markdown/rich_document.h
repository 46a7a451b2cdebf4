#pragma once

// The rich-text editor's document: a flat list of blocks of styled text, the
// selection, the style toggled for the next typed text, and transactions that
// replace one run of blocks each (one undo step each, unless marked as not a
// user edit). No display: the text surface mirrors it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

enum class RichBlockType { paragraph, heading, bulletedList, numberedList, quote, todoList };

// "paragraph", "heading", "bulleted_list", "numbered_list", "quote", "todo_list".
const char* richBlockTypeName(RichBlockType type);

// Inline attributes, as bits.
enum RichInline : unsigned {
    richBold = 1u << 0,
    richItalic = 1u << 1,
    richUnderline = 1u << 2,
    richStrikethrough = 1u << 3,
    richCode = 1u << 4,
};
inline constexpr unsigned kRichInlineAll[] = {richBold, richItalic, richUnderline, richStrikethrough, richCode};
// "bold", "italic", "underline", "strikethrough", "code".
const char* richInlineName(unsigned attribute);

struct RichSpan {
    std::string text;
    unsigned attrs = 0;
    // A link's address; empty when the text is no link.
    std::string href;
    bool operator==(const RichSpan&) const = default;
};

struct RichBlock {
    RichBlockType type = RichBlockType::paragraph;
    // Headings only: 1-3.
    int level = 0;
    // Todo items only; none when the item carries no checked state.
    std::optional<bool> checked;
    std::vector<RichSpan> delta;

    std::string text() const;
    // In characters.
    int length() const;
    bool operator==(const RichBlock&) const = default;
};

struct RichPosition {
    int block = 0;
    // In characters within the block.
    int offset = 0;
    auto operator<=>(const RichPosition&) const = default;
};

struct RichSelection {
    RichPosition anchor;
    RichPosition head;
    bool collapsed() const { return anchor == head; }
    RichPosition start() const { return anchor < head ? anchor : head; }
    RichPosition end() const { return anchor < head ? head : anchor; }
    bool operator==(const RichSelection&) const = default;
};

// Replaces removeCount blocks from index with blocks.
struct RichTransaction {
    int index = 0;
    int removeCount = 0;
    std::vector<RichBlock> blocks;
    // The selection after it; none clears it.
    std::optional<RichSelection> selection;
    // Off: not recorded in the undo history, which it ends (earlier steps
    // would no longer fit the document).
    bool userEdit = true;
    // The surface made this change itself and already shows its text.
    bool fromSurface = false;
};

// What one applied transaction changed, for whoever shows the document.
struct RichChange {
    int index = 0;
    int removed = 0;
    int inserted = 0;
    bool fromSurface = false;
    // The removed blocks had the same texts as those inserted: only styles changed.
    bool sameText = false;
};

// A UTF-8 text's length in characters.
int richCharCount(const std::string& text);

// Runs a delta's pieces together where their attributes agree, dropping empty ones.
std::vector<RichSpan> normalizedDelta(std::vector<RichSpan> delta);
// The part of a delta between two character offsets.
std::vector<RichSpan> sliceDelta(const std::vector<RichSpan>& delta, int from, int to);

class RichDocument {
public:
    // An empty list gives one empty paragraph.
    explicit RichDocument(std::vector<RichBlock> blocks = {});

    const std::vector<RichBlock>& blocks() const { return blocks_; }
    const std::optional<RichSelection>& selection() const { return selection_; }
    // The style for the next typed text: an entry switches its attribute on or off.
    const std::map<unsigned, bool>& toggled() const { return toggled_; }

    void apply(RichTransaction transaction);
    bool undo();
    bool redo();
    bool canUndo() const { return !undo_.empty(); }

    // Moving the selection forgets the toggled style.
    void setSelection(std::optional<RichSelection> selection);

    // Edits at the selection or a given place, each one transaction.
    void insertText(RichPosition at, const std::string& text, bool fromSurface = false);
    void deleteRange(RichPosition from, RichPosition to, bool fromSurface = false);
    // The standard toggle: off when every selected piece has it, else on;
    // a collapsed selection toggles the next typed text's style instead.
    void toggleInline(unsigned attribute);
    // Paragraphs when every selected block already is the type (and level),
    // else that type; other block attributes go.
    void toggleBlock(RichBlockType type, int level = 0);
    void setBlockType(int index, RichBlockType type, int level, RichSelection after);
    void toggleChecked(int index);

    bool isInlineActive(unsigned attribute) const;
    bool isBlockActive(RichBlockType type, int level = 0) const;
    // The attributes typed text at a place takes, the toggled style applied.
    unsigned typedAttributes(RichPosition at) const;

    // Called after every change of the blocks, the selection or the toggled style;
    // change is null when only the selection or the toggled style changed.
    using Listener = std::function<void(const RichChange*)>;
    int addListener(Listener listener);
    void removeListener(int id);

private:
    struct Step {
        int index;
        std::vector<RichBlock> before;
        std::vector<RichBlock> after;
        std::optional<RichSelection> selectionBefore;
        std::optional<RichSelection> selectionAfter;
    };
    void replace(int index, int removeCount, std::vector<RichBlock> blocks, std::optional<RichSelection> selection,
                 bool fromSurface);
    void notify(const RichChange* change);
    RichPosition clamp(RichPosition at) const;

    std::vector<RichBlock> blocks_;
    std::optional<RichSelection> selection_;
    std::map<unsigned, bool> toggled_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
};

}  // namespace vondi
