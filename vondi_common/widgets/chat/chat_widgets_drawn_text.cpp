/*
 * Lays out, paints and handles input for markdown texts and tables as Pango layouts drawn on one
 * owner widget, and gives a single block such an owner of its own. Markup becomes cells first,
 * then column widths are found, heights measured at a width, and areas placed; drawing, hit
 * testing and selection all read those areas, so placing must come before them and again after a
 * style change. Parsed markup, shaped layouts and Pango contexts are kept in process-wide tables
 * without a lock, so all of this belongs on GTK's main thread. A selection is a pair of marks,
 * each a cell and a byte index, and links are known by their index in one list across the cells.
 */
#include "vondi_common/widgets/chat/chat_widgets_drawn_text.h"

#include "engine/ui/own_window.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vondi {

namespace {

// As the grid of labels spaced a table.
constexpr int kColumnGap = 16;
// Used between rows and also on both sides of the rule under the first row, so header and body
// stand 4 + 1 + 4 = 9 pixels apart.
constexpr int kRowGap = 4;
constexpr int kRule = 1;
// A wrapping text's narrowest and widest, in characters, as the labels had.
constexpr int kMinimumChars = 10;
// With an approximate character width of 7 pixels these limits give a narrowest column of 70
// pixels and a reading line of 560.
constexpr int kMaximumChars = 80;
// A longer code block is a column of labels in the markdown view.
constexpr std::size_t kCodeLines = 32;

// A decimal index into the block's own links follows this opening, then a quote and the tag's end.
constexpr std::string_view kLinkOpen = "<a href=\"markdown-link:";

// The bytes an entity of the markup stands for in its text.
std::size_t entityBytes(std::string_view entity) {
    // The entity comes with its ampersand but without the semicolon. Decimal 8226 is U+2022, which
    // takes 3 bytes in UTF-8; a named entity such as amp or lt falls through to the single byte it
    // stands for.
    if (entity.size() > 2 && entity[1] == '#') {
        const bool hex = entity[2] == 'x' || entity[2] == 'X';
        const unsigned long code = std::strtoul(std::string(entity.substr(hex ? 3 : 2)).c_str(), nullptr, hex ? 16 : 10);
        char buffer[8];
        return static_cast<std::size_t>(g_unichar_to_utf8(static_cast<gunichar>(code), buffer));
    }
    return 1;
}

// One context for every drawn text that GTK would give the same one: a widget's own
// context is made and styled per widget, and an answer draws dozens of texts.
PangoContext* sharedContext(GtkWidget* widget) {
    // What the context depends on, compared field by field in the lookup below; context holds the
    // one reference this table owns.
    struct Kept {
        GdkScreen* screen;
        std::string font;
        GtkTextDirection direction;
        gulong options;
        PangoFontMap* map;
        PangoContext* context;
    };
    // Callers get a borrowed pointer. A layout made from a context takes its own reference, so
    // dropping an entry here leaves existing layouts usable.
    static std::vector<Kept> kept;
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    PangoFontDescription* font = nullptr;
    gtk_style_context_get(style, gtk_style_context_get_state(style), "font", &font, nullptr);
    char* name = font ? pango_font_description_to_string(font) : g_strdup("");
    if (font) pango_font_description_free(font);
    std::string key = name;
    g_free(name);
    GdkScreen* screen = gtk_widget_get_screen(widget);
    const cairo_font_options_t* options = screen ? gdk_screen_get_font_options(screen) : nullptr;
    // Font options are compared by hash, so a change of antialiasing or hinting on the screen
    // leads to another context; without a screen the hash is 0.
    const gulong optionsHash = options ? cairo_font_options_hash(options) : 0;
    const GtkTextDirection direction = gtk_widget_get_direction(widget);
    PangoFontMap* map = pango_cairo_font_map_get_default();
    for (const Kept& k : kept) {
        if (k.screen == screen && k.font == key && k.direction == direction && k.options == optionsHash && k.map == map)
            return k.context;
    }
    // A run with changing themes sees a handful; the oldest goes past a few.
    if (kept.size() >= 16) {
        g_object_unref(kept.front().context);
        kept.erase(kept.begin());
    }
    kept.push_back({screen, std::move(key), direction, optionsHash, map, gtk_widget_create_pango_context(widget)});
    return kept.back().context;
}

// The context's approximate character width: Pango shapes a sample text to find it.
int approximateCharWidth(PangoContext* context) {
    // The width is in Pango units, 1024 to a pixel, and is remembered by the context's address.
    static std::vector<std::pair<PangoContext*, int>> known;
    for (const auto& [kept, width] : known) {
        if (kept == context) return width;
    }
    PangoFontMetrics* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
    const int width = pango_font_metrics_get_approximate_char_width(metrics);
    pango_font_metrics_unref(metrics);
    if (known.size() >= 16) known.erase(known.begin());
    known.emplace_back(context, width);
    return width;
}

// Characters in the text's longest line.
long longestLine(const std::string& text) {
    long longest = 0;
    std::size_t from = 0;
    // The comparison lets an empty text run once and give 0, and counts an empty line after a
    // final newline. For the lines "ab" and "cde" the result is 3, in characters and not bytes.
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        longest = std::max(longest, g_utf8_strlen(text.c_str() + from, static_cast<gssize>(end - from)));
        from = end + 1;
    }
    return longest;
}

// Short texts repeat across answers (a table's headers, units and figures): their markup is
// parsed, and their layout shaped, once for the run and shared while nothing wraps them.
constexpr std::size_t kSharedBytes = 160;
// The limit for each of the two tables below. A full table is emptied as a whole before the next
// insert, so no order of use has to be tracked.
constexpr std::size_t kSharedTexts = 4096;

// The text and attributes that Pango made from one markup. The entry owns a reference to the
// attributes, which are null when parsing failed to give a list; cells take a further reference of
// their own.
struct Parsed {
    std::string text;
    PangoAttrList* attributes = nullptr;
};

// Allocated on first use and not destroyed at exit, so the attribute lists in it are not released
// during static destruction.
std::unordered_map<std::string, Parsed>& parsedMarkup() {
    static auto* parsed = new std::unordered_map<std::string, Parsed>();
    return *parsed;
}

// An unwrapped layout with its size in pixels. The table owns one reference to the layout and each
// cell showing it owns another, so emptying the table leaves shown cells intact.
struct Shaped {
    PangoLayout* layout = nullptr;
    int width = 0, height = 0;
};

std::unordered_map<std::string, Shaped>& shapedTexts() {
    static auto* shaped = new std::unordered_map<std::string, Shaped>();
    return *shaped;
}

