#include "vondi_common/widgets/chat/chat_widgets_tool_entries.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/chat_widgets_indicators.h"

#include <atk/atk.h>
#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/label.h>
#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace vondi {

using chat_tools::DiffLineClass;
using chat_tools::ToolPreview;
using chat_tools::ToolPreviewKind;

namespace {

void styleToolWidget(Gtk::Widget& widget, const char* slot, const std::string& css) {
    setSharedStylesheet(widget, slot, "* {" + css + "}");
}

// The text style as the label's own attributes rather than a sheet of its own:
// a widget given a sheet gets a style context and a style cascade of its own
// when built, and a timeline builds hundreds of these labels.
void setToolTextStyle(Gtk::Label& label, const TextStyle& style) {
    PangoAttrList* attributes = pango_attr_list_new();
    if (style.fontSize) pango_attr_list_insert(attributes, pango_attr_size_new_absolute(static_cast<int>(*style.fontSize) * PANGO_SCALE));
    if (style.fontWeight) pango_attr_list_insert(attributes, pango_attr_weight_new(static_cast<PangoWeight>(*style.fontWeight)));
    if (style.color) {
        auto channel = [](int value) { return static_cast<guint16>(value * 257); };
        const Argb ink = *style.color;
        pango_attr_list_insert(attributes,
                               pango_attr_foreground_new(channel(redOf(ink)), channel(greenOf(ink)), channel(blueOf(ink))));
        pango_attr_list_insert(attributes, pango_attr_foreground_alpha_new(channel(alphaOf(ink))));
    }
    gtk_label_set_attributes(label.gobj(), attributes);
    pango_attr_list_unref(attributes);
}

// Plain text only: agent and tool texts are never markup.
Gtk::Label* toolLabel(const std::string& text, const std::string& name, const TextStyle& style, int lines = 0,
                      bool selectable = false) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0.0f);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_width_chars(10);
    label->set_max_width_chars(80);
    if (lines > 0) {
        label->set_lines(lines);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
    }
    if (selectable) {
        label->set_selectable(true);
        label->set_can_focus(false);
    }
    setToolTextStyle(*label, style);
    return label;
}

void makeMonospace(Gtk::Label& label, const std::string& css) {
    // The sheet's colours and weight hold: the text's own attributes would win over them.
    gtk_label_set_attributes(label.gobj(), nullptr);
    label.get_style_context()->add_class("monospace");
    styleToolWidget(label, "chat_tool_label", "font-family: monospace;" + css);
}

Gtk::Widget* toolGlyph(const char* name, int size, Argb color) {
    auto* glyph = Gtk::manage(Glib::wrap(materialIcon(name, size)));
    glyph->set_valign(Gtk::ALIGN_START);
    styleToolWidget(*glyph, "chat_tool_glyph", "color: " + cssColor(color) + ";");
    return glyph;
}

void insetTile(Gtk::Widget& widget, int start) {
    widget.set_margin_start(start);
    widget.set_margin_end(12);
    widget.set_margin_bottom(8);
}

Gtk::Widget* codePreview(const std::string& text, Argb background, Argb border, Argb foreground,
                         const AppThemeData& theme) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_name("chat_tool_preview_code");
    box->set_hexpand(true);
    styleToolWidget(*box, "chat_tool_code", "padding: 10px; background: " + cssColor(background) +
                                                "; border: 1px solid " + cssColor(border) + "; border-radius: 4px;");
    auto* label = toolLabel(text, "chat_tool_preview_text", theme.textTheme.bodySmall.withColor(foreground), 0, true);
    makeMonospace(*label, chatTextStyleCss(theme.textTheme.bodySmall.withColor(foreground)));
    box->pack_start(*label, Gtk::PACK_SHRINK);
    return box;
}

const char* diffLineName(DiffLineClass kind) {
    switch (kind) {
        case DiffLineClass::added: return "chat_diff_line_added";
        case DiffLineClass::removed: return "chat_diff_line_removed";
        case DiffLineClass::header: return "chat_diff_line_header";
        case DiffLineClass::context: return "chat_diff_line_context";
    }
    return "chat_diff_line_context";
}

