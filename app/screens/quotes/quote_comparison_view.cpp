/*
 * Draws the comparison as a fixed item column beside bid columns that scroll sideways together, in
 * a header, a virtual list of rows and a footer. A new request or a changed currency symbol leads
 * to render(), which rebuilds columns, lookup and rows in that order and then the widgets from
 * them. The list asks buildRow() for rows later, by index, so its keys and rows_ must change
 * together. The sideways regions share one scroll group, which a row's region leaves when the list
 * drops the row. Applying a quote asks first, shows progress in the header and ends in a toast.
 */
#include "app/screens/quotes/quote_comparison_view.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/quotes/linked_scroll_group.h"
#include "app/screens/quotes/quote_texts.h"
#include "app/services/providers/quote_requests_providers.h"
#include "engine/state/container_scope.h"
#include "engine/async/task_scope.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/kit_utils/record_currency.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/currency_scope.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <algorithm>
#include <map>
#include <utility>

namespace quillory {

namespace {

// Header, rows and footer are laid out separately, and their columns line up only because all of
// them use these two widths.
constexpr int kFirstColumnWidth = 300;
constexpr int kBidColumnWidth = 180;
// A row at depth 2 has guides at 22 and 44 px and its text at 2 * 22 + 16 = 60 px. The painter and
// buildRow() both reckon with this step, so guides and text move together.
constexpr double kGuideStep = 22;
constexpr double kTextInset = 16;
// About a bid cell's inner width in characters of the small text.
constexpr int kCellChars = 16;

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb color) {
    // Cairo takes channels from 0 to 1, the colour holds them from 0 to 255: 255 becomes 1.0 and
    // 51 becomes 0.2.
    cr->set_source_rgba(vondi::redOf(color) / 255.0, vondi::greenOf(color) / 255.0, vondi::blueOf(color) / 255.0,
                        vondi::alphaOf(color) / 255.0);
}

// A box that paints its own fill, tree guides and bottom hairline around its children.
class PaintedBox : public Gtk::Box {
public:
    explicit PaintedBox(Gtk::Orientation orientation, int spacing = 0) : Gtk::Box(orientation, spacing) {
        // The theme then leaves the background to the handlers below.
        set_app_paintable(true);
        // Connected ahead of the default handler, which draws the children, so fill and guides lie
        // beneath them. Returning false lets the drawing go on; true would leave the children
        // undrawn.
        signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>& cr) {
                paintUnder(cr);
                return false;
            },
            false);
        // Connected after the default handler: the hairline is painted last and stays visible over
        // a cell that has its own fill.
        signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>& cr) {
                paintOver(cr);
                return false;
            },
            true);
    }
    // These fields are read at each draw and setting one queues no redraw. The builders set them
    // before the box is first shown; a later change needs queue_draw().
    std::optional<vondi::Argb> fill;
    std::size_t guides = 0;
    vondi::Argb guideColor = 0;
    std::optional<vondi::Argb> hairline;

private:
    void paintUnder(const Cairo::RefPtr<Cairo::Context>& cr) {
        const double width = get_allocated_width();
        const double height = get_allocated_height();
        if (fill) {
            setSource(cr, *fill);
            cr->rectangle(0, 0, width, height);
            cr->fill();
        }
        if (guides > 0) {
            setSource(cr, guideColor);
            for (std::size_t i = 0; i < guides; ++i) {
                // One pixel wide and as high as the box, so the guides of neighbouring rows meet
                // in one line.
                cr->rectangle(kGuideStep * static_cast<double>(i) + kGuideStep, 0, 1, height);
            }
            cr->fill();
        }
    }
    void paintOver(const Cairo::RefPtr<Cairo::Context>& cr) {
        if (!hairline) return;
        setSource(cr, *hairline);
        // Lies inside the box's own height, so a row with a hairline is no taller than one
        // without.
        cr->rectangle(0, get_allocated_height() - 0.5, get_allocated_width(), 0.5);
        cr->fill();
    }
};

// Exactly width wide: its labels ask for no more than they are given.
class FixedWidthBox : public PaintedBox {
public:
    FixedWidthBox(int width, Gtk::Orientation orientation, int spacing = 0) : PaintedBox(orientation, spacing) {
        // A size request is only a minimum. The width comes out exact because these boxes are
        // packed without expanding and their contents ask for no more than the column.
        set_size_request(width, -1);
        // Setting the flag, even to false, stops a child's expand flag from spreading upward.
        // Without it the expanding title of a group row could widen the first column.
        set_hexpand(false);
    }
};

