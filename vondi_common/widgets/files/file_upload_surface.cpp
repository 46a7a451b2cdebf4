#include "vondi_common/widgets/files/file_upload_surface.h"

#include "plugins/drop_target/client/drop_target.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/files_panel_parts.h"

#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>

namespace vondi {

namespace {

constexpr engine::Duration kSurfaceTransition = std::chrono::milliseconds(120);

Argb mixedArgb(Argb a, Argb b, double t) {
    auto channel = [&](int shift) {
        const double x = double((a >> shift) & 0xFF), y = double((b >> shift) & 0xFF);
        return Argb(std::lround(x + (y - x) * t)) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

}  // namespace

FileUploadSurface::FileUploadSurface(FileUploadSurfaceOptions options) : options_(std::move(options)) {
    set_name("file_upload_surface");
    set_visible_window(false);
    set_can_focus(options_.enabled);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
    set_sensitive(options_.enabled);
    // Its texts are painted in their own colours: a disabled surface fades as a whole.
    if (!options_.enabled) set_opacity(0.5);
    if (auto accessible = get_accessible()) {
        accessible->set_role(Atk::ROLE_PUSH_BUTTON);
        accessible->set_name(options_.title);
    }
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    panel_ = Gtk::manage(new DocBox(Gtk::ORIENTATION_VERTICAL, 0));
    panel_->set_name("file_upload_panel");
    panel_->setLook(restingLook(false));
    Gtk::Box* content = nullptr;
    if (options_.compact) {
        content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        content->set_halign(Gtk::ALIGN_CENTER);
        content->set_margin_start(16);
        content->set_margin_end(16);
        content->set_margin_top(12);
        content->set_margin_bottom(12);
        auto* icon = docIcon(kPanelUploadGlyph, 20, scheme.primary);
        icon->set_name("file_upload_icon");
        icon->set_valign(Gtk::ALIGN_CENTER);
        content->pack_start(*icon, false, false);
        title_ = tileText(options_.title, theme.textTheme.bodyMedium.withWeight(600), scheme.primary, 1,
                          "file_upload_title");
        title_->set_valign(Gtk::ALIGN_CENTER);
        content->pack_start(*title_, false, true);
    } else {
        content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        content->set_margin_start(32);
        content->set_margin_end(32);
        content->set_margin_top(36);
        content->set_margin_bottom(36);
        auto* icon = docIcon(kPanelUploadGlyph, 36, scheme.primary);
        icon->set_name("file_upload_icon");
        icon->set_halign(Gtk::ALIGN_CENTER);
        content->pack_start(*icon, false, false);
        auto centred = [](Gtk::Label* label) {
            label->set_xalign(0.5);
            label->set_justify(Gtk::JUSTIFY_CENTER);
            label->set_ellipsize(Pango::ELLIPSIZE_NONE);
            label->set_single_line_mode(false);
            label->set_line_wrap(true);
            label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
            return label;
        };
        title_ = centred(tileText(options_.title, theme.textTheme.titleSmall.withWeight(600), scheme.onSurface, 1,
                                  "file_upload_title"));
        content->pack_start(*title_, false, false);
        const Argb muted = scheme.onSurfaceVariant;
        content->pack_start(*centred(tileText(options_.subtitle, theme.textTheme.bodySmall, muted, 1,
                                              "file_upload_subtitle")),
                            false, false);
        if (options_.hint) {
            content->pack_start(*centred(tileText(*options_.hint, theme.textTheme.labelSmall,
                                                  withOpacity(muted, 0.85), 1, "file_upload_hint")),
                                false, false);
        }
    }
    panel_->pack_start(*content, true, true);
    add(*panel_);
    show_all();
    if (acceptsDrops())
        dropZone_ = std::make_unique<drop_target::DropZone>(
            GTK_WIDGET(gobj()), drop_target::DropZone::Handlers{[this](bool on) { setDragHovering(on); },
                                                                [this](const std::vector<std::string>& paths) {
                                                                    dropFiles(paths);
                                                                }});
}

FileUploadSurface::~FileUploadSurface() = default;

DocBoxLook FileUploadSurface::restingLook(bool hovering) const {
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    const CornerRadius radius = options_.compact ? AppShape::mdBorder : AppShape::lgBorder;
    const auto decorations = dec(theme);
    const BoxDecoration decoration =
        hovering ? decorations->tintedSurface(scheme.primary, {.fillAlpha = 0.08, .borderAlpha = 0.85, .radius = radius})
                 : decorations->tintedSurface(scheme.surfaceContainerHighest,
                                              {.fillAlpha = 0.3, .borderAlpha = 0.5, .radius = radius});
    DocBoxLook look = decorationLook(decoration, radius.topLeft);
    look.radius = radius.topLeft;
    return look;
}

const DocBoxLook& FileUploadSurface::look() const { return panel_->look(); }

void FileUploadSurface::setDragHovering(bool hovering) {
    const bool next = hovering && acceptsDrops();
    if (next == hovering_) return;
    hovering_ = next;
    if (!options_.compact) title_->set_text(hovering_ ? "Drop files here" : options_.title);
    animateTo(hovering_);
}

void FileUploadSurface::animateTo(bool hovering) {
    from_ = progress_;
    animationStart_ = engine::Clock::current().monotonicNow();
    const double target = hovering ? 1 : 0;
    auto step = [this, target] {
        const double elapsed = double((engine::Clock::current().monotonicNow() - animationStart_).count()) /
                               double(kSurfaceTransition.count());
        const double t = std::clamp(elapsed, 0.0, 1.0);
        progress_ = from_ + (target - from_) * t;
        const DocBoxLook a = restingLook(false), b = restingLook(true);
        DocBoxLook mixed = a;
        mixed.fill = mixedArgb(a.fill, b.fill, progress_);
        mixed.border = mixedArgb(a.border, b.border, progress_);
        mixed.borderWidth = a.borderWidth + (b.borderWidth - a.borderWidth) * progress_;
        panel_->setLook(mixed);
        if (t >= 1) animation_.cancel();
    };
    step();
    animation_ = engine::PeriodicTimer(std::chrono::milliseconds(16), [step](int) { step(); });
}

bool FileUploadSurface::dropFiles(const std::vector<std::string>& paths) {
    setDragHovering(false);
    if (!acceptsDrops() || paths.empty()) return false;
    auto onFilesDropped = options_.onFilesDropped;
    onFilesDropped(paths);
    return true;
}

bool FileUploadSurface::browse() {
    if (!options_.enabled || !options_.onBrowse) return false;
    auto onBrowse = options_.onBrowse;
    onBrowse();
    return true;
}

bool FileUploadSurface::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1) return false;
    return browse();
}

bool FileUploadSurface::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_space)
        return browse();
    return Gtk::EventBox::on_key_press_event(event);
}

}  // namespace vondi
