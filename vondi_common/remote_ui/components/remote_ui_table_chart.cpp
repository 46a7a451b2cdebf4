// Table, BarChart and CostBreakdown.

#include "vondi_common/remote_ui/components/remote_ui_components.h"
#include "vondi_common/remote_ui/remote_ui_readers.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <cmath>

namespace vondi::remote_ui {

namespace {

// The outer box of a folded component: the folded list, then the caption.
class FoldedHolder : public Gtk::Box {
public:
    // The name is the GTK widget name, given once at construction. A holder that is reused on
    // later builds keeps it.
    explicit FoldedHolder(const char* name) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) { set_name(name); }
    // Null until placeFolded makes the list. Builders read null as "nothing folded here yet".
    DocFoldedList* folded = nullptr;
    // The one other child: the caption under a table, or the "No rows" label when there is no
    // fold. Null when neither is shown.
    Gtk::Widget* extra = nullptr;

    // Empties the box and resets both pointers, so neither can be left naming a deleted child. The
    // builder runs this when a table loses its rows, and the next update that has rows then starts
    // from a null fold.
    void clear() {
        for (Gtk::Widget* child : get_children()) {
            remove(*child);
            // gtkmm keeps a managed child alive when it is taken out with remove(), so the delete
            // is needed to free it.
            delete child;
        }
        folded = nullptr;
        extra = nullptr;
    }
};

// Reuses the widget from the previous build when it is a holder. A null or differently typed
// widget fails the cast and gives a new managed one. The name is used only for the new one.
FoldedHolder* holderFor(Gtk::Widget* existing, const char* name) {
    if (auto* holder = dynamic_cast<FoldedHolder*>(existing)) return holder;
    return Gtk::manage(new FoldedHolder(name));
}

// The label is returned hidden and managed: the caller packs it and shows it.
Gtk::Label* mutedLabel(const std::string& text, const AppThemeData& theme, const char* name) {
    auto* label = Gtk::manage(new Gtk::Label(text, Gtk::ALIGN_START));
    label->set_name(name);
    setLabelTextStyle(*label, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
    return label;
}

// Updates the list in place when there is one, so the widget survives the document's updates.
// Otherwise it makes the list, and only then is the name used. Call this before placeCaption: both
// pack at the end of the box, and the caption belongs below.
void placeFolded(FoldedHolder& holder, DocFoldedListInputs inputs, const char* name) {
    if (holder.folded) {
        holder.folded->setInputs(std::move(inputs));
        return;
    }
    // Without a fold the holder may still show the "No rows" label, which has to go first. This
    // also nulls extra, which placeCaption would otherwise remove and delete a second time.
    holder.clear();
    holder.folded = Gtk::manage(new DocFoldedList(std::move(inputs)));
    holder.folded->set_name(name);
    holder.pack_start(*holder.folded, false, false);
    holder.folded->show_all();
}

// Replaces the caption on each build instead of editing it, so its text and its theme colours are
// both fresh. A caption that disappears from the data is removed by the same path.
void placeCaption(FoldedHolder& holder, const std::optional<std::string>& caption, const AppThemeData& theme) {
    if (holder.extra) {
        holder.remove(*holder.extra);
        delete holder.extra;
        holder.extra = nullptr;
    }
    // A missing caption counts as empty here, so the dereference below is reached only with a
    // value. Trimming is just for this test: the text shown keeps its own spaces.
    if (std::string(trimWhitespace(caption.value_or(""))).empty()) return;
    auto* text = Gtk::manage(new DocText(*caption, {.style = theme.textTheme.bodySmall,
                                                    .color = theme.colorScheme.onSurfaceVariant}));
    text->set_name("table_caption");
    text->set_margin_top(6);
    holder.pack_start(*text, false, false);
    text->show_all();
    holder.extra = text;
}

// One column as read from the document. The key finds the cell in each row, and the label is the
// header text. The two alignments are set as a pair: align places the cell's widget in its column,
// and textAlign places the text inside the widget.
struct TableColumn {
    std::string key;
    std::string label;
    Gtk::Align align = Gtk::ALIGN_START;
    Pango::Alignment textAlign = Pango::ALIGN_LEFT;
};

// Builds the whole table for one state of the fold, with the header, the first shown rows and the
// toggle if there is one. Each row in cells must have an entry for every column, since cells are
// read by column index without a check. tableBuilder ensures this by storing an empty string for a
// missing value.
Gtk::Widget* tableBox(const std::vector<TableColumn>& columns, const std::vector<std::vector<std::string>>& cells,
                      int shown, Gtk::Widget* toggle, const AppThemeData& theme) {
    const ColorScheme& colors = theme.colorScheme;
    auto* box = Gtk::manage(new DocBox(Gtk::ORIENTATION_VERTICAL));
    box->set_name("table_box");
    box->setLook({.fill = colors.surface, .border = colors.outlineVariant, .borderWidth = 1, .radius = AppShape::md});
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    // A wide table scrolls sideways inside its box, while the height follows the rows and never
    // gets a scrollbar of its own.
    scroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroll->set_propagate_natural_height(true);
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_name("table_grid");
    grid->set_hexpand(true);
    const int n = static_cast<int>(columns.size());
    TextStyle header = theme.textTheme.labelMedium.withWeight(600);
    for (int j = 0; j < n; ++j) {
        auto* cell = Gtk::manage(new DocBox());
        cell->setLook({.fill = colors.surfaceContainerLow});
        cell->set_hexpand(true);
        auto* label = Gtk::manage(new Gtk::Label(columns[j].label));
        label->set_name("table_header_cell");
        setLabelTextStyle(*label, header, colors.onSurfaceVariant);
        label->set_halign(columns[j].align);
        label->set_margin_start(12);
        label->set_margin_end(12);
        label->set_margin_top(10);
        label->set_margin_bottom(10);
        cell->pack_start(*label, true, true);
        grid->attach(*cell, j, 0);
    }
    TextStyle body = theme.textTheme.bodyMedium;
    // Right-aligned columns use digits of equal width, so that units, tens and hundreds line up
    // from row to row.
    TextStyle tabular = body;
    tabular.fontFeatures.push_back({"tnum", 1});
    // Bounded by both numbers, so a shown count above the number of rows just draws all of them.
    for (int i = 0; i < shown && i < static_cast<int>(cells.size()); ++i) {
        auto* rule = Gtk::manage(new DocBox());
        rule->setLook({.fill = colors.outlineVariant});
        rule->set_size_request(-1, 1);
        // The header has grid row 0, and each data row then takes two: a rule at 2i+1 and its
        // cells at 2i+2. Row 0 has its rule at 1 and cells at 2, row 3 has them at 7 and 8. A grid
        // child must span at least one column, hence the lower bound.
        grid->attach(*rule, 0, 2 * i + 1, std::max(n, 1), 1);
        for (int j = 0; j < n; ++j) {
            const bool right = columns[j].align == Gtk::ALIGN_END;
            auto* text = Gtk::manage(new DocText(cells[i][j], {.style = right ? tabular : body,
                                                               .overflow = DocTextOverflow::ellipsis,
                                                               .textAlign = columns[j].textAlign}));
            text->set_name("table_cell");
            // Columns are as wide as their widest cell: one line, and the cell asks for all of it.
            int minimum = 0, natural = 0;
            // The natural width becomes the minimum request. An ellipsized text could otherwise be
            // squeezed, and the table would cut its cells short instead of scrolling.
            text->get_preferred_width(minimum, natural);
            text->set_size_request(natural, -1);
            text->set_halign(columns[j].align);
            text->set_hexpand(true);
            text->set_margin_start(12);
            text->set_margin_end(12);
            text->set_margin_top(10);
            text->set_margin_bottom(10);
            grid->attach(*text, j, 2 * i + 2);
        }
    }
    scroll->add(*grid);
    box->pack_start(*scroll, false, false);
    // The toggle sits below the scroller and not in the grid, so it stays in place when the
    // columns are scrolled sideways.
    if (toggle) {
        auto* rule = Gtk::manage(new DocBox());
        rule->setLook({.fill = colors.outlineVariant});
        rule->set_size_request(-1, 1);
        box->pack_start(*rule, false, false);
        box->pack_start(*toggle, false, false);
    }
    return box;
}

// The colour mark before a bar's label, a filled circle 8 pixels wide.
class Dot : public Gtk::DrawingArea {
public:
    explicit Dot(Argb color) : color_(color) {
        set_size_request(8, 8);
        // Centring keeps the area from being stretched to the full height of the row.
        set_valign(Gtk::ALIGN_CENTER);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // The centre is 4 pixels in with a radius of 4, which fills the requested width exactly.
        // The vertical centre follows the real height, in case more than 8 pixels are allocated.
        cr->arc(4, get_allocated_height() / 2.0, 4, 0, 2 * M_PI);
        setSourceArgb(cr->cobj(), color_);
        cr->fill();
        return true;
    }

private:
    Argb color_;
};

}  // namespace

// The fill is a fraction of the width from 0 to 1, as barFill returns it. Only the height is
// fixed, at 6 pixels: the width comes from the parent.
RemoteUiBarTrack::RemoteUiBarTrack(double fill, Argb color, Argb track) : fill_(fill), color_(color), track_(track) {
    set_name("bar_chart_bar");
    set_size_request(-1, 6);
    set_hexpand(true);
}

bool RemoteUiBarTrack::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    // Draws a bar with round ends from the left edge: a half circle on the left, one on the right,
    // and the straight sides that cairo adds between them.
    const auto pill = [&](double width, Argb c) {
        if (width <= 0) return;
        // The radius is limited by the width as well as the height. At height 6 a bar 100 wide has
        // radius 3 and arc centres at 3 and 97. A bar 4 wide has radius 2 and becomes a small
        // circle, where a radius of 3 would make the ends cross.
        const double r = std::min(h / 2, width / 2);
        cr->begin_new_sub_path();
        cr->arc(r, h / 2, r, M_PI / 2, 3 * M_PI / 2);
        cr->arc(width - r, h / 2, r, -M_PI / 2, M_PI / 2);
        cr->close_path();
        setSourceArgb(cr->cobj(), c);
        cr->fill();
    };
    // The track goes first over the full width and the fill is painted on top. With a fill of 0
    // the second call returns early and just the track is seen.
    pill(w, track_);
    pill(w * fill_, color_);
    return true;
}