// The scrolling part of a header, row or footer: in the group while it exists.
class LinkedBidRegion : public Gtk::ScrolledWindow {
public:
    LinkedBidRegion(const std::shared_ptr<LinkedScrollGroup>& group, Gtk::Widget& content, bool scrollbar)
        : group_(group) {
        // Both sideways policies let the region be narrower than its cells; the external one
        // scrolls without a bar of its own. With no vertical scrolling, the region is as high as
        // its content needs.
        set_policy(scrollbar ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
        set_shadow_type(Gtk::SHADOW_NONE);
        set_hexpand(true);
        set_propagate_natural_height(true);
        // The header's bar is the visible way to move sideways with a pointer.
        set_overlay_scrolling(!scrollbar);
        add(content);
        // A plain box cannot scroll itself, so add() wraps it in a viewport, whose own frame is
        // switched off here as well.
        if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
        adjustment_ = get_hadjustment();
        // Besides the adjustment, the group gets a way to run a callback after this region's next
        // paint. The handle is kept in the region, and a newer callback's handle replaces the
        // older one.
        group->attach(adjustment_, [this](std::function<void()> callback) {
            catchUp_ = engine::ui::afterNextPaint(GTK_WIDGET(gobj()), std::move(callback));
        });
    }
    ~LinkedBidRegion() override { leave(); }
    void leave() {
        // The region holds the group weakly because the view's members, the group among them, are
        // destroyed before its child widgets. A region that outlasts the group has nothing to
        // leave.
        if (auto group = group_.lock()) group->detach(adjustment_);
        // Makes a second call do nothing: a dropped row leaves through the list's handler, and the
        // destructor then calls this again.
        group_.reset();
    }

private:
    std::weak_ptr<LinkedScrollGroup> group_;
    Glib::RefPtr<Gtk::Adjustment> adjustment_;
    engine::Subscription catchUp_;
};

// One additional item of a bid, drawn: its name wrapped to two lines beside its
// right-aligned total. A footer holds hundreds of these, too many for two labels each.
class AdHocLine : public Gtk::Widget {
public:
    AdHocLine(const std::string& name, const std::string& total, double size, vondi::Argb nameColor,
              vondi::Argb totalColor, bool totalBold)
        : name_(create_pango_layout(name)), total_(create_pango_layout(total)) {
        // Draws on its parent's window, so the cell behind it shows through and hundreds of lines
        // need no windows of their own.
        set_has_window(false);
        style(name_, size, PANGO_WEIGHT_NORMAL, nameColor);
        style(total_, size, totalBold ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_NORMAL, totalColor);
        name_->set_wrap(Pango::WRAP_WORD_CHAR);
        name_->set_ellipsize(Pango::ELLIPSIZE_END);
        // Pango reads a negative height as a number of lines: the name gets two, then an ellipsis.
        name_->set_height(-2);
        // Drawn text is unknown to assistive tools, so the name and total are given to them here.
        get_accessible()->set_name(name + " " + total);
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        // The bid column less the 8 px border on each side of its cell: 180 - 16 = 164.
        minimum = natural = kBidColumnWidth - 16;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        get_preferred_height_for_width_vfunc(kBidColumnWidth - 16, minimum, natural);
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        // Set before measuring, since the number of lines, and with it the height, depends on the
        // width.
        name_->set_width(nameWidth(width) * PANGO_SCALE);
        int nw = 0, nh = 0, tw = 0, th = 0;
        name_->get_pixel_size(nw, nh);
        total_->get_pixel_size(tw, th);
        minimum = natural = std::max(nh, th);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const int width = get_allocated_width();
        // Set again because the last measurement may have been for a width other than the one
        // allocated.
        name_->set_width(nameWidth(width) * PANGO_SCALE);
        cr->move_to(0, 0);
        name_->show_in_cairo_context(cr);
        int tw = 0, th = 0;
        total_->get_pixel_size(tw, th);
        // Starting at the width less the total's own width puts its right edge on the cell's right
        // edge.
        cr->move_to(width - tw, 0);
        total_->show_in_cairo_context(cr);
        return true;
    }

private:
    // The name takes what the total leaves, with the line's 6 px between them.
    int nameWidth(int width) const {
        int tw = 0, th = 0;
        total_->get_pixel_size(tw, th);
        // With 164 px and a total 60 px wide, the name gets 164 - 60 - 6 = 98. The lower bound
        // matters for a very wide total: Pango takes a width of -1 as no limit, and the name would
        // no longer wrap.
        return std::max(1, width - tw - 6);
    }
    static void style(const Glib::RefPtr<Pango::Layout>& layout, double size, int weight, vondi::Argb color) {
        // Stretches 8 bits to Pango's 16: 255 * 257 = 65535, so full stays full and 0 stays 0.
        const auto channel = [](int value) { return static_cast<guint16>(value * 257); };
        PangoAttrList* attributes = pango_attr_list_new();
        // An absolute size is in device units, not points, so the screen's resolution does not
        // scale it. No range is set on the attributes, so each covers the whole text.
        pango_attr_list_insert(attributes, pango_attr_size_new_absolute(static_cast<int>(size * PANGO_SCALE)));
        pango_attr_list_insert(attributes, pango_attr_weight_new(static_cast<PangoWeight>(weight)));
        pango_attr_list_insert(attributes, pango_attr_foreground_new(channel(vondi::redOf(color)),
                                                                     channel(vondi::greenOf(color)),
                                                                     channel(vondi::blueOf(color))));
        pango_attr_list_insert(attributes, pango_attr_foreground_alpha_new(channel(vondi::alphaOf(color))));
        pango_layout_set_attributes(layout->gobj(), attributes);
        // The layout holds its own reference to the list, so the one from creating it is given
        // back.
        pango_attr_list_unref(attributes);
    }
    Glib::RefPtr<Pango::Layout> name_;
    Glib::RefPtr<Pango::Layout> total_;
};

// A built row, so the list's drop can take its region out of the group at once.
class ComparisonRowBox : public PaintedBox {
public:
    ComparisonRowBox() : PaintedBox(Gtk::ORIENTATION_HORIZONTAL) {}
    LinkedBidRegion* region = nullptr;
};

// A copy of the theme's values. Each builder takes a new one when it starts, so widgets built
// later follow the theme in force by then.
struct Palette {
    vondi::Argb text, muted, divider, guide, success, secondaryContainer, onSecondaryContainer, headerFill,
        topGroupFill, groupFill, surface, dialogFill;
    double small, label, body;
};

Palette paletteOf(const Gtk::Widget& widget) {
    const auto& theme = vondi::appThemeOf(widget);
    const auto& scheme = theme.colorScheme;
    // A colour of 0 counts as not set by the theme and falls back to the surface colour; the
    // divider below is tested the same way.
    auto orSurface = [&](vondi::Argb color) { return color ? color : scheme.surface; };
    Palette p{};
    p.text = scheme.onSurface;
    p.muted = scheme.onSurfaceVariant;
    p.divider = theme.divider ? theme.divider : scheme.outlineVariant;
    p.guide = vondi::withOpacity(scheme.outlineVariant, 0.5);
    p.success = vondi::semanticColors(theme).success;
    p.secondaryContainer = scheme.secondaryContainer;
    p.onSecondaryContainer = scheme.onSecondaryContainer;
    p.headerFill = orSurface(scheme.surfaceContainerLow);
    p.topGroupFill = orSurface(scheme.surfaceContainerHigh);
    p.groupFill = orSurface(scheme.surfaceContainerLow);
    p.surface = scheme.surface;
    p.dialogFill = orSurface(scheme.surfaceContainerHigh);
    p.small = theme.textTheme.bodySmall.fontSize.value_or(12);
    p.label = theme.textTheme.labelSmall.fontSize.value_or(11);
    p.body = theme.textTheme.bodyMedium.fontSize.value_or(14);
    return p;
}

Gtk::Label* label(const std::string& text, const std::string& name, double size, int weight, vondi::Argb color) {
    auto* l = Gtk::manage(new Gtk::Label());
    // Set as plain text, not markup, so an "&" or "<" in a contractor's or item's name shows as
    // typed.
    l->set_text(text);
    l->set_name(name);
    l->set_xalign(0);
    // Wrapping and cut labels take the width of their cell, not of their text.
    l->set_max_width_chars(1);
    setLabelStyle(*l, size, weight, color);
    return l;
}

void wrapLines(Gtk::Label& l, int lines) {
    l.set_line_wrap(true);
    l.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    l.set_lines(lines);
    // GTK keeps to the line limit only when the label both wraps and ellipsizes, so these settings
    // belong together.
    l.set_ellipsize(Pango::ELLIPSIZE_END);
}

Gtk::Label* noAmount(const std::string& name, const Palette& p) {
    auto* l = label(std::string(kNoAmountText), name, p.body, PANGO_WEIGHT_NORMAL, vondi::withOpacity(p.muted, 0.5));
    l->set_xalign(1);
    return l;
}

// The glyph takes its style's colour.
void tintIcon(Gtk::Widget& icon, vondi::Argb color) {
    // One provider a colour: a row builds several markers, a scope thousands.
    static std::map<vondi::Argb, Glib::RefPtr<Gtk::CssProvider>> providers;
    // The first use of a colour inserts an empty entry, which is filled just below. Entries are
    // kept for the rest of the run, one for each distinct colour.
    auto& css = providers[color];
    if (!css) {
        css = Gtk::CssProvider::create();
        // The doubled braces print as single ones. This format ignores the locale, so the alpha
        // keeps its decimal point, as CSS requires: 255 gives 1.000.
        css->load_from_data(fmt::format("* {{ color: rgba({},{},{},{:.3f}); }}", vondi::redOf(color),
                                        vondi::greenOf(color), vondi::blueOf(color), vondi::alphaOf(color) / 255.0));
    }
    // Added to this icon's own style context, so the "*" rule colours no other widget.
    icon.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

std::string columnSuffix(std::size_t row, std::size_t column) {
    return std::to_string(row) + "-" + std::to_string(column);
}

// The parameters are references held across a wait. The caller keeps the question in a local
// variable, and its palette temporary lives until the awaited expression ends.
engine::Future<bool> askApply(Gtk::Widget& context, const ApplyQuestion& question, const Palette& p) {
    auto answer = vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* card = Gtk::manage(new PaintedBox(Gtk::ORIENTATION_VERTICAL, 12));
            card->set_name("quote-apply-card");
            card->fill = p.dialogFill;
            card->set_size_request(360, -1);
            card->set_halign(Gtk::ALIGN_CENTER);
            card->set_valign(Gtk::ALIGN_CENTER);
            auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
            inner->set_border_width(24);
            card->pack_start(*inner, true, true);
            inner->pack_start(*label(question.title, "quote-apply-title", 20, PANGO_WEIGHT_NORMAL, p.text), false, false);
            auto* message = label(question.message, "quote-apply-message", p.body, PANGO_WEIGHT_NORMAL, p.muted);
            message->set_line_wrap(true);
            message->set_max_width_chars(44);
            // The card's 360 px less its inner border of 24 on each side: 360 - 48 = 312. The
            // width in characters replaces the single character that label() sets.
            message->set_size_request(312, -1);
            inner->pack_start(*message, false, false);
            auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            actions->set_halign(Gtk::ALIGN_END);
            auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
            cancel->set_name("quote-apply-cancel");
            cancel->set_relief(Gtk::RELIEF_NONE);
            cancel->signal_clicked().connect([complete] { complete(false); });
            auto* confirm = Gtk::manage(new Gtk::Button(question.confirmLabel));
            confirm->set_name("quote-apply-confirm");
            confirm->get_style_context()->add_class("suggested-action");
            confirm->signal_clicked().connect([complete] { complete(true); });
            actions->pack_start(*cancel, false, false);
            actions->pack_start(*confirm, false, false);
            inner->pack_start(*actions, false, false);
            card->show_all();
            return card;
        },
        {.name = "quote-apply-dialog"});
    // Closing the dialog without an answer counts as "Cancel".
    co_return (co_await answer).value_or(false);
}

}  // namespace

