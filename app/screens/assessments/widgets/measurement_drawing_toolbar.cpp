#include "app/screens/assessments/widgets/measurement_drawing_toolbar.h"

#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "engine/ui/wrap_row.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace quillory {

namespace {

using vondi::MeasurementLabelDetail;

struct ShapeEntry {
    std::string_view value;
    std::string_view label;
    std::string_view icon;
};

constexpr std::array<ShapeEntry, 5> kShapeEntries{{{"draw", "Draw", "brush"},
                                                   {"erase", "Erase", "auto_fix_normal"},
                                                   {"line", "Line", "horizontal_rule"},
                                                   {"rectangle", "Rectangle", "crop_square"},
                                                   {"polygon", "Polygon", "pentagon"}}};

struct ZoomEntry {
    std::string_view value;
    std::string_view label;
    std::string_view icon;
};

constexpr std::array<ZoomEntry, 3> kZoomEntries{
    {{"in", "Zoom In", "zoom_in"}, {"out", "Zoom Out", "zoom_out"}, {"reset", "Reset", "fit_screen"}}};

struct LabelSwitch {
    std::string_view label;
    bool highlighted;
    MeasurementLabelDetail next;
    std::string_view icon;
};

LabelSwitch labelSwitchOf(MeasurementLabelDetail detail) {
    switch (detail) {
        case MeasurementLabelDetail::full: return {"Labels", true, MeasurementLabelDetail::quantity, "label"};
        case MeasurementLabelDetail::quantity: return {"Totals", true, MeasurementLabelDetail::none, "functions"};
        case MeasurementLabelDetail::none: break;
    }
    return {"No labels", false, MeasurementLabelDetail::full, "label_off"};
}

Gtk::Widget* icon(std::string_view name, int size = 18) { return measurementToolIcon(name, size); }

void tint(Gtk::Widget& widget, vondi::Argb color) {
    vondi::setSharedStylesheet(widget, "tint", "* { color: " + vondi::cssColor(color) + "; }");
}

Gtk::Label* label(std::string_view text) { return measurementPlainLabel(text); }

void setHighlighted(Gtk::Button& button, bool on, const vondi::AppThemeData& theme) {
    if (on) {
        button.get_style_context()->add_class("highlighted");
        vondi::setSharedStylesheet(button, "highlight",
                                "button { background-image: none; background-color: " +
                                    vondi::cssColor(theme.colorScheme.primary) + "; color: " +
                                    vondi::cssColor(theme.colorScheme.onPrimary) + "; }");
    } else {
        button.get_style_context()->remove_class("highlighted");
        vondi::setSharedStylesheet(button, "highlight", "");
    }
}

using ToolButton = MeasurementDrawingToolbar::ToolButton;

// A button of an icon and, in the compact form, a label; the tooltip is the
// label in the mobile form.
ToolButton toolButtonParts(const std::string& name, std::string_view iconName, std::string_view text, bool iconOnly,
                           std::function<void()> action, bool dropDown = false) {
    ToolButton parts;
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    parts.icon = icon(iconName);
    parts.iconName = iconName;
    row->pack_start(*parts.icon, false, false);
    if (!iconOnly && !text.empty()) {
        parts.label = label(text);
        row->pack_start(*parts.label, false, false);
    }
    if (dropDown && !iconOnly) row->pack_start(*icon("arrow_drop_down", 16), false, false);
    button->add(*row);
    if (iconOnly) button->set_tooltip_text(std::string(text));
    if (action) button->signal_clicked().connect(std::move(action));
    parts.button = button;
    parts.row = row;
    return parts;
}

Gtk::Button* toolButton(const std::string& name, std::string_view iconName, std::string_view text, bool iconOnly,
                        std::function<void()> action) {
    return toolButtonParts(name, iconName, text, iconOnly, std::move(action)).button;
}

// Shows another icon and text on a button built by toolButtonParts.
void showOnToolButton(ToolButton& parts, std::string_view iconName, std::string_view text) {
    if (parts.label) {
        if (parts.label->get_text() != Glib::ustring(text.data(), text.size())) parts.label->set_text(std::string(text));
    } else if (parts.button->get_tooltip_text() != Glib::ustring(text.data(), text.size())) {
        parts.button->set_tooltip_text(std::string(text));
    }
    if (iconName == parts.iconName) return;
    // Not at once: the click that asked for the change may still be on its way through the button.
    Gtk::Widget* old = parts.icon;
    parts.row->remove(*old);
    engine::ui::destroyOnIdle(*old);
    parts.icon = icon(iconName);
    parts.iconName = iconName;
    parts.row->pack_start(*parts.icon, false, false);
    parts.row->reorder_child(*parts.icon, 0);
    parts.icon->show();
}

Gtk::Widget* divider() {
    auto* separator = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL));
    separator->set_name("measurement_toolbar_divider");
    separator->set_margin_start(4);
    separator->set_margin_end(4);
    return separator;
}