// The alignment is in the key because it is set on the layout itself. The context's address can
// stand for the context, since a layout in the table keeps its context alive and the address
// cannot be given to another meanwhile.
std::string shapedKey(PangoContext* context, PangoAlignment alignment, const std::string& markup) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(context)) + ":" + std::to_string(alignment) + ":" + markup;
}

}  // namespace

// One text of the grid with what is needed to draw and hit it. It holds one reference each to its
// attributes and layout, shared or not, so whoever replaces the layout must release the old one
// first.
struct ChatTextCells::Cell {
    std::string text;
    PangoAttrList* attributes = nullptr;
    // Byte ranges of the text and the link each opens.
    struct Link {
        // The range is half open, in bytes of the parsed text and not of the markup; end is -1
        // while the closing tag has not been met.
        int start = 0, end = 0;
        // An index into links_, which all cells share, and not into the block's own list.
        std::size_t link = 0;
    };
    std::vector<Link> links;
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    std::size_t row = 0, column = 0;
    PangoLayout* layout = nullptr;
    // The layout is the run's shared one for this markup (never changed: a wrapping copy is made).
    bool shared = false;
    // The markup without its link tags, for looking up the shared layout. Empty means the cell
    // shapes a layout of its own: a long text, one whose markup did not parse, or an empty one.
    std::string shareKey;
    // Whether the text wraps a reading line wide (a filling cell's natural width is the line).
    bool wrapsReading = false;
    // The text's width where it needs no wrapping (-1: unknown), the layout width it was
    // shaped at then, and its height there: a room at least as wide keeps that shaping.
    int fits = -1, fitUnits = -1, fitHeight = 0;
    // Relative to the texts' origin, not the owner's; place fills it, and covers and hit take the
    // origin off the point before comparing.
    Gdk::Rectangle area;
    // The text's offset in its area when it keeps a shaping narrower than the area.
    int shift = 0;
    ~Cell() {
        if (attributes) pango_attr_list_unref(attributes);
        if (layout) g_object_unref(layout);
    }
};

ChatTextCells::ChatTextCells(Gtk::Widget& owner, std::function<void(const MarkdownLink&)> onTapLink)
    : owner_(owner), onTapLink_(std::move(onTapLink)) {}

// Defaulted here, after Cell is complete, because deleting the cells needs their full type.
ChatTextCells::~ChatTextCells() = default;

// Cells are added row by row, left to right. The copied text relies on that order, as it compares
// a cell's row with the one before it to choose a tab or a newline. A column without a stated
// alignment is left aligned.
void ChatTextCells::addTable(const MarkdownBlock& table) {
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            const char align = c < table.alignments.size() ? table.alignments[c] : 0;
            add(table.rows[r][c], r, c,
                align == 'r' ? PANGO_ALIGN_RIGHT : align == 'c' ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
        }
    }
}

// Walks the markup once, building plain (the markup without link tags) while textBytes counts what
// the parsed text will hold. For a bold ampersand entity after "a", then a link around "x", the
// text is "a&x" and the link covers bytes 2 to 3, though the markup is far longer.
void ChatTextCells::add(const MarkdownBlock& block, std::size_t row, std::size_t column, PangoAlignment alignment) {
    auto cell = std::make_unique<Cell>();
    cell->row = row;
    cell->column = column;
    cell->alignment = alignment;
    rows_ = std::max(rows_, row + 1);
    columns_ = std::max(columns_, column + 1);
    // The link tags are taken out, their ranges kept: Pango's markup has no links.
    const std::string& markup = block.markup;
    std::string plain;
    plain.reserve(markup.size());
    std::size_t textBytes = 0;
    std::vector<std::size_t> open;
    // Remembers where this cell's links begin in the shared list, so that they alone can be taken
    // back if the markup does not parse.
    const std::size_t firstLink = links_.size();
    for (std::size_t i = 0; i < markup.size();) {
        if (markup.compare(i, kLinkOpen.size(), kLinkOpen) == 0) {
            // A tag or entity without its end stops the scan, here and below; what was gathered so
            // far goes on to the parser.
            std::size_t end = markup.find("\">", i);
            if (end == std::string::npos) break;
            const std::size_t local = std::strtoul(markup.c_str() + i + kLinkOpen.size(), nullptr, 10);
            // An index beyond the block's links keeps the words but makes no link. Otherwise the
            // index local to the block is turned into one in links_: the first link of a second
            // cell gets 3 when the cells before it brought three.
            if (local < block.links.size()) {
                cell->links.push_back({static_cast<int>(textBytes), -1, links_.size()});
                links_.push_back(block.links[local]);
                open.push_back(cell->links.size() - 1);
            }
            i = end + 2;
            continue;
        }
        if (markup.compare(i, 4, "</a>") == 0) {
            if (!open.empty()) {
                cell->links[open.back()].end = static_cast<int>(textBytes);
                open.pop_back();
            }
            i += 4;
            continue;
        }
        const char ch = markup[i];
        // Other tags are copied whole for Pango to read and add nothing to textBytes, as they
        // leave no bytes in the text.
        if (ch == '<') {
            const std::size_t end = markup.find('>', i);
            if (end == std::string::npos) break;
            plain.append(markup, i, end + 1 - i);
            i = end + 1;
            continue;
        }
        if (ch == '&') {
            const std::size_t end = markup.find(';', i);
            if (end == std::string::npos) break;
            textBytes += entityBytes(std::string_view(markup).substr(i, end - i));
            plain.append(markup, i, end + 1 - i);
            i = end + 1;
            continue;
        }
        plain += ch;
        // Counts bytes, so a two-byte letter passes here twice. Pango's indexes are bytes too,
        // which lets the ranges be compared with them directly.
        ++textBytes;
        ++i;
    }
    // Links still open when the scan ends reach to the end of the text counted so far, so that no
    // range keeps its -1.
    for (std::size_t at : open) cell->links[at].end = static_cast<int>(textBytes);
    const bool shareable = plain.size() <= kSharedBytes;
    auto& parsed = parsedMarkup();
    // Link tags are already out of the key, so two cells with the same words and different links
    // share an entry; their ranges stay in the cells. A hit takes a new reference to the
    // attributes, which the cell's destructor releases.
    if (auto known = shareable ? parsed.find(plain) : parsed.end(); known != parsed.end()) {
        cell->text = known->second.text;
        cell->attributes = known->second.attributes ? pango_attr_list_ref(known->second.attributes) : nullptr;
        cell->shareKey = std::move(plain);
    } else {
        char* text = nullptr;
        // On failure the byte ranges no longer match anything, so this cell's links are dropped
        // and the block's plain text is shown. shareKey stays empty, which keeps that text out of
        // the shared layouts.
        if (!pango_parse_markup(plain.c_str(), static_cast<int>(plain.size()), 0, &cell->attributes, &text, nullptr,
                                nullptr)) {
            cell->links.clear();
            links_.resize(firstLink);
            cell->text = block.text;
        } else {
            cell->text = text;
            g_free(text);
            if (shareable) {
                // References held by the table are released by hand before clearing, because the
                // entries are plain pointers without a destructor.
                if (parsed.size() >= kSharedTexts) {
                    for (auto& [key, entry] : parsed) {
                        if (entry.attributes) pango_attr_list_unref(entry.attributes);
                    }
                    parsed.clear();
                }
                // The key is copied here and only then moved into the cell; in the other order the
                // entry would be stored under a moved-from string.
                parsed.emplace(plain, Parsed{cell->text, cell->attributes ? pango_attr_list_ref(cell->attributes) : nullptr});
                cell->shareKey = std::move(plain);
            }
        }
    }
    cells_.push_back(std::move(cell));
    // Column widths and the cached height were found without this cell, so both are marked stale
    // and computed anew when next asked for.
    shaped_ = false;
    cachedWidth_ = -1;
}

