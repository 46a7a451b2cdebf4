// The visual half of LineItemsComponents: badges, chips, the warning tag with
// its markdown popover, the tree drawings and the depth colours.
#include "app/screens/assessments/widgets/line_items/line_items_components.h"

#include "app/core/build_context_extensions.h"
#include "app/core/send_from/clipboard_copy.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_frame.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_frame_control.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "app/screens/assessments/widgets/line_items/line_items_kit_pills.h"
#include "app/widgets/markdown/app_markdown_body.h"
#include "engine/async/timer.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {

using vondi::AppThemeData;
using vondi::Argb;

namespace {

LineItemPill* pill(PillSpec pillSpec, const std::string& name, const std::string& tooltip = {},
                   const std::string& accessible = {}) {
    auto* widget = Gtk::manage(new LineItemPill(std::move(pillSpec), name));
    widget->set_valign(Gtk::ALIGN_CENTER);
    if (!tooltip.empty()) widget->set_tooltip_text(tooltip);
    widget->setAccessible(accessible.empty() ? (tooltip.empty() ? widget->pillSpec().text() : tooltip) : accessible);
    return widget;
}

PillSpec pillFromDecoration(const vondi::BoxDecoration& decoration) {
    PillSpec pillSpec;
    pillSpec.fill = decoration.color;
    if (decoration.border) {
        pillSpec.border = decoration.border->color;
        pillSpec.borderWidth = decoration.border->width;
    }
    if (decoration.borderRadius) pillSpec.radius = decoration.borderRadius->topLeft;
    return pillSpec;
}

vondi::DocTagWrap* wrappingRow(const std::string& name, Gtk::Align align) {
    auto* row = Gtk::manage(new vondi::DocTagWrap(8, 4, align));
    row->set_name(name);
    return row;
}

void addToRow(vondi::DocTagWrap& row, Gtk::Widget& child) { row.append(child); }

bool launchableLink(const std::string& href) {
    const std::string lower = vondi::lowerAscii(vondi::trimWhitespace(href));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("mailto:", 0) == 0;
}

MarkdownStyleSheet warningStyleSheet(const vondi::ColorScheme& scheme) {
    MarkdownStyleSheet sheet;
    sheet.p.color = scheme.onInverseSurface;
    sheet.p.fontSize = 12;
    sheet.strong.fontWeight = 700;
    sheet.em = {};
    sheet.code.fontFamily = "monospace";
    sheet.a.color = scheme.primaryContainer;
    sheet.listBullet.color = scheme.onInverseSurface;
    sheet.blockSpacing = 6;
    sheet.listIndent = 20;
    return sheet;
}

// What the tag is heard as, widget or painted.
std::string warningTagName(const WarningTagLook& look, const std::string& message) { return look.title + ": " + message; }

// The message of a warning tag above it: hovering (past the tooltip delay) or
// keyboard focus opens it; it stays while the pointer is on the tag or on it.
class WarningPopover {
public:
    static constexpr auto kOpenDelay = std::chrono::milliseconds(500);
    static constexpr auto kCloseGrace = std::chrono::milliseconds(200);

    WarningPopover(const vondi::ColorScheme& scheme, std::string message) : scheme_(scheme), message_(std::move(message)) {}
    // GTK may let the anchor go after this object's members are gone (closing
    // the popover): nothing may call back into it then.
    ~WarningPopover() {
        for (sigc::connection& watch : popoverWatches_) watch.disconnect();
        popover_.cancel();
    }
    WarningPopover(const WarningPopover&) = delete;
    WarningPopover& operator=(const WarningPopover&) = delete;