Gtk::Widget* menuRow(std::string_view iconName, std::string_view text, bool checked, const vondi::AppThemeData& theme) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* glyph = icon(iconName);
    if (checked) tint(*glyph, theme.colorScheme.primary);
    row->pack_start(*glyph, false, false);
    auto* l = label(text);
    l->set_xalign(0);
    row->pack_start(*l, true, true);
    if (checked) row->pack_end(*measurementMenuCheck(theme), false, false);
    return row;
}

}  // namespace

Gtk::Widget* measurementToolIcon(std::string_view name, int size) {
    return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
}

Gtk::Label* measurementPlainLabel(std::string_view text) {
    auto* l = Gtk::manage(new Gtk::Label());
    l->set_use_markup(false);
    l->set_text(std::string(text));
    return l;
}

Gtk::Widget* measurementMenuCheck(const vondi::AppThemeData& theme) {
    auto* check = measurementToolIcon("check");
    check->set_name("menu_check");
    tint(*check, theme.colorScheme.primary);
    return check;
}

std::string measurementColorName(std::uint32_t color) {
    for (const auto& entry : kMeasurementPalette) {
        if (entry.argb == color) return std::string(entry.name);
    }
    return "Color";
}

std::string measurementScaleBadgeText(double denominator, const std::optional<std::string>& paperFormat) {
    std::string text = "1:" + vondi::formatScaleDenominator(denominator);
    if (paperFormat) text += " " + *paperFormat;
    return text;
}

ColorDot::ColorDot(std::uint32_t color, int size, bool round, std::uint32_t border, double borderWidth)
    : color_(color), border_(border), borderWidth_(borderWidth), round_(round) {
    set_name("color_dot");
    set_size_request(size, size);
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
}

bool ColorDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    const double side = std::min(w, h);
    const double inset = borderWidth_ / 2;
    auto shape = [&] {
        if (round_) {
            cr->arc(w / 2, h / 2, side / 2 - inset, 0, 2 * std::numbers::pi);
        } else {
            cr->rectangle((w - side) / 2 + inset, (h - side) / 2 + inset, side - 2 * inset, side - 2 * inset);
        }
    };
    auto source = [&](std::uint32_t argb) {
        cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                            ((argb >> 24) & 0xFF) / 255.0);
    };
    shape();
    source(color_);
    cr->fill();
    if (borderWidth_ > 0) {
        shape();
        source(border_);
        cr->set_line_width(borderWidth_);
        cr->stroke();
    }
    return true;
}

std::vector<MeasurementColorMenuItem> buildMeasurementColorMenuItems(const vondi::AppThemeData& theme,
                                                                      std::uint32_t current) {
    std::vector<MeasurementColorMenuItem> items;
    for (const auto& entry : kMeasurementPalette) {
        const bool marked = entry.argb == current;
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->pack_start(*Gtk::manage(new ColorDot(entry.argb, 18, true,
                                                  marked ? theme.colorScheme.primary : theme.colorScheme.outlineVariant,
                                                  marked ? 2 : 1)),
                        false, false);
        auto* l = label(entry.name);
        l->set_xalign(0);
        row->pack_start(*l, true, true);
        if (marked) row->pack_end(*measurementMenuCheck(theme), false, false);
        items.push_back({entry.argb, marked, row});
    }
    return items;
}