QuoteComparisonView::QuoteComparisonView(engine::Ref ref, vondi::QuoteRequest request, vondi::AssessmentPtr assessment)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      request_(std::move(request)),
      assessment_(std::move(assessment)),
      group_(std::make_shared<LinkedScrollGroup>()) {
    set_name("QuoteComparisonView");
    set_hexpand(true);
    set_vexpand(true);

    empty_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    empty_->set_name("quote-comparison-empty");
    empty_->set_halign(Gtk::ALIGN_CENTER);
    empty_->set_valign(Gtk::ALIGN_CENTER);
    empty_->set_vexpand(true);
    // The screen calls show_all() on this view; without the flag the notice and the grid would
    // both appear. render() picks one of them and has to show its children itself.
    empty_->set_no_show_all(true);
    pack_start(*empty_, true, true);

    grid_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    grid_->set_name("quote-comparison-grid");
    grid_->set_no_show_all(true);
    headerSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    // The rows take the height left; header and footer only what they need.
    headerSlot_->set_vexpand(false);
    grid_->pack_start(*headerSlot_, false, false);
    auto* divider = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    grid_->pack_start(*divider, false, false);
    listScroll_ = Gtk::manage(new Gtk::ScrolledWindow());
    listScroll_->set_name("quote-comparison-rows-scroll");
    listScroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    listScroll_->set_vexpand(true);
    // Rows are built when the list needs them, possibly long after render(), so buildRow() works
    // from the members and not from anything local to render().
    list_ = Gtk::manage(new engine::ui::VirtualList(
        View::ref(), [this](std::size_t index) { return buildRow(index); }, {.estimatedRowHeight = 64, .margin = 240}));
    list_->set_name("quote-comparison-rows");
    list_->onRowDropped([](const engine::ui::RowKey&, Gtk::Widget& widget) {
        if (auto* row = dynamic_cast<ComparisonRowBox*>(&widget); row && row->region) row->region->leave();
    });
    listScroll_->add(*list_);
    grid_->pack_start(*listScroll_, true, true);
    footerSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    footerSlot_->set_vexpand(false);
    grid_->pack_start(*footerSlot_, false, false);
    pack_start(*grid_, true, true);
}

