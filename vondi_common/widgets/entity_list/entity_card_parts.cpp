/*
 * Draws the small pieces of an entity card on GTK: pill, cut or wrapped text, icon with text,
 * initial badge, date and age. The pill, text, badge and date shape their own Pango layouts when
 * first needed, keep them and paint them in on_draw, while the fact and the age build on a
 * Gtk::Label. Their setters compare with the current value, drop the layouts a change makes stale
 * and queue a redraw, or a resize where the size may differ. Pango contexts and CSS rules are kept
 * in static storage and shared between widgets. The accessible_ flag tells a setter whether an
 * accessible has been asked for and needs the new name.
 */
#include "vondi_common/widgets/entity_list/entity_card_parts.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/entity_list/entity_card_dates.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>

#include <atkmm/object.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <set>
#include <vector>

namespace vondi {

namespace {

constexpr char32_t kPersonGlyph = 0xE19F;
constexpr char32_t kClockGlyph = 0xE087;
// In pixels. An icon takes 12 + 4 before the text, so a pill with one is 2 * 8 + 16 = 32 px wider
// than its text.
constexpr int kPillPadX = 8;
constexpr int kPillPadY = 3;
constexpr int kPillGap = 4;
constexpr int kPillIcon = 12;

// Names the part's accessible as the text it paints, once it has one.
void nameAccessible(const Glib::RefPtr<Atk::Object>& accessible, const std::string& name) {
    if (!accessible) return;
    // These widgets paint their text themselves, so the role and name set here are what an
    // assistive tool has to read.
    atk_object_set_role(accessible->gobj(), ATK_ROLE_LABEL);
    atk_object_set_name(accessible->gobj(), name.c_str());
}

// Parts share a Pango context per font: a context of each part's own cost
// more than shaping its short text.
Glib::RefPtr<Pango::Layout> sharedLayout(const Gtk::Widget& widget, const std::string& text) {
    GtkWidget* w = GTK_WIDGET(const_cast<Gtk::Widget&>(widget).gobj());
    GtkStyleContext* style = gtk_widget_get_style_context(w);
    PangoFontDescription* font = nullptr;
    // The style context hands out a copy of the font description, which is why it is freed at the
    // end of this function.
    gtk_style_context_get(style, gtk_style_context_get_state(style), "font", &font, nullptr);
    char* key = font ? pango_font_description_to_string(font) : g_strdup("");
    GdkScreen* screen = gtk_widget_get_screen(w);
    const double resolution = screen ? gdk_screen_get_resolution(screen) : -1;
    struct Shared {
        std::string key;
        double resolution;
        GdkScreen* screen;
        PangoContext* context;
    };
    // Each entry owns one reference on its context. Font, resolution and screen together form the
    // key, because a context carries settings from all three and text shaped with another's would
    // come out in the wrong size or face.
    static std::vector<Shared> shared;
    PangoContext* context = nullptr;
    for (const Shared& at : shared) {
        if (at.key == key && at.resolution == resolution && at.screen == screen) context = at.context;
    }
    if (!context) {
        // As GTK fills a widget's own: the font, the screen's resolution and font options.
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        if (font) pango_context_set_font_description(context, font);
        pango_context_set_language(context, gtk_get_default_language());
        pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
        if (screen) {
            pango_cairo_context_set_resolution(context, resolution);
            if (const cairo_font_options_t* options = gdk_screen_get_font_options(screen)) {
                pango_cairo_context_set_font_options(context, options);
            }
        }
        // Kept for the run; a bound no run of fonts reaches keeps it small.
        if (shared.size() >= 32) {
            // A layout holds its own reference on its context, so layouts made earlier keep
            // working after the oldest entry is dropped.
            g_object_unref(shared.front().context);
            shared.erase(shared.begin());
        }
        shared.push_back({key, resolution, screen, context});
    }
    g_free(key);
    if (font) pango_font_description_free(font);
    // Glib::wrap takes over the reference that pango_layout_new returns, so nothing is released
    // here. The text goes in with its byte length and as plain text, so markup characters in it
    // are shown as typed.
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return Glib::wrap(layout);
}

// A text shaped in the widget's font at size and weight; its colour is the
// cairo source when drawn, so a new colour needs no new shaping.
Glib::RefPtr<Pango::Layout> shapedText(const Gtk::Widget& widget, const std::string& text, double size, int weight,
                                       double letterSpacing = 0, double lineHeight = 0) {
    // The context is shared, so size, weight and spacing go on the layout as attributes. Setting
    // them on the context would change the other texts that use it.
    auto layout = sharedLayout(widget, text);
    PangoAttrList* attributes = pango_attr_list_new();
    // An absolute size is in device units and is not scaled by the screen resolution. Pango counts
    // in 1/1024 units, so 11 becomes 11264.
    pango_attr_list_insert(attributes, pango_attr_size_new_absolute(static_cast<int>(size * PANGO_SCALE)));
    pango_attr_list_insert(attributes, pango_attr_weight_new(static_cast<PangoWeight>(weight)));
    if (letterSpacing != 0) {
        pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(letterSpacing * PANGO_SCALE)));
    }
    if (lineHeight > 0) pango_attr_list_insert(attributes, pango_attr_line_height_new(lineHeight));
    pango_layout_set_attributes(layout->gobj(), attributes);
    // The layout took its own reference, so this gives up the one from pango_attr_list_new.
    pango_attr_list_unref(attributes);
    return layout;
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, Argb c) {
    cr->set_source_rgba(redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0, alphaOf(c) / 255.0);
}