    const std::string& message() const { return message_; }
    // Another message: what was open of the one before closes, as on a new tag.
    void setMessage(const vondi::ColorScheme& scheme, std::string message) {
        openTimer_.cancel();
        closeTimer_.cancel();
        close();
        focused_ = false;
        pointerOnTag_ = false;
        scheme_ = scheme;
        message_ = std::move(message);
    }
    // What it points at: the anchor, or an area of it (in its own coordinates).
    void setAnchor(Gtk::Widget& anchor, std::optional<Gdk::Rectangle> area = std::nullopt) {
        anchor_ = &anchor;
        area_ = area;
    }
    void pointerEntered() {
        pointerOnTag_ = true;
        closeTimer_.cancel();
        if (!open_) openTimer_.start(kOpenDelay, [this] { open(); });
    }
    void pointerLeft() {
        pointerOnTag_ = false;
        openTimer_.cancel();
        closeLater();
    }
    // Keyboard focus on the tag.
    void setFocused(bool focused) {
        focused_ = focused;
        if (focused_) {
            open();
        } else {
            closeLater();
        }
    }

private:
    void open() {
        if (open_ || !anchor_ || !anchor_->get_mapped()) return;
        open_ = true;
        auto* content = Gtk::manage(new Gtk::EventBox());
        content->set_name("line_item_warning_popover_content");
        content->add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        scroll->set_name("line_item_warning_scroll");
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
        scroll->set_overlay_scrolling(false);
        scroll->set_propagate_natural_height(true);
        scroll->set_max_content_height(320);

        AppMarkdownBodyArgs args;
        args.data = message_;
        args.styleSheet = warningStyleSheet(scheme_);
        args.onTapLink = [](const std::string&, const std::string& href, const std::string&) {
            if (launchableLink(href)) engine::unawaited(url_launcher::launchUrl(href));
        };
        Gtk::Widget* body = makeAppMarkdownBody(std::move(args));
        // 320 wide with the scroll bar, which keeps its own room on the right.
        body->set_size_request(304, -1);
        body->set_margin_end(4);
        scroll->add(*body);
        content->add(*scroll);
        content->show_all();
        for (sigc::connection& watch : popoverWatches_) watch.disconnect();
        popoverWatches_.clear();
        popoverWatches_.push_back(content->signal_enter_notify_event().connect([this](GdkEventCrossing*) {
            pointerOnPopover_ = true;
            closeTimer_.cancel();
            return false;
        }));
        popoverWatches_.push_back(content->signal_leave_notify_event().connect([this](GdkEventCrossing* event) {
            // Crossing into the popover's own children is no leave.
            if (event->detail == GDK_NOTIFY_INFERIOR) return false;
            pointerOnPopover_ = false;
            closeLater();
            return false;
        }));
        popover_ = engine::ui::showPopover(*anchor_, *content);
        if (auto* popover = dynamic_cast<Gtk::Popover*>(content->get_parent())) {
            popover->set_name("line_item_warning_popover");
            popover->set_modal(false);
            popover->set_position(Gtk::POS_TOP);
            if (area_) popover->set_pointing_to(*area_);
            popover->set_size_request(-1, -1);
            vondi::setOwnStylesheet(*popover, "line_item_warning_popover",
                                    "popover { background-color: " + vondi::cssColor(scheme_.inverseSurface) +
                                        "; border-color: " + vondi::cssColor(scheme_.inverseSurface) +
                                        "; padding: 8px; }");
            popoverWatches_.push_back(popover->signal_closed().connect([this] { close(); }));
        }
    }

    void close() {
        open_ = false;
        pointerOnPopover_ = false;
        popover_.cancel();
    }

    void closeLater() {
        closeTimer_.start(kCloseGrace, [this] {
            if (!pointerOnTag_ && !pointerOnPopover_ && !focused_) close();
        });
    }

    // Only the colours of the message: a whole theme copied into every row's tag costs more than the tag.
    vondi::ColorScheme scheme_;
    std::string message_;
    Gtk::Widget* anchor_ = nullptr;
    std::optional<Gdk::Rectangle> area_;
    engine::Subscription popover_;
    engine::Timer openTimer_;
    engine::Timer closeTimer_;
    std::vector<sigc::connection> popoverWatches_;
    bool focused_ = false;
    bool open_ = false;
    bool pointerOnTag_ = false;
    bool pointerOnPopover_ = false;
};

// The warning tag as a widget. In a row frame the frame's input window brings
// it the pointer; elsewhere it takes the pointer in a window of its own.
class LineItemWarningTag : public LineItemPill, public LineItemFrameControl {
public:
    LineItemWarningTag(const AppThemeData& theme, std::string message, const WarningTagLook& look)
        : LineItemPill(warningTagPill(look), "line_item_warning_tag"), popover_(theme.colorScheme, std::move(message)) {
        set_can_focus(true);
        add_events(Gdk::FOCUS_CHANGE_MASK);
        setAccessible(warningTagName(look, popover_.message()));
        popover_.setAnchor(*this);
    }
    // GTK unparents the tag after this object's members are gone (moving the
    // window's focus, closing the popover): nothing may call back into it then.
    ~LineItemWarningTag() override { focusWatch_.disconnect(); }