QuoteComparisonView::~QuoteComparisonView() = default;

void QuoteComparisonView::onMount() {
    listen(
        vondi::authControllerProvider,
        [this](const engine::AsyncValue<vondi::UserPtr>& session) {
            // While the session is loading or has failed there is no user, and the currency is
            // resolved without one.
            user_ = session.hasValue() ? session.value() : nullptr;
            updateCurrency();
        },
        {.fireImmediately = true});
    // The listener's first call renders only if it changes the symbol, so the first render is made
    // sure of here.
    render();
}

void QuoteComparisonView::setRequest(vondi::QuoteRequest request) {
    // columns_, lookup_ and rows_ still point into the old request after this line. render()
    // rebuilds them at once, and nothing may read them in between.
    request_ = std::move(request);
    render();
}

void QuoteComparisonView::updateCurrency() {
    const vondi::CurrencyFormat format = vondi::resolveAssessmentCurrency(assessment_.get(), user_.get());
    // Provided before the symbol is read, because the next line looks it up through this widget's
    // scope.
    vondi::CurrencyScope::provide(*this, format);
    const std::string symbol = vondi::currencySymbol(*this);
    // A session change that leaves the symbol alone costs no rebuild of the rows.
    if (symbol == symbol_) return;
    symbol_ = symbol;
    render();
}

