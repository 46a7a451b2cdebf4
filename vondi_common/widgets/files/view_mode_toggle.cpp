/*
 * Shows three linked toggle buttons of which the one for the host's mode is active. A click on
 * another segment reports its mode through onChanged_, then the buttons go back to mode_; the
 * selection moves when the host calls setMode. sync() sets the buttons in both cases.
 */
#include "vondi_common/widgets/files/view_mode_toggle.h"

#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/files_panel_parts.h"

#include <gtkmm/togglebutton.h>

#include <memory>
#include <string>
#include <utility>

namespace vondi {

ViewModeToggle::ViewModeToggle(FilesViewMode mode, std::function<void(FilesViewMode mode)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), mode_(mode), onChanged_(std::move(onChanged)) {
    set_name("view_mode_toggle");
    get_style_context()->add_class("linked");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    struct Segment {
        FilesViewMode mode;
        char32_t glyph;
        const char* tooltip;
    };
    const Segment segments[] = {{FilesViewMode::list, kPanelListGlyph, "List"},
                                {FilesViewMode::gallery, kPanelGridGlyph, "Gallery"},
                                {FilesViewMode::preview, kPanelFileTextGlyph, "Preview"}};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* button = Gtk::manage(new Gtk::ToggleButton());
        button->set_name(std::string("view_mode_") + filesViewModeName(segments[i].mode));
        button->set_tooltip_text(segments[i].tooltip);
        auto* icon = docIcon(segments[i].glyph, 18);
        icon->set_margin_start(8);
        icon->set_margin_end(8);
        icon->set_margin_top(4);
        icon->set_margin_bottom(4);
        button->add(*icon);
        const FilesViewMode segmentMode = segments[i].mode;
        button->signal_toggled().connect([this, segmentMode] {
            // set_active in sync() emits toggled too; without this the toggle would take its own
            // updates for clicks.
            if (syncing_) return;
            // The callback may destroy this toggle, so a local weak reference is taken before it
            // runs and tells whether members can still be touched.
            std::weak_ptr<bool> alive = alive_;
            if (segmentMode != mode_ && onChanged_) onChanged_(segmentMode);
            // Stateless: the host's mode shows until it passes a new one (unless it dropped this toggle).
            if (alive.lock()) sync();
        });
        segments_[i] = button;
        pack_start(*button, false, false);
    }
    sync();
    show_all();
}

void ViewModeToggle::setMode(FilesViewMode mode) {
    mode_ = mode;
    sync();
}

void ViewModeToggle::sync() {
    syncing_ = true;
    // The index is cast to the mode, so segments_ has to follow the order of the enum's values.
    for (std::size_t i = 0; i < 3; ++i) segments_[i]->set_active(FilesViewMode(i) == mode_);
    syncing_ = false;
}

}  // namespace vondi