std::vector<std::string> ChatTextCells::texts() const {
    std::vector<std::string> out;
    for (const auto& cell : cells_) out.push_back(cell->text);
    return out;
}

// Joins cells of a row with tabs and rows with newlines, so a table of a, b over c, d reads as a,
// tab, b, newline, c, tab, d.
std::string ChatTextCells::wholeText() const {
    std::string text;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (i > 0) text += cells_[i]->row != cells_[i - 1]->row ? "\n" : "\t";
        text += cells_[i]->text;
    }
    return text;
}

// Gives an empty rectangle for a place without a cell, as in a row shorter than the others, and
// also before the first placement.
Gdk::Rectangle ChatTextCells::area(std::size_t row, std::size_t column) const {
    for (const auto& cell : cells_) {
        if (cell->row == row && cell->column == column) return cell->area;
    }
    return {};
}

// Finds each column's narrowest and natural width, at most once until something marks the cells
// stale. With limits of 70 and 560 pixels, a text 40 wide asks for 40 and 40, one 300 wide for 70
// and 300, and one 900 wide for 70 and 560.
void ChatTextCells::shape() const {
    if (shaped_) return;
    shaped_ = true;
    PangoContext* context = sharedContext(GTK_WIDGET(owner_.gobj()));
    const int charWidth = approximateCharWidth(context);
    const int reading = PANGO_PIXELS_CEIL(charWidth * kMaximumChars);
    const int narrowest = PANGO_PIXELS_CEIL(charWidth * kMinimumChars);
    minimum_.assign(columns_, 0);
    natural_.assign(columns_, 0);
    for (const auto& cell : cells_) {
        // A shared layout is let go and looked up again, as the context may now be another one. A
        // layout of the cell's own survives only if it was made from the context still in use.
        if (cell->layout && (cell->shared || pango_layout_get_context(cell->layout) != context)) {
            g_object_unref(cell->layout);
            cell->layout = nullptr;
            cell->shared = false;
        }
        if (!cell->shareKey.empty()) {
            // Shaped unwrapped once for the run; a room narrower than the text wraps a copy.
            auto& shaped = shapedTexts();
            const std::string key = shapedKey(context, cell->alignment, cell->shareKey);
            auto known = shaped.find(key);
            if (known == shaped.end()) {
                if (shaped.size() >= kSharedTexts) {
                    for (auto& [k, entry] : shaped) g_object_unref(entry.layout);
                    shaped.clear();
                }
                Shaped entry;
                entry.layout = pango_layout_new(context);
                // Set as parsed text with separate attributes, not as markup, so the layout's byte
                // indexes agree with the text the cell keeps.
                pango_layout_set_text(entry.layout, cell->text.c_str(), static_cast<int>(cell->text.size()));
                if (cell->attributes) pango_layout_set_attributes(entry.layout, cell->attributes);
                pango_layout_set_wrap(entry.layout, PANGO_WRAP_WORD_CHAR);
                pango_layout_set_alignment(entry.layout, cell->alignment);
                PangoRectangle logical;
                pango_layout_get_extents(entry.layout, nullptr, &logical);
                entry.width = PANGO_PIXELS_CEIL(logical.width);
                entry.height = PANGO_PIXELS_CEIL(logical.height);
                known = shaped.emplace(key, entry).first;
            }
            // Still set here when the cell had made a wrapping copy under the same context; the
            // copy gives way to the shared layout until a narrow room needs a copy again.
            if (cell->layout) g_object_unref(cell->layout);
            cell->layout = PANGO_LAYOUT(g_object_ref(known->second.layout));
            cell->shared = true;
            cell->wrapsReading = false;
            // The full width is kept even past the reading line, unlike natural below, since
            // heightAt needs the width at which no wrapping happens.
            cell->fits = known->second.width;
            // -1 is Pango's value for a layout without a set width, which is how the shared one
            // was shaped.
            cell->fitUnits = -1;
            cell->fitHeight = known->second.height;
            const int natural = std::min(cell->fits, reading);
            natural_[cell->column] = std::max(natural_[cell->column], natural);
            minimum_[cell->column] = std::max(minimum_[cell->column], std::min(natural, narrowest));
            continue;
        }
        if (!cell->layout) {
            cell->layout = pango_layout_new(context);
            pango_layout_set_text(cell->layout, cell->text.c_str(), static_cast<int>(cell->text.size()));
            if (cell->attributes) pango_layout_set_attributes(cell->layout, cell->attributes);
            pango_layout_set_wrap(cell->layout, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_alignment(cell->layout, cell->alignment);
        } else {
            // The context is the same object, but the layout may hold results from before the
            // change, so it is told to compute them afresh.
            pango_layout_context_changed(cell->layout);
        }
        // Cleared first so that a text found to wrap keeps -1, which makes heightAt lay it out at
        // whatever room it gets.
        cell->fits = cell->fitUnits = -1;
        int natural = reading;
        if (fills_ && longestLine(cell->text) >= 2 * kMaximumChars) {
            // Twice a reading line of characters wraps there: shaped only at the width it is given.
            cell->wrapsReading = true;
        } else {
            // A filling text is laid out a reading line wide: one that fits is as wide as it is,
            // and one that wraps is a reading line wide, without a layout of it unwrapped.
            const int units = fills_ ? reading * PANGO_SCALE : -1;
            pango_layout_set_width(cell->layout, units);
            PangoRectangle logical;
            pango_layout_get_extents(cell->layout, nullptr, &logical);
            // True only for breaks made by the width, not for newlines in the text, so a code
            // block of short lines still counts as fitting.
            cell->wrapsReading = fills_ && pango_layout_is_wrapped(cell->layout);
            if (!cell->wrapsReading) {
                cell->fits = PANGO_PIXELS_CEIL(logical.width);
                cell->fitUnits = units;
                cell->fitHeight = PANGO_PIXELS_CEIL(logical.height);
                natural = std::min(cell->fits, reading);
            }
        }
        const int minimum = std::min(natural, narrowest);
        natural_[cell->column] = std::max(natural_[cell->column], natural);
        minimum_[cell->column] = std::max(minimum_[cell->column], minimum);
    }
    // Any height measured before this shaping belongs to the old widths and must not be returned
    // again.
    cachedWidth_ = -1;
}

// Shares a width among the columns in three ways: a filling text takes all of it, a table with
// room to spare takes its natural widths, and a tighter one starts from the minimums and hands out
// the rest.
std::vector<int> ChatTextCells::columnWidths(int width) const {
    shape();
    // Each column would get the whole width, so filling is meant for texts of a single column.
    if (fills_) return std::vector<int>(columns_, std::max(width, columns_ ? minimum_[0] : 0));
    const int gaps = kColumnGap * static_cast<int>(columns_ > 0 ? columns_ - 1 : 0);
    const int natural = std::accumulate(natural_.begin(), natural_.end(), 0) + gaps;
    if (width >= natural) return natural_;
    std::vector<int> widths = minimum_;
    int extra = width - gaps - std::accumulate(minimum_.begin(), minimum_.end(), 0);
    // Below the minimum widths nothing shrinks further, and the cells reach beyond the width asked
    // for.
    if (extra <= 0) return widths;
    // The columns closest to their natural width get there first, as a grid shares its room.
    std::vector<std::size_t> order(columns_);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return natural_[a] - minimum_[a] < natural_[b] - minimum_[b];
    });
    // With minimums 20 and 20, naturals 30 and 120 and a width of 116, extra is 116 - 16 - 40 =
    // 60. The first column may take 30 but needs 10, the second then takes the remaining 50,
    // giving 30 and 70. Sorting matters: what a small column leaves goes to those after it.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t c = order[i];
        const int share = extra / static_cast<int>(order.size() - i);
        const int given = std::min(share, natural_[c] - minimum_[c]);
        widths[c] += given;
        extra -= given;
    }
    return widths;
}