Gtk::Widget* diffLine(std::string_view line, const AppThemeData& theme, const AppAgentUiColors& colors) {
    const DiffLineClass kind = chat_tools::diffLineClass(line);
    Argb foreground = colors.timelineMuted;
    std::optional<Argb> background;
    int weight = 400;
    if (kind == DiffLineClass::added) {
        foreground = colors.diffAddedText;
        background = colors.diffAddedBackground;
    } else if (kind == DiffLineClass::removed) {
        foreground = colors.diffRemovedText;
        background = colors.diffRemovedBackground;
    } else if (kind == DiffLineClass::header) {
        foreground = colors.diffMetaText;
        weight = 600;
    }
    // An empty line keeps its height.
    auto* label = toolLabel(line.empty() ? std::string(" ") : std::string(line), diffLineName(kind),
                            theme.textTheme.bodySmall, 0, true);
    label->set_hexpand(true);
    makeMonospace(*label, chatTextStyleCss(theme.textTheme.bodySmall.withColor(foreground).withWeight(weight)) +
                              "padding: 1px 10px;" +
                              (background ? "background: " + cssColor(*background) + ";" : std::string()));
    return label;
}

Gtk::Widget* diffPreview(const std::string& text, const AppThemeData& theme, const AppAgentUiColors& colors) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_name("chat_tool_preview_diff");
    box->set_hexpand(true);
    styleToolWidget(*box, "chat_tool_diff", "background: " + cssColor(colors.codeBlockBackground) +
                                                "; border: 1px solid " + cssColor(colors.codeBlockBorder) +
                                                "; border-radius: 4px;");
    std::string_view rest = trimTrailingWhitespace(text);
    while (true) {
        const std::size_t end = rest.find('\n');
        box->pack_start(*diffLine(rest.substr(0, end), theme, colors), Gtk::PACK_SHRINK);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return box;
}

}  // namespace

std::optional<std::string> processFoldTimeRange(const std::optional<DateTime>& startedAt,
                                                const std::optional<DateTime>& endedAt) {
    if (!startedAt) return std::nullopt;
    const std::string start = formatChatTimestamp(*startedAt);
    if (!endedAt || *endedAt == *startedAt) return start;
    return start + " \u2013 " + formatChatClockTime(*endedAt);
}

// Drawn headers

namespace {
// Around the row, as the header's box had it: 6 px, and 4 more at either side.
constexpr int kHeaderPadX = 10;
constexpr int kHeaderPadY = 6;
constexpr int kHeaderGap = 10;
constexpr int kTextGap = 2;
constexpr int kChevron = 18;
// A label's least and widest natural width, in characters.
constexpr int kLeastChars = 10;
constexpr int kWidestChars = 80;

vondi::IconGlyph materialGlyph(const std::string& name, int size) {
    return vondi::IconGlyph{kMaterialIconsFamily, name, "MaterialIcons", materialIconCodepoint(name), size,
                            "material-icon"};
}

// Every header draws one of these two.
const vondi::IconGlyph& chevronGlyph(bool open) {
    static const vondi::IconGlyph less = materialGlyph("expand_less", kChevron);
    static const vondi::IconGlyph more = materialGlyph("expand_more", kChevron);
    return open ? less : more;
}
}  // namespace

struct ChatTileHeader::Shaped {
    struct Text {
        // One line, uncut: its size is the natural one.
        Glib::RefPtr<Pango::Layout> layout;
        int natural = 0, height = 0;
        // Broken (and cut) at fittedAt; -1: drawn as one line.
        int fittedAt = -1, fittedHeight = 0;
    };
    std::vector<Text> texts;
    PangoFontDescription* font = nullptr;
    int charWidth = 0;
    ~Shaped() {
        if (font) pango_font_description_free(font);
    }
};

ChatTileHeader::ChatTileHeader() {
    // Drawn on the parent's window; an input window of its own takes the pointer.
    set_has_window(false);
    set_can_focus(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK |
               Gdk::KEY_PRESS_MASK);
}

ChatTileHeader::~ChatTileHeader() {
    // Deleted before its child: a managed child goes with the reference its parent held, as a box's would.
    if (auto* child = std::exchange(leading_, nullptr)) child->unparent();
}

void ChatTileHeader::setLeadingGlyph(const char* icon, int size, Argb colour, const std::string& name) {
    icon_ = icon;
    glyph_ = std::make_unique<IconGlyph>(materialGlyph(icon_, size));
    iconSize_ = size;
    iconColour_ = colour;
    engine::ui::addTestKey(*this, name);
    queue_resize();
}

void ChatTileHeader::setLeading(Gtk::Widget& widget) {
    widget.set_valign(Gtk::ALIGN_CENTER);
    add(widget);
}

void ChatTileHeader::addText(ChatTileHeaderText text) {
    texts_.push_back(std::move(text));
    if (shaped_) shaped_->texts.emplace_back();
    if (accessible_) nameAccessible();
    queue_resize();
}

void ChatTileHeader::setExpanded(bool open) {
    if (open == open_) return;
    open_ = open;
    queue_draw();
}

