#include "vondi_common/widgets/markdown/markdown_view.h"

#include <gtkmm/box.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>
#include <glibmm/markup.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vondi {
namespace {

using Element = std::shared_ptr<const MarkdownInlineElement>;
using Links = std::vector<MarkdownLink>;

constexpr int kMinimumLabelChars = 10;
// Pango's layout of a text costs its lines times its length: a long code
// block is stacked labels of this many lines each, which costs its length.
constexpr std::size_t kCodeLinesPerLabel = 32;

// Joined paragraphs stop at this much markup: Pango's layout of a text of many
// paragraphs walks its attributes again for each one.
constexpr std::size_t kJoinedMarkupBytes = 4096;

gpointer copyElement(gconstpointer data) { return new Element(*static_cast<const Element*>(data)); }
void destroyElement(gpointer data) { delete static_cast<Element*>(data); }

// Pango's cairo renderer calls this with the current point at the shape's
// baseline and the source set to the text's colour.
void drawShape(cairo_t* cr, PangoAttrShape* attr, gboolean doPath, gpointer) {
    if (doPath || !attr->data) return;
    const Element& element = *static_cast<const Element*>(attr->data);
    if (!element) return;
    double colour[4] = {0, 0, 0, 1};
    cairo_pattern_get_rgba(cairo_get_source(cr), &colour[0], &colour[1], &colour[2], &colour[3]);
    cairo_save(cr);
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    cairo_translate(cr, x, y);
    cairo_new_path(cr);
    element->draw(cr, colour);
    cairo_restore(cr);
}

const MarkdownLink* linkOf(const Links& links, const Glib::ustring& uri) {
    const std::string text = uri.raw();
    if (text.rfind(kMarkdownLinkPrefix, 0) != 0) return nullptr;
    const std::string digits = text.substr(kMarkdownLinkPrefix.size());
    if (digits.empty() || digits.size() > 9) return nullptr;
    std::size_t index = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return nullptr;
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    return index < links.size() ? &links[index] : nullptr;
}

// The approximate width of a character of the context's font: Pango works
// the metrics out afresh on each call, and every label of a view asks.
int approximateCharWidth(PangoContext* context) {
    static auto* widths = new std::unordered_map<std::string, int>();
    gchar* font = pango_font_description_to_string(pango_context_get_font_description(context));
    std::string key = font;
    g_free(font);
    key += '|';
    key += pango_language_to_string(pango_context_get_language(context));
    key += '|' + std::to_string(pango_cairo_context_get_resolution(context)) + '|' +
           std::to_string(reinterpret_cast<std::uintptr_t>(pango_context_get_font_map(context)));
    if (const auto found = widths->find(key); found != widths->end()) return found->second;
    PangoFontMetrics* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
    const int width = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                               pango_font_metrics_get_approximate_digit_width(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    widths->emplace(std::move(key), width);
    return width;
}

// A wrapping label whose widths and heights for a width come from layouts kept
// while its text, its attributes and its font stay the same. GTK's own measure
// lays the text out afresh for each question (and at its narrowest for the
// minimum width), and drops its layout on each height-for-width request, which
// a long text pays for many times a frame. Before its first allocation the
// label measures on its own layout, so the allocation that follows at the same
// width (and the first draw) finds the text shaped already.
class MarkdownLabel : public Gtk::Label {
public:
    explicit MarkdownLabel(bool fillsWidth) : fillsWidth_(fillsWidth) {}
    ~MarkdownLabel() override {
        forget();
        if (seen_) g_object_unref(seen_);
    }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        if (!measuredHere()) return Gtk::Label::get_preferred_width_vfunc(minimum, natural);
        contentWidths(minimum, natural);
        const Extra extra = this->extra();
        minimum += extra.horizontal;
        natural += extra.horizontal;
    }
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override {
        // A wrapping text's width does not follow its height.
        if (!measuredHere()) return Gtk::Label::get_preferred_width_for_height_vfunc(height, minimum, natural);
        get_preferred_width_vfunc(minimum, natural);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        if (!measuredHere()) return Gtk::Label::get_preferred_height_vfunc(minimum, natural);
        // Filling its width, it is as tall as at the width it stands in: its own,
        // or before it has one its container's. A scrolled window asks without a
        // width each frame, and a reading line's layout would be one more than
        // the text needs.
        if (fillsWidth_) {
            if (const int width = standingWidth(); width > 0) {
                const Extra extra = this->extra();
                minimum = natural = heightAt(std::max(1, width - extra.horizontal)) + extra.vertical;
                return;
            }
        }
        // As GTK's label: the height at its natural width.
        int narrowest = 0, widest = 0;
        contentWidths(narrowest, widest);
        minimum = natural = heightAt(widest) + extra().vertical;
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        if (!measuredHere()) return Gtk::Label::get_preferred_height_for_width_vfunc(width, minimum, natural);
        const Extra extra = this->extra();
        minimum = natural = heightAt(std::max(1, width - extra.horizontal)) + extra.vertical;
    }

private:
    struct Extra {
        int horizontal = 0, vertical = 0;
    };
    // What the label's box adds around its text: CSS margin, border and padding.
    Extra extra() const {
        auto* self = const_cast<MarkdownLabel*>(this);
        const auto context = self->get_style_context();
        const Gtk::StateFlags state = context->get_state();
        const Gtk::Border margin = context->get_margin(state), border = context->get_border(state),
                          padding = context->get_padding(state);
        return {margin.get_left() + margin.get_right() + border.get_left() + border.get_right() + padding.get_left() +
                    padding.get_right(),
                margin.get_top() + margin.get_bottom() + border.get_top() + border.get_bottom() + padding.get_top() +
                    padding.get_bottom()};
    }
    // The plain wrapping label these sizes are for; anything else is GTK's to measure.
    bool measuredHere() const {
        return get_line_wrap() && get_ellipsize() == Pango::ELLIPSIZE_NONE && get_lines() < 0 && get_angle() == 0.0;
    }
    // Its allocated width, or the nearest container's that has one; 0 if none has.
    int standingWidth() const {
        for (const Gtk::Widget* widget = this; widget; widget = widget->get_parent()) {
            if (const int width = widget->get_allocated_width(); width > 1) return width;
        }
        return 0;
    }
    PangoLayout* ownLayout() const { return gtk_label_get_layout(const_cast<GtkLabel*>(gobj())); }
    // The text's widths without the box: unwrapped up to a reading line, and 10 characters.
    void contentWidths(int& minimum, int& natural) const {
        refresh();
        if (charWidth_ < 0) {
            charWidth_ = std::max(1, approximateCharWidth(pango_layout_get_context(ownLayout())));
        }
        const int reading = charWidth_ * 80;
        // A text known to wrap a reading line wide is wider unwrapped.
        if (unwrapped_ < 0 && wrapsAt_ < reading && !fillsWidth_) unwrappedSize();
        natural = unwrapped_ >= 0 ? std::min(unwrapped_, reading) : reading;
        minimum = std::min(natural, charWidth_ * kMinimumLabelChars);
    }
    // One line a paragraph costs less than wrapped lines: Pango shapes again what a line break splits.
    void unwrappedSize() const {
        PangoLayout* layout = measuringLayout(-1);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        doneMeasuring(layout);
        unwrapped_ = logical.width;
        unwrappedHeight_ = logical.height;
    }
    // The label's own layout before its first allocation, which then finds it laid
    // out at the width it is given; once allocated, its own layout is the one
    // drawn at the allocated width, and other widths are measured on a copy.
    PangoLayout* measuringLayout(int width) const {
        PangoLayout* own = ownLayout();
        const int units = width < 0 ? -1 : width * PANGO_SCALE;
        PangoLayout* layout = own;
        if (pango_layout_get_width(own) != units && const_cast<MarkdownLabel*>(this)->get_allocated_width() > 1) {
            layout = pango_layout_copy(own);
            pango_layout_set_wrap(layout, static_cast<PangoWrapMode>(get_line_wrap_mode()));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
        }
        pango_layout_set_width(layout, units);
        return layout;
    }
    void doneMeasuring(PangoLayout* layout) const {
        if (layout != seen_) {
            g_object_unref(layout);
        } else {
            // Its width is ours to change: the text stays the same.
            seenSerial_ = pango_layout_get_serial(layout);
        }
    }
    // The text's height laid out at width (pixels of content).
    int heightAt(int width) const {
        refresh();
        // As wide as the text unwrapped: nothing wraps.
        if (unwrapped_ >= 0 && width >= unwrapped_) return unwrappedHeight_;
        for (const auto& [w, h] : heights_) {
            if (w == width) return h;
        }
        PangoLayout* layout = measuringLayout(width);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        const bool wrapped = pango_layout_is_wrapped(layout);
        doneMeasuring(layout);
        if (!wrapped) {
            // Nothing wrapped: these are the unwrapped sizes.
            unwrapped_ = logical.width;
            unwrappedHeight_ = logical.height;
        } else {
            wrapsAt_ = std::max(wrapsAt_, width);
        }
        // A few widths a frame asks about; a long-lived label sees new ones as it is resized.
        if (heights_.size() >= 8) heights_.erase(heights_.begin());
        heights_.emplace_back(width, logical.height);
        return logical.height;
    }
    // Forgets the sizes when the text, its attributes or its font changed. The
    // same layout unchanged since it was last looked at needs no comparing.
    void refresh() const {
        PangoLayout* own = ownLayout();
        PangoContext* context = pango_layout_get_context(own);
        if (own == seen_ && pango_layout_get_serial(own) == seenSerial_ &&
            pango_context_get_serial(context) == seenContextSerial_) {
            return;
        }
        const char* text = pango_layout_get_text(own);
        PangoAttrList* attributes = pango_layout_get_attributes(own);
        const PangoFontDescription* font = pango_context_get_font_description(context);
        const PangoFontDescription* layoutFont = pango_layout_get_font_description(own);
        const bool same = font_ && text_ == text && sameAttributes(attributes) &&
                          pango_font_description_equal(font_, font) &&
                          (layoutFont ? layoutFont_ && pango_font_description_equal(layoutFont_, layoutFont) : !layoutFont_);
        if (!same) {
            forget();
            text_ = text;
            attributes_ = attributes ? pango_attr_list_copy(attributes) : nullptr;
            font_ = pango_font_description_copy(font);
            layoutFont_ = layoutFont ? pango_font_description_copy(layoutFont) : nullptr;
        }
        // Held, so that no other layout takes its address while it is compared by it.
        if (own != seen_) {
            g_object_ref(own);
            if (seen_) g_object_unref(seen_);
            seen_ = own;
        }
        seenSerial_ = pango_layout_get_serial(own);
        seenContextSerial_ = pango_context_get_serial(context);
    }
    bool sameAttributes(PangoAttrList* attributes) const {
        if (!attributes || !attributes_) return !attributes && !attributes_;
        return pango_attr_list_equal(attributes, attributes_);
    }
    void forget() const {
        if (attributes_) pango_attr_list_unref(attributes_);
        if (font_) pango_font_description_free(font_);
        if (layoutFont_) pango_font_description_free(layoutFont_);
        attributes_ = nullptr;
        font_ = nullptr;
        layoutFont_ = nullptr;
        unwrapped_ = -1;
        wrapsAt_ = -1;
        charWidth_ = -1;
        heights_.clear();
    }

    const bool fillsWidth_;
    mutable std::string text_;
    mutable PangoAttrList* attributes_ = nullptr;
    mutable PangoFontDescription* font_ = nullptr;
    mutable PangoFontDescription* layoutFont_ = nullptr;
    mutable PangoLayout* seen_ = nullptr;
    mutable guint seenSerial_ = 0;
    mutable guint seenContextSerial_ = 0;
    // The unwrapped size once a layout showed it (-1 before).
    mutable int unwrapped_ = -1;
    mutable int unwrappedHeight_ = 0;
    // The widest width known to wrap the text.
    mutable int wrapsAt_ = -1;
    mutable int charWidth_ = -1;
    mutable std::vector<std::pair<int, int>> heights_;
};

class Renderer {
public:
    explicit Renderer(const MarkdownViewOptions& options) : options_(options) {}