// Measuring is const but not without effect: it may set the layouts to this width, which place
// takes into account.
int ChatTextCells::heightAt(int width) const { return heightAt(width, false); }

// Both widths must match. After a placement at 400 and a measurement at 300 the layouts stand at
// 300, cachedWidth_ says so, and placing at 400 again has to lay them out once more.
void ChatTextCells::place(int width) {
    // Allocated again at the width it has (a frame of a list above it): the layouts are still at it.
    if (width == placedWidth_ && width == cachedWidth_) return;
    heightAt(width, true);
    placedWidth_ = width;
}

// Shared by measuring and placing. Placing never takes the cached height, because the areas and
// the rule have to be set as well.
int ChatTextCells::heightAt(int width, bool place) const {
    if (!place && width == cachedWidth_) return cachedHeight_;
    const std::vector<int> widths = columnWidths(width);
    std::vector<int> lefts(columns_, 0);
    // Widths of 30 and 70 give left edges of 0 and 46.
    for (std::size_t c = 1; c < columns_; ++c) lefts[c] = lefts[c - 1] + widths[c - 1] + kColumnGap;
    std::vector<int> heights(rows_, 0);
    for (const auto& cell : cells_) {
        const int room = widths[cell->column];
        // A new width shapes the text again: a room it fits in keeps the shaping it has.
        int height = 0;
        if (cell->fits >= 0 && room >= cell->fits) {
            // Setting a width makes Pango lay the text out again, so it is skipped when equal. A
            // shared layout has -1 on both sides here and is therefore not changed.
            if (pango_layout_get_width(cell->layout) != cell->fitUnits) pango_layout_set_width(cell->layout, cell->fitUnits);
            height = cell->fitHeight;
        } else {
            // Other cells may show the same layout, and wrapping it in place would wrap theirs.
            // The copy stays with this cell, and fits stays valid, so a wider room later returns
            // the copy to its unwrapped width.
            if (cell->shared) {
                PangoLayout* own = pango_layout_copy(cell->layout);
                g_object_unref(cell->layout);
                cell->layout = own;
                cell->shared = false;
            }
            pango_layout_set_width(cell->layout, room * PANGO_SCALE);
            PangoRectangle logical;
            pango_layout_get_extents(cell->layout, nullptr, &logical);
            height = PANGO_PIXELS_CEIL(logical.height);
        }
        // A row is as tall as its tallest cell; shorter texts stay at the top of it.
        heights[cell->row] = std::max(heights[cell->row], height);
    }
    int y = 0;
    std::vector<int> tops(rows_, 0);
    int ruleY = -1;
    for (std::size_t r = 0; r < rows_; ++r) {
        if (r > 0) y += kRowGap;
        tops[r] = y;
        y += heights[r];
        // Only the first of several rows gets a rule. Heights of 20 and 18 put the rule at 24, the
        // second row at 29 and the total at 47; a single row leaves ruleY at -1 and nothing is
        // drawn.
        if (r == 0 && rows_ > 1) {
            ruleY = y + kRowGap;
            y = ruleY + kRule;
        }
    }
    if (place) {
        auto* self = const_cast<ChatTextCells*>(this);
        self->ruleY_ = ruleY;
        for (const auto& cell : cells_) {
            const int room = widths[cell->column];
            cell->area = Gdk::Rectangle(lefts[cell->column], tops[cell->row], room, heights[cell->row]);
            // Unwrapped, the layout aligns its lines to the widest of them, not to the column.
            const int spare = cell->fitUnits < 0 && cell->fits >= 0 ? std::max(0, room - cell->fits) : 0;
            cell->shift = cell->alignment == PANGO_ALIGN_RIGHT    ? spare
                          : cell->alignment == PANGO_ALIGN_CENTER ? spare / 2
                                                                  : 0;
        }
    }
    // Written after placing as well, so that a size request at the same width is answered without
    // another pass.
    cachedWidth_ = width;
    cachedHeight_ = y;
    return y;
}