    void framePointerOver(bool over) override {
        if (over) {
            popover_.pointerEntered();
        } else {
            popover_.pointerLeft();
        }
    }
    void framePressed(bool) override {}
    void frameTapped() override {}
    // As a new tag with these.
    void update(const AppThemeData& theme, std::string message, const WarningTagLook& look) {
        popover_.setMessage(theme.colorScheme, std::move(message));
        setSpec(warningTagPill(look));
        setAccessible(warningTagName(look, popover_.message()));
    }
    // A press on the tag is the row's, as it was when the tag's own window passed it up.
    bool frameTakesPresses() const override { return false; }

protected:
    bool on_enter_notify_event(GdkEventCrossing*) override {
        popover_.pointerEntered();
        return false;
    }
    bool on_leave_notify_event(GdkEventCrossing*) override {
        popover_.pointerLeft();
        return false;
    }
    // The window's focus widget, whether or not the window is active: keyboard
    // focus (not the focus a window hands its first widget when shown) opens it.
    void on_realize() override {
        set_has_window(!insideRowFrame());
        LineItemPill::on_realize();
        focusWatch_.disconnect();
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
            focusWatch_ = window->signal_set_focus().connect([this, window](Gtk::Widget* focus) {
                popover_.setFocused(focus == this && window->get_focus_visible());
            });
        }
    }
    void on_unrealize() override {
        focusWatch_.disconnect();
        LineItemPill::on_unrealize();
    }

private:
    bool insideRowFrame() const {
        for (const Gtk::Widget* up = get_parent(); up; up = up->get_parent()) {
            if (dynamic_cast<const LineItemCardFrame*>(up)) return true;
        }
        return false;
    }

    WarningPopover popover_;
    sigc::connection focusWatch_;
};

// The warning tag a row line paints: the same popover, pointing at the tag's area of the line.
class PaintedWarningTag : public LineItemPaintedControl {
public:
    PaintedWarningTag(const vondi::ColorScheme& scheme, std::string message) : popover_(scheme, std::move(message)) {}

    void pointerOver(Gtk::Widget& line, const Gdk::Rectangle& area, bool over) override {
        popover_.setAnchor(line, area);
        if (over) {
            popover_.pointerEntered();
        } else {
            popover_.pointerLeft();
        }
    }
    void focusChanged(Gtk::Widget& line, const Gdk::Rectangle& area, bool focused, bool visible) override {
        popover_.setAnchor(line, area);
        popover_.setFocused(focused && visible);
    }
    void lineHidden() override { popover_.pointerLeft(); }

private:
    WarningPopover popover_;
};

class TreeConnector : public Gtk::DrawingArea {
public:
    explicit TreeConnector(Argb color) : color_(color) {
        set_name("line_item_tree_connector");
        set_has_window(false);
        set_size_request(24, -1);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        vondi::setSourceArgb(cr->cobj(), color_);
        cr->set_line_width(1.5);
        cr->move_to(w / 2, 0);
        cr->line_to(w / 2, h);
        cr->move_to(w / 2, h / 2);
        cr->line_to(w, h / 2);
        cr->stroke();
        return true;
    }

private:
    Argb color_;
};

// "UID: u1": a tap copies a non-empty uid, then tells so while the label is still there.
class UidLabel : public engine::ui::View<Gtk::EventBox> {
public:
    UidLabel(engine::Ref ref, std::string uid, const AppThemeData& theme) : View(std::move(ref)), uid_(std::move(uid)) {
        set_name("line_item_uid_label");
        set_visible_window(false);
        add_events(Gdk::BUTTON_RELEASE_MASK);
        label_.set_name("line_item_uid_text");
        label_.set_text("UID: " + (uid_.empty() ? std::string("-") : uid_));
        vondi::setOwnStylesheet(label_, "line_item_uid",
                                "label { font-family: monospace; font-size: 11px; color: " +
                                    vondi::cssColor(vondi::withOpacity(theme.colorScheme.onSurface, 0.6)) + "; }");
        add(label_);
        label_.show();
    }

protected:
    bool on_button_release_event(GdkEventButton* event) override {
        if (event->button != 1 || uid_.empty()) return false;
        spawn(copy());
        return true;
    }

private:
    engine::Future<void> copy() {
        co_await copyToClipboard(uid_);
        if (get_mapped()) BuildContextExtensions::showInfoToast(*this, "UID copied: " + uid_);
    }