    Gtk::Box* blocks(const std::vector<MarkdownBlock>& blocks) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing()));
        append(*box, blocks, 0, blocks.size());
        return box;
    }

    void append(Gtk::Box& box, const std::vector<MarkdownBlock>& blocks, std::size_t from, std::size_t to) {
        to = std::min(to, blocks.size());
        for (std::size_t i = from; i < to; ++i) {
            std::size_t end = i + 1;
            if (options_.styleSheet.joinParagraphs && joinable(blocks[i])) {
                std::size_t bytes = blocks[i].markup.size();
                while (end < to && joinable(blocks[end]) && bytes + blocks[end].markup.size() <= kJoinedMarkupBytes) {
                    bytes += blocks[end++].markup.size();
                }
            }
            if (end - i == 1) {
                add(box, blocks[i]);
                continue;
            }
            std::vector<Gtk::Widget*> below;
            box.pack_start(*textLabel(joined(blocks, i, end), below), Gtk::PACK_SHRINK);
            i = end - 1;
        }
    }

private:
    std::string name(const char* suffix) const { return options_.namePrefix + suffix; }
    int spacing() const { return std::max(0, static_cast<int>(options_.styleSheet.blockSpacing + 0.5)); }
    int indent() const { return std::max(0, static_cast<int>(options_.styleSheet.listIndent + 0.5)); }

    void add(Gtk::Box& box, const MarkdownBlock& block) {
        std::vector<Gtk::Widget*> below;
        Gtk::Widget* widget = this->block(block, below);
        if (widget) box.pack_start(*widget, Gtk::PACK_SHRINK);
        for (Gtk::Widget* extra : below) box.pack_start(*extra, Gtk::PACK_SHRINK);
    }

    Gtk::Widget* block(const MarkdownBlock& block, std::vector<Gtk::Widget*>& below) {
        switch (block.kind) {
            case MarkdownBlockKind::paragraph:
            case MarkdownBlockKind::heading: {
                if (!images(block, below)) return textLabel(block, below);
                // Text besides the images keeps its label above them.
                std::string rest = block.text;
                for (const MarkdownImage& image : block.images) {
                    if (auto at = rest.find(image.alt); at != std::string::npos) rest.erase(at, image.alt.size());
                }
                if (rest.find_first_not_of(" \t\n") == std::string::npos) return nullptr;
                return textLabel(block, below);
            }
            case MarkdownBlockKind::html: return textLabel(block, below);
            case MarkdownBlockKind::code: {
                Gtk::Widget* code = codeBlock(block, below);
                // Hosts that frame code blocks find them by this class.
                code->get_style_context()->add_class("markdown-code-block");
                return code;
            }
            case MarkdownBlockKind::quote: {
                Gtk::Box* quote = blocks(block.children);
                quote->set_name(name("_quote"));
                quote->set_margin_start(indent());
                return quote;
            }
            case MarkdownBlockKind::list: return list(block.children);
            case MarkdownBlockKind::footnotes: {
                auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing()));
                box->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), Gtk::PACK_SHRINK);
                box->pack_start(*list(block.children), Gtk::PACK_SHRINK);
                return box;
            }
            case MarkdownBlockKind::item: return blocks(block.children);
            case MarkdownBlockKind::table: return table(block, below);
            case MarkdownBlockKind::rule: {
                auto* rule = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
                rule->set_name(name("_rule"));
                return rule;
            }
            case MarkdownBlockKind::math: {
                const MarkdownMath& math = block.maths.front();
                Gtk::Widget* widget = options_.displayMath ? options_.displayMath(math) : nullptr;
                if (!widget) {
                    MarkdownBlock code;
                    code.markup = "<tt>" + Glib::Markup::escape_text(math.tex).raw() + "</tt>";
                    widget = textLabel(code, below);
                }
                widget->set_name(name("_math"));
                return widget;
            }
        }
        return nullptr;
    }

    Gtk::Widget* list(const std::vector<MarkdownBlock>& items) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing()));
        box->set_name(name("_list"));
        for (const MarkdownBlock& item : items) {
            // A grid, not a horizontal box: a box sizes its children by their width for
            // its height, which lays wrapping text out again at its narrowest.
            auto* row = Gtk::manage(new Gtk::Grid());
            auto* bullet = Gtk::manage(new Gtk::Label());
            bullet->set_name(name("_bullet"));
            const MarkdownStyleSheet& sheet = options_.styleSheet;
            bullet->set_markup("<span" + markdownSpanAttributes(sheet.p) + "><span" + markdownSpanAttributes(sheet.listBullet) +
                               ">" + Glib::Markup::escape_text(item.marker).raw() + "</span></span>");
            bullet->set_size_request(indent(), -1);
            bullet->set_xalign(0.5f);
            // Same style, top-aligned: the marker's baseline is the first line's.
            bullet->set_yalign(0.0f);
            bullet->set_valign(Gtk::ALIGN_START);
            row->attach(*bullet, 0, 0);
            // An item of one block holds it without a column box around it: most items are one paragraph.
            std::vector<Gtk::Widget*> below;
            Gtk::Widget* content = item.children.size() == 1 ? block(item.children.front(), below) : nullptr;
            if (!content || !below.empty()) {
                auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing()));
                if (content) column->pack_start(*content, Gtk::PACK_SHRINK);
                for (Gtk::Widget* extra : below) column->pack_start(*extra, Gtk::PACK_SHRINK);
                if (item.children.size() != 1) append(*column, item.children, 0, item.children.size());
                content = column;
            }
            content->set_hexpand(true);
            row->attach(*content, 1, 0);
            box->pack_start(*row, Gtk::PACK_SHRINK);
        }
        return box;
    }

    Gtk::Widget* table(const MarkdownBlock& block, std::vector<Gtk::Widget*>& below) {
        auto* grid = Gtk::manage(new Gtk::Grid());
        grid->set_name(name("_table"));
        grid->set_column_spacing(16);
        grid->set_row_spacing(4);
        int r = 0;
        for (const auto& row : block.rows) {
            int c = 0;
            for (const MarkdownBlock& cell : row) {
                Gtk::Label* label = textLabel(cell, below);
                const char align = static_cast<std::size_t>(c) < block.alignments.size() ? block.alignments[c] : 0;
                label->set_xalign(align == 'r' ? 1.0f : align == 'c' ? 0.5f : 0.0f);
                grid->attach(*label, c, r);
                ++c;
            }
            if (r == 0 && block.rows.size() > 1) {
                ++r;
                auto* rule = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
                grid->attach(*rule, 0, r, std::max(1, c), 1);
            }
            ++r;
        }
        return grid;
    }

    // One label, or for a long block a column of labels of kCodeLinesPerLabel lines.
    Gtk::Widget* codeBlock(const MarkdownBlock& block, std::vector<Gtk::Widget*>& below) {
        // The markup is two opening spans, the escaped text and their closings.
        static constexpr std::string_view kClose = "</span></span>";
        const std::string& markup = block.markup;
        std::size_t from = markup.find('>');
        if (from != std::string::npos) from = markup.find('>', from + 1);
        if (from == std::string::npos || markup.size() < kClose.size() + from + 1 ||
            markup.compare(markup.size() - kClose.size(), kClose.size(), kClose) != 0) {
            return textLabel(block, below);
        }
        ++from;
        const std::size_t to = markup.size() - kClose.size();
        if (markup.find('<', from) < to) return textLabel(block, below);
        std::vector<std::size_t> cuts;  // where each later label starts
        std::size_t lines = 1;
        for (std::size_t at = markup.find('\n', from); at < to; at = markup.find('\n', at + 1)) {
            if (lines++ % kCodeLinesPerLabel == 0) cuts.push_back(at + 1);
        }
        if (cuts.empty()) return textLabel(block, below);
        const std::string open = markup.substr(0, from);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        column->set_name(name("_code"));
        cuts.push_back(to + 1);
        std::size_t start = from;
        for (std::size_t cut : cuts) {
            MarkdownBlock piece;
            piece.kind = MarkdownBlockKind::code;
            // The line break before the cut is the gap between the labels.
            piece.markup = open;
            piece.markup.append(markup, start, cut - 1 - start);
            piece.markup += kClose;
            column->pack_start(*textLabel(piece, below), Gtk::PACK_SHRINK);
            start = cut;
        }
        return column;
    }

    static bool joinable(const MarkdownBlock& block) {
        return block.kind == MarkdownBlockKind::paragraph && block.links.empty() && block.maths.empty() &&
               block.images.empty() && block.markup.find(kMarkdownObject) == std::string::npos;
    }

    // The paragraphs [from, to) as one text: each gap is an empty line exactly
    // as tall as the spacing between blocks.
    MarkdownBlock joined(const std::vector<MarkdownBlock>& blocks, std::size_t from, std::size_t to) const {
        const int gap = spacing();
        const std::string separator =
            gap > 0 ? "\n<span line_height=\"" + std::to_string(gap * PANGO_SCALE) + "\">\n</span>" : "\n";
        MarkdownBlock paragraphs;
        for (std::size_t i = from; i < to; ++i) {
            if (i > from) {
                paragraphs.markup += separator;
                paragraphs.text += gap > 0 ? "\n\n" : "\n";
            }
            paragraphs.markup += blocks[i].markup;
            paragraphs.text += blocks[i].text;
        }
        return paragraphs;
    }

    // The host's widgets of the block's images, under it; false when none is drawn.
    bool images(const MarkdownBlock& block, std::vector<Gtk::Widget*>& below) {
        if (!options_.image) return false;
        bool drawn = false;
        for (const MarkdownImage& image : block.images) {
            if (Gtk::Widget* widget = options_.image(image)) {
                below.push_back(widget);
                drawn = true;
            }
        }
        return drawn;
    }

    Gtk::Label* textLabel(const MarkdownBlock& block, std::vector<Gtk::Widget*>& below) {
        // Formulas with nothing to draw in the line show their TeX as code.
        std::vector<Element> elements;
        std::string markup;
        markup.reserve(block.markup.size());
        std::size_t from = 0, math = 0;
        for (std::size_t at = block.markup.find(kMarkdownObject); at != std::string::npos;
             at = block.markup.find(kMarkdownObject, from)) {
            markup.append(block.markup, from, at - from);
            from = at + kMarkdownObject.size();
            MarkdownMathElement element;
            if (math < block.maths.size() && options_.inlineMath) element = options_.inlineMath(block.maths[math]);
            if (element.below) below.push_back(element.below);
            if (element.inlineElement) {
                markup += kMarkdownObject;
                elements.push_back(element.inlineElement);
            } else if (math < block.maths.size()) {
                markup += "<tt>" + Glib::Markup::escape_text(block.maths[math].tex).raw() + "</tt>";
            }
            ++math;
        }
        markup.append(block.markup, from, std::string::npos);

        auto* label = Gtk::manage(new MarkdownLabel(options_.styleSheet.fillsWidth));
        label->set_name(name("_text"));
        // Before the markup: changing it afterwards parses the markup again.
        label->set_track_visited_links(false);
        label->set_markup(markup);
        if (!elements.empty()) placeElements(*label, elements);
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        // GTK measures a wrapping label's minimum width by laying it out at
        // width 0 (a line per word), on every height-for-width request: a
        // floor of 10 characters makes that layout several times cheaper.
        label->set_width_chars(kMinimumLabelChars);
        // Without it GTK guesses a narrow natural width for wrapping text;
        // with it the natural width is the text's own, up to a reading line.
        label->set_max_width_chars(80);
        label->set_xalign(0.0f);
        label->set_yalign(0.0f);
        label->set_halign(Gtk::ALIGN_FILL);
        label->set_selectable(options_.selectable);
        // Focus would select the whole text; only a label with links needs it (for the keyboard).
        if (options_.selectable && block.links.empty()) label->set_can_focus(false);
        if (!block.links.empty()) {
            connectLinks(*label, std::make_shared<Links>(block.links));
            // Focus is for the links: it must not select the whole text.
            if (options_.selectable) label->signal_grab_focus().connect([label] { label->select_region(0, 0); });
        }
        return label;
    }

    // Each object character of the label's text becomes a shape its element draws.
    static void placeElements(Gtk::Label& label, const std::vector<Element>& elements) {
        pango_cairo_context_set_shape_renderer(label.get_pango_context()->gobj(), drawShape, nullptr, nullptr);
        const std::string text = label.get_layout()->get_text();
        PangoAttrList* attributes = pango_attr_list_new();
        std::size_t next = 0;
        for (std::size_t at = text.find(kMarkdownObject); at != std::string::npos && next < elements.size();
             at = text.find(kMarkdownObject, at + kMarkdownObject.size())) {
            const Element& element = elements[next++];
            PangoRectangle rect;
            rect.x = 0;
            rect.width = static_cast<int>(std::ceil(element->width() * PANGO_SCALE));
            rect.y = -static_cast<int>(std::ceil(element->ascent() * PANGO_SCALE));
            rect.height = static_cast<int>(std::ceil((element->ascent() + element->descent()) * PANGO_SCALE));
            PangoAttribute* shape =
                pango_attr_shape_new_with_data(&rect, &rect, new Element(element), copyElement, destroyElement);
            shape->start_index = static_cast<guint>(at);
            shape->end_index = static_cast<guint>(at + kMarkdownObject.size());
            pango_attr_list_insert(attributes, shape);
        }
        gtk_label_set_attributes(label.gobj(), attributes);
        pango_attr_list_unref(attributes);
    }

    void connectLinks(Gtk::Label& label, std::shared_ptr<Links> links) {
        // Before the default handler, which would open the address itself.
        label.signal_activate_link().connect(
            [links, onTap = options_.onTapLink](const Glib::ustring& uri) {
                if (const MarkdownLink* link = linkOf(*links, uri); link && onTap) onTap(*link);
                return true;
            },
            false);
        // The link menu's "copy" would copy the index: offer the real address.
        label.signal_populate_popup().connect([&label, links, onTap = options_.onTapLink](Gtk::Menu* menu) {
            const MarkdownLink* link = linkOf(*links, label.get_current_uri());
            if (!link || !menu) return;
            for (Gtk::Widget* item : menu->get_children()) gtk_widget_destroy(item->gobj());
            auto* open = Gtk::manage(new Gtk::MenuItem("_Open Link", true));
            open->signal_activate().connect([link = *link, onTap] {
                if (onTap) onTap(link);
            });
            auto* copy = Gtk::manage(new Gtk::MenuItem("Copy _Link Address", true));
            copy->signal_activate().connect([href = link->href] { Gtk::Clipboard::get()->set_text(Glib::ustring(href)); });
            menu->append(*open);
            menu->append(*copy);
            menu->show_all();
        });
    }

    const MarkdownViewOptions& options_;
};

}  // namespace