void MeasurementMenu::open(Gtk::Widget& anchor, const std::string& name, std::vector<Row> rows) {
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    list->set_name(name);
    list->set_margin_top(4);
    list->set_margin_bottom(4);
    for (Row& row : rows) {
        if (!row.child) {
            list->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false, 4);
            continue;
        }
        auto* entry = Gtk::manage(new Gtk::Button());
        entry->set_name(row.name);
        entry->set_relief(Gtk::RELIEF_NONE);
        entry->add(*row.child);
        // Only copies reach the loop: the menu and its owner may be gone by
        // then, and then the choice is dropped.
        entry->signal_clicked().connect([this, choose = std::move(row.choose)] {
            popover_.cancel();
            if (!choose) return;
            Glib::signal_idle().connect_once([alive = std::weak_ptr<int>(alive_), choose] {
                if (!alive.expired()) choose();
            });
        });
        list->pack_start(*entry, false, false);
    }
    list->show_all();
    popover_ = engine::ui::showPopover(anchor, *list);
    if (auto* popover = dynamic_cast<Gtk::Popover*>(list->get_parent())) popover->set_position(Gtk::POS_BOTTOM);
}

MeasurementColorMenuButton::MeasurementColorMenuButton(engine::Ref ref, std::uint32_t color,
                                                       std::function<void(std::uint32_t)> onSelected, bool iconOnly)
    : View(std::move(ref)), color_(color), onSelected_(std::move(onSelected)), iconOnly_(iconOnly) {
    set_name("measurement_color_button");
    set_relief(Gtk::RELIEF_NONE);
    set_tooltip_text("Color");
    signal_clicked().connect([this] { openMenu(); });
    rebuild();
}

void MeasurementColorMenuButton::setColor(std::uint32_t color) {
    if (color == color_) return;
    color_ = color;
    rebuild();
}

void MeasurementColorMenuButton::rebuild() {
    if (Gtk::Widget* old = get_child()) {
        remove();
        engine::ui::destroyOnIdle(*old);
    }
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    auto* dot = Gtk::manage(new ColorDot(color_, 14));
    dot->set_name("measurement_color_swatch");
    row->pack_start(*dot, false, false);
    if (!iconOnly_) row->pack_start(*label("Color"), false, false);
    add(*row);
    row->show_all();
}

void MeasurementColorMenuButton::openMenu() {
    std::vector<MeasurementMenu::Row> rows;
    for (auto& item : buildMeasurementColorMenuItems(vondi::appThemeOf(*this), color_)) {
        rows.push_back({"measurement_color_" + measurementColorName(item.value), item.child,
                        [select = onSelected_, value = item.value] {
                            if (select) select(value);
                        }});
    }
    menu_.open(*this, "measurement_color_menu", std::move(rows));
}

MeasurementDrawingToolbar::MeasurementDrawingToolbar(engine::Ref ref, MeasurementDrawingToolbarInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("measurement_drawing_toolbar");
    build();
}

void MeasurementDrawingToolbar::update(MeasurementDrawingToolbarInputs inputs) {
    inputs_ = std::move(inputs);
    if (layoutKey() != builtKey_) return build();
    refresh();
}

std::string MeasurementDrawingToolbar::layoutKey() const {
    std::string key;
    key += inputs_.isMobile ? 'm' : 'c';
    key += inputs_.onShowLinks ? 'l' : '-';
    key += inputs_.onMeasureWithAI ? 'a' : '-';
    key += inputs_.scaleDenominator && inputs_.onEditScale ? 's' : '-';
    return key;
}

namespace {
// The shape button's icon and text: the current shape's, else the first's icon and "Shape".
std::pair<std::string_view, std::string_view> shapeFace(const std::string& tool) {
    for (const auto& entry : kShapeEntries) {
        if (entry.value == tool) return {entry.icon, entry.label};
    }
    return {kShapeEntries[0].icon, "Shape"};
}
}  // namespace

void MeasurementDrawingToolbar::refresh() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto [shapeIcon, shapeText] = shapeFace(inputs_.currentTool);
    showOnToolButton(shape_, shapeIcon, shapeText);
    // The shape button's tooltip stays its own in either form.
    shape_.button->set_tooltip_text("Shape tool");
    setHighlighted(*shape_.button, isShapeTool(), theme);
    colour_->setColor(inputs_.selectedColor);
    setHighlighted(*select_, inputs_.currentTool == "select", theme);
    setHighlighted(*move_, inputs_.currentTool == "move", theme);
    const LabelSwitch labels = labelSwitchOf(inputs_.labelDetail);
    showOnToolButton(labels_, labels.icon, labels.label);
    setHighlighted(*labels_.button, labels.highlighted, theme);
    if (badge_ && inputs_.scaleDenominator) {
        badgeText_->set_text(measurementScaleBadgeText(*inputs_.scaleDenominator, inputs_.paperFormat));
        // The theme may have changed since the badge was made (it is made before it is packed).
        const vondi::Argb accent = vondi::semanticColors(*this).info;
        tint(*badgeRow_, accent);
        vondi::setSharedStylesheet(*badge_, "badge",
                        "button { border: 1px solid " + vondi::cssColor(vondi::withOpacity(accent, 0.4)) +
                            "; border-radius: 12px; background-image: none; background-color: " +
                            vondi::cssColor(vondi::withOpacity(accent, 0.1)) + "; }");
    }
}