    std::string uid_;
    Gtk::Label label_;
};

}  // namespace

Gtk::Widget* LineItemsComponents::buildTypeBadge(const AppThemeData& theme, const std::optional<std::string>& type) {
    LineItemPillEntry entry = typeBadgeEntry(theme, type);
    return pill(std::move(entry.look), entry.key, entry.tooltip, entry.accessible);
}

LineItemPillEntry LineItemsComponents::typeBadgeEntry(const AppThemeData& theme, const std::optional<std::string>& type) {
    const vondi::LineItemType value = vondi::LineItemType::fromString(type);
    const std::string label(value.label());
    return {typeBadgePill(theme, value), "line_item_type_badge", label, "Type: " + label};
}

Gtk::Widget* LineItemsComponents::buildCostBadge(const Gtk::Widget& context, const AppThemeData& theme, double cost) {
    const Argb primary = theme.colorScheme.primary;
    PillSpec pillSpec = tintedPill(primary, 0.1, std::nullopt);
    const CostText text = costText(context, CostTextStyle{12}, cost);
    for (const CostTextSpan& span : text.spans) pillSpec.runs.push_back({span.text, primary, 600, span.fontSize});
    return pill(std::move(pillSpec), "line_item_cost_badge");
}

Gtk::Widget* LineItemsComponents::buildDependencyBadge(const AppThemeData& theme, int count) {
    PillSpec pillSpec;
    pillSpec.fill = theme.colorScheme.secondaryContainer;
    pillSpec.icon = "account_tree";
    pillSpec.iconColor = theme.colorScheme.onSecondaryContainer;
    pillSpec.runs = {{std::to_string(count), theme.colorScheme.onSecondaryContainer, 600, 11}};
    return pill(std::move(pillSpec), "line_item_dependency_badge", std::to_string(count) + " dependencies");
}

Gtk::Widget* LineItemsComponents::buildWarningTag(const AppThemeData& theme, const std::string& warningMessage,
                                                  WarningTagOptions options) {
    const WarningTagLook look = warningTagLook(theme, options.reviewStatus, options.warningCount);
    auto* tag = Gtk::manage(new LineItemWarningTag(theme, warningMessage, look));
    tag->set_valign(Gtk::ALIGN_CENTER);
    return tag;
}

bool LineItemsComponents::updateWarningTag(Gtk::Widget& tag, const AppThemeData& theme, const std::string& warningMessage,
                                           WarningTagOptions options) {
    auto* shown = dynamic_cast<LineItemWarningTag*>(&tag);
    if (!shown) return false;
    shown->update(theme, warningMessage, warningTagLook(theme, options.reviewStatus, options.warningCount));
    return true;
}

LineItemPillEntry LineItemsComponents::warningTagEntry(const AppThemeData& theme, const std::string& warningMessage,
                                                       WarningTagOptions options) {
    const WarningTagLook look = warningTagLook(theme, options.reviewStatus, options.warningCount);
    return {warningTagPill(look), "line_item_warning_tag", {}, warningTagName(look, warningMessage)};
}

std::unique_ptr<LineItemPaintedControl> LineItemsComponents::warningTagControl(const AppThemeData& theme,
                                                                             const std::string& warningMessage) {
    return std::make_unique<PaintedWarningTag>(theme.colorScheme, warningMessage);
}

