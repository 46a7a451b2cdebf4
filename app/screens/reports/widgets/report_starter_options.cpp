/*
 * Shows the starting points as selectable cards that wrap to the available width, with a spinner
 * while they load and a message when loading fails. On mount the view listens to
 * reportStarterOptionsProvider and turns each state into one body widget, which setBody swaps for
 * the previous one. cards_ pairs option ids with the cards in the current body, so setSelectedId
 * can restyle them without a rebuild. Clicks go out through the callbacks; the view does not
 * change the selection itself, so its owner has to call setSelectedId.
 */
#include "app/screens/reports/widgets/report_starter_options.h"

#include "engine/state/state.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

constexpr int kCardWidth = 264;
constexpr int kCardGap = 8;
constexpr double kCardRadius = 12;

// Blank leaves the switch and takes the plain file icon below.
const char* kindIcon(ReportStarterOption::Kind kind) {
    switch (kind) {
        case ReportStarterOption::Kind::savedTemplate: return "dashboard_customize";
        case ReportStarterOption::Kind::builtInStyle: return "description";
        case ReportStarterOption::Kind::blank: break;
    }
    return "insert_drive_file";
}

// Children left to right, `spacing` apart, on as many lines as the width needs.
class WrapRow : public Gtk::Container {
public:
    // The container has no window of its own, so its children are positioned in the parent
    // window's coordinates. That is why place adds the allocation's origin to each offset.
    explicit WrapRow(int spacing) : spacing_(spacing) { set_has_window(false); }

protected:
    GType child_type_vfunc() const override { return GTK_TYPE_WIDGET; }
    // The vector's order is the layout order. set_parent takes the reference that keeps the child
    // alive while it is in the row.
    void on_add(Gtk::Widget* child) override {
        children_.push_back(child);
        child->set_parent(*this);
    }
    void on_remove(Gtk::Widget* child) override {
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it == children_.end()) return;
        // Read before unparent, which may drop the last reference to the child. A hidden child
        // took up no room, so removing it needs no new layout.
        const bool visible = child->get_visible();
        children_.erase(it);
        child->unparent();
        if (visible) queue_resize();
    }
    // GTK walks the children through this, for instance in show_all and when destroying the
    // container. The flag for internal children is ignored because there are none.
    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        // A copy: the callback may remove the child it is given.
        const std::vector<Gtk::Widget*> children = children_;
        for (Gtk::Widget* child : children) callback(GTK_WIDGET(child->gobj()), data);
    }
    // A narrower row needs more lines, so GTK has to settle the width first and then ask for the
    // height.
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    // The minimum is the widest single child, one per line; the natural width puts all visible
    // children on one line. Three children of 264 with a spacing of 8 give a minimum of 264 and a
    // natural width of 3 * 264 + 2 * 8 = 808.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        int count = 0;
        for (Gtk::Widget* child : children_) {
            if (!child->get_visible()) continue;
            int min = 0, nat = 0;
            child->get_preferred_width(min, nat);
            minimum = std::max(minimum, min);
            natural += nat;
            ++count;
        }
        if (count > 1) natural += spacing_ * (count - 1);
    }
    // With no width given, the height is the one needed at the minimum width.
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        int min = 0, nat = 0;
        get_preferred_width_vfunc(min, nat);
        minimum = natural = place(min, nullptr);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = place(width, nullptr);
    }
    // Uses the same routine as the measuring calls, so the line breaks match the height that was
    // reported for this width.
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        place(allocation.get_width(), &allocation);
    }

