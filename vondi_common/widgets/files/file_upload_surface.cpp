#include "vondi_common/widgets/files/file_upload_surface.h"

#include "plugins/drop_target/client/drop_target.h"
#include "vondi_common/theme/icons/lucide_icons.h"

#include <gtkmm.h>

namespace vondi {

namespace {
constexpr char32_t kUploadGlyph = 0xE19E;
}

FileUploadSurface::FileUploadSurface(FileUploadSurfaceOptions options) : options_(std::move(options)) {
    set_name("file_upload_surface");
    set_visible_window(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    set_sensitive(options_.enabled);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, options_.compact ? 2 : 6));
    column->set_margin_top(options_.compact ? 8 : 24);
    column->set_margin_bottom(options_.compact ? 8 : 24);
    column->set_margin_start(16);
    column->set_margin_end(16);
    if (!options_.compact) {
        auto* icon = Gtk::manage(Glib::wrap(lucideIcon(kUploadGlyph, 32)));
        icon->set_name("file_upload_icon");
        column->pack_start(*icon, false, false);
    }
    title_ = Gtk::manage(new Gtk::Label(options_.title));
    title_->set_name("file_upload_title");
    column->pack_start(*title_, false, false);
    if (!options_.compact) {
        auto* subtitle = Gtk::manage(new Gtk::Label(options_.subtitle));
        subtitle->set_name("file_upload_subtitle");
        subtitle->set_line_wrap(true);
        column->pack_start(*subtitle, false, false);
        if (options_.hint) {
            auto* hint = Gtk::manage(new Gtk::Label(*options_.hint));
            hint->set_name("file_upload_hint");
            hint->set_line_wrap(true);
            column->pack_start(*hint, false, false);
        }
    }
    add(*column);
    show_all();
    if (acceptsDrops())
        dropZone_ = std::make_unique<drop_target::DropZone>(
            GTK_WIDGET(gobj()), drop_target::DropZone::Handlers{[this](bool on) { setDragHovering(on); },
                                                                [this](const std::vector<std::string>& paths) {
                                                                    dropFiles(paths);
                                                                }});
}

FileUploadSurface::~FileUploadSurface() = default;

void FileUploadSurface::setDragHovering(bool hovering) {
    hovering_ = hovering && acceptsDrops();
    title_->set_text(hovering_ ? "Drop files here" : options_.title);
}

bool FileUploadSurface::dropFiles(const std::vector<std::string>& paths) {
    setDragHovering(false);
    if (!acceptsDrops() || paths.empty()) return false;
    options_.onFilesDropped(paths);
    return true;
}

bool FileUploadSurface::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || !options_.enabled || !options_.onTap) return false;
    auto onTap = options_.onTap;
    onTap();
    return true;
}

}  // namespace vondi