Gtk::Widget* makeMarkdownView(const std::string& source, const MarkdownViewOptions& options) {
    return makeMarkdownView(parseMarkdown(source, options.syntax, options.styleSheet), options);
}

Gtk::Widget* makeMarkdownView(const MarkdownDocument& document, const MarkdownViewOptions& options) {
    Renderer renderer(options);
    Gtk::Box* body = renderer.blocks(document.blocks);
    body->set_name(options.namePrefix + "_body");
    if (options.shrinkWrap) body->set_halign(Gtk::ALIGN_START);
    body->show_all();
    return body;
}

void appendMarkdownBlocks(Gtk::Widget& body, const MarkdownDocument& document, std::size_t from, std::size_t to,
                          const MarkdownViewOptions& options) {
    auto* box = dynamic_cast<Gtk::Box*>(&body);
    to = std::min(to, document.blocks.size());
    // Nothing to add: no empty box, which would space the body as a block does.
    if (!box || from >= to) return;
    Renderer renderer(options);
    if (box->get_children().empty()) {
        renderer.append(*box, document.blocks, from, to);
        box->show_all();
        return;
    }
    // Built apart and added as one: each child added to a shown box costs a
    // pass over its siblings.
    auto* slice = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, box->get_spacing()));
    renderer.append(*slice, document.blocks, from, to);
    slice->show_all();
    box->pack_start(*slice, Gtk::PACK_SHRINK);
}

}  // namespace vondi