void paintLucide(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, char32_t codePoint, int size, double x,
                 double y) {
    char label[16];
    // Eight hex digits, the most an unsigned can give here, make 10 characters and a terminator,
    // which fits the 16 bytes.
    std::snprintf(label, sizeof label, "U+%04X", static_cast<unsigned>(codePoint));
    // The save and restore pair undoes the translation, so a caller can go on to place its text in
    // widget coordinates.
    cr->save();
    cr->translate(x, y);
    paintIconGlyph(GTK_WIDGET(widget.gobj()), cr->cobj(),
                   IconGlyph{kLucideFamily, label, "LucideIcons", codePoint, size, "lucide-icon"}, size, size);
    cr->restore();
}



}  // namespace

// Gives the widget a CSS class whose rule is registered once for the whole process. The first
// declarations seen for a class name win: a later call with the same name and other declarations
// only adds the class, so the name has to encode whatever the rule depends on, as colorClass does
// for a colour.
void applySharedStyle(Gtk::Widget& widget, const std::string& className, const std::string& declarations) {
    static Glib::RefPtr<Gtk::CssProvider> provider;
    static std::set<std::string> known;
    static std::string rules;
    if (known.insert(className).second) {
        rules += "." + className + " { " + declarations + " }\n";
        if (!provider) {
            provider = Gtk::CssProvider::create();
            if (auto screen = Gdk::Screen::get_default()) {
                // One step above application priority, so these rules win over application style
                // sheets that set the same property.
                Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
            }
        }
        // Loading replaces what the provider held before. That is why rules accumulates every
        // class so far; loading just the new rule would strip the style from widgets made earlier.
        provider->load_from_data(rules);
    }
    widget.get_style_context()->add_class(className);
}

// Writes the colour as eight hex digits, so equal colours share a class and different ones cannot
// collide: prefix entity-card-ink with 0xFF607D8B gives entity-card-ink-ff607d8b.
std::string colorClass(const std::string& prefix, Argb color) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", color);
    return prefix + "-" + hex;
}

// The label counterpart of shapedText. Here the colour is part of the attributes, since a
// Gtk::Label paints itself, so a new colour means calling this again. The new list replaces the
// label's previous one as a whole.
void setEntityCardTextStyle(Gtk::Label& label, const TextStyle& style, int weight, Argb color, double lineHeight) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes,
                           pango_attr_size_new_absolute(static_cast<int>(style.fontSize.value_or(14) * PANGO_SCALE)));
    pango_attr_list_insert(attributes, pango_attr_weight_new(static_cast<PangoWeight>(weight)));
    if (style.letterSpacing && *style.letterSpacing != 0) {
        pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(*style.letterSpacing * PANGO_SCALE)));
    }
    // Pango colours have 16 bits a channel. Multiplying by 257 maps 0..255 exactly onto 0..65535:
    // 255 gives 65535 and 0x60 gives 24672.
    pango_attr_list_insert(attributes, pango_attr_foreground_new(static_cast<guint16>(redOf(color) * 257),
                                                                 static_cast<guint16>(greenOf(color) * 257),
                                                                 static_cast<guint16>(blueOf(color) * 257)));
    pango_attr_list_insert(attributes, pango_attr_foreground_alpha_new(static_cast<guint16>(alphaOf(color) * 257)));
    if (lineHeight > 0) pango_attr_list_insert(attributes, pango_attr_line_height_new(lineHeight));
    gtk_label_set_attributes(label.gobj(), attributes);
    pango_attr_list_unref(attributes);
}

Gtk::Widget* entityCardGlyph(char32_t codePoint, int size, Argb color) {
    auto* glyph = Gtk::manage(Glib::wrap(lucideIcon(codePoint, size)));
    // The class name carries the colour, so glyphs of one colour share a single rule. The returned
    // glyph is managed and belongs to the container it is added to.
    applySharedStyle(*glyph, colorClass("entity-card-ink", color), "color: " + cssColor(color) + ";");
    return glyph;
}

// The pill's text: its one line shaped once; a label of several words is
// broken into lines, in a layout of its own, only at a width too short for it.
struct EntityCardPill::Shaped {
    std::string text;
    bool words = false;
    Glib::RefPtr<Pango::Layout> line;
    // Valid only after make(); reset() leaves the old numbers in place and clears just the
    // layouts.
    int lineWidth = 0, lineHeight = 0, widestWord = 0;
    Glib::RefPtr<Pango::Layout> wrapped;
    int wrappedAt = -1, wrappedHeight = 0;