void ChatTextCells::widths(int& minimum, int& natural) const {
    shape();
    const int gaps = kColumnGap * static_cast<int>(columns_ > 0 ? columns_ - 1 : 0);
    minimum = std::accumulate(minimum_.begin(), minimum_.end(), 0) + gaps;
    natural = std::accumulate(natural_.begin(), natural_.end(), 0) + gaps;
}

// Records the cursor the new window starts with, since setPointer does nothing when asked for the
// one already noted. A window shared with the owner starts with none, one of the text's own with
// the text cursor.
void ChatTextCells::windowMade() { pointer_ = sharesWindow_ ? Pointer::none : Pointer::text; }

// Drops the context menu, which is attached to the owner, when the owner loses its window.
void ChatTextCells::unrealized() { menu_.reset(); }

void ChatTextCells::draw(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, originX_, originY_);
    drawAtOrigin(cr);
    cairo_restore(cr);
}

// The order is the layering: rule, then selection fill, then the text over it, and the focus ring
// last. Coordinates are relative to the origin that draw has translated to.
void ChatTextCells::drawAtOrigin(cairo_t* cr) {
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(owner_.gobj()));
    GdkRGBA ink;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &ink);
    if (ruleY_ >= 0) {
        // A separator's line: the text's colour, faint.
        int right = 0;
        // The rule ends at the right edge of the widest placed row, not at the owner's edge.
        for (const auto& cell : cells_) right = std::max(right, cell->area.get_x() + cell->area.get_width());
        cairo_set_source_rgba(cr, ink.red, ink.green, ink.blue, ink.alpha * 0.1);
        cairo_rectangle(cr, 0, ruleY_, right, kRule);
        cairo_fill(cr);
    }
    // The cursor may lie before the anchor when the pointer was dragged backwards, so both ends
    // are put in order first.
    Mark from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    const bool selection = from < to;
    GdkRGBA selected{};
    if (selection) selected = selectionFill();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const Cell& cell = *cells_[i];
        const int x = cell.area.get_x() + cell.shift, y = cell.area.get_y();
        if (selection && from.cell <= i && i <= to.cell) {
            // The first cell is marked from its index, the last up to its index, and cells between
            // in full. From cell 1, byte 2 to cell 3, byte 4, cell 2 is wholly marked: a table is
            // selected in reading order, not as a rectangle.
            const int range[2] = {i == from.cell ? from.index : 0,
                                  i == to.cell ? to.index : static_cast<int>(cell.text.size())};
            if (range[0] < range[1]) {
                // The region follows the lines of the layout, so a selection across wrapped lines
                // is filled line by line and not as one box.
                cairo_region_t* region = gdk_pango_layout_get_clip_region(cell.layout, x, y, range, 1);
                gdk_cairo_region(cr, region);
                cairo_region_destroy(region);
                gdk_cairo_set_source_rgba(cr, &selected);
                cairo_fill(cr);
            }
        }
        gtk_render_layout(style, cr, x, y, cell.layout);
    }
    if (owner_.has_focus() && focusLink_ >= 0) {
        for (const auto& cell : cells_) {
            for (const Cell::Link& link : cell->links) {
                if (link.link != static_cast<std::size_t>(focusLink_)) continue;
                PangoRectangle start, end;
                pango_layout_index_to_pos(cell->layout, link.start, &start);
                // The range excludes end, so the last byte of the link is end - 1; asking at end
                // could give a place on the next line. The maximum keeps an empty link at its
                // start.
                pango_layout_index_to_pos(cell->layout, std::max(link.start, link.end - 1), &end);
                const int left = PANGO_PIXELS(std::min(start.x, end.x));
                const int right = PANGO_PIXELS(std::max(start.x + start.width, end.x + end.width));
                const int top = PANGO_PIXELS(std::min(start.y, end.y));
                const int bottom = PANGO_PIXELS(std::max(start.y + start.height, end.y + end.height));
                // One pixel is added on either side: a link from 10 to 50 gets a ring from 9 to
                // 51.
                gtk_render_focus(style, cr, cell->area.get_x() + cell->shift + left - 1, cell->area.get_y() + top,
                                 right - left + 2, bottom - top);
            }
        }
    }
}

// The host's, else the theme's fill of a label's selection node.
GdkRGBA ChatTextCells::selectionFill() const {
    if (selectionFill_) return *selectionFill_;
    // Stays in use when the theme gives the selection no background or a fully transparent one, so
    // a selection is always visible to some degree.
    GdkRGBA fill{0.21, 0.52, 0.89, 1.0};
    GtkWidget* widget = GTK_WIDGET(owner_.gobj());
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    // Copied because nodes are appended below, and the widget's own path must not change.
    GtkWidgetPath* path = gtk_widget_path_copy(gtk_style_context_get_path(style));
    // A text drawn by a widget that is no label is styled as a label inside it.
    if (!GTK_IS_LABEL(widget)) gtk_widget_path_iter_set_object_name(path, gtk_widget_path_append_type(path, GTK_TYPE_LABEL), "label");
    const int node = gtk_widget_path_append_type(path, G_TYPE_NONE);
    gtk_widget_path_iter_set_object_name(path, node, "selection");
    // A temporary style context for the selection node, with the widget's as parent so that
    // inherited values resolve as they would in a real label. The colour is copied out of it
    // before it is released.
    GtkStyleContext* selection = gtk_style_context_new();
    gtk_style_context_set_screen(selection, gtk_widget_get_screen(widget));
    gtk_style_context_set_path(selection, path);
    gtk_style_context_set_parent(selection, style);
    gtk_style_context_set_state(selection, GTK_STATE_FLAG_SELECTED);
    GdkRGBA* background = nullptr;
    gtk_style_context_get(selection, GTK_STATE_FLAG_SELECTED, "background-color", &background, nullptr);
    if (background && background->alpha > 0) fill = *background;
    if (background) gdk_rgba_free(background);
    g_object_unref(selection);
    gtk_widget_path_unref(path);
    return fill;
}

void ChatTextCells::styleChanged() {
    // A new font shapes the cells again.
    shaped_ = false;
    // Needed besides shaped_: heightAt looks at its cache before it shapes, and would answer with
    // the height of the old font.
    cachedWidth_ = -1;
}

// Tests whole cell areas, blank room beside short lines included, but not the gaps between columns
// and rows.
bool ChatTextCells::covers(int x, int y) const {
    x -= originX_;
    y -= originY_;
    for (const auto& cell : cells_) {
        const Gdk::Rectangle& area = cell->area;
        if (x >= area.get_x() && x < area.get_x() + area.get_width() && y >= area.get_y() &&
            y < area.get_y() + area.get_height())
            return true;
    }
    return false;
}

