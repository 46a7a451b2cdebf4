/*
 * Builds a banner row from an icon, wrapping text and optional buttons packed at the far end.
 */
#include "app/screens/voice_recording/recording_notices.h"

#include "vondi_common/theme/icons/material_icons.h"

namespace quillory::voice_recording {

RecordingNotice::RecordingNotice(const char* name, const char* icon, std::string text)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    set_name(name);
    get_style_context()->add_class("card");
    set_border_width(8);
    auto* glyph = Glib::wrap(vondi::materialIcon(icon, 18));
    pack_start(*glyph, false, false);
    label_.set_name(std::string(name) + "_text");
    label_.set_text(text);
    label_.set_line_wrap(true);
    label_.set_xalign(0);
    pack_start(label_, true, true);
    show_all();
    // The children are already shown; from here a parent's show_all skips the banner, so its
    // visibility has to be set explicitly.
    set_no_show_all(true);
}

Gtk::Button& RecordingNotice::addAction(const char* name, const char* label) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    button->set_name(name);
    button->set_valign(Gtk::ALIGN_CENTER);
    pack_end(*button, false, false);
    // Needed because show_all no longer reaches into this box.
    button->show();
    return *button;
}

}  // namespace quillory::voice_recording