    // Sets words at once, without shaping, because get_request_mode_vfunc reads it directly.
    void reset(const std::string& label) {
        text = label;
        words = label.find(' ') != std::string::npos;
        line.reset();
        wrapped.reset();
        wrappedAt = -1;
    }
    // Shapes the line on first use and does nothing until reset() clears it. Callers run it before
    // reading lineWidth, lineHeight or widestWord.
    void make(const Gtk::Widget& widget) {
        if (line) return;
        const TextStyle& style = appThemeOf(widget).textTheme.labelSmall;
        line = shapedText(widget, text, style.fontSize.value_or(11), 600, style.letterSpacing.value_or(0));
        line->get_pixel_size(lineWidth, lineHeight);
        widestWord = lineWidth;
        if (!words) return;
        // The widest run between blanks, read from the shaped line.
        widestWord = 0;
        int from = 0;
        const auto xAt = [&](std::size_t index) {
            return PANGO_PIXELS(line->index_to_pos(static_cast<int>(index)).get_x());
        };
        // Runs one step past the last byte so that the final word is counted too. If "In progress"
        // is 60 px wide with its blank from 10 to 13, the first word gives 10 - 0 = 10 and the
        // last 60 - 13 = 47, so widestWord is 47.
        for (std::size_t at = 0; at <= text.size(); ++at) {
            if (at < text.size() && text[at] != ' ') continue;
            const int to = at < text.size() ? xAt(at) : lineWidth;
            widestWord = std::max(widestWord, to - from);
            if (at < text.size()) from = xAt(at + 1);
        }
    }
    // The layout drawn in room: the line unless the room breaks it.
    const Glib::RefPtr<Pango::Layout>& at(const Gtk::Widget& widget, int room) {
        make(widget);
        if (!words || room >= lineWidth) return line;
        // Keeps one broken layout and its height for the last room asked. Measuring and then
        // drawing at the same width breaks the text once.
        if (wrappedAt != room) {
            if (!wrapped) {
                wrapped = line->copy();
                wrapped->set_wrap(Pango::WRAP_WORD);
            }
            // The room can be 0 in a very narrow pill; a layout width of at least one pixel keeps
            // the text wrapping.
            wrapped->set_width(std::max(1, room) * PANGO_SCALE);
            int w = 0;
            wrapped->get_pixel_size(w, wrappedHeight);
            wrappedAt = room;
        }
        return wrapped;
    }
    int heightAt(const Gtk::Widget& widget, int room) {
        // at() has to come first: it brings lineHeight and wrappedHeight up to date for this room.
        const auto& layout = at(widget, room);
        return layout == line ? lineHeight : wrappedHeight;
    }
};

// A leading widget takes the place of the icon: icon_ stays empty when one is given, so the two
// are not drawn side by side.
EntityCardPill::EntityCardPill(const std::string& label, Argb color, std::optional<char32_t> lucideIcon,
                               Gtk::Widget* leading)
    : color_(color), icon_(leading ? std::nullopt : lucideIcon), text_(std::make_unique<Shaped>()) {
    // With no window of its own the pill draws on its parent's, and its allocation is in that
    // window's coordinates.
    set_has_window(false);
    set_name("entity-card-pill");
    text_->reset(label);
    if (leading) {
        leading->set_valign(Gtk::ALIGN_CENTER);
        add(*leading);
        leading->show();
    }
    show();
}

EntityCardPill::~EntityCardPill() {
    // Deleted before its child: it goes with it, as a box's would.
    if (auto* child = std::exchange(leading_, nullptr)) {
        child->unparent();
        delete child;
    }
}

const std::string& EntityCardPill::label() const { return text_->text; }

bool EntityCardPill::showsIcon() const { return icon_.has_value(); }

// A new colour needs just a redraw, since the layouts hold no colour. A new text may change the
// width or the number of lines, so it resizes.
void EntityCardPill::setLabel(const std::string& label, Argb color) {
    if (label == text_->text && color == color_) return;
    if (color != color_) {
        color_ = color;
        queue_draw();
    }
    if (label != text_->text) {
        text_->reset(label);
        // Asking for the accessible would create it. Without the flag, relabelling would build one
        // for pills no assistive tool has looked at.
        if (accessible_) nameAccessible(get_accessible(), label);
        queue_resize();
    }
}

// Counts at the width last allocated, through the same cache that on_draw uses.
int EntityCardPill::shownLines() const {
    const int room = textRoom(get_allocated_width());
    return text_->at(*this, room)->get_line_count();
}

// Tells GTK which child type may still be added: none once the single place is taken.
GType EntityCardPill::child_type_vfunc() const { return leading_ ? G_TYPE_NONE : Gtk::Widget::get_type(); }

void EntityCardPill::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    if (leading_) callback(leading_->gobj(), data);
}

void EntityCardPill::on_add(Gtk::Widget* child) {
    // Holds one child. A further one is ignored and does not get this pill as its parent.
    if (leading_) return;
    leading_ = child;
    child->set_parent(*this);
    queue_resize();
}