// Turns a point in the owner's coordinates into a cell and byte index. Without nearest it succeeds
// only on the text itself; with it, any point gives a mark as long as there is a cell. Callers
// must check the result, as mark may be written even when it is false.
bool ChatTextCells::hit(int x, int y, Mark& mark, bool nearest) const {
    if (cells_.empty()) return false;
    x -= originX_;
    y -= originY_;
    std::size_t best = cells_.size();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const Gdk::Rectangle& area = cells_[i]->area;
        if (x >= area.get_x() && x < area.get_x() + area.get_width() && y >= area.get_y() &&
            y < area.get_y() + area.get_height()) {
            best = i;
            break;
        }
    }
    if (best == cells_.size()) {
        if (!nearest) return false;
        // The row the point is level with (or the nearest), then the column left of it.
        long bestDistance = -1;
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            const Gdk::Rectangle& area = cells_[i]->area;
            const long dy = y < area.get_y() ? area.get_y() - y : std::max(0, y - (area.get_y() + area.get_height()));
            const long dx = x < area.get_x() ? area.get_x() - x : std::max(0, x - (area.get_x() + area.get_width()));
            // The vertical distance outweighs the horizontal one. A cell 3 pixels above and 50 to
            // the left scores 300050, one 10 pixels below and straight in line scores 1000000, so
            // the nearer row wins; a tie keeps the earlier cell.
            const long distance = dy * 100000 + dx;
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
    }
    const Cell& cell = *cells_[best];
    int index = 0, trailing = 0;
    // The shift is taken off because drawing adds it; without this, clicks in right aligned or
    // centred cells would land on the wrong letter.
    const bool inside = pango_layout_xy_to_index(cell.layout, (x - cell.area.get_x() - cell.shift) * PANGO_SCALE,
                                                 (y - cell.area.get_y()) * PANGO_SCALE, &index, &trailing);
    const char* text = cell.text.c_str();
    // Pango gives the start of the character hit and how many characters to move past it. On the
    // right half of a two-byte letter at byte 0, index goes from 0 to 2, so the mark sits at the
    // nearer edge.
    for (int i = 0; i < trailing && index < static_cast<int>(cell.text.size()); ++i) {
        index = static_cast<int>(g_utf8_next_char(text + index) - text);
    }
    mark = {best, index};
    return inside || nearest;
}

const MarkdownLink* ChatTextCells::linkAt(const Mark& mark) const {
    if (mark.cell >= cells_.size()) return nullptr;
    for (const Cell::Link& link : cells_[mark.cell]->links) {
        // The address of the entry in links_ serves as the link's identity; release compares it
        // with the one kept at the press.
        if (mark.index >= link.start && mark.index < link.end) return &links_[link.link];
    }
    return nullptr;
}

const MarkdownLink* ChatTextCells::linkAt(int x, int y) const {
    Mark mark;
    return hit(x, y, mark, false) ? linkAt(mark) : nullptr;
}

void ChatTextCells::setPointer(Pointer pointer) {
    // There is no window before realizing, and pointer_ is left as it was, so it keeps telling
    // what the window really shows.
    if (pointer == pointer_ || !owner_.get_realized()) return;
    pointer_ = pointer;
    GdkCursor* cursor = pointer == Pointer::none
                            ? nullptr
                            : gdk_cursor_new_from_name(gtk_widget_get_display(GTK_WIDGET(owner_.gobj())),
                                                       pointer == Pointer::hand ? "pointer" : "text");
    // A null cursor makes the window show its parent's. The window keeps its own reference, which
    // is why ours is given back next.
    gdk_window_set_cursor(owner_.get_window()->gobj(), cursor);
    if (cursor) g_object_unref(cursor);
}

// The word around a place, as a label's double click takes it.
void ChatTextCells::selectWord(const Mark& mark) {
    if (mark.cell >= cells_.size()) return;
    const Cell& cell = *cells_[mark.cell];
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(cell.layout, &count);
    const char* text = cell.text.c_str();
    const int length = static_cast<int>(cell.text.size());
    // Pango's break attributes go by character and marks by byte. In "naïve text" byte 4 is
    // character 3; the word spans characters 0 to 5, which become bytes 0 to 6.
    int at = static_cast<int>(g_utf8_pointer_to_offset(text, text + std::min(mark.index, length)));
    int start = at, end = at;
    while (start > 0 && !attrs[start].is_word_start) --start;
    while (end < count - 1 && !attrs[end].is_word_end) ++end;
    anchor_ = {mark.cell, static_cast<int>(g_utf8_offset_to_pointer(text, start) - text)};
    cursor_ = {mark.cell, static_cast<int>(g_utf8_offset_to_pointer(text, end) - text)};
    owner_.queue_draw();
    offerSelection();
}

// GTK sends an ordinary press before it reports a double or triple click, so the first branch
// refines what the last press began. Returns true for a press that is dealt with here.
bool ChatTextCells::press(GdkEventButton* event) {
    const int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
    if (event->type != GDK_BUTTON_PRESS) {
        Mark mark;
        if (event->type == GDK_3BUTTON_PRESS && event->button == 1) {
            selectAll();
        } else if (event->type == GDK_2BUTTON_PRESS && event->button == 1 && hit(x, y, mark, true)) {
            // The press before the double click began a drag; ending it keeps a slight movement
            // from replacing the word with a partial selection.
            selecting_ = false;
            selectWord(mark);
        }
        return true;
    }
    if (event->button == 3) {
        // The selection is left alone, so that the menu's Copy still has it to take.
        popup(event, linkAt(x, y));
        return true;
    }
    if (event->button != 1) return false;
    // A click focuses the text, not a link: Tab starts again from the first.
    focusLink_ = -1;
    if (owner_.get_can_focus() && !owner_.is_focus()) owner_.grab_focus();
    Mark mark;
    // The link needs an exact hit while the selection below takes the nearest place, so a press
    // beside a line can start a selection but not open a link.
    pressedLink_ = hit(x, y, mark, false) ? linkAt(mark) : nullptr;
    if (!hit(x, y, mark, true)) return true;
    // Shift extends the selection from where it began.
    if (!(event->state & GDK_SHIFT_MASK)) anchor_ = mark;
    // Without Shift both ends now coincide, which is an empty selection: a plain click clears the
    // earlier one.
    cursor_ = mark;
    selecting_ = true;
    dragged_ = false;
    owner_.queue_draw();
    return true;
}