private:
    // The height the children take at width; with an allocation, puts them there.
    int place(int width, const Gtk::Allocation* allocation) const {
        // x is the left offset for the next child, y the top of the current line, and line the
        // tallest child on it so far.
        int x = 0, y = 0, line = 0;
        for (Gtk::Widget* child : children_) {
            if (!child->get_visible()) continue;
            int minWidth = 0, natWidth = 0;
            child->get_preferred_width(minWidth, natWidth);
            // A child gets its natural width, cut to the row's width but never below its own
            // minimum. In a row of 200, a child with natural 300 and minimum 100 gets 200; with
            // minimum 250 it gets 250 and sticks out.
            const int w = std::max(minWidth, std::min(natWidth, width));
            int minHeight = 0, natHeight = 0;
            child->get_preferred_height_for_width(w, minHeight, natHeight);
            // At width 800, children of 264 spaced by 8 start at 0 and 272; the third would end at
            // 544 + 264 = 808 and moves to a new line, while at width 808 it fits. Testing x > 0
            // keeps an oversized first child on its line; without it, an empty line would be added
            // above.
            if (x > 0 && x + w > width) {
                y += line + spacing_;
                x = 0;
                line = 0;
            }
            if (allocation) {
                // Each child keeps its own natural height, so cards on one line can differ in
                // height.
                Gtk::Allocation at(allocation->get_x() + x, allocation->get_y() + y, w, natHeight);
                child->size_allocate(at);
            }
            x += w + spacing_;
            line = std::max(line, natHeight);
        }
        // No spacing follows the last line: lines of 100 and 120 with a spacing of 8 give 108 +
        // 120 = 228. With no visible child the result is 0.
        return y + line;
    }

    int spacing_;
    std::vector<Gtk::Widget*> children_;
};

// A box exactly the card's width, whatever its texts would like.
class CardFrame : public vondi::DocBox {
public:
    CardFrame() : DocBox(Gtk::ORIENTATION_VERTICAL, 0) {}

protected:
    // The contents are not asked, so long texts wrap or get an ellipsis inside the card and
    // WrapRow sees the same width for each frame.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = kCardWidth; }
};

Gtk::Widget* optionTag(const std::string& text, const vondi::AppThemeData& theme) {
    auto* pill = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 0));
    pill->set_name("report_starter_tag");
    pill->setLook({.fill = theme.colorScheme.surfaceContainerHighest, .radius = 999});
    auto* label = vondi::plainLabel(text, "report_starter_tag_text");
    label->set_margin_start(8);
    label->set_margin_end(8);
    label->set_margin_top(2);
    label->set_margin_bottom(2);
    vondi::setLabelTextStyle(*label, theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant);
    pill->pack_start(*label, false, false);
    return pill;
}

// One clickable card. The constructor reads the option without keeping it, and sets neither the
// frame's look nor the kind icon's colour, so setSelected has to be called once after
// construction, as showOptions does. The theme is copied because setSelected needs it again later.
class StarterOptionCard : public vondi::DocFlatButton {
public:
    StarterOptionCard(const ReportStarterOption& option, const vondi::AppThemeData& theme) : theme_(theme) {
        const std::string id = option.id();
        set_name("report_starter_option_" + id);
        const auto& scheme = theme.colorScheme;
        const auto& text = theme.textTheme;
        frame_ = Gtk::manage(new CardFrame());
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        inner->set_margin_start(12);
        inner->set_margin_end(12);
        inner->set_margin_top(12);
        inner->set_margin_bottom(12);
        frame_->pack_start(*inner, true, true);

        auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        icon_ = Gtk::manage(Glib::wrap(vondi::materialIcon(kindIcon(option.kind()), 20)));
        icon_->set_name("report_starter_kind_icon");
        icon_->set_valign(Gtk::ALIGN_CENTER);
        top->pack_start(*icon_, false, false);
        auto* title = vondi::plainLabel(option.title(), "report_starter_title");
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        title->set_single_line_mode(true);
        // Keeps the title's natural width tiny; packed to expand, it then fills the space between
        // the two icons and is cut with an ellipsis.
        title->set_max_width_chars(1);
        title->set_halign(Gtk::ALIGN_FILL);
        title->set_valign(Gtk::ALIGN_CENTER);
        vondi::setLabelTextStyle(*title, text.titleSmall.withWeight(600), scheme.onSurface);
        top->pack_start(*title, true, true);
        check_ = Gtk::manage(Glib::wrap(vondi::materialIcon("check_circle", 18)));
        check_->set_name("report_starter_check");
        check_->set_valign(Gtk::ALIGN_CENTER);
        vondi::setDocInk(*check_, scheme.primary);
        // Keeps the show_all calls here and in setBody from revealing the check mark, so
        // setSelected alone decides whether it shows.
        check_->set_no_show_all(true);
        top->pack_start(*check_, false, false);
        inner->pack_start(*top, false, false);

        auto* description = vondi::plainLabel(option.description(), "report_starter_description");
        description->set_line_wrap(true);
        description->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        // GTK applies the line limit only to a label that both wraps and ellipsizes, so the three
        // settings belong together.
        description->set_lines(3);
        description->set_ellipsize(Pango::ELLIPSIZE_END);
        description->set_max_width_chars(1);
        description->set_hexpand(true);
        description->set_halign(Gtk::ALIGN_FILL);
        vondi::setLabelTextStyle(*description, text.bodySmall, scheme.onSurfaceVariant);
        inner->pack_start(*description, false, false);

        auto* tags = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        tags->set_name("report_starter_tags");
        tags->pack_start(*optionTag(option.kindTag(), theme), false, false);
        if (auto count = option.sectionCount()) tags->pack_start(*optionTag(reportSectionCountText(*count), theme), false, false);
        inner->pack_start(*tags, false, false);

        add(*frame_);
        show_all();
    }