// Scales a bar against the largest one: 30 of 120 gives 0.25. A negative amount is clamped to 0.
double barFill(double amount, double largest) {
    // Written as a negation so that NaN is caught along with zero and negative values, before the
    // division.
    if (!(largest > 0)) return 0;
    return std::clamp(amount / largest, 0.0, 1.0);
}

// The whole percentage of the total, or nothing when either number is not positive, in which case
// the chart leaves the label out. Shares are rounded one by one, so three equal amounts give 33
// each and add up to 99. A small positive amount such as 1 of 400 gives 0, not an empty result.
std::optional<long long> barShare(double amount, double total) {
    if (!(total > 0) || !(amount > 0)) return std::nullopt;
    return static_cast<long long>(std::round(amount / total * 100));
}

RemoteUiBuilder tableBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        const AppThemeData& theme = build.theme();
        FoldedHolder* holder = holderFor(existing, "Table");
        const std::size_t columnCount = source.length({"columns"});
        const std::size_t rowCount = source.length({"rows"});
        // No columns leaves the holder empty, while columns without rows show a note. The holder
        // is returned in both cases, so the next build can reuse it.
        if (columnCount == 0 || rowCount == 0) {
            holder->clear();
            if (columnCount > 0) {
                holder->extra = mutedLabel("No rows", theme, "table_empty");
                holder->pack_start(*holder->extra, false, false);
                holder->extra->show();
            }
            return holder;
        }
        // Columns and cells are shared with the fold's builder, which runs again after this call
        // has returned.
        auto columns = std::make_shared<std::vector<TableColumn>>();
        for (std::size_t j = 0; j < columnCount; ++j) {
            TableColumn column;
            // A column may be an object with a key or just a text, which then serves as the key.
            // The label falls back to a readable form of that key.
            if (auto key = source.text({"columns", j, "key"})) column.key = *key;
            else if (auto text = source.text({"columns", j})) column.key = *text;
            column.label = source.text({"columns", j, "label"}).value_or(humanizeKey(column.key));
            // A missing or unknown alignment keeps the left default.
            const std::string align = source.text({"columns", j, "align"}).value_or("");
            if (align == "right") column.align = Gtk::ALIGN_END, column.textAlign = Pango::ALIGN_RIGHT;
            else if (align == "center") column.align = Gtk::ALIGN_CENTER, column.textAlign = Pango::ALIGN_CENTER;
            columns->push_back(std::move(column));
        }
        auto cells = std::make_shared<std::vector<std::vector<std::string>>>(rowCount);
        // A column mostly holds one kind: each cell tries the kind the cell above had first.
        enum class Kind { text, real, integer };
        std::vector<Kind> kinds(columnCount, Kind::text);
        for (std::size_t i = 0; i < rowCount; ++i) {
            (*cells)[i].reserve(columnCount);
            for (std::size_t j = 0; j < columnCount; ++j) {
                const RemoteUiPath path{"rows", i, (*columns)[j].key};
                std::optional<std::string> text;
                for (int attempt = 0; attempt < 3 && !text; ++attempt) {
                    // Starts at the column's last successful kind and wraps around the three.
                    // After a real the order is real, integer, text; after an integer it is
                    // integer, text, real.
                    const Kind kind = static_cast<Kind>((static_cast<int>(kinds[j]) + attempt) % 3);
                    if (kind == Kind::text) text = source.text(path);
                    else if (kind == Kind::real) {
                        if (auto real = source.real(path)) text = remoteUiNumberText(*real);
                    } else if (auto integer = source.integer(path)) {
                        text = remoteUiNumberText(static_cast<double>(*integer));
                    }
                    // A cell that reads as none of the kinds becomes an empty string and leaves
                    // the column's guess as it was.
                    if (text) kinds[j] = kind;
                }
                (*cells)[i].push_back(text.value_or(""));
            }
        }
        if (!holder->folded) holder->clear();
        // The fold builds again when the theme changes: it reads the theme then.
        placeFolded(*holder,
                    {.count = static_cast<int>(rowCount),
                     .previewCount = 10,
                     .alignment = Gtk::ALIGN_CENTER,
                     .builder = [columns, cells, holder](int shown, Gtk::Widget* toggle) {
                         // The theme is looked up through the holder on each run. Capturing the
                         // reference from this build would keep the old colours after a theme
                         // change.
                         return tableBox(*columns, *cells, shown, toggle, appThemeOf(*holder));
                     }},
                    "table_rows");
        placeCaption(*holder, source.text({"caption"}), theme);
        return holder;
    };
}