void EntityCardPill::on_remove(Gtk::Widget* child) {
    if (child != leading_) return;
    // Read before the child is detached. A hidden child took no room, so removing it needs no new
    // layout.
    const bool visible = child->get_visible();
    leading_ = nullptr;
    child->unparent();
    if (visible) queue_resize();
}

// The width before the text, gap included: the natural width of a visible leading widget plus 4,
// or 12 + 4 = 16 for an icon, or 0. Measuring, allocating and drawing share it, so the text lands
// where it was measured.
int EntityCardPill::leadWidth() const {
    if (leading_ && leading_->get_visible()) {
        int m = 0, n = 0;
        leading_->get_preferred_width(m, n);
        return n + kPillGap;
    }
    return icon_ ? kPillIcon + kPillGap : 0;
}

// A 100 px pill with an icon leaves 100 - 16 - 16 = 68 px for text. Narrower than its padding it
// leaves 0, not a negative width.
int EntityCardPill::textRoom(int width) const { return std::max(0, width - 2 * kPillPadX - leadWidth()); }

Gtk::SizeRequestMode EntityCardPill::get_request_mode_vfunc() const {
    // A label without blanks is not broken, so its height does not depend on the width and GTK can
    // skip that negotiation.
    return text_->words ? Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH : Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

void EntityCardPill::get_preferred_width_vfunc(int& minimum, int& natural) const {
    text_->make(*this);
    const int around = 2 * kPillPadX + leadWidth();
    // The pill can shrink until its widest word just fits, since lines break at words. With an
    // icon, a 60 px line and a widest word of 47 px, the minimum is 32 + 47 = 79 and the natural
    // width 32 + 60 = 92.
    minimum = around + text_->widestWord;
    natural = around + text_->lineWidth;
}

void EntityCardPill::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    int lead = icon_ ? kPillIcon : 0;
    if (leading_ && leading_->get_visible()) {
        int m = 0, n = 0;
        leading_->get_preferred_height(m, n);
        lead = n;
    }
    // The taller of lead and text decides: a 12 px icon beside a 14 px line gives 2 * 3 + 14 = 20.
    minimum = natural = 2 * kPillPadY + std::max(lead, text_->heightAt(*this, textRoom(width)));
}

void EntityCardPill::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int m = 0, n = 0;
    // Asked without a width, the height is the one at the natural width, where the text stands on
    // one line.
    get_preferred_width_vfunc(m, n);
    get_preferred_height_for_width_vfunc(n, minimum, natural);
}

void EntityCardPill::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void EntityCardPill::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    if (!leading_ || !leading_->get_visible()) return;
    int mw = 0, nw = 0, mh = 0, nh = 0;
    leading_->get_preferred_width(mw, nw);
    leading_->get_preferred_height(mh, nh);
    // The child's place is in the parent window's coordinates, so the pill's own x and y are
    // added. on_draw needs no such offset, as its origin is the pill's corner.
    Gtk::Allocation place(allocation.get_x() + kPillPadX, allocation.get_y() + (allocation.get_height() - nh) / 2, nw, nh);
    leading_->size_allocate(place);
}

bool EntityCardPill::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int w = get_allocated_width(), h = get_allocated_height();
    setSource(cr, withOpacity(color_, 0.12));
    roundedRectPath(cr->cobj(), {0, 0, static_cast<double>(w), static_cast<double>(h)}, AppShape::md);
    cr->fill();
    const int room = textRoom(w);
    const auto& layout = text_->at(*this, room);
    // Uses the same room as the call above, so the cached layout is kept and the reference in
    // layout still points at the one measured.
    const int textHeight = text_->heightAt(*this, room);
    setSource(cr, color_);
    if (icon_) paintLucide(*this, cr, *icon_, kPillIcon, kPillPadX, (h - kPillIcon) / 2.0);
    // Rounded down to a whole pixel, so an odd difference in height does not put the text on a
    // half pixel.
    cr->move_to(kPillPadX + leadWidth(), std::floor((h - textHeight) / 2.0));
    pango_cairo_show_layout(cr->cobj(), layout->gobj());
    // Comes last, so the leading child is painted over the tinted background.
    return Gtk::Container::on_draw(cr);
}

Glib::RefPtr<Atk::Object> EntityCardPill::get_accessible_vfunc() {
    auto accessible = Gtk::Container::get_accessible_vfunc();
    accessible_ = true;
    nameAccessible(accessible, text_->text);
    return accessible;
}

void EntityCardPill::on_style_updated() {
    Gtk::Container::on_style_updated();
    // A new font or theme shapes the text again.
    text_->reset(std::string(text_->text));
    queue_resize();
}

struct EntityCardText::Shaped {
    std::string text;
    // The whole text unbroken: its width is the natural one.
    Glib::RefPtr<Pango::Layout> line;
    // Measured from line and valid only after shaped(). oneParagraph is false when the text has
    // line breaks of its own, as line has no width limit that could break it.
    int lineWidth = 0, lineHeight = 0;
    bool oneParagraph = true;
    // Broken or cut at fittedAt.
    Glib::RefPtr<Pango::Layout> fitted;
    int fittedAt = -1;
    // Heights at the last widths asked, each shaped once.
    struct Fit {
        // A width of -1 marks an empty slot.
        int width = -1, height = 0;
    };
    // Used as a ring: a fifth width overwrites the oldest of the four heights.
    std::array<Fit, 4> fits{};
    std::size_t nextFit = 0;