// While a drag is on, the cursor end follows the pointer even outside the cells; otherwise just
// the pointer's shape is updated and the event is left to others.
bool ChatTextCells::motion(GdkEventMotion* event) {
    const int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
    if (!selecting_) {
        // An owner drawing more than the text keeps its own pointer off the text.
        setPointer(linkAt(x, y) ? Pointer::hand : !sharesWindow_ || covers(x, y) ? Pointer::text : Pointer::none);
        return false;
    }
    Mark mark;
    // Counts as dragging only when the mark changes, so a small tremble within one character still
    // lets the release open the link.
    if (hit(x, y, mark, true) && (mark < cursor_ || cursor_ < mark)) {
        cursor_ = mark;
        dragged_ = true;
        owner_.queue_draw();
    }
    return true;
}

bool ChatTextCells::release(GdkEventButton* event) {
    if (event->button != 1 || !selecting_) return false;
    selecting_ = false;
    // Cleared whatever the outcome, so a link pressed once cannot be opened by a later release.
    const MarkdownLink* pressed = std::exchange(pressedLink_, nullptr);
    // Opens a link only if the press and release are on the same one without a drag between;
    // otherwise the release ends a selection.
    if (!dragged_ && pressed && pressed == linkAt(static_cast<int>(event->x), static_cast<int>(event->y))) {
        anchor_ = cursor_ = {};
        owner_.queue_draw();
        if (onTapLink_) onTapLink_(*pressed);
        return true;
    }
    offerSelection();
    return true;
}

void ChatTextCells::selectAll() {
    if (cells_.empty()) return;
    anchor_ = {0, 0};
    cursor_ = {cells_.size() - 1, static_cast<int>(cells_.back()->text.size())};
    owner_.queue_draw();
    offerSelection();
}

std::string ChatTextCells::selectedText() const {
    const Mark from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    std::string out;
    if (!(from < to)) return out;
    // With cells ab, cd over ef, gh, a selection from cell 0, byte 1 to cell 2, byte 1 gives b,
    // tab, cd, newline, e. Bytes are those of the parsed text, so no markup is copied.
    for (std::size_t i = from.cell; i <= to.cell && i < cells_.size(); ++i) {
        const Cell& cell = *cells_[i];
        if (i > from.cell) out += cell.row != cells_[i - 1]->row ? "\n" : "\t";
        const std::size_t start = i == from.cell ? static_cast<std::size_t>(from.index) : 0;
        const std::size_t end = i == to.cell ? static_cast<std::size_t>(to.index) : cell.text.size();
        if (start < end) out.append(cell.text, start, end - start);
    }
    return out;
}

void ChatTextCells::copySelection() const {
    const std::string text = selectedText();
    // An empty selection leaves the clipboard's earlier content in place.
    if (!text.empty()) Gtk::Clipboard::get()->set_text(text);
}

// The middle-click paste takes what is selected, as from a label.
void ChatTextCells::offerSelection() const {
    const std::string text = selectedText();
    if (!text.empty()) Gtk::Clipboard::get(GDK_SELECTION_PRIMARY)->set_text(text);
}

void ChatTextCells::popup(GdkEventButton* event, const MarkdownLink* link) {
    // Replaces the menu of an earlier click. The menu is kept in a member because it must outlive
    // this call, staying open until the user chooses or dismisses it.
    menu_ = std::make_unique<Gtk::Menu>();
    if (link) {
        auto* open = Gtk::manage(new Gtk::MenuItem("_Open Link", true));
        // The link is copied into the handler, as the menu may stay open longer than the pointer
        // to the entry is valid.
        open->signal_activate().connect([this, target = *link] {
            if (onTapLink_) onTapLink_(target);
        });
        auto* copy = Gtk::manage(new Gtk::MenuItem("Copy _Link Address", true));
        copy->signal_activate().connect([href = link->href] { Gtk::Clipboard::get()->set_text(href); });
        menu_->append(*open);
        menu_->append(*copy);
    } else {
        auto* copy = Gtk::manage(new Gtk::MenuItem("_Copy", true));
        // Decided once as the menu opens, from the selection at that moment.
        copy->set_sensitive(!selectedText().empty());
        copy->signal_activate().connect([this] { copySelection(); });
        auto* all = Gtk::manage(new Gtk::MenuItem("Select _All", true));
        all->signal_activate().connect([this] { selectAll(); });
        menu_->append(*copy);
        menu_->append(*all);
    }
    menu_->attach_to_widget(owner_);
    menu_->show_all();
    menu_->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
}

bool ChatTextCells::key(GdkEventKey* event) {
    const bool control = event->state & GDK_CONTROL_MASK;
    // Both letter cases are tested because Caps Lock or Shift changes the key value. Ctrl+C counts
    // as handled even when nothing is selected.
    if (control && (event->keyval == GDK_KEY_c || event->keyval == GDK_KEY_C)) {
        copySelection();
        return true;
    }
    if (control && (event->keyval == GDK_KEY_a || event->keyval == GDK_KEY_A)) {
        selectAll();
        return true;
    }
    const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                       event->keyval == GDK_KEY_ISO_Enter || event->keyval == GDK_KEY_space;
    // Enter and Space act only while a link holds the focus; otherwise they are passed on, so the
    // host may use them.
    if (enter && focusLink_ >= 0 && static_cast<std::size_t>(focusLink_) < links_.size()) {
        if (onTapLink_) onTapLink_(links_[static_cast<std::size_t>(focusLink_)]);
        return true;
    }
    return false;
}

// Tab moves through the links, as through a label's.
bool ChatTextCells::focus(Gtk::DirectionType direction) {
    if (links_.empty()) return false;
    const bool forward = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_DOWN || direction == Gtk::DIR_RIGHT;
    const int count = static_cast<int>(links_.size());
    // Coming from outside, Tab starts at the first link and Shift+Tab at the last. True tells GTK
    // that the focus stays here.
    if (!owner_.is_focus()) {
        focusLink_ = forward ? 0 : count - 1;
        owner_.grab_focus();
        owner_.queue_draw();
        return true;
    }
    // With two links Tab goes 0, 1, and then returns false, which lets GTK move the focus on.
    // After a click focusLink_ is -1, so Tab begins at 0 and Shift+Tab leaves at once.
    const int next = focusLink_ + (forward ? 1 : -1);
    owner_.queue_draw();
    if (next < 0 || next >= count) {
        focusLink_ = -1;
        return false;
    }
    focusLink_ = next;
    return true;
}

// Starts at the first or last link even if the owner already has the focus, where focus would step
// on from the current one.
void ChatTextCells::enterFocus(bool forward) {
    if (links_.empty()) return;
    focusLink_ = forward ? 0 : static_cast<int>(links_.size()) - 1;
    if (!owner_.is_focus()) owner_.grab_focus();
    owner_.queue_draw();
}