Gtk::Widget* LineItemsComponents::buildParentIndicator(const AppThemeData& theme, int childCount) {
    PillSpec pillSpec;
    pillSpec.icon = std::string(lineItemTypeIcon(vondi::LineItemType::GROUP));
    pillSpec.iconColor = theme.colorScheme.primary;
    pillSpec.iconSize = 18;
    pillSpec.iconBadge = std::to_string(childCount);
    pillSpec.iconBadgeFill = theme.colorScheme.primary;
    pillSpec.iconBadgeText = theme.colorScheme.onPrimary;
    pillSpec.paddingX = 4;
    return pill(std::move(pillSpec), "line_item_parent_indicator", "", std::to_string(childCount));
}

Gtk::Widget* LineItemsComponents::buildLocationBadge(const std::string& location, const AppThemeData& theme,
                                                     std::optional<Argb> accentColor) {
    const Argb accent = accentColor.value_or(theme.colorScheme.primary);
    PillSpec pillSpec = tintedPill(accent, 0.15, std::nullopt);
    pillSpec.runs = {{location, accent, 600, 11}};
    return pill(std::move(pillSpec), "line_item_location_badge");
}

Gtk::Widget* LineItemsComponents::buildTreeConnector(const AppThemeData& theme) {
    return Gtk::manage(new TreeConnector(theme.divider));
}

Gtk::Widget* LineItemsComponents::buildHierarchyIndent(Gtk::Widget* child, int depth) {
    if (depth <= 0 || !child) return child;
    auto* indent = Gtk::manage(new Gtk::Box());
    indent->set_name("line_item_hierarchy_indent");
    indent->set_margin_start(16 * depth);
    indent->pack_start(*child, true, true);
    return indent;
}

Gtk::Widget* LineItemsComponents::buildConfidenceBar(const AppThemeData& theme, double score,
                                                     const Gtk::Widget* context) {
    const ConfidenceReading reading = confidenceReading(theme, score, context != nullptr);
    return pill(confidencePill(theme, reading), "line_item_confidence_bar");
}

LineItemPillEntry LineItemsComponents::marginChipEntry(const AppThemeData& theme, bool showAsMarkup, double margin) {
    const auto decorations = vondi::dec(theme);
    PillSpec pillSpec = pillFromDecoration(
        decorations->tintedSurface(theme.colorScheme.secondaryContainer, {.fillAlpha = 0.3, .borderAlpha = 0.4}));
    const Argb color = theme.colorScheme.secondary;
    if (showAsMarkup) {
        pillSpec.icon = "trending_up";
        pillSpec.iconColor = color;
    }
    pillSpec.runs = {{compactMarginValue(showAsMarkup, margin), color, 600, 11}};
    const std::string tooltip = marginLabel(showAsMarkup, margin);
    return {std::move(pillSpec), "line_item_margin_chip", tooltip, tooltip};
}

Gtk::Widget* LineItemsComponents::buildMarginChip(const Gtk::Widget&, const AppThemeData& theme, bool showAsMarkup,
                                                  double margin) {
    LineItemPillEntry entry = marginChipEntry(theme, showAsMarkup, margin);
    return pill(std::move(entry.look), entry.key, entry.tooltip);
}

Gtk::Widget* LineItemsComponents::buildInfoChip(std::string_view icon, const std::string& label,
                                                const AppThemeData& theme, const std::string& value) {
    const Argb muted = vondi::withOpacity(theme.colorScheme.onSurface, 0.6);
    PillSpec pillSpec;
    pillSpec.icon = std::string(icon);
    pillSpec.iconColor = muted;
    pillSpec.paddingX = 0;
    pillSpec.runs = {{label + ": ", muted, 400}, {value, theme.colorScheme.onSurface, 500}};
    std::string name = "line_item_info_chip_" + vondi::lowerAscii(label);
    return pill(std::move(pillSpec), name);
}

Gtk::Widget* LineItemsComponents::buildDetailChips(const vondi::LineItem& item, bool showMargin, bool showQuantity,
                                                   bool showType, bool showUnit, const AppThemeData& theme) {
    vondi::DocTagWrap* row = wrappingRow("line_item_detail_chips", Gtk::ALIGN_START);
    if (showQuantity) {
        const std::string quantity = item.quantity ? formatQuantityWithUnit(item.unit, *item.quantity) : "0";
        addToRow(*row, *buildInfoChip("numbers", "Qty", theme, quantity));
    }
    if (showUnit && (!showQuantity || !item.quantity)) {
        addToRow(*row, *buildInfoChip("square_foot", "Unit", theme, item.unit.value_or("N/A")));
    }
    if (showType) {
        const std::string label(vondi::LineItemType::fromString(item.lineItemType).label());
        addToRow(*row, *buildInfoChip("square_foot", "Type", theme, label));
    }
    if (showMargin) {
        addToRow(*row, *buildInfoChip("percent", "Margin", theme, formatRatePercentage(item.margin)));
        const double m = item.margin.value_or(0);
        if (1 - m > 0) addToRow(*row, *buildInfoChip("trending_up", "Markup", theme, formatRatePercentage(m / (1 - m))));
    }
    return row;
}