void QuoteComparisonView::clearSlot(Gtk::Box& slot) {
    for (Gtk::Widget* child : slot.get_children()) {
        slot.remove(*child);
        // Deleting a header or footer also destroys its scrolling region, whose destructor takes
        // it out of the scroll group.
        delete child;
    }
}

void QuoteComparisonView::render() {
    columns_ = comparedQuotes(request_);
    // Built after the columns and from the same vector, so column numbers mean the same quote in
    // both.
    lookup_ = std::make_unique<QuoteLineLookup>(columns_);
    ++generation_;
    if (columns_.empty()) {
        rows_.clear();
        list_->setRows(std::vector<std::string>{});
        clearSlot(*headerSlot_);
        clearSlot(*footerSlot_);
        grid_->hide();
        // The notice holds nothing from the request, so it is built once and only shown or hidden
        // after that.
        if (empty_->get_children().empty()) {
            const Palette p = paletteOf(*this);
            auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("request_quote", 64)));
            icon->set_name("quote-comparison-empty-icon");
            icon->set_opacity(0.4);
            empty_->pack_start(*icon, false, false);
            auto* text = label("No submitted quotes to compare", "quote-comparison-empty-text", p.body,
                               PANGO_WEIGHT_NORMAL, p.muted);
            text->set_xalign(0.5);
            empty_->pack_start(*text, false, false);
        }
        empty_->show();
        // The notice is exempt from show_all() and show() reaches only the box itself, so its
        // children are shown one by one.
        empty_->foreach([](Gtk::Widget& child) { child.show(); });
    } else {
        empty_->hide();
        // Replaced before the list gets its new keys, because buildRow() looks each index up here.
        rows_ = comparisonRows(request_, *lookup_, columns_.size());
        renderHeader();
        std::vector<std::string> keys;
        keys.reserve(rows_.size());
        // The generation makes each key new, so the list cannot keep a widget built from earlier
        // data. Generation 3 gives "3:0", "3:1" and so on.
        const std::string prefix = std::to_string(generation_) + ":";
        for (std::size_t i = 0; i < rows_.size(); ++i) keys.push_back(prefix + std::to_string(i));
        list_->setRows(keys);
        renderFooter();
        grid_->show();
        grid_->foreach([](Gtk::Widget& child) { child.show(); });
        listScroll_->show_all();
    }
    if (pendingError_) {
        // The toast waits for the frame after the rebuild. The text is taken out as it is shown,
        // so several renders before that frame still give one toast, and an apply begun meanwhile
        // clears it.
        pendingErrorFrame_ = afterFrame([this] {
            if (!pendingError_) return;
            const std::string text = *std::exchange(pendingError_, std::nullopt);
            BuildContextExtensions::showErrorToast(*this, text);
        });
    }
}

// Also called alone when an apply starts or ends: only the header shows its progress, and the rows
// need no rebuilding for it.
void QuoteComparisonView::renderHeader() {
    clearSlot(*headerSlot_);
    const Palette p = paletteOf(*this);
    auto* header = Gtk::manage(new PaintedBox(Gtk::ORIENTATION_HORIZONTAL));
    header->set_name("quote-comparison-header");
    header->fill = p.headerFill;
    auto* first = Gtk::manage(new FixedWidthBox(kFirstColumnWidth, Gtk::ORIENTATION_VERTICAL));
    first->set_name("quote-comparison-header-first");
    auto* scope = label("Scope item", "quote-comparison-header-scope", p.label, PANGO_WEIGHT_BOLD, p.muted);
    scope->set_margin_start(static_cast<int>(kTextInset));
    scope->set_valign(Gtk::ALIGN_CENTER);
    scope->set_vexpand(true);
    first->pack_start(*scope, true, true);
    header->pack_start(*first, false, false);
    auto* cells = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const vondi::ContractorQuote& quote = *columns_[c];
        const std::string n = std::to_string(c);
        auto* column = Gtk::manage(new FixedWidthBox(kBidColumnWidth, Gtk::ORIENTATION_VERTICAL));
        column->set_name("quote-comparison-header-" + n);
        auto* cell = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        cell->set_border_width(8);
        column->pack_start(*cell, true, true);
        auto* name = label(quote.contractorName, "quote-comparison-header-name-" + n, p.body, PANGO_WEIGHT_BOLD, p.text);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        name->set_single_line_mode(true);
        cell->pack_start(*name, false, false);
        // A quote without a total simply has no such line here, unlike the cells below, which show
        // a placeholder.
        if (quote.totalAmount) {
            cell->pack_start(*label(quoteMoneyText(quote.totalAmount, symbol_), "quote-comparison-header-total-" + n,
                                    p.small, PANGO_WEIGHT_NORMAL, p.muted),
                             false, false);
        }
        if (quote.status == vondi::ContractorQuoteStatus::applied) {
            auto* badge = Gtk::manage(new PaintedBox(Gtk::ORIENTATION_HORIZONTAL));
            badge->set_name("quote-comparison-applied-" + n);
            badge->fill = vondi::withOpacity(p.success, 0.15);
            badge->set_halign(Gtk::ALIGN_START);
            auto* text = label("Applied", "quote-comparison-applied-text-" + n, p.label, PANGO_WEIGHT_BOLD, p.success);
            text->set_margin_start(6);
            text->set_margin_end(6);
            text->set_margin_top(2);
            text->set_margin_bottom(2);
            badge->pack_start(*text, false, false);
            cell->pack_start(*badge, false, false);
        }
        const bool reapply = quote.status == vondi::ContractorQuoteStatus::applied;
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name("quote-comparison-apply-" + quote.id);
        button->set_halign(Gtk::ALIGN_START);
        // One flag for all columns: while an apply runs, each button shows a spinner and takes no
        // click, so a second apply cannot start from here.
        if (applyRunning_) {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_name("quote-comparison-apply-progress-" + n);
            spinner->set_size_request(14, 14);
            spinner->start();
            button->add(*spinner);
            button->set_sensitive(false);
        } else {
            button->set_label(reapply ? "Reapply" : "Apply Quote");
            // The handler keeps the column number, not a pointer to the quote. render() replaces
            // the columns and these buttons in one go, so the number keeps matching.
            button->signal_clicked().connect([this, c] { spawn(confirmApply(c)); });
        }
        cell->pack_start(*button, false, false);
        cells->pack_start(*column, false, false);
    }
    // This region alone has a scrollbar; those of the rows and the footer are linked to it through
    // the group.
    header->pack_start(*Gtk::manage(new LinkedBidRegion(group_, *cells, true)), true, true);
    headerSlot_->pack_start(*header, false, false);
    headerSlot_->show_all();
}