std::optional<std::string> ChatTileHeader::shownText(std::string_view name) const {
    for (const ChatTileHeaderText& text : texts_)
        if (text.name == name) return text.text;
    return std::nullopt;
}

GType ChatTileHeader::child_type_vfunc() const { return leading_ ? G_TYPE_NONE : Gtk::Widget::get_type(); }

void ChatTileHeader::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    if (leading_) callback(leading_->gobj(), data);
}

void ChatTileHeader::on_add(Gtk::Widget* child) {
    if (leading_) return;
    leading_ = child;
    child->set_parent(*this);
    queue_resize();
}

void ChatTileHeader::on_remove(Gtk::Widget* child) {
    if (child != leading_) return;
    const bool visible = child->get_visible();
    leading_ = nullptr;
    child->unparent();
    if (visible) queue_resize();
}

ChatTileHeader::Shaped& ChatTileHeader::shaped() const {
    auto* self = const_cast<ChatTileHeader*>(this);
    if (!shaped_) {
        shaped_ = std::make_unique<Shaped>();
        Glib::RefPtr<Pango::Context> context = self->get_pango_context();
        shaped_->font = pango_font_description_copy(context->get_font_description().gobj());
        PangoFontMetrics* metrics = pango_context_get_metrics(context->gobj(), shaped_->font, nullptr);
        shaped_->charWidth = PANGO_PIXELS_CEIL(pango_font_metrics_get_approximate_char_width(metrics));
        pango_font_metrics_unref(metrics);
        shaped_->texts.resize(texts_.size());
    }
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        Shaped::Text& out = shaped_->texts[i];
        if (out.layout) continue;
        const ChatTileHeaderText& text = texts_[i];
        out.layout = self->create_pango_layout(text.text);
        PangoAttrList* attributes = pango_attr_list_new();
        const TextStyle& style = text.style;
        if (style.fontSize)
            pango_attr_list_insert(attributes,
                                   pango_attr_size_new_absolute(static_cast<int>(*style.fontSize) * PANGO_SCALE));
        if (style.fontWeight)
            pango_attr_list_insert(attributes, pango_attr_weight_new(static_cast<PangoWeight>(*style.fontWeight)));
        if (style.color) {
            auto channel = [](int value) { return static_cast<guint16>(value * 257); };
            const Argb ink = *style.color;
            pango_attr_list_insert(attributes,
                                   pango_attr_foreground_new(channel(redOf(ink)), channel(greenOf(ink)), channel(blueOf(ink))));
            pango_attr_list_insert(attributes, pango_attr_foreground_alpha_new(channel(alphaOf(ink))));
        }
        pango_layout_set_attributes(out.layout->gobj(), attributes);
        pango_attr_list_unref(attributes);
        out.layout->get_pixel_size(out.natural, out.height);
    }
    return *shaped_;
}

void ChatTileHeader::forgetShaping() {
    shaped_.reset();
    queue_resize();
}

int ChatTileHeader::leadWidth() const {
    if (leading_ && leading_->get_visible()) {
        int minimum = 0, natural = 0;
        leading_->get_preferred_width(minimum, natural);
        return natural;
    }
    return icon_.empty() ? 0 : iconSize_;
}

int ChatTileHeader::leadHeight() const {
    if (leading_ && leading_->get_visible()) {
        int minimum = 0, natural = 0;
        leading_->get_preferred_height(minimum, natural);
        return natural;
    }
    return icon_.empty() ? 0 : iconSize_;
}

int ChatTileHeader::textRoom(int width) const {
    const int lead = leadWidth();
    return std::max(1, width - 2 * kHeaderPadX - (lead > 0 ? lead + kHeaderGap : 0) - kHeaderGap - kChevron);
}

int ChatTileHeader::textsHeight(int room) const {
    Shaped& s = shaped();
    int total = 0;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        Shaped::Text& out = s.texts[i];
        if (out.natural <= room) {
            // It fits on its line: drawn as shaped.
            if (out.fittedAt >= 0) {
                out.layout->set_width(-1);
                out.layout->set_height(-1);
                out.layout->set_ellipsize(Pango::ELLIPSIZE_NONE);
                out.fittedAt = -1;
            }
            total += out.height;
        } else {
            if (out.fittedAt != room) {
                out.layout->set_wrap(Pango::WRAP_WORD_CHAR);
                out.layout->set_width(room * PANGO_SCALE);
                if (texts_[i].lines > 0) {
                    out.layout->set_height(-texts_[i].lines);
                    out.layout->set_ellipsize(Pango::ELLIPSIZE_END);
                }
                int w = 0;
                out.layout->get_pixel_size(w, out.fittedHeight);
                out.fittedAt = room;
            }
            total += out.fittedHeight;
        }
        if (i > 0) total += kTextGap;
    }
    return total;
}