void ChatTextCells::dropLinkFocus() {
    if (focusLink_ < 0) return;
    focusLink_ = -1;
    owner_.queue_draw();
}

// A drawn text

bool ChatMarkdownText::drawable(const MarkdownBlock& block) {
    if (!block.maths.empty() || !block.images.empty()) return false;
    if (block.markup.find(kMarkdownObject) != std::string::npos) return false;
    if (block.kind == MarkdownBlockKind::paragraph || block.kind == MarkdownBlockKind::heading) return true;
    if (block.kind != MarkdownBlockKind::code) return false;
    // The markup is two opening spans, the escaped text and their closings: nothing inside.
    std::size_t from = block.markup.find('>');
    if (from != std::string::npos) from = block.markup.find('>', from + 1);
    if (from == std::string::npos) return false;
    // Escaped text holds no opening bracket, so the first one found must begin the two closing
    // tags, 14 characters that end the markup. A span inside the code fails this test.
    const std::size_t inner = block.markup.find('<', from);
    if (inner == std::string::npos || block.markup.compare(inner, 14, "</span></span>") != 0 ||
        inner + 14 != block.markup.size())
        return false;
    // Fewer than 32 newlines are allowed, so a block of 32 lines without a final newline has 31
    // and still passes.
    return static_cast<std::size_t>(std::count(block.markup.begin() + static_cast<long>(from), block.markup.end(), '\n')) <
           kCodeLines;
}

ChatMarkdownText::ChatMarkdownText(const MarkdownBlock& block, std::function<void(const MarkdownLink&)> onTapLink)
    : Glib::ObjectBase("ChatMarkdownText"), cells_(*this, onTapLink), links_(block.links) {
    // The label's own size request would lay its text out, and its focus grab takes only a
    // selectable label's: the class has a widget's, which ask this one.
    static const bool patched = [this] {
        // The name given to ObjectBase makes a GType of its own for this class, so replacing these
        // two functions leaves other labels as they are. The static makes it happen once for the
        // run.
        auto* klass = GTK_WIDGET_GET_CLASS(gobj());
        auto* widgetClass = GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_WIDGET));
        klass->get_preferred_height_and_baseline_for_width = widgetClass->get_preferred_height_and_baseline_for_width;
        klass->grab_focus = widgetClass->grab_focus;
        return true;
    }();
    (void)patched;
    // A label has no window of its own by default; with one, pointer events arrive in the widget's
    // coordinates and the text's origin can stay at 0, 0.
    set_has_window(true);
    set_name("chat_markdown_text");
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::KEY_PRESS_MASK);
    cells_.setFills(true);
    cells_.add(block, 0, 0, PANGO_ALIGN_LEFT);
    // The label's text is what readers of it (assistive tools among them) take; it is never laid out.
    const std::vector<std::string> texts = cells_.texts();
    set_text(texts.empty() ? std::string() : texts.front());
    // Without links the text is passed over by Tab, and a press on it does not move the focus.
    set_can_focus(cells_.hasLinks());
    // An activation by the markup's address, as a label's link gives it.
    signal_activate_link().connect(
        [this, onTapLink = std::move(onTapLink)](const Glib::ustring& uri) {
            const std::string address = uri;
            // True is returned for foreign addresses too, which stops the signal before GTK's
            // default handler would open them.
            if (address.rfind(kMarkdownLinkPrefix, 0) != 0) return true;
            const std::size_t index = std::strtoul(address.c_str() + kMarkdownLinkPrefix.size(), nullptr, 10);
            if (index < links_.size() && onTapLink) onTapLink(links_[index]);
            return true;
        },
        false);
}

ChatMarkdownText::~ChatMarkdownText() = default;

Gtk::SizeRequestMode ChatMarkdownText::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void ChatMarkdownText::get_preferred_width_vfunc(int& minimum, int& natural) const { cells_.widths(minimum, natural); }

void ChatMarkdownText::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int minimumWidth = 0, naturalWidth = 0;
    cells_.widths(minimumWidth, naturalWidth);
    // Asked without a width, the height is the one at the natural width, so the two natural sizes
    // belong together.
    minimum = natural = cells_.heightAt(naturalWidth);
}

void ChatMarkdownText::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = cells_.heightAt(width);
}

void ChatMarkdownText::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    cells_.widths(minimum, natural);
}

void ChatMarkdownText::on_size_allocate(Gtk::Allocation& allocation) {
    // The label's own allocation handler is not called, as it would lay out the label's text,
    // which is not the one drawn.
    set_allocation(allocation);
    if (get_realized()) {
        get_window()->move_resize(allocation.get_x(), allocation.get_y(), allocation.get_width(),
                                  allocation.get_height());
    }
    // Last, and with the width alone: the areas follow from it, and from here on drawing and hit
    // testing match the new size.
    cells_.place(allocation.get_width());
}

void ChatMarkdownText::on_realize() {
    GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(GTK_WIDGET(gobj())), "text");
    engine::ui::realizeOwnWindow(GTK_WIDGET(gobj()), GDK_EXPOSURE_MASK, cursor);
    if (cursor) g_object_unref(cursor);
    // Must follow the window's creation with the text cursor, as it notes that cursor for
    // setPointer.
    cells_.windowMade();
}

void ChatMarkdownText::on_unrealize() {
    cells_.unrealized();
    Gtk::Label::on_unrealize();
}

bool ChatMarkdownText::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The label's drawing is not called; it would paint its text a second time over the cells.
    cells_.draw(cr->cobj());
    return false;
}

void ChatMarkdownText::on_style_updated() {
    Gtk::Label::on_style_updated();
    // Marks the cells stale before the resize is queued, so the size request that follows measures
    // with the new font.
    cells_.styleChanged();
    queue_resize();
}

bool ChatMarkdownText::on_button_press_event(GdkEventButton* event) { return cells_.press(event); }

bool ChatMarkdownText::on_button_release_event(GdkEventButton* event) { return cells_.release(event); }

bool ChatMarkdownText::on_motion_notify_event(GdkEventMotion* event) { return cells_.motion(event); }

bool ChatMarkdownText::on_key_press_event(GdkEventKey* event) {
    // Keys the cells don't take go to the plain widget's handler, past the label's own.
    return cells_.key(event) || Gtk::Widget::on_key_press_event(event);
}

bool ChatMarkdownText::on_focus(Gtk::DirectionType direction) { return cells_.focus(direction); }

}  // namespace vondi