void QuoteComparisonView::renderFooter() {
    clearSlot(*footerSlot_);
    auto footer = comparisonFooter(columns_);
    // The slot stays empty and takes no height when no column has anything for it.
    if (!footer) return;
    const Palette p = paletteOf(*this);
    auto* row = Gtk::manage(new PaintedBox(Gtk::ORIENTATION_HORIZONTAL));
    row->set_name("quote-comparison-footer");
    auto* first = Gtk::manage(new FixedWidthBox(kFirstColumnWidth, Gtk::ORIENTATION_VERTICAL));
    first->set_name("quote-comparison-footer-first");
    first->fill = p.headerFill;
    auto* title = label("Additional items · inclusions / exclusions", "quote-comparison-footer-title", p.small,
                        PANGO_WEIGHT_BOLD, p.muted);
    wrapLines(*title, 2);
    title->set_margin_start(static_cast<int>(kTextInset));
    title->set_margin_end(8);
    title->set_margin_top(8);
    first->pack_start(*title, false, false);
    row->pack_start(*first, false, false);
    auto* cells = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    for (std::size_t c = 0; c < footer->size(); ++c) {
        const FooterCell& data = (*footer)[c];
        const std::string n = std::to_string(c);
        auto* column = Gtk::manage(new FixedWidthBox(kBidColumnWidth, Gtk::ORIENTATION_VERTICAL));
        column->set_name("quote-comparison-footer-" + n);
        auto* cell = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        cell->set_border_width(8);
        column->pack_start(*cell, true, true);
        // Reached only when another column does have content; the placeholder marks this one as
        // empty, not forgotten.
        if (data.empty()) {
            cell->pack_start(*noAmount("quote-comparison-footer-none-" + n, p), false, false);
        }
        for (std::size_t i = 0; i < data.adHoc.size(); ++i) {
            // An item without a price still gets its line, with the amount in the faded colour of
            // a missing bid and in normal weight.
            const bool priced = data.adHoc[i].total.has_value();
            auto* line = Gtk::manage(new AdHocLine(data.adHoc[i].name, quoteMoneyText(data.adHoc[i].total, symbol_),
                                                   p.small, p.text, priced ? p.text : vondi::withOpacity(p.muted, 0.5),
                                                   priced));
            line->set_name("quote-comparison-adhoc-" + n + "-" + std::to_string(i));
            cell->pack_start(*line, false, false);
        }
        // Inclusions and exclusions have no line limit, unlike names and descriptions: they wrap
        // until the whole text is shown.
        if (!data.inclusions.empty()) {
            auto* text = label("Incl: " + data.inclusions, "quote-comparison-inclusions-" + n, p.small,
                               PANGO_WEIGHT_NORMAL, p.muted);
            text->set_line_wrap(true);
            // A sideways-scrolling region measures its cells without a width: the label
            // then wraps at its own width in characters, about the cell's.
            text->set_width_chars(kCellChars);
            text->set_max_width_chars(kCellChars);
            cell->pack_start(*text, false, false);
        }
        if (!data.exclusions.empty()) {
            auto* text = label("Excl: " + data.exclusions, "quote-comparison-exclusions-" + n, p.small,
                               PANGO_WEIGHT_NORMAL, p.muted);
            text->set_line_wrap(true);
            // A sideways-scrolling region measures its cells without a width: the label
            // then wraps at its own width in characters, about the cell's.
            text->set_width_chars(kCellChars);
            text->set_max_width_chars(kCellChars);
            cell->pack_start(*text, false, false);
        }
        cells->pack_start(*column, false, false);
    }
    row->pack_start(*Gtk::manage(new LinkedBidRegion(group_, *cells, false)), true, true);
    footerSlot_->pack_start(*row, false, false);
    footerSlot_->show_all();
}

