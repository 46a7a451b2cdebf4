/*
 * Builds the bar's children once, in the constructor: glyph, title, then the optional badge and
 * action row. Colours are set there, again when the bar gets a parent, and on later theme changes
 * while it has one. The width given at layout decides whether the title shows, and the switch
 * itself waits for an idle turn. A left click on the glyph starts a copy of the file's id as a
 * task held in the bar's own scope, which ends in a toast or a log line.
 */
#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"

#include "app/core/build_context_extensions.h"
#include "app/core/send_from/clipboard_copy.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "engine/async/task_scope.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <glibmm/main.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cctype>

namespace quillory {

namespace {

// The lambda takes unsigned char because toupper is undefined for negative values, which a plain
// char can hold for bytes above 127. "pdf" becomes "PDF".
std::string upperAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The uid comes by value, so the coroutine owns it across the await. The widget is a bare pointer
// used again after the await, so it must still exist when the copy ends.
engine::Future<void> copyAndTell(Gtk::Widget* context, std::string uid) {
    try {
        co_await copyToClipboard(uid);
    } catch (const std::exception& error) {
        // A failed copy goes to the log only; returning here keeps the success toast from showing.
        vondi::logWarning(std::string("FileViewerToolbar: copy failed: ") + error.what());
        co_return;
    }
    BuildContextExtensions::showInfoToast(*context, "Copied file UID: " + uid);
}

}  // namespace

FileViewerToolbar::FileViewerToolbar(FileViewerToolbarFields fields)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), fields_(std::move(fields)), tasks_(std::make_unique<engine::TaskScope>()) {
    set_name("file_viewer_toolbar");
    const auto& theme = viewers::themeOf(*this);
    const auto& scheme = theme.colorScheme;

    glyph_ = Gtk::manage(new Gtk::EventBox());
    glyph_->set_name("file_viewer_toolbar_glyph");
    // Without a visible window the event box still gets clicks but paints no background, so the
    // bar's colour shows behind the glyph.
    glyph_->set_visible_window(false);
    glyph_->add(*viewers::glyph(vondi::supportedFileTypeGlyph(fields_.fileType), 16,
                                vondi::supportedFileTypeTint(fields_.fileType)));
    glyph_->set_tooltip_text("Copy file UID");
    glyph_->add_events(Gdk::BUTTON_RELEASE_MASK);
    // The GDK window exists only once the widget is realized, so the cursor can't be set in the
    // constructor directly. The handler runs at each realize and so covers a bar that is moved.
    glyph_->signal_realize().connect([this] {
        if (auto window = glyph_->get_window()) {
            window->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
        }
    });
    glyph_->signal_button_release_event().connect([this](GdkEventButton* event) {
        // Returning false lets releases of other buttons travel on to parent widgets; true ends
        // the event here.
        if (event->button != 1) return false;
        copyUid();
        return true;
    });
    pack_start(*glyph_, false, false);
    glyph_->set_margin_end(8);

    // The fallback stands in only for a missing name: a name that is present but empty shows as
    // empty.
    title_ = viewers::styledLabel(fields_.fileName.value_or(fields_.fallbackTitle), theme.textTheme.titleSmall, 600,
                                  scheme.onSurface);
    title_->set_name("file_viewer_toolbar_title");
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    title_->set_xalign(0);
    title_->set_hexpand(true);
    // Keeps show_all, here or on a parent, from revealing the title, so that only the width rule
    // does.
    title_->set_no_show_all(true);
    pack_start(*title_, true, true);

    if (fields_.badge) {
        auto* badge = viewers::styledLabel(upperAscii(*fields_.badge), theme.textTheme.bodySmall, std::nullopt,
                                           scheme.onSurfaceVariant);
        badge->set_name("file_viewer_toolbar_badge");
        badge_ = badge;
        badge->set_valign(Gtk::ALIGN_CENTER);
        badge->set_margin_start(8);
        pack_start(*badge, false, false);
    }
    if (fields_.actions) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        for (Gtk::Widget* action : *fields_.actions) {
            // Null entries are skipped, and the rest keep their order.
            if (action) row->pack_start(*action, false, false);
        }
        actions_ = Gtk::manage(new Gtk::ScrolledWindow());
        actions_->set_name("file_viewer_toolbar_actions");
        actions_->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        // The row gets its natural width when there is room; with less, it scrolls sideways and
        // never vertically.
        actions_->set_propagate_natural_width(true);
        actions_->set_propagate_natural_height(true);
        actions_->set_overlay_scrolling(true);
        actions_->add(*row);
        actions_->set_margin_start(8);
        actions_->set_hexpand(false);
        // After the badge: with the title left out they follow it directly.
        pack_start(*actions_, false, true);
    }
    applyTheme(theme);
    show_all();
    // The bar starts without its title; the first layout at 640 px or more brings it in.
    title_->hide();
}

