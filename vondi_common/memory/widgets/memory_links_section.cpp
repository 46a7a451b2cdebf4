/*
 * Shows a memory's links as a wrapping row of buttons, or an error row with a retry button when
 * loading fails. The section listens to the memory's provider from mount on; each value passes
 * through show(), which stores the links, sets which row is visible and rebuilds the chips.
 * Tapping a chip runs follow(), which loads the other memory and hands it to the host's callback.
 * followingUid_ is the state they share: while it is set, one load is under way and the chips
 * ignore taps.
 */
#include "vondi_common/memory/widgets/memory_links_section.h"

#include "engine/ui/toast_layer.h"
#include "vondi_common/memory/memories_providers.h"
#include "vondi_common/memory/widgets/memory_view_layout.h"
#include "vondi_common/memory/widgets/memory_widget_parts.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

namespace vondi {

using memory_widgets::icon;
using memory_widgets::textLabel;

namespace {

const char* kindIcon(MemoryLinkKind kind) {
    switch (kind) {
        case MemoryLinkKind::supersedes: return "history";
        case MemoryLinkKind::augments: return "add_link";
        case MemoryLinkKind::supports: return "verified";
        case MemoryLinkKind::contradicts: return "block";
        case MemoryLinkKind::seeAlso: return "link";
    }
    // Reached only by a value outside the enumerators.
    return "link";
}

// One link: its kind's label, the other memory's name and the evidence count.
Gtk::Widget* linkChip(const Gtk::Widget& themed, const MemoryLink& link, bool busy, std::function<void()> onTap) {
    const ColorScheme& scheme = appThemeOf(themed).colorScheme;
    const Argb colour = link.kind == MemoryLinkKind::contradicts ? scheme.error : scheme.primary;
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(memoryLinkChipKey(link));
    button->set_relief(Gtk::RELIEF_NONE);
    const std::string radius = std::to_string(int(AppShape::sm)) + "px";
    setOwnStylesheet(*button, "memory-link-chip",
                     "button { padding: 8px 12px; border-radius: " + radius + "; background-image: none;"
                     " background-color: " + memory_widgets::cssColor(colour, 0.06) + "; border: 1px solid " +
                         memory_widgets::cssColor(colour, 0.35) + "; } label.memory-link-kind { color: " + memory_widgets::cssColor(colour) +
                         "; font-weight: 600; }");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    if (busy) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("memory-link-spinner");
        // The same 14 that is given to the icon it replaces.
        spinner->set_size_request(14, 14);
        spinner->start();
        row->pack_start(*spinner, false, false);
    } else {
        auto* glyph = icon(kindIcon(link.kind), 14);
        setOwnStylesheet(*glyph, "memory-link-icon", "* { color: " + memory_widgets::cssColor(colour) + "; }");
        row->pack_start(*glyph, false, false);
    }
    auto* kind = textLabel(memoryLinkLabel(link), "memory-link-kind");
    kind->get_style_context()->add_class("memory-link-kind");
    row->pack_start(*kind, false, false);
    auto* name = textLabel(link.otherName, "memory-link-name");
    name->set_max_width_chars(28);  // about 220 px in the small body style
    row->pack_start(*name, false, false);
    // A single piece of evidence is not counted out; three show as "×3".
    if (link.evidenceCount > 1) {
        auto* count = textLabel("×" + std::to_string(link.evidenceCount), "memory-link-count");
        applyThemeRole(static_cast<Gtk::Widget*>(count)->gobj(), ThemeRole::outline);
        row->pack_start(*count, false, false);
    }
    button->add(*row);
    const std::string tooltip = memoryLinkTooltip(link);
    if (!tooltip.empty()) button->set_tooltip_text(tooltip);
    if (onTap) button->signal_clicked().connect(std::move(onTap));
    button->show_all();
    return button;
}

}  // namespace