bool MeasurementDrawingToolbar::isShapeTool() const {
    for (const auto& entry : kShapeEntries) {
        if (entry.value == inputs_.currentTool) return true;
    }
    return false;
}

namespace {
// The action of a menu value, copied so that it outlives the toolbar's rebuilds.
MeasurementDrawingToolbarInputs::Action shapeAction(const MeasurementDrawingToolbarInputs& in, std::string_view value) {
    const MeasurementDrawingToolbarInputs::Action* actions[] = {&in.onDraw, &in.onErase, &in.onLine, &in.onRectangle,
                                                                &in.onPolygon};
    for (std::size_t i = 0; i < kShapeEntries.size(); ++i) {
        if (kShapeEntries[i].value == value) return *actions[i];
    }
    return {};
}

MeasurementDrawingToolbarInputs::Action zoomAction(const MeasurementDrawingToolbarInputs& in, std::string_view value) {
    const MeasurementDrawingToolbarInputs::Action* actions[] = {&in.onZoomIn, &in.onZoomOut, &in.onResetZoom};
    for (std::size_t i = 0; i < kZoomEntries.size(); ++i) {
        if (kZoomEntries[i].value == value) return *actions[i];
    }
    return {};
}

void run(const MeasurementDrawingToolbarInputs::Action& action) {
    if (action) action();
}
}  // namespace

void MeasurementDrawingToolbar::onShapeSelected(std::string_view value) { run(shapeAction(inputs_, value)); }

void MeasurementDrawingToolbar::onZoomSelected(std::string_view value) { run(zoomAction(inputs_, value)); }

Gtk::Widget* MeasurementDrawingToolbar::shapeButton() {
    const auto [iconName, text] = shapeFace(inputs_.currentTool);
    shape_ = toolButtonParts("measurement_toolbar_shape", iconName, text, inputs_.isMobile, {}, true);
    Gtk::Button* button = shape_.button;
    button->signal_clicked().connect([this, button] { openShapeMenu(*button); });
    return button;
}

Gtk::Widget* MeasurementDrawingToolbar::zoomButton() {
    auto* button =
        toolButtonParts("measurement_toolbar_zoom", kZoomEntries[0].icon, "Zoom", inputs_.isMobile, {}, true).button;
    button->set_tooltip_text("Zoom");
    button->signal_clicked().connect([this, button] { openZoomMenu(*button); });
    return button;
}

void MeasurementDrawingToolbar::openShapeMenu(Gtk::Widget& anchor) {
    const auto& theme = vondi::appThemeOf(*this);
    std::vector<MeasurementMenu::Row> rows;
    for (const auto& entry : kShapeEntries) {
        const bool current = entry.value == inputs_.currentTool;
        rows.push_back({"measurement_shape_" + std::string(entry.value), menuRow(entry.icon, entry.label, current, theme),
                        [action = shapeAction(inputs_, entry.value)] { run(action); }});
    }
    menu_.open(anchor, "measurement_shape_menu", std::move(rows));
}

void MeasurementDrawingToolbar::openZoomMenu(Gtk::Widget& anchor) {
    const auto& theme = vondi::appThemeOf(*this);
    std::vector<MeasurementMenu::Row> rows;
    for (const auto& entry : kZoomEntries) {
        rows.push_back({"measurement_zoom_" + std::string(entry.value), menuRow(entry.icon, entry.label, false, theme),
                        [action = zoomAction(inputs_, entry.value)] { run(action); }});
    }
    menu_.open(anchor, "measurement_zoom_menu", std::move(rows));
}