// A bar is often made before it is placed (a built-in view made after the hosted list came):
// it takes the theme where it lands, and every later change of it.
void FileViewerToolbar::on_hierarchy_changed(Gtk::Widget* previous) {
    Gtk::Box::on_hierarchy_changed(previous);
    // A bar taken out of its parent drops its theme subscription. Placing it again assigns a new
    // one over the old, so at most one is held.
    if (!get_parent()) {
        themeListening_ = {};
        return;
    }
    applyTheme(viewers::themeOf(*this));
    themeListening_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData& theme) { applyTheme(theme); });
}

void FileViewerToolbar::applyTheme(const vondi::AppThemeData& theme) {
    const auto& scheme = theme.colorScheme;
    const std::array<vondi::Argb, 5> look{scheme.surface, scheme.outlineVariant, scheme.onSurface,
                                          scheme.onSurfaceVariant, scheme.surfaceContainerHighest};
    // Theme notices that change none of these five colours stop here. A colour newly used below
    // must join the array too, or a change to it alone would be missed.
    if (look == look_) return;
    look_ = look;
    vondi::setOwnStylesheet(*this, "toolbar-bar",
                            "* { background-color: " + vondi::cssColor(scheme.surface) +
                                "; border-bottom: 1px solid " + vondi::cssColor(scheme.outlineVariant) +
                                "; padding: 8px 12px; }");
    const auto& title = theme.textTheme.titleSmall;
    setLabelStyle(*title_, title.fontSize.value_or(14), 600, scheme.onSurface);
    if (badge_) {
        const auto& small = theme.textTheme.bodySmall;
        setLabelStyle(*badge_, small.fontSize.value_or(14), small.fontWeight.value_or(400), scheme.onSurfaceVariant);
        viewers::setFill(*badge_, scheme.surfaceContainerHighest, vondi::AppShape::xs, 6, 2);
    }
}

// The idle callback holds a bare this, so it must not outlive the bar.
FileViewerToolbar::~FileViewerToolbar() { pendingTitle_.disconnect(); }

bool FileViewerToolbar::titleShown() const { return title_->get_visible(); }

// An empty optional brings the fallback title back. Whether the title is visible doesn't change
// here.
void FileViewerToolbar::setFileName(std::optional<std::string> fileName) {
    fields_.fileName = std::move(fileName);
    title_->set_text(fields_.fileName.value_or(fields_.fallbackTitle));
}

void FileViewerToolbar::on_size_allocate(Gtk::Allocation& allocation) {
    // At 639 px the title is out, at 640 px it is in.
    const bool wide = allocation.get_width() >= kTitleMinWidth;
    if (wide != title_->get_visible()) {
        // The title joins or leaves the bar on the next turn: a visibility
        // change asks for another layout, which GTK refuses inside this one.
        pendingTitle_.disconnect();
        // Returning false makes the callback run once, and dropping the earlier connection first
        // keeps at most one queued. The layout that follows finds the title as wanted, so this
        // settles while the width stays the same.
        pendingTitle_ = Glib::signal_idle().connect([this, wide] {
            title_->set_visible(wide);
            return false;
        });
    }
    Gtk::Box::on_size_allocate(allocation);
}

void FileViewerToolbar::copyUid() {
    // An item without an id ignores the click, with no toast.
    if (fields_.fileUid.empty()) return;
    tasks_->spawn(copyAndTell(this, fields_.fileUid));
}

}  // namespace quillory
