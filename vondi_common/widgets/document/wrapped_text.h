#pragma once

// A painted widget's text: shaped on one line from the shared cache (signs,
// titles and amounts repeat down a list), and broken into lines on a copy made
// only when a room is narrower than the whole text.

#include "vondi_common/theme/app_theme.h"

#include <pangomm/layout.h>

#include <optional>
#include <string_view>

typedef struct _GtkWidget GtkWidget;

namespace vondi {

struct WrappedText {
    Glib::RefPtr<Pango::Layout> whole;
    int width = 0, height = 0;
    // Broken into lines at wrappedAt.
    Glib::RefPtr<Pango::Layout> wrapped;
    int wrappedAt = -1, wrappedHeight = 0;

    // Shaped as widget's context shapes it, in style's shape (its colour is the painter's;
    // tabular adds the tnum feature); once: a later call keeps the shape until reset().
    void shape(GtkWidget* widget, std::string_view text, const std::optional<TextStyle>& style, bool tabular = false);
    void reset() { *this = {}; }
    // The height in room, wrapped when narrower than the whole text.
    int heightIn(int room);
    // The layout to paint in room (after heightIn of the same room).
    const Glib::RefPtr<Pango::Layout>& layoutIn(int room) const {
        return room >= width || !wrapped ? whole : wrapped;
    }
};

}  // namespace vondi
