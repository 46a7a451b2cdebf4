#include "vondi_common/widgets/document/wrapped_text.h"

#include "vondi_common/theme/shaped_text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <pango/pango.h>

#include <algorithm>

namespace vondi {

void WrappedText::shape(GtkWidget* widget, std::string_view text, const std::optional<TextStyle>& style,
                        bool tabular) {
    if (whole) return;
    PangoAttrList* attributes = nullptr;
    if (style) {
        attributes = pango_attr_list_new();
        TextStyle shapeOnly = *style;
        shapeOnly.color.reset();
        insertTextStyle(attributes, shapeOnly, std::nullopt);
        if (tabular) pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum 1"));
    }
    // The cache's layout is shared: never changed here, a narrower room wraps a copy.
    whole = Glib::wrap(sharedShapedText(widget, text, nullptr, attributes), true);
    if (attributes) pango_attr_list_unref(attributes);
    whole->get_pixel_size(width, height);
    wrapped.reset();
    wrappedAt = -1;
}

int WrappedText::heightIn(int room) {
    if (room >= width) return height;
    if (wrappedAt != room) {
        if (!wrapped) {
            wrapped = whole->copy();
            wrapped->set_wrap(Pango::WRAP_WORD_CHAR);
        }
        wrapped->set_width(std::max(1, room) * PANGO_SCALE);
        int w = 0;
        wrapped->get_pixel_size(w, wrappedHeight);
        wrappedAt = room;
    }
    return wrappedHeight;
}

}  // namespace vondi