    // Drops what depends on the width or the line limit and keeps line, which depends on neither.
    void forgetFits() {
        fitted.reset();
        fittedAt = -1;
        fits.fill({});
    }
    void reset() {
        line.reset();
        forgetFits();
    }
};

EntityCardText::EntityCardText(const std::string& text) : shaped_(std::make_unique<Shaped>()) {
    set_has_window(false);
    shaped_->text = text;
}

EntityCardText::~EntityCardText() = default;

const std::string& EntityCardText::text() const { return shaped_->text; }

void EntityCardText::setText(const std::string& text) {
    if (text == shaped_->text) return;
    shaped_->text = text;
    shaped_->reset();
    // The name is set only where an accessible was already asked for; otherwise
    // get_accessible_vfunc picks up the new text later.
    if (accessible_) nameAccessible(get_accessible(), text);
    queue_resize();
}

// The ink is checked apart from the rest because on_draw sets it as the cairo source. A change of
// theme colour alone therefore redraws without shaping or measuring again.
void EntityCardText::setLook(const TextStyle& style, int weight, Argb ink, double lineHeight) {
    const double size = style.fontSize.value_or(14);
    const double spacing = style.letterSpacing.value_or(0);
    if (ink != ink_) {
        ink_ = ink;
        queue_draw();
    }
    if (size == size_ && weight == weight_ && spacing == letterSpacing_ && lineHeight == lineHeight_) return;
    size_ = size;
    weight_ = weight;
    letterSpacing_ = spacing;
    lineHeight_ = lineHeight;
    shaped_->reset();
    queue_resize();
}

void EntityCardText::setLines(int lines) {
    if (lines == lines_) return;
    lines_ = lines;
    // The unbroken line does not depend on the limit, so it is kept and only the fitted layout and
    // its heights go.
    shaped_->forgetFits();
    queue_resize();
}

// Shapes the unbroken line on first use after a reset. The measuring and drawing methods go
// through here, so they do not read sizes of an earlier text or look. It changes the cache from a
// const method, which works because shaped_ points to it.
EntityCardText::Shaped& EntityCardText::shaped() const {
    Shaped& s = *shaped_;
    if (!s.line) {
        s.line = shapedText(*this, s.text, size_, weight_, letterSpacing_, lineHeight_);
        s.line->get_pixel_size(s.lineWidth, s.lineHeight);
        s.oneParagraph = s.line->get_line_count() <= 1;
    }
    return s;
}

const Glib::RefPtr<Pango::Layout>& EntityCardText::fittedAt(int width) const {
    Shaped& s = shaped();
    if (!s.fitted) {
        s.fitted = s.line->copy();
        // Breaks at words, and inside a word that is wider than the line by itself.
        if (lines_ > 0) s.fitted->set_wrap(Pango::WRAP_WORD_CHAR);
        s.fitted->set_ellipsize(Pango::ELLIPSIZE_END);
        // A negative height tells Pango how many lines a paragraph may take before the ellipsis:
        // lines_ = 2 gives -2, and without a limit each paragraph is cut to one line.
        s.fitted->set_height(lines_ > 0 ? -lines_ : -1);
    }
    if (s.fittedAt != width) {
        s.fitted->set_width(std::max(1, width) * PANGO_SCALE);
        s.fittedAt = width;
    }
    return s.fitted;
}

Glib::RefPtr<Pango::Layout> EntityCardText::shownLayout() const {
    Shaped& s = shaped();
    const int width = get_allocated_width();
    // With enough width the unbroken line is drawn as it is. A text with several paragraphs goes
    // through the fitted layout even then, the same one its height was measured in.
    if (s.oneParagraph && width >= s.lineWidth) return s.line;
    return fittedAt(width);
}

Gtk::SizeRequestMode EntityCardText::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void EntityCardText::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Shaped& s = shaped();
    natural = s.lineWidth;
    // About an ellipsis: the text gives way to any width.
    minimum = std::min(s.lineWidth, static_cast<int>(std::ceil(size_)));
}

void EntityCardText::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Shaped& s = shaped();
    const int lineCount = std::max(1, s.line->get_line_count());
    // The height of a single line, found by dividing the unbroken layout's height by its line
    // count, which is more than one only for several paragraphs.
    const int one = s.lineHeight / lineCount;
    // One line when given room, as many as it may take when given none.
    minimum = s.oneParagraph ? s.lineHeight : one;
    // A single 20 px line with lines_ = 2 asks for 20 and would like 40. Three paragraphs of 20 px
    // each with the same limit ask for 20 and would like 60.
    natural = lines_ > 0 ? std::max(s.lineHeight, one * lines_) : s.lineHeight;
}