RemoteUiBuilder barChartBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        FoldedHolder* holder = holderFor(existing, "BarChart");
        // The document may name its own fields for the label, the shown value and the amount, with
        // these defaults.
        const std::string labelKey = source.text({"labelKey"}).value_or("label");
        const std::string valueKey = source.text({"valueKey"}).value_or("value");
        const std::string amountKey = source.text({"amountKey"}).value_or("amount");
        // The value is the text printed at the end of the row, and the amount is the number that
        // sets the bar and the share. They are read from separate fields and need not agree.
        struct Bar {
            std::string label, value;
            double amount = 0;
        };
        auto bars = std::make_shared<std::vector<Bar>>();
        double largest = 0, total = 0;
        for (std::size_t i = 0, n = source.length({"data"}); i < n; ++i) {
            Bar bar;
            bar.label = source.text({"data", i, labelKey}).value_or("Unclassified");
            bar.value = source.text({"data", i, valueKey}).value_or("-");
            // Without a usable amount the entry still appears, with an empty bar and no
            // percentage.
            bar.amount = numberValue(source, {"data", i, amountKey}).value_or(0);
            if (bar.amount > largest) largest = bar.amount;
            // Negative amounts are left out of the total, so they do not inflate the other shares.
            // For 30, -10 and 10 the total is 40: the shares are 75%, none and 25%, and the fills
            // are 1, 0 and a third.
            if (bar.amount > 0) total += bar.amount;
            bars->push_back(std::move(bar));
        }
        placeFolded(
            *holder,
            {.count = static_cast<int>(bars->size()),
             .previewCount = 8,
             .alignment = Gtk::ALIGN_CENTER,
             .builder =
                 [bars, largest, total, holder](int shown, Gtk::Widget* toggle) -> Gtk::Widget* {
                     const AppThemeData& theme = appThemeOf(*holder);
                     const std::array<Argb, 8> palette = semanticColors(theme).chartCategorical();
                     const ColorScheme& colors = theme.colorScheme;
                     auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                     TextStyle small = theme.textTheme.labelSmall;
                     small.fontFeatures.push_back({"tnum", 1});
                     TextStyle large = theme.textTheme.labelLarge.withWeight(600);
                     large.fontFeatures.push_back({"tnum", 1});
                     for (int i = 0; i < shown && i < static_cast<int>(bars->size()); ++i) {
                         const Bar& bar = (*bars)[i];
                         // Colours repeat after eight bars: the ninth, at index 8, takes the first
                         // colour again. The dot and the bar share the colour.
                         const Argb color = palette[i % 8];
                         auto* entry = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
                         entry->set_name("bar_chart_entry");
                         entry->set_margin_bottom(12);
                         auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
                         row->pack_start(*Gtk::manage(new Dot(color)), false, false);
                         auto* label = Gtk::manage(new DocText(
                             bar.label, {.style = theme.textTheme.bodyMedium, .overflow = DocTextOverflow::ellipsis}));
                         label->set_name("bar_chart_label");
                         label->set_margin_start(8);
                         label->set_halign(Gtk::ALIGN_START);
                         row->pack_start(*label, true, true);
                         if (const auto share = barShare(bar.amount, total)) {
                             auto* text = Gtk::manage(new Gtk::Label(std::to_string(*share) + "%"));
                             text->set_name("bar_chart_share");
                             setLabelTextStyle(*text, small, colors.onSurfaceVariant);
                             text->set_margin_end(8);
                             row->pack_start(*text, false, false);
                         }
                         auto* value = Gtk::manage(new Gtk::Label(bar.value));
                         value->set_name("bar_chart_value");
                         setLabelTextStyle(*value, large);
                         row->pack_start(*value, false, false);
                         entry->pack_start(*row, false, false);
                         entry->pack_start(*Gtk::manage(new RemoteUiBarTrack(barFill(bar.amount, largest), color,
                                                                     colors.surfaceContainerHighest)),
                                           false, false);
                         column->pack_start(*entry, false, false);
                     }
                     if (toggle) column->pack_start(*toggle, false, false);
                     return column;
                 }},
            "bar_chart_bars");
        return holder;
    };
}

}  // namespace vondi::remote_ui