void MeasurementDrawingToolbar::build() {
    menu_.close();
    if (content_) {
        // Not at once: the click that asked for the rebuild may come from inside it.
        remove(*content_);
        engine::ui::destroyOnIdle(*content_);
        content_ = nullptr;
    }
    builtKey_ = layoutKey();
    badge_ = nullptr;
    badgeRow_ = nullptr;
    badgeText_ = nullptr;
    const bool mobile = inputs_.isMobile;
    std::vector<Gtk::Widget*> items;
    auto add = [&](Gtk::Widget* w) { items.push_back(w); };

    add(shapeButton());
    // The colour picked goes to the action of the inputs of that moment. The pick
    // lands a turn later, and a colour button of a form replaced lives on until
    // then, perhaps longer than the toolbar.
    colour_ = Gtk::manage(new MeasurementColorMenuButton(containerRef(), inputs_.selectedColor,
                                                         [this, alive = std::weak_ptr<int>(alive_)](std::uint32_t c) {
                                                             if (alive.expired()) return;
                                                             if (inputs_.onColorChanged) inputs_.onColorChanged(c);
                                                         },
                                                         mobile));
    add(colour_);
    if (mobile) add(divider());

    auto* select = select_ = toolButton("measurement_toolbar_select", "near_me", "Select", mobile, [this] {
        if (inputs_.onSelect) inputs_.onSelect();
    });
    auto* move = move_ = toolButton("measurement_toolbar_move", "pan_tool", "Move", mobile, [this] {
        if (inputs_.onMove) inputs_.onMove();
    });
    auto* pair = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
    pair->pack_start(*select, false, false);
    pair->pack_start(*move, false, false);
    add(pair);
    if (mobile) add(divider());

    add(zoomButton());
    if (mobile) add(divider());

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
    actions->pack_start(*toolButton("measurement_toolbar_undo", "undo", "Undo", mobile, [this] {
        if (inputs_.onUndo) inputs_.onUndo();
    }), false, false);
    actions->pack_start(*toolButton("measurement_toolbar_redo", "redo", "Redo", mobile, [this] {
        if (inputs_.onRedo) inputs_.onRedo();
    }), false, false);
    actions->pack_start(*toolButton("measurement_toolbar_clear", "delete_sweep", "Clear", mobile, [this] {
        if (inputs_.onClear) inputs_.onClear();
    }), false, false);
    add(actions);

    // The next detail is read at the click: updates change the switch in place.
    const LabelSwitch labels = labelSwitchOf(inputs_.labelDetail);
    labels_ = toolButtonParts("measurement_toolbar_labels", labels.icon, labels.label, mobile, [this] {
        if (inputs_.onLabelDetailChanged) inputs_.onLabelDetailChanged(labelSwitchOf(inputs_.labelDetail).next);
    });
    add(labels_.button);

    if (inputs_.onShowLinks) {
        add(toolButton("measurement_toolbar_links", "link", "Links", mobile, [this] {
            if (inputs_.onShowLinks) inputs_.onShowLinks();
        }));
    }
    if (inputs_.onMeasureWithAI) {
        add(toolButton("measurement_toolbar_measure_ai", "auto_awesome", "Measure with AI", mobile, [this] {
            if (inputs_.onMeasureWithAI) inputs_.onMeasureWithAI();
        }));
    }
    if (inputs_.scaleDenominator && inputs_.onEditScale) {
        if (mobile) add(divider());
        auto* badge = badge_ = Gtk::manage(new Gtk::Button());
        badge->set_name("measurement_toolbar_scale");
        badge->set_relief(Gtk::RELIEF_NONE);
        auto* row = badgeRow_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        row->pack_start(*icon("straighten", 16), false, false);
        // Its text and colours come with the refresh below.
        badgeText_ = label("");
        badgeText_->set_name("measurement_toolbar_scale_text");
        row->pack_start(*badgeText_, false, false);
        row->pack_start(*icon("edit", 14), false, false);
        badge->add(*row);
        badge->signal_clicked().connect([this] {
            if (inputs_.onEditScale) inputs_.onEditScale();
        });
        add(badge);
    }

    if (mobile) {
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_name("measurement_toolbar_strip");
        scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        auto* strip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
        strip->set_name("measurement_toolbar_items");
        for (Gtk::Widget* w : items) strip->pack_start(*w, false, false);
        scroller->add(*strip);
        content_ = scroller;
    } else {
        auto* wrap = engine::ui::newWrapRow({.spacing = 4});
        wrap->set_name("measurement_toolbar_items");
        for (Gtk::Widget* w : items) wrap->add(*w);
        content_ = wrap;
    }
    refresh();
    pack_start(*content_, false, false);
    content_->show_all();
}

}  // namespace quillory