    // The border is 1 wide in both states and just the colours differ, so selecting a card does
    // not alter its frame's measurements.
    void setSelected(bool selected) {
        const auto& scheme = theme_.colorScheme;
        if (selected) {
            frame_->setLook({.fill = vondi::withOpacity(scheme.primary, 0.08), .border = scheme.primary, .borderWidth = 1,
                             .radius = kCardRadius});
        } else {
            frame_->setLook({.fill = scheme.surfaceContainerLowest, .border = scheme.outlineVariant, .borderWidth = 1,
                             .radius = kCardRadius});
        }
        vondi::setDocInk(*icon_, selected ? scheme.primary : scheme.onSurfaceVariant);
        check_->set_visible(selected);
    }

private:
    const vondi::AppThemeData theme_;
    CardFrame* frame_ = nullptr;
    Gtk::Widget* icon_ = nullptr;
    Gtk::Widget* check_ = nullptr;
};

}  // namespace

ReportStarterOptionsView::ReportStarterOptionsView(engine::Ref ref, std::optional<std::string> selectedId,
                                                   OnSelected onSelected, std::optional<int> limit,
                                                   std::function<void()> onShowAll)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      selectedId_(std::move(selectedId)),
      onSelected_(std::move(onSelected)),
      limit_(limit),
      onShowAll_(std::move(onShowAll)) {
    set_name("report_starter_options");
}

std::string ReportStarterOptionsView::showAllText(std::size_t leftOut) {
    return leftOut == 1 ? std::string("1 more starting point") : std::to_string(leftOut) + " more starting points";
}

// Firing immediately handles the provider's current state at once, so the view does not stay empty
// until the next change.
void ReportStarterOptionsView::onMount() {
    listen(reportStarterOptionsProvider,
           [this](const engine::AsyncValue<std::vector<ReportStarterOption>>& value) {
               const auto* options = value.valueOrNull();
               // A settled error replaces cards that are already up. While a reload is running, an
               // error is shown only if there are no earlier options; otherwise those are shown by
               // the next line.
               if (value.hasError() && (!value.isLoading() || !options)) return showError(vondi::errorText(value.error()));
               if (options) return showOptions(*options);
               // Reached with neither options nor an error to show. Cards already on screen stay,
               // which avoids a flash of the spinner; an error message, which leaves cards_ empty,
               // gives way to it.
               if (!body_ || cards_.empty()) showLoading();
           },
           {.fireImmediately = true});
}

