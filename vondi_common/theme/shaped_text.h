#pragma once

// Short texts (button labels, icon glyphs) shaped once for the whole run and
// shared by every widget whose pango context shapes them alike: a list builds
// the same few labels and icons in every row, and shaping is most of their cost.

#include <string_view>

typedef struct _GtkWidget GtkWidget;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoAttrList PangoAttrList;
typedef struct _PangoFontDescription PangoFontDescription;

namespace vondi {

// The text shaped as widget's context would shape it, in font (none: the widget's
// own) with these attributes (none: plain). The layout is the cache's: take a
// reference to keep it past the next call. Main thread only.
PangoLayout* sharedShapedText(GtkWidget* widget, std::string_view text, const PangoFontDescription* font = nullptr,
                              PangoAttrList* attributes = nullptr);

}  // namespace vondi