Gtk::Widget* QuoteComparisonView::buildRow(std::size_t index) {
    // An index past the rows throws and does not read beyond them. The reference holds only during
    // this call, since the next render() replaces the rows.
    const ComparisonRow& data = rows_.at(index);
    const vondi::LineItem& item = *data.item;
    const Palette p = paletteOf(*this);
    const std::string r = std::to_string(index);
    auto* row = Gtk::manage(new ComparisonRowBox());
    row->set_name("quote-comparison-row-" + r);
    row->hairline = p.divider;
    // Leaves keep no fill of their own; groups at the top level get a different one from groups
    // nested in them.
    if (data.group) row->fill = data.depth == 0 ? p.topGroupFill : p.groupFill;

    auto* first = Gtk::manage(new FixedWidthBox(kFirstColumnWidth, Gtk::ORIENTATION_VERTICAL, 2));
    first->set_name("quote-comparison-item-" + r);
    first->guides = data.depth;
    first->guideColor = p.guide;
    // Clears the guides: at depth 1 the guide is at 22 px and the text starts at 38.
    const int inset = static_cast<int>(kGuideStep * static_cast<double>(data.depth) + kTextInset);
    auto* text = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    text->set_name("quote-comparison-item-text-" + r);
    text->set_margin_start(inset);
    text->set_margin_end(8);
    text->set_margin_top(8);
    text->set_margin_bottom(8);
    const std::string name = item.name && !item.name->empty() ? *item.name : "Unnamed";
    if (data.group) {
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        auto* badge = Gtk::manage(new PaintedBox(Gtk::ORIENTATION_HORIZONTAL));
        badge->set_name("quote-comparison-group-badge-" + r);
        badge->fill = p.secondaryContainer;
        badge->set_valign(Gtk::ALIGN_START);
        auto* badgeText = label("GROUP", "quote-comparison-group-badge-text-" + r, p.label - 1, PANGO_WEIGHT_BOLD,
                                p.onSecondaryContainer);
        badgeText->set_margin_start(6);
        badgeText->set_margin_end(6);
        badgeText->set_margin_top(2);
        badgeText->set_margin_bottom(2);
        badge->pack_start(*badgeText, false, false);
        line->pack_start(*badge, false, false);
        auto* title = label(name, "quote-comparison-item-name-" + r, p.body, PANGO_WEIGHT_SEMIBOLD, p.text);
        wrapLines(*title, 2);
        title->set_hexpand(true);
        line->pack_start(*title, true, true);
        text->pack_start(*line, false, false);
    } else {
        auto* title = label(name, "quote-comparison-item-name-" + r, p.body, PANGO_WEIGHT_SEMIBOLD, p.text);
        wrapLines(*title, 2);
        text->pack_start(*title, false, false);
        if (item.description && !item.description->empty()) {
            auto* description =
                label(*item.description, "quote-comparison-item-description-" + r, p.small, PANGO_WEIGHT_NORMAL, p.muted);
            wrapLines(*description, 2);
            text->pack_start(*description, false, false);
        }
        // The unit appears only along with a quantity; an item that has just a unit gets no scope
        // line.
        if (item.quantity) {
            std::string scope = "Scope: " + quoteQuantityText(*item.quantity);
            if (item.unit && !item.unit->empty()) scope += " " + *item.unit;
            text->pack_start(*label(scope, "quote-comparison-item-scope-" + r, p.small, PANGO_WEIGHT_NORMAL,
                                    vondi::withOpacity(p.muted, 0.7)),
                             false, false);
        }
    }
    first->pack_start(*text, false, false);
    row->pack_start(*first, false, false);

    auto* cells = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const std::string id = columnSuffix(index, c);
        auto* cell = Gtk::manage(new FixedWidthBox(kBidColumnWidth, Gtk::ORIENTATION_VERTICAL, 2));
        cell->set_name("quote-comparison-cell-" + id);
        // The cell's lines sit centred as one block: the spare height goes above the
        // first and below the last.
        std::vector<Gtk::Widget*> lines;
        const std::optional<double>& total = data.totals[c];
        // Three cases: no amount gives the faded placeholder, a group a muted sum, and a leaf its
        // price. Only the leaf can be marked lowest or carry a unit price.
        if (!total) {
            lines.push_back(noAmount("quote-comparison-amount-" + id, p));
        } else if (data.group) {
            auto* amount = label(quoteMoneyText(total, symbol_), "quote-comparison-amount-" + id, p.body,
                                 PANGO_WEIGHT_SEMIBOLD, p.muted);
            amount->set_xalign(1);
            lines.push_back(amount);
        } else {
            // Equal bids share the mark: for 1200, 950 and 950 the second and third cells are both
            // marked. A bid that is the only one for its item is marked as well.
            const bool lowest = data.isLowest(c);
            auto* amount = label(quoteMoneyText(total, symbol_), "quote-comparison-amount-" + id, p.body,
                                 lowest ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_MEDIUM, lowest ? p.success : p.text);
            amount->set_xalign(1);
            if (lowest) {
                cell->fill = vondi::withOpacity(p.success, 0.15);
                auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
                line->set_halign(Gtk::ALIGN_END);
                auto* marker = Gtk::manage(Glib::wrap(vondi::materialIcon("check_circle", 14)));
                marker->set_name("quote-comparison-lowest-" + id);
                tintIcon(*marker, p.success);
                line->pack_start(*marker, false, false);
                line->pack_start(*amount, false, false);
                lines.push_back(line);
            } else {
                lines.push_back(amount);
            }
            // The row holds only the total, so the line itself is looked up again for its unit
            // price. Without a quantity the text stops after the price.
            if (const vondi::QuoteLine* quoteLine = lookup_->line(c, item.id); quoteLine && quoteLine->unitPrice) {
                std::string unit = "@" + quoteMoneyText(quoteLine->unitPrice, symbol_);
                if (quoteLine->quantity) unit += " × " + quoteQuantityText(*quoteLine->quantity);
                auto* under = label(unit, "quote-comparison-unit-" + id, 10, PANGO_WEIGHT_NORMAL, p.muted);
                under->set_xalign(1);
                lines.push_back(under);
            }
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool first = i == 0;
            const bool last = i + 1 == lines.size();
            // The cell's 8 px inset, on its lines: a border would narrow the cell's own allocation.
            lines[i]->set_margin_start(8);
            lines[i]->set_margin_end(8);
            if (first) lines[i]->set_margin_top(8);
            if (last) lines[i]->set_margin_bottom(8);
            // A lone line takes the whole height and is centred in it. Of two, both expand and
            // share the spare height, the first sitting at its bottom and the last at its top. A
            // cell 40 px taller than its lines need has 20 above and 20 below.
            if (first && last) lines[i]->set_valign(Gtk::ALIGN_CENTER);
            else if (first) lines[i]->set_valign(Gtk::ALIGN_END);
            else if (last) lines[i]->set_valign(Gtk::ALIGN_START);
            cell->pack_start(*lines[i], first || last, first || last);
        }
        cells->pack_start(*cell, false, false);
    }
    // Recorded on the row as well as packed, because the list's drop handler finds the region
    // through this field.
    row->region = Gtk::manage(new LinkedBidRegion(group_, *cells, false));
    row->pack_start(*row->region, true, true);
    row->show_all();
    return row;
}