// Replaces whatever the view shows. cards_ is cleared first because it points into the old body,
// so a caller that shows cards must fill it again afterwards. The old body is detached now but
// destroyed through destroyOnIdle, since the swap may happen while a handler of one of its widgets
// is still running.
void ReportStarterOptionsView::setBody(Gtk::Widget* body) {
    cards_.clear();
    if (body_) {
        remove(*body_);
        engine::ui::destroyOnIdle(*body_);
    }
    body_ = body;
    if (body_) {
        pack_start(*body_, true, true);
        body_->show_all();
    }
}

void ReportStarterOptionsView::showLoading() {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name("report_starter_loading");
    spinner->set_size_request(28, 28);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_margin_top(24);
    spinner->set_margin_bottom(24);
    spinner->start();
    setBody(spinner);
}

void ReportStarterOptionsView::showError(const std::string& error) {
    const auto& theme = vondi::appThemeOf(*this);
    auto* box = Gtk::manage(new vondi::CardSurface());
    box->set_name("report_starter_error_box");
    box->setDecoration(vondi::dec(*this)->tintedSurface(theme.colorScheme.error), vondi::EdgeInsets::all(12));
    auto* label = vondi::plainLabel("Could not load report starting points: " + error, "report_starter_error");
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall, theme.colorScheme.error);
    box->pack_start(*label, true, true);
    setBody(box);
}

void ReportStarterOptionsView::showOptions(const std::vector<ReportStarterOption>& options) {
    const vondi::AppThemeData theme = vondi::appThemeOf(*this);
    std::size_t count = options.size();
    // An absent or negative limit shows everything. The sign is checked before the cast, as a
    // negative number would become a huge size_t. Nine options with a limit of 6 give six cards
    // and a button reading "3 more starting points"; a limit of 0 leaves just the button. The cut
    // falls on the end of the list, where the provider puts the blank option.
    if (limit_ && *limit_ >= 0 && static_cast<std::size_t>(*limit_) < count) count = static_cast<std::size_t>(*limit_);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    auto* cards = Gtk::manage(new WrapRow(kCardGap));
    cards->set_name("report_starter_cards");
    // Collected locally because setBody clears cards_.
    std::vector<std::pair<std::string, Gtk::Widget*>> built;
    for (std::size_t i = 0; i < count; ++i) {
        const ReportStarterOption& option = options[i];
        auto* card = Gtk::manage(new StarterOptionCard(option, theme));
        card->setSelected(selectedId_ && *selectedId_ == option.id());
        // The option is captured by value: the card outlives this call and must not refer to the
        // caller's vector.
        card->signal_clicked().connect([this, option] {
            if (onSelected_) onSelected_(option);
        });
        cards->add(*card);
        built.emplace_back(option.id(), card);
    }
    column->pack_start(*cards, false, false);
    if (count < options.size()) {
        auto* more = Gtk::manage(new Gtk::Button(showAllText(options.size() - count)));
        more->set_name("report_starter_show_all");
        more->get_style_context()->add_class("flat");
        more->set_halign(Gtk::ALIGN_START);
        more->signal_clicked().connect([this] {
            if (onShowAll_) onShowAll_();
        });
        column->pack_start(*more, false, false);
    }
    setBody(column);
    // Must come after setBody, which would otherwise wipe the new entries.
    cards_ = std::move(built);
}

// The id is stored as well as applied, so cards built by a later load come up with the same
// selection. With no id, or one that matches no card, all cards are deselected; if several cards
// share the id, each of them is marked.
void ReportStarterOptionsView::setSelectedId(std::optional<std::string> selectedId) {
    selectedId_ = std::move(selectedId);
    for (const auto& [id, widget] : cards_) {
        // cards_ holds plain widget pointers because the card class is private to this source
        // file, hence the cast back.
        if (auto* card = dynamic_cast<StarterOptionCard*>(widget)) card->setSelected(selectedId_ && *selectedId_ == id);
    }
}

}  // namespace quillory