Gtk::SizeRequestMode ChatTileHeader::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void ChatTileHeader::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Shaped& s = shaped();
    int widest = 0;
    for (const Shaped::Text& text : s.texts) widest = std::max(widest, text.natural);
    const int least = kLeastChars * s.charWidth;
    const int lead = leadWidth();
    const int around = 2 * kHeaderPadX + (lead > 0 ? lead + kHeaderGap : 0) + kHeaderGap + kChevron;
    minimum = around + (texts_.empty() ? 0 : least);
    natural = around + (texts_.empty() ? 0 : std::clamp(widest, least, kWidestChars * s.charWidth));
}

void ChatTileHeader::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = 2 * kHeaderPadY + std::max({textsHeight(textRoom(width)), leadHeight(), kChevron});
}

void ChatTileHeader::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int least = 0, wide = 0;
    get_preferred_width_vfunc(least, wide);
    get_preferred_height_for_width_vfunc(wide, minimum, natural);
}

void ChatTileHeader::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void ChatTileHeader::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    if (input_)
        gdk_window_move_resize(input_, allocation.get_x(), allocation.get_y(), std::max(1, allocation.get_width()),
                               std::max(1, allocation.get_height()));
    if (!leading_ || !leading_->get_visible()) return;
    int mw = 0, nw = 0, mh = 0, nh = 0;
    leading_->get_preferred_width(mw, nw);
    leading_->get_preferred_height(mh, nh);
    Gtk::Allocation place(allocation.get_x() + kHeaderPadX, allocation.get_y() + (allocation.get_height() - nh) / 2,
                          nw, nh);
    leading_->size_allocate(place);
}

void ChatTileHeader::on_realize() {
    set_realized(true);
    GdkWindow* parent = gtk_widget_get_parent_window(GTK_WIDGET(gobj()));
    gtk_widget_set_window(GTK_WIDGET(gobj()), parent);
    g_object_ref(parent);
    const Gtk::Allocation a = get_allocation();
    input_ = engine::ui::inputOnlyWindow(*this, a.get_x(), a.get_y(), a.get_width(), a.get_height());
}

void ChatTileHeader::on_unrealize() {
    if (input_) {
        gtk_widget_unregister_window(GTK_WIDGET(gobj()), input_);
        gdk_window_destroy(input_);
        input_ = nullptr;
    }
    Gtk::Container::on_unrealize();
}

void ChatTileHeader::on_map() {
    Gtk::Container::on_map();
    // Above the leading widget's window: a press on the mark toggles too.
    if (input_) gdk_window_show(input_);
}

void ChatTileHeader::on_unmap() {
    if (input_) gdk_window_hide(input_);
    hovered_ = pressed_ = false;
    Gtk::Container::on_unmap();
}

bool ChatTileHeader::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int w = get_allocated_width(), h = get_allocated_height();
    cairo_t* c = cr->cobj();
    const Gdk::RGBA ink = get_style_context()->get_color(get_state_flags());
    const Argb onSurface = argbOf(static_cast<int>(ink.get_alpha() * 255), static_cast<int>(ink.get_red() * 255),
                                  static_cast<int>(ink.get_green() * 255), static_cast<int>(ink.get_blue() * 255));
    // A layer of the text colour under the pointer, as the theme's buttons show hover and press.
    if (hovered_) {
        setSourceArgb(c, onSurface, pressed_ ? 0.10 : 0.05);
        roundedRectPath(c, {0, 0, double(w), double(h)}, 8);
        cairo_fill(c);
    }
    if (has_visible_focus()) {
        setSourceArgb(c, appThemeOf(*this).colorScheme.primary);
        roundedRectPath(c, {1, 1, double(w) - 2, double(h) - 2}, 7);
        cairo_set_line_width(c, 2);
        cairo_stroke(c);
    }
    int x = kHeaderPadX;
    if (glyph_) {
        cairo_save(c);
        cairo_translate(c, x, std::floor((h - iconSize_) / 2.0));
        setSourceArgb(c, iconColour_);
        paintIconGlyph(GTK_WIDGET(gobj()), c, *glyph_, iconSize_, iconSize_);
        cairo_restore(c);
    }
    const int lead = leadWidth();
    if (lead > 0) x += lead + kHeaderGap;
    const int room = textRoom(w);
    Shaped& s = shaped();
    int y = (h - textsHeight(room)) / 2;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const Shaped::Text& text = s.texts[i];
        cairo_move_to(c, x, y);
        pango_cairo_show_layout(c, text.layout->gobj());
        y += (text.fittedAt >= 0 ? text.fittedHeight : text.height) + kTextGap;
    }
    cairo_save(c);
    cairo_translate(c, w - kHeaderPadX - kChevron, std::floor((h - kChevron) / 2.0));
    setSourceArgb(c, onSurface);
    paintIconGlyph(GTK_WIDGET(gobj()), c, chevronGlyph(open_), kChevron, kChevron);
    cairo_restore(c);
    return Gtk::Container::on_draw(cr);
}

