#pragma once

// A box drawn with a BoxDecoration that clips its content to the
// decoration's rounded shape (anti-aliased) and can show a press highlight.

#include "vondi_common/theme/tokens/box_decoration.h"

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include <optional>
#include <string>

namespace Gtk {
class CssProvider;
}

namespace vondi {

struct EdgeInsets;
enum class CardClip;

class CardSurface : public Gtk::Box {
public:
    CardSurface();
    void setDecoration(const BoxDecoration& decoration, const std::optional<EdgeInsets>& padding);
    const BoxDecoration& decoration() const { return decoration_; }
    // The highlight drawn over the content, clipped to the shape (0: none).
    void setHighlight(Argb color);
    // How the content is clipped to the shape (anti-aliased by default).
    void setClip(CardClip clip);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void paintBackground(const Cairo::RefPtr<Cairo::Context>& cr);

    std::string cssText_;
    // The shared sheet's class naming this card's decoration and padding.
    std::string cssClass_;
    BoxDecoration decoration_;
    Argb highlight_ = 0;
    CardClip clip_;
};

}  // namespace vondi
