#pragma once

// The composer's ghost text in its text buffer: shown at the caret under a
// non-editable tag, and left out of everything read back (text, caret,
// selection). Offsets count characters. Needs no display.

#include <string>
#include <utility>

typedef struct _GtkTextBuffer GtkTextBuffer;
typedef struct _GtkTextMark GtkTextMark;
typedef struct _GtkTextTag GtkTextTag;

namespace vondi {

class ChatGhostBuffer {
public:
    // buffer is not owned; it outlives this.
    explicit ChatGhostBuffer(GtkTextBuffer* buffer);
    ChatGhostBuffer(const ChatGhostBuffer&) = delete;
    ChatGhostBuffer& operator=(const ChatGhostBuffer&) = delete;

    // The buffer's text without the ghost.
    std::string modelText() const;
    // Insert and selection-bound offsets in the model: inside the ghost maps
    // to its start, after it moves back by its length.
    std::pair<int, int> modelSelection() const;
    const std::string& ghost() const { return ghost_; }
    // Offset of the ghost's start in the buffer, -1 without one.
    int ghostStart() const;
    // Removes the ghost and, when ghost is not empty and the selection is
    // collapsed, inserts it at the caret with tag; the caret (or selection)
    // stays where it was in the model.
    void setGhost(const std::string& ghost, GtkTextTag* tag);
    // A collapsed caret strictly inside the ghost or at its end: where it belongs; else -1.
    int caretInGhost() const;

private:
    GtkTextBuffer* buffer_;
    GtkTextMark* start_ = nullptr;
    std::string ghost_;
};

}  // namespace vondi