void ChatTileHeader::on_style_updated() {
    Gtk::Container::on_style_updated();
    // A new font shapes the texts again; a new state only repaints.
    if (!shaped_) return;
    const PangoFontDescription* now = get_pango_context()->get_font_description().gobj();
    if (!pango_font_description_equal(now, shaped_->font)) forgetShaping();
}

void ChatTileHeader::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
    Gtk::Container::on_screen_changed(previous);
    forgetShaping();
}

bool ChatTileHeader::on_button_press_event(GdkEventButton* event) {
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    pressed_ = true;
    queue_draw();
    return true;
}

bool ChatTileHeader::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || !pressed_) return false;
    pressed_ = false;
    queue_draw();
    const bool inside = event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() &&
                        event->y < get_allocated_height();
    // The toggle may rebuild what holds this header: nothing is touched after it.
    if (inside) toggle_.emit();
    return true;
}

bool ChatTileHeader::on_enter_notify_event(GdkEventCrossing*) {
    hovered_ = true;
    queue_draw();
    return false;
}

bool ChatTileHeader::on_leave_notify_event(GdkEventCrossing* event) {
    // Into the leading widget is still over the header.
    if (event->detail == GDK_NOTIFY_INFERIOR) return false;
    hovered_ = pressed_ = false;
    queue_draw();
    return false;
}

bool ChatTileHeader::on_key_press_event(GdkEventKey* event) {
    switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
            toggle_.emit();
            return true;
        default: return Gtk::Container::on_key_press_event(event);
    }
}

Glib::RefPtr<Atk::Object> ChatTileHeader::get_accessible_vfunc() {
    auto accessible = Gtk::Container::get_accessible_vfunc();
    if (!accessible_) {
        accessible_ = true;
        nameAccessible();
    }
    return accessible;
}

void ChatTileHeader::nameAccessible() {
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(gobj()));
    if (!accessible) return;
    std::string name;
    for (const ChatTileHeaderText& text : texts_) name += (name.empty() ? "" : ", ") + text.text;
    atk_object_set_role(accessible, ATK_ROLE_TOGGLE_BUTTON);
    atk_object_set_name(accessible, name.c_str());
}

ChatCollapsibleTile::ChatCollapsibleTile(const std::string& name, bool open)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), name_(name) {
    set_name(name + "_tile");
    header_.set_name(name + "_header");
    header_.signalToggle().connect([this] { toggle(); });
    pack_start(header_, Gtk::PACK_SHRINK);
    header_.show();
    open_ = !open;
    setExpanded(open);
}

Gtk::Box& ChatCollapsibleTile::body() {
    if (!body_) {
        revealer_ = Gtk::manage(new Gtk::Revealer());
        revealer_->set_name(name_ + "_body");
        revealer_->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_NONE);
        revealer_->set_reveal_child(open_);
        body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        revealer_->add(*body_);
        pack_start(*revealer_, Gtk::PACK_SHRINK);
        revealer_->show_all();
    }
    return *body_;
}

void ChatCollapsibleTile::fillBodyOnOpen(std::function<void(Gtk::Box&)> fill) {
    fill_ = std::move(fill);
    if (open_) {
        open_ = false;
        setExpanded(true);
    }
}

void ChatCollapsibleTile::setExpanded(bool open) {
    if (open == open_) return;
    open_ = open;
    if (open && fill_) {
        auto fill = std::move(fill_);
        fill_ = nullptr;
        // Made on a tap, not while the list makes its rows: in the theme of the window the tile is in.
        const AppThemeForNewWidgets inTheme(appThemeOf(*this));
        fill(body());
        body_->show_all();
    }
    if (revealer_) revealer_->set_reveal_child(open);
    header_.setExpanded(open);
}

