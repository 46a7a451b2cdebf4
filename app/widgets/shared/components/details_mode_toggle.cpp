#include "app/widgets/shared/components/details_mode_toggle.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillory {

namespace {

constexpr int kIconSize = 20;

std::string utf8Of(char32_t codepoint) {
    gchar buffer[8] = {};
    const gint length = g_unichar_to_utf8(static_cast<gunichar>(codepoint), buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

DetailsModeToggle::DetailsModeToggle(engine::Ref ref, bool shown, std::function<void()> onTap,
                                     std::string shownLabel, std::string hiddenLabel)
    : View(std::move(ref)),
      shown_(shown),
      onTap_(std::move(onTap)),
      shownLabel_(std::move(shownLabel)),
      hiddenLabel_(std::move(hiddenLabel)),
      turns_(shown ? 0.5 : 0) {
    set_name("details_mode_toggle");
    set_relief(Gtk::RELIEF_NONE);
    set_hexpand(true);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_halign(Gtk::ALIGN_CENTER);
    icon_ = Gtk::manage(new Gtk::DrawingArea());
    icon_->set_name("details_mode_toggle_icon");
    icon_->set_size_request(kIconSize, kIconSize);
    vondi::applyThemeRole(GTK_WIDGET(icon_->gobj()), vondi::ThemeRole::primary);
    icon_->signal_draw().connect(sigc::mem_fun(*this, &DetailsModeToggle::draw));
    row->pack_start(*icon_, false, false);
    label_ = Gtk::manage(new Gtk::Label(shown_ ? shownLabel_ : hiddenLabel_));
    label_->set_name("details_mode_toggle_label");
    label_->set_use_markup(false);
    vondi::applyThemeRole(GTK_WIDGET(label_->gobj()), vondi::ThemeRole::primary);
    row->pack_start(*label_, false, false);
    add(*row);
    show_all();
}

void DetailsModeToggle::onMount() {
    signal_clicked().connect([this] {
        if (onTap_) onTap_();
    });
    const vondi::Argb primary = vondi::appThemeOf(*this).colorScheme.primary;
    vondi::setOwnStylesheet(
        *this, "details-mode-toggle",
        fmt::format("button {{ background-image: none; background-color: alpha({0}, 0.08);"
                    " border: 1px solid alpha({0}, 0.2); border-radius: 12px; padding: 12px 16px; box-shadow: none; }}"
                    " button:hover {{ background-color: alpha({0}, 0.14); }}",
                    vondi::cssColor(primary)));
}

void DetailsModeToggle::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    label_->set_text(shown_ ? shownLabel_ : hiddenLabel_);
    if (!get_mapped()) {
        turns_ = shown_ ? 0.5 : 0;
        return;
    }
    fromTurns_ = turns_;
    turnStarted_ = engine::Clock::current().monotonicNow();
    if (!tickId_) {
        tickId_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return tick(); });
    }
}

bool DetailsModeToggle::tick() {
    const double target = shown_ ? 0.5 : 0;
    const double elapsed =
        std::chrono::duration<double>(engine::Clock::current().monotonicNow() - turnStarted_).count();
    const double progress = std::clamp(elapsed / std::chrono::duration<double>(kTurnDuration).count(), 0.0, 1.0);
    // Ease in and out, as a turn of a chevron reads best.
    const double eased = progress < 0.5 ? 2 * progress * progress : 1 - std::pow(-2 * progress + 2, 2) / 2;
    turns_ = fromTurns_ + (target - fromTurns_) * eased;
    icon_->queue_draw();
    if (progress >= 1) {
        turns_ = target;
        tickId_ = 0;
        return false;
    }
    return true;
}

bool DetailsModeToggle::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto glyph = vondi::materialIconCodepoint("expand_more");
    if (!glyph) return false;
    const double width = icon_->get_allocated_width();
    const double height = icon_->get_allocated_height();
    const Gdk::RGBA color = icon_->get_style_context()->get_color(icon_->get_state_flags());
    cr->translate(width / 2, height / 2);
    cr->rotate(turns_ * 2 * M_PI);
    auto layout = icon_->create_pango_layout(utf8Of(*glyph));
    Pango::FontDescription font;
    font.set_family(vondi::kMaterialIconsFamily);
    font.set_absolute_size(kIconSize * PANGO_SCALE);
    layout->set_font_description(font);
    int textWidth = 0;
    int textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    cr->move_to(-textWidth / 2.0, -textHeight / 2.0);
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
    layout->show_in_cairo_context(cr);
    return true;
}

}  // namespace quillory