engine::Future<void> QuoteComparisonView::confirmApply(std::size_t column) {
    // Turns away a call made while an apply is running, and a column number the present columns no
    // longer have.
    if (applyRunning_ || column >= columns_.size()) co_return;
    // A copy, because a new request may arrive during either wait below and free the quote that
    // the column points to. The id and the name are still needed after that.
    const vondi::ContractorQuote quote = *columns_[column];
    const ApplyQuestion question = applyQuestion(request_, quote);
    // This task ends with the view: a view gone while the dialog is up never gets past it.
    const bool yes = co_await askApply(*this, question, paletteOf(*this));
    if (!yes) co_return;
    // Set before the header is drawn, which reads it to choose between spinners and buttons.
    applyRunning_ = true;
    // A failure still waiting for its toast belongs to an earlier attempt and is dropped.
    pendingError_.reset();
    renderHeader();
    std::exception_ptr failure;
    try {
        // The apply runs on the container's scope and not the view's, so leaving the page does not
        // cut it short. Only what follows here, the redraw and the toast, ends with the view.
        co_await engine::outlivingTheCaller(engine::onContainerScope(
            containerRef(), &applyContractorQuote,
            ContractorQuoteKey{.assessmentId = assessment_ ? assessment_->id : std::string(), .quoteRequestId = request_.id,
             .contractorQuoteId = quote.id}));
    } catch (...) {
        // Only stored here, so that success and failure both pass the line that clears the flag.
        failure = std::current_exception();
    }
    applyRunning_ = false;
    if (failure) {
        pendingError_ = vondi::withoutExceptionPrefix(vondi::errorText(failure));
        // A full render brings the buttons back and also schedules the toast for the stored text.
        render();
        co_return;
    }
    // Redraws the header to bring the buttons back. Changed prices or statuses are not worked out
    // here; they reach the view through setRequest().
    renderHeader();
    BuildContextExtensions::showSuccessToast(*this, "Quote from " + quote.contractorName + " applied");
}

}  // namespace quillory