Gtk::Widget* makeChatToolPreviewSurface(const ToolPreview& preview, bool isFailure) {
    auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    holder->set_name("chat_tool_preview");
    holder->set_halign(Gtk::ALIGN_FILL);
    const AppThemeData& theme = appThemeOf(*holder);
    const AppAgentUiColors colors = agentUiColors(*holder);
    Gtk::Widget* body = nullptr;
    switch (preview.kind) {
        case ToolPreviewKind::diff: body = diffPreview(preview.text, theme, colors); break;
        case ToolPreviewKind::shell:
        case ToolPreviewKind::json:
            body = codePreview(preview.text, colors.previewBackground, colors.previewBorder, colors.previewText, theme);
            break;
        case ToolPreviewKind::error:
            body = codePreview(preview.text, withOpacity(colors.toolFailed, 0.08), withOpacity(colors.toolFailed, 0.28),
                               colors.toolFailed, theme);
            break;
        case ToolPreviewKind::text:
            body = toolLabel(preview.text, "chat_tool_preview_text",
                             theme.textTheme.bodySmall.withColor(isFailure ? colors.toolFailed : colors.timelineMuted), 0,
                             true);
            break;
    }
    holder->pack_start(*body, Gtk::PACK_SHRINK);
    return holder;
}

// Tool entries

ChatToolTimelineEntry::ChatToolTimelineEntry(engine::Ref ref, std::string key, Part part)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), part_(std::move(part)) {
    set_name(key);
    if (part_.tool) summary_ = chat_tools::memoToolPartSummary(part_);
    rebuild();
}

void ChatToolTimelineEntry::setPart(Part part) {
    if (chat_tools::sameToolPartInputs(part_, part)) return;
    part_ = std::move(part);
    summary_ = part_.tool ? chat_tools::memoToolPartSummary(part_) : nullptr;
    rebuild();
}

void ChatToolTimelineEntry::rebuild() {
    const bool wasOpen = tile_ && tile_->expanded();
    const bool hadTile = tile_ != nullptr;
    // A removed managed widget stays alive: the old tile must go with its texts.
    engine::ui::destroyChildrenOnIdle(*this);
    tile_ = nullptr;
    stateColor_.reset();
    set_margin_start(0);
    set_margin_end(0);
    set_margin_bottom(0);
    if (!summary_) return;
    const chat_tools::ToolPartSummary& s = *summary_;
    const AppThemeData& theme = appThemeOf(*this);
    const AppAgentUiColors colors = agentUiColors(*this);
    const Argb state = s.failed    ? colors.toolFailed
                       : s.blocked ? colors.toolBlocked
                       : !s.terminal ? colors.toolRunning
                                     : colors.toolDone;
    stateColor_ = state;
    insetTile(*this, 36);
    tile_ = Gtk::manage(new ChatCollapsibleTile("chat_tool_entry", hadTile ? wasOpen : s.failed));
    if (!s.terminal)
        styleToolWidget(*tile_, "chat_tool_tile", "background: " + cssColor(withOpacity(state, 0.08)) +
                                                      "; border: 1px solid " + cssColor(withOpacity(state, 0.28)) +
                                                      "; border-radius: 8px;");
    ChatTileHeader& header = tile_->header();
    if (s.terminal) {
        header.setLeadingGlyph(s.failed ? "error" : s.blocked ? "block" : "check_circle", 16, state,
                               s.failed    ? "chat_tool_entry_failed"
                               : s.blocked ? "chat_tool_entry_blocked"
                                           : "chat_tool_entry_done");
    } else {
        auto* mark = Gtk::manage(new ChatActivityMark(ref(), 24, "Oxa working"));
        mark->set_name("chat_tool_entry_running");
        mark->setColour(state);
        header.setLeading(*mark);
    }
    header.addText({"chat_tool_entry_title", s.title,
                    theme.textTheme.bodySmall.withWeight(600).withColor(colors.timelineText), 2});
    const TextStyle muted = theme.textTheme.labelSmall.withColor(colors.timelineMuted);
    if (s.detail) header.addText({"chat_tool_entry_detail", *s.detail, muted, 2});
    if (s.durationLabel) header.addText({"chat_tool_entry_duration", *s.durationLabel, muted});
    if (part_.createdAt) header.addText({"chat_tool_entry_time", formatChatTimestamp(*part_.createdAt), muted});
    pack_start(*tile_, Gtk::PACK_SHRINK);
    show_all();
    // Most finished entries are never opened: their previews are built on the first opening.
    tile_->fillBodyOnOpen([summary = summary_, primary = theme.colorScheme.primary,
                           style = theme.textTheme.labelSmall](Gtk::Box& body) {
        body.set_border_width(8);
        if (summary->preview)
            body.pack_start(*makeChatToolPreviewSurface(*summary->preview, summary->failed), Gtk::PACK_SHRINK);
        if (summary->storedOutput) {
            auto* note = toolLabel("Full output available via read_tool_output", "chat_tool_entry_stored",
                                   style.withColor(primary));
            note->set_margin_top(6);
            body.pack_start(*note, Gtk::PACK_SHRINK);
        }
    });
}