Gtk::Widget* LineItemsComponents::buildUidLabel(const engine::Ref& ref, const std::string& uid,
                                                const AppThemeData& theme) {
    return Gtk::manage(new UidLabel(ref, uid, theme));
}

std::array<Argb, 5> LineItemsComponents::depthColors(const Gtk::Widget& context) {
    const std::array<Argb, 8> chart = vondi::semanticColors(context).chartCategorical();
    return {chart[2], chart[0], chart[1], chart[5], chart[3]};
}

Argb LineItemsComponents::depthAccent(const Gtk::Widget& context, int depth) {
    return depthColors(context)[static_cast<std::size_t>(((depth % 5) + 5) % 5)];
}

vondi::BoxDecoration LineItemsComponents::depthSurface(const Gtk::Widget& context, int depth) {
    const AppThemeData& theme = vondi::appThemeOf(context);
    const double fill = theme.style != vondi::AppStyle::material && theme.colorScheme.dark ? 0.36 : 0.08;
    return vondi::dec(theme)->tintedSurface(depthAccent(context, depth), {.fillAlpha = fill, .borderAlpha = 0.25});
}

namespace {

LineItemPillEntry costBreakdownEntry(const Gtk::Widget& context, double amount, const AppThemeData& theme,
                                            vondi::LineItemType type) {
    const Argb color = lineItemTypeColor(theme, type);
    const std::string money = LineItemsComponents::formatMoney(context, amount);
    PillSpec pillSpec;
    pillSpec.icon = std::string(lineItemTypeIcon(type));
    pillSpec.iconColor = color;
    pillSpec.runs = {{money, theme.colorScheme.onSurface, 500}};
    pillSpec.maxWidth = 160;
    pillSpec.paddingX = 2;
    const std::string tooltip = std::string(type.label()) + " " + money;
    return {std::move(pillSpec), "line_item_cost_breakdown_" + std::string(type.wireText()), tooltip, tooltip};
}

}  // namespace

Gtk::Widget* LineItemsComponents::buildCostBreakdownItem(const Gtk::Widget& context, double amount,
                                                         const AppThemeData& theme, vondi::LineItemType type) {
    LineItemPillEntry entry = costBreakdownEntry(context, amount, theme, type);
    return pill(std::move(entry.look), entry.key, entry.tooltip);
}

LineItemPillEntry LineItemsComponents::costBreakdownItemEntry(const Gtk::Widget& context, double amount,
                                                              const AppThemeData& theme, vondi::LineItemType type) {
    return costBreakdownEntry(context, amount, theme, type);
}

std::vector<LineItemPillEntry> LineItemsComponents::costBreakdownEntries(
    const Gtk::Widget& context, const vondi::OrderedMap<vondi::LineItemType, double>& amounts, const AppThemeData& theme) {
    std::vector<LineItemPillEntry> entries;
    for (const auto& [type, amount] : amounts) {
        if (amount > 0) entries.push_back(costBreakdownEntry(context, amount, theme, type));
    }
    return entries;
}

Gtk::Widget* LineItemsComponents::buildCostBreakdownRow(const Gtk::Widget& context,
                                                        const vondi::OrderedMap<vondi::LineItemType, double>& amounts,
                                                        const AppThemeData& theme, int maxWidth) {
    // The amounts take no input: one painted strip lays them out as a wrap of pills would.
    auto* row = Gtk::manage(
        new LineItemPillStrip(costBreakdownEntries(context, amounts, theme), 8, 4, Gtk::ALIGN_END, maxWidth));
    row->set_name("line_item_cost_breakdown");
    return row;
}

}  // namespace quillory