void EntityCardText::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    Shaped& s = shaped();
    // One line that fits, or one cut line, keeps the line's height: nothing to shape.
    if (s.oneParagraph && (width >= s.lineWidth || lines_ <= 1)) {
        minimum = natural = s.lineHeight;
        return;
    }
    for (const Shaped::Fit& fit : s.fits) {
        if (fit.width == width) {
            minimum = natural = fit.height;
            return;
        }
    }
    // Measured in the layout that is drawn, so a width measured and then allocated is shaped once.
    int w = 0, h = 0;
    // May reshape the fitted layout to this width. A later draw at another width sets it back
    // through fittedAt, while the height found here stays in fits.
    fittedAt(width)->get_pixel_size(w, h);
    s.fits[s.nextFit] = {width, h};
    s.nextFit = (s.nextFit + 1) % s.fits.size();
    minimum = natural = h;
}

void EntityCardText::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

bool EntityCardText::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto layout = shownLayout();
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    setSource(cr, ink_);
    // Centred in a taller place, as a label is.
    cr->move_to(0, std::floor(std::max(0, get_allocated_height() - h) / 2.0));
    pango_cairo_show_layout(cr->cobj(), layout->gobj());
    return true;
}

void EntityCardText::on_style_updated() {
    Gtk::DrawingArea::on_style_updated();
    // A new font shapes the text again.
    shaped_->reset();
    queue_resize();
}

Glib::RefPtr<Atk::Object> EntityCardText::get_accessible_vfunc() {
    auto accessible = Gtk::DrawingArea::get_accessible_vfunc();
    // From here on the setters keep the name current.
    accessible_ = true;
    nameAccessible(accessible, shaped_->text);
    return accessible;
}

EntityCardFact::EntityCardFact(char32_t lucideIcon, const std::string& text, std::optional<std::string> tooltip)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 3) {
    set_name("entity-card-fact");
    const auto& theme = appThemeOf(*this);
    const Argb ink = theme.colorScheme.onSurfaceVariant;
    // The glyph and the label get the same ink, the glyph through a shared CSS class and the label
    // through its text attributes.
    glyph_ = entityCardGlyph(lucideIcon, 13, ink);
    Gtk::Widget* glyph = glyph_;
    glyph->set_name("entity-card-fact-icon");
    glyph->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*glyph, false, false);
    label_ = Gtk::manage(new Gtk::Label(text));
    Gtk::Label* label = label_;
    label->set_name("entity-card-fact-text");
    label->set_use_markup(false);
    label->set_xalign(0);
    // The label can shrink below its text and then ends in an ellipsis.
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    setEntityCardTextStyle(*label, theme.textTheme.bodySmall, theme.textTheme.bodySmall.fontWeight.value_or(400), ink);
    pack_start(*label, false, false);
    if (tooltip) {
        set_tooltip_text(*tooltip);
        // Read as the one tooltip, not as a glyph and a text.
        get_accessible()->set_name(*tooltip);
        label->get_accessible()->set_name(*tooltip);
        glyph->get_accessible()->set_name("");
    }
    show_all();
}

// Updates in place and touches only what differs, as a set text makes a label measure itself
// again. Without a tooltip argument the current tooltip and accessible names stay.
void EntityCardFact::setText(const std::string& text, const std::optional<std::string>& tooltip) {
    if (label_->get_text() != text) label_->set_text(text);
    if (tooltip && get_tooltip_text() != *tooltip) {
        set_tooltip_text(*tooltip);
        get_accessible()->set_name(*tooltip);
        label_->get_accessible()->set_name(*tooltip);
        glyph_->get_accessible()->set_name("");
    }
}

// Gives the first visible character of the trimmed text in upper case: " ana" gives "A", and a
// blank text gives an empty string, which the badge draws as a person icon.
std::string EntityCardInitialBadge::initialOf(const std::string& text) {
    const std::string trimmed(trimWhitespace(text));
    if (trimmed.empty() || !g_utf8_validate(trimmed.data(), static_cast<gssize>(trimmed.size()), nullptr)) {
        if (trimmed.empty()) return {};
        return std::string(1, trimmed[0]);
    }
    // The first cursor position after the start ends the first grapheme.
    const glong chars = g_utf8_strlen(trimmed.data(), static_cast<gssize>(trimmed.size()));
    // Pango describes the positions between characters, one more than there are characters.
    std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
    pango_get_log_attrs(trimmed.data(), static_cast<int>(trimmed.size()), -1, pango_language_get_default(),
                        attrs.data(), static_cast<int>(attrs.size()));
    // Starts past the first character and moves on until a cursor could stand there. An e followed
    // by a combining accent has no cursor position between the two, so end becomes 2 and the
    // accent stays with its letter.
    glong end = 1;
    while (end < chars && !attrs[static_cast<std::size_t>(end)].is_cursor_position) ++end;
    const char* stop = g_utf8_offset_to_pointer(trimmed.data(), end);
    const std::string cluster(trimmed.data(), static_cast<std::size_t>(stop - trimmed.data()));
    // Upper case can be longer than its source: a German sharp s becomes SS. The result is a new
    // string that is freed below.
    gchar* upper = g_utf8_strup(cluster.data(), static_cast<gssize>(cluster.size()));
    std::string out(upper);
    g_free(upper);
    return out;
}