// Process folds

ChatProcessFold::ChatProcessFold(engine::Ref ref, std::string key, ChatProcessFoldInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name(key);
    build(false);
}

void ChatProcessFold::setInputs(ChatProcessFoldInputs inputs) {
    const bool open = expanded();
    engine::ui::destroyChildrenOnIdle(*this);
    tile_ = nullptr;
    set_margin_start(0);
    set_margin_end(0);
    set_margin_bottom(0);
    inputs_ = std::move(inputs);
    build(open);
    engine::ui::queueResizeAfterChildChange(*this);
}

void ChatProcessFold::build(bool open) {
    if (!inputs_.children) return;
    const AppThemeData& theme = appThemeOf(*this);
    const Argb variant = theme.colorScheme.onSurfaceVariant;
    insetTile(*this, 36);
    tile_ = Gtk::manage(new ChatCollapsibleTile("chat_process_fold", open));
    styleToolWidget(*tile_, "chat_tool_tile", "border-radius: 8px;");
    ChatTileHeader& header = tile_->header();
    header.setLeadingGlyph("unfold_more", 16, variant, "chat_process_fold_glyph");
    header.addText({"chat_process_fold_title", summary(), theme.textTheme.bodySmall.withWeight(600).withColor(variant)});
    if (auto line = subtitle())
        header.addText({"chat_process_fold_subtitle", *line, theme.textTheme.labelSmall.withColor(variant)});
    pack_start(*tile_, Gtk::PACK_SHRINK);
    show_all();
    tile_->fillBodyOnOpen([children = inputs_.children](Gtk::Box& body) {
        body.set_margin_top(4);
        for (Gtk::Widget* child : children()) {
            child->set_hexpand(true);
            body.pack_start(*child, Gtk::PACK_SHRINK);
        }
    });
}

std::string ChatProcessFold::summary() const {
    return chat_tools::processFoldSummary(inputs_.reasoningCount, inputs_.toolCount);
}

std::optional<std::string> ChatProcessFold::subtitle() const {
    const auto range = processFoldTimeRange(inputs_.startedAt, inputs_.endedAt);
    const auto duration = inputs_.durationMs >= 1 ? chat_tools::durationLabelOf(inputs_.durationMs) : std::nullopt;
    if (range && duration) return *range + " \u00b7 " + *duration;
    if (range) return range;
    return duration;
}

// Reasoning

ChatReasoningTimelineEntry::ChatReasoningTimelineEntry(engine::Ref ref, std::string key, std::string text,
                                                       std::optional<DateTime> timestamp)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) {
    set_name(key);
    const std::string trimmed(trimWhitespace(text));
    if (trimmed.empty()) return;
    const AppThemeData& theme = appThemeOf(*this);
    const AppAgentUiColors colors = agentUiColors(*this);
    insetTile(*this, 36);
    tile_ = Gtk::manage(new ChatCollapsibleTile("chat_reasoning_entry", false));
    styleToolWidget(*tile_, "chat_tool_tile", "border-radius: 8px;");
    ChatTileHeader& header = tile_->header();
    header.setLeadingGlyph("lightbulb", 16, colors.timelineMuted, "chat_reasoning_entry_glyph");
    header.addText({"chat_reasoning_entry_title", "Thinking",
                    theme.textTheme.bodySmall.withWeight(600).withColor(colors.timelineText)});
    const TextStyle muted = theme.textTheme.labelSmall.withColor(colors.timelineMuted);
    header.addText({"chat_reasoning_entry_line",
                    chat_tools::collapseToolPreview(trimmed, chat_tools::kReasoningLineLimit), muted, 2});
    if (timestamp) header.addText({"chat_reasoning_entry_time", formatChatTimestamp(*timestamp), muted});
    pack_start(*tile_, Gtk::PACK_SHRINK);
    show_all();
    tile_->fillBodyOnOpen([trimmed, style = theme.textTheme.bodySmall.withColor(colors.timelineMuted)](Gtk::Box& box) {
        auto* body = toolLabel(trimmed, "chat_reasoning_entry_text", style, 0, true);
        body->set_margin_start(10);
        body->set_margin_end(10);
        body->set_margin_bottom(10);
        box.pack_start(*body, Gtk::PACK_SHRINK);
    });
}

// Answered questions