MemoryLinksSection::MemoryLinksSection(engine::Ref ref, std::string memoryUid,
                                       std::function<void(const Memory&)> onOpen)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), memoryUid_(std::move(memoryUid)), onOpen_(std::move(onOpen)) {
    set_name("memory-links-section");
    // The section stays shown, so it mounts and listens; empty, its rows are hidden and it takes no space.

    auto* error = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    error->set_name("memory-links-error");
    error->pack_start(*icon("link_off", 16), false, false);
    auto* text = textLabel("Linked memories unavailable.", "memory-links-error-text");
    applyThemeRole(static_cast<Gtk::Widget*>(text)->gobj(), ThemeRole::outline);
    error->pack_start(*text, false, false);
    auto* retry = Gtk::manage(new Gtk::Button("Retry"));
    retry->set_name("memory-links-retry");
    retry->set_relief(Gtk::RELIEF_NONE);
    // Invalidating the provider makes it load again, and the listener set in onMount() receives
    // the outcome. `this->` is needed because the constructor's parameter has the same name and
    // was moved from.
    retry->signal_clicked().connect([this] { this->ref().invalidate(memoryDetailProvider(memoryUid_)); });
    error->pack_start(*retry, false, false);
    error->show_all();
    // Set after show_all(), which would otherwise skip the row and its children. From here on a
    // parent's show_all() leaves the row alone, and show() decides whether it is seen.
    error->set_no_show_all(true);
    errorRow_ = error;
    pack_start(*error, false, false);

    auto* linked = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    linked->set_margin_top(12);
    auto* heading = textLabel("Linked memories", "memory-links-heading");
    heading->get_style_context()->add_class("label-large");
    applyThemeRole(static_cast<Gtk::Widget*>(heading)->gobj(), ThemeRole::onSurfaceVariant);
    linked->pack_start(*heading, false, false);
    chips_ = Gtk::manage(new Gtk::FlowBox());
    chips_->set_name("memory-links-chips");
    chips_->set_selection_mode(Gtk::SELECTION_NONE);
    chips_->set_column_spacing(8);
    chips_->set_row_spacing(8);
    chips_->set_homogeneous(false);
    // GTK's default of 7 would break the line early even where more chips fit.
    chips_->set_max_children_per_line(30);
    linked->pack_start(*chips_, false, false);
    linked->show_all();
    linked->set_no_show_all(true);
    linked_ = linked;
    pack_start(*linked, false, false);
}

MemoryLinksSection::~MemoryLinksSection() = default;

void MemoryLinksSection::onMount() {
    // Firing at once sets the rows from the present state instead of leaving them as the
    // constructor did until the next change.
    listen(memoryDetailProvider(memoryUid_), [this](const engine::AsyncValue<Memory>& memory) { show(memory); },
           {.fireImmediately = true});
}

void MemoryLinksSection::show(const engine::AsyncValue<Memory>& memory) {
    // During a retry the old error may still be there while loading, so the error row hides until
    // that attempt has ended. Links are also dropped while there is an error, even if an earlier
    // value is still held, so both rows can be hidden together.
    const bool failed = memory.hasError() && !memory.isLoading();
    const Memory* data = memory.hasError() ? nullptr : memory.valueOrNull();
    links_ = data ? data->links : std::vector<MemoryLink>{};
    errorRow_->set_visible(failed);
    linked_->set_visible(!links_.empty());
    rebuildChips();
}

void MemoryLinksSection::rebuildChips() {
    // get_children() returns a separate list, so removing from the box does not disturb the loop.
    for (Gtk::Widget* child : chips_->get_children()) chips_->remove(*child);
    for (const MemoryLink& link : links_) {
        std::function<void()> tap;
        // Handlers are attached only while nothing is being opened. Each holds its own copy of the
        // link, because links_ may be replaced before the tap.
        if (followingUid_.empty()) tap = [this, link] { follow(link); };
        // Links that lead to the same memory all show the spinner.
        chips_->add(*linkChip(*this, link, link.otherUid == followingUid_, std::move(tap)));
    }
    chips_->show_all();
}

void MemoryLinksSection::follow(MemoryLink link) {
    // Chips built before the first tap keep their handlers until the idle rebuild, so a quick
    // second tap ends here.
    if (!followingUid_.empty()) return;
    followingUid_ = link.otherUid;
    // A tap's own handler runs in the chip being replaced.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) rebuildChips();
    });
    // The link travels as a parameter, which the coroutine keeps across the wait, so the catch
    // block can still name the memory.
    spawn([this](MemoryLink link) -> engine::Future<void> {
        try {
            const Memory memory = co_await ref().read(memoryDetailProvider(link.otherUid).future());
            // Inside the try, so an exception thrown by the host's callback is reported in the
            // same toast as a failed load.
            if (onOpen_) onOpen_(memory);
        } catch (const std::exception& e) {
            if (auto* toasts = engine::ui::ToastLayer::of(*this)) {
                toasts->show({.text = "Could not open \"" + link.otherName + "\": " + e.what(), .errorStyle = true});
            }
        }
        // Runs after success and failure alike. The uid must be cleared before the rebuild, or the
        // new chips would get no tap handlers and the spinner would stay.
        followingUid_.clear();
        rebuildChips();
    }, std::move(link));
}

}  // namespace vondi