EntityCardInitialBadge::EntityCardInitialBadge(const std::string& name, const std::string& tooltip) {
    set_has_window(false);
    set_name("entity-card-initial-badge");
    set_tooltip_text(tooltip);
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_START);
    // A fixed minimum size, so a new initial never needs a resize, just a redraw.
    set_size_request(18, 18);
    initial_ = initialOf(name);
    show();
}

EntityCardInitialBadge::~EntityCardInitialBadge() = default;

void EntityCardInitialBadge::showInitial(std::string initial) {
    // An unchanged initial returns early if it is already shaped, or if it is empty and has
    // nothing to shape.
    if (initial == initial_ && (layout_ || initial.empty())) return;
    initial_ = std::move(initial);
    layout_.reset();
    if (accessible_) nameAccessible(get_accessible(), initial_);
    queue_draw();
}

void EntityCardInitialBadge::setPerson(const std::string& name, const std::string& tooltip) {
    if (get_tooltip_text() != tooltip) set_tooltip_text(tooltip);
    // The comparison is made on the initial, so another name with the same first letter changes
    // the tooltip and leaves the drawing alone.
    showInitial(initialOf(name));
}

bool EntityCardInitialBadge::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& scheme = appThemeOf(*this).colorScheme;
    const int w = get_allocated_width(), h = get_allocated_height();
    // The shorter side sets the diameter, so the disc stays round and inside the badge in an
    // allocation that is not square.
    const double side = std::min(w, h);
    setSource(cr, scheme.secondaryContainer);
    cr->arc(w / 2.0, h / 2.0, side / 2.0, 0, 2 * M_PI);
    cr->fill();
    setSource(cr, scheme.onSecondaryContainer);
    if (initial_.empty()) {
        // Centred by hand: in an 18 px badge the 11 px icon starts at (18 - 11) / 2 = 3.5.
        paintLucide(*this, cr, kPersonGlyph, 11, (w - 11) / 2.0, (h - 11) / 2.0);
        return true;
    }
    if (!layout_) {
        const TextStyle& style = appThemeOf(*this).textTheme.labelSmall;
        // Shaped on the first draw and kept until the initial or the style changes. The line
        // height of 1.0 keeps extra leading out of the measured height used for centring.
        layout_ = shapedText(*this, initial_, style.fontSize.value_or(11), 600, style.letterSpacing.value_or(0), 1.0);
    }
    int tw = 0, th = 0;
    layout_->get_pixel_size(tw, th);
    cr->move_to(std::floor((w - tw) / 2.0), std::floor((h - th) / 2.0));
    pango_cairo_show_layout(cr->cobj(), layout_->gobj());
    return true;
}

Glib::RefPtr<Atk::Object> EntityCardInitialBadge::get_accessible_vfunc() {
    auto accessible = Gtk::DrawingArea::get_accessible_vfunc();
    accessible_ = true;
    nameAccessible(accessible, initial_);
    return accessible;
}

void EntityCardInitialBadge::on_style_updated() {
    Gtk::DrawingArea::on_style_updated();
    // The colours are read from the theme at each draw, so the layout is the one thing to drop
    // here.
    layout_.reset();
}

EntityCardDate::EntityCardDate(const std::string& text, const std::string& tooltip) : text_(text) {
    set_has_window(false);
    set_name("entity-card-date");
    set_tooltip_text(tooltip);
    show();
}

EntityCardDate::~EntityCardDate() = default;

void EntityCardDate::setText(const std::string& text, const std::string& tooltip) {
    if (get_tooltip_text() != tooltip) set_tooltip_text(tooltip);
    // The tooltip is handled before this return, since it can change while the date text stays the
    // same.
    if (text == text_) return;
    text_ = text;
    layout_.reset();
    cut_.reset();
    if (accessible_) nameAccessible(get_accessible(), text);
    queue_resize();
}

// A slotWidth above 0 switches the date to a fixed-width slot with a clock before the text. At 0
// or less it is the bare text at its own width.
void EntityCardDate::setLook(const TextStyle& style, Argb ink, int slotWidth) {
    const double size = style.fontSize.value_or(11);
    const int weight = style.fontWeight.value_or(500);
    const double spacing = style.letterSpacing.value_or(0);
    if (ink != ink_) {
        ink_ = ink;
        queue_draw();
    }
    // Before the first layout exists this return is not taken, so a first call queues a resize
    // even with the default look.
    if (size == size_ && weight == weight_ && spacing == letterSpacing_ && slotWidth == slotWidth_ && layout_) return;
    size_ = size;
    weight_ = weight;
    letterSpacing_ = spacing;
    slotWidth_ = slotWidth;
    layout_.reset();
    cut_.reset();
    queue_resize();
}