ChatAskUserExchangeCard::ChatAskUserExchangeCard(engine::Ref ref, std::string key, AskUserExchange exchange)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), exchange_(std::move(exchange)) {
    set_name(key);
    const AppThemeData& theme = appThemeOf(*this);
    const Argb primary = theme.colorScheme.primary;
    insetTile(*this, 12);
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    card->set_name("chat_ask_user_card");
    const BoxDecoration tint =
        dec(*this)->tintedSurface(primary, {.fillAlpha = 0.06, .borderAlpha = 0.2, .radius = AppShape::smBorder});
    setOwnStylesheet(*card, "chat_ask_user", "* { padding: 12px;" + boxDecorationCss(tint) + "}");
    if (exchange_.header) {
        auto* header = toolLabel(*exchange_.header, "chat_ask_user_header",
                                 theme.textTheme.labelSmall.withWeight(600).withColor(primary));
        header->set_margin_bottom(4);
        card->pack_start(*header, Gtk::PACK_SHRINK);
    }
    auto* question = toolLabel(exchange_.question, "chat_ask_user_question",
                               theme.textTheme.bodySmall.withColor(theme.colorScheme.onSurfaceVariant));
    question->set_margin_bottom(8);
    card->pack_start(*question, Gtk::PACK_SHRINK);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    Gtk::Widget* glyph = toolGlyph("question_answer", 14, primary);
    glyph->set_margin_top(2);
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    row->pack_start(*toolLabel(exchange_.answer, "chat_ask_user_answer", theme.textTheme.bodyMedium.withWeight(500)),
                    Gtk::PACK_EXPAND_WIDGET);
    card->pack_start(*row, Gtk::PACK_SHRINK);
    pack_start(*card, Gtk::PACK_SHRINK);
    show_all();
}

// Subagent timelines

ChatSubagentTimelinePart::ChatSubagentTimelinePart(engine::Ref ref, std::string key, Part part)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 8), part_(std::move(part)) {
    set_name(key);
    rebuild();
}

void ChatSubagentTimelinePart::setPart(Part part) {
    if (chat_tools::sameToolPartInputs(part_, part)) return;
    part_ = std::move(part);
    rebuild();
}

void ChatSubagentTimelinePart::rebuild() {
    engine::ui::destroyChildrenOnIdle(*this);
    const bool isTool = part_.type == PartType::tool && part_.tool;
    const bool blocked = part_.status == ToolPartState::blocked;
    failed_ = part_.status == ToolPartState::error || (part_.tool && part_.tool->error && !part_.tool->error->empty());
    const bool done = isTool ? chat_tools::isTerminalToolPart(part_, *part_.tool)
                             : part_.status == ToolPartState::completed || part_.status == ToolPartState::error ||
                                   blocked;
    icon_ = failed_    ? Icon::failed
            : blocked  ? Icon::blocked
            : done     ? Icon::done
            : part_.type == PartType::llmRequest || part_.type == PartType::llmResponse ? Icon::reasoning
                                                                                          : Icon::step;
    const AppThemeData& theme = appThemeOf(*this);
    const AppAgentUiColors colors = agentUiColors(*this);
    iconColor_ = failed_ ? colors.toolFailed : blocked ? colors.toolBlocked : theme.colorScheme.onSurfaceVariant;
    title_ = chat_tools::subagentPartTitle(part_);
    preview_ = chat_tools::subagentPartDetail(part_);
    static constexpr const char* glyphs[] = {"error", "block", "check_circle", "lightbulb", "radio_button_unchecked"};
    Gtk::Widget* glyph = toolGlyph(glyphs[static_cast<int>(icon_)], 14, iconColor_);
    glyph->set_margin_top(2);
    pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    column->pack_start(*toolLabel(title_, "subagent_part_title",
                                  theme.textTheme.labelMedium.withWeight(600).withColor(theme.colorScheme.onSurfaceVariant),
                                  2),
                       Gtk::PACK_SHRINK);
    if (preview_) column->pack_start(*makeChatToolPreviewSurface(*preview_, failed_), Gtk::PACK_SHRINK);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    set_valign(Gtk::ALIGN_START);
    set_margin_bottom(6);
    show_all();
}

ChatSubagentTimeline::ChatSubagentTimeline(engine::Ref scopeRef, std::vector<Part> parts)
    : View(std::move(scopeRef), Gtk::ORIENTATION_VERTICAL) {
    set_name("chat_subagent_timeline");
    if (parts.empty()) return;
    set_hexpand(true);
    const ColorScheme& scheme = appThemeOf(*this).colorScheme;
    styleToolWidget(*this, "chat_subagent_line",
                    "border-left: 1px solid " + cssColor(scheme.outlineVariant) + "; padding-left: 10px;");
    for (Part& part : parts) {
        const std::string key = "subagent_part_" + part.id;
        pack_start(*Gtk::manage(new ChatSubagentTimelinePart(ref(), key, std::move(part))), Gtk::PACK_SHRINK);
    }
    show_all();
}

}  // namespace vondi