const Glib::RefPtr<Pango::Layout>& EntityCardDate::layout() const {
    if (!layout_) {
        layout_ = shapedText(*this, text_, size_, weight_, letterSpacing_);
        // Marks the cut copy as stale along with the layout it was copied from.
        cutWidth_ = -1;
    }
    return layout_;
}

void EntityCardDate::get_preferred_width_vfunc(int& minimum, int& natural) const {
    int w = 0, h = 0;
    layout()->get_pixel_size(w, h);
    // In a slot the width does not depend on the text, so dates of different lengths take the same
    // room.
    minimum = natural = slotWidth_ > 0 ? slotWidth_ : w;
}

void EntityCardDate::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int w = 0, h = 0;
    layout()->get_pixel_size(w, h);
    // In a slot the height is at least that of the 11 px clock, which could otherwise be taller
    // than the text.
    minimum = natural = std::max(h, slotWidth_ > 0 ? 11 : 0);
}

namespace {
constexpr int kClockSize = 11;
constexpr int kClockGap = 4;
}  // namespace

// The text is set against the right edge. In a 96 px slot the clock and gap leave 96 - 11 - 4 = 81
// px: a 60 px text starts at 96 - 60 = 36, and a 100 px text is held to 81 and starts at 15.
Gdk::Rectangle EntityCardDate::textPlace() const {
    int w = 0, h = 0;
    layout()->get_pixel_size(w, h);
    const int width = get_allocated_width(), height = get_allocated_height();
    const int room = slotWidth_ > 0 ? std::max(0, width - kClockSize - kClockGap) : width;
    const int shown = std::min(w, room);
    return {width - shown, (height - h) / 2, shown, h};
}

Gdk::Rectangle EntityCardDate::clockPlace() const {
    if (slotWidth_ <= 0) return {};
    const Gdk::Rectangle text = textPlace();
    // Follows the text, not the slot's left edge: with the text at 36 the clock starts at 36 - 4 -
    // 11 = 21, and with a cut text at 15 it starts at 0.
    return {text.get_x() - kClockGap - kClockSize, (get_allocated_height() - kClockSize) / 2, kClockSize, kClockSize};
}

bool EntityCardDate::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    int w = 0, h = 0;
    const auto& whole = layout();
    whole->get_pixel_size(w, h);
    const Gdk::Rectangle place = textPlace();
    setSource(cr, ink_);
    if (slotWidth_ > 0) {
        const Gdk::Rectangle clock = clockPlace();
        paintLucide(*this, cr, kClockGlyph, kClockSize, clock.get_x(), clock.get_y());
    }
    Glib::RefPtr<Pango::Layout> shown = whole;
    if (place.get_width() < w) {
        // Short of room in a narrow row: cut with an ellipsis.
        if (!cut_ || cutWidth_ != place.get_width()) {
            // The limit goes on a copy because layout() has to keep the full text's width:
            // textPlace and the preferred width measure it.
            cut_ = whole->copy();
            cut_->set_ellipsize(Pango::ELLIPSIZE_END);
            cut_->set_width(place.get_width() * PANGO_SCALE);
            cutWidth_ = place.get_width();
        }
        shown = cut_;
    }
    cr->move_to(place.get_x(), place.get_y());
    pango_cairo_show_layout(cr->cobj(), shown->gobj());
    return true;
}

Glib::RefPtr<Atk::Object> EntityCardDate::get_accessible_vfunc() {
    auto accessible = Gtk::DrawingArea::get_accessible_vfunc();
    accessible_ = true;
    nameAccessible(accessible, text_);
    return accessible;
}

// Dropping cut_ as well matters, since it was copied from a layout in the old font.
void EntityCardDate::on_style_updated() {
    Gtk::DrawingArea::on_style_updated();
    layout_.reset();
    cut_.reset();
    queue_resize();
}

EntityCardAge::EntityCardAge(const DateTime& timestamp, const std::string& label)
    : Gtk::Label(formatEntityCardAge(timestamp)) {
    set_name("entity-card-age");
    set_use_markup(false);
    const auto& theme = appThemeOf(*this);
    setEntityCardTextStyle(*this, theme.textTheme.labelSmall, theme.textTheme.labelSmall.fontWeight.value_or(500),
                           theme.colorScheme.onSurfaceVariant);
    // The label shows the short age and the tooltip the longer wording: with the label "Updated",
    // a record three days old shows "3d" and has the tooltip "Updated 3d ago".
    set_tooltip_text(label + " " + formatEntityCardDate(timestamp));
}

// Both texts are worked out again from the current time, so calling this with the same timestamp
// refreshes an age that has moved on. Unchanged texts are not set again, which saves a new
// measure.
void EntityCardAge::setTimestamp(const DateTime& timestamp, const std::string& label) {
    const std::string age = formatEntityCardAge(timestamp);
    if (get_text() != age) set_text(age);
    const std::string tip = label + " " + formatEntityCardDate(timestamp);
    if (get_tooltip_text() != tip) set_tooltip_text(tip);
}

}  // namespace vondi
