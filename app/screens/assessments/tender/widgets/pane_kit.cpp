/*
 * Supplies themed GTK pieces for panes and dialogs, from stat tiles and pills to banners and a
 * whole dialog. Constructors build the widget tree once and give a DocThemeFollow a closure that
 * applies fonts and colours; icons and dividers carry a fixed colour, so the closure deletes and
 * remakes them. Tones are turned into colours inside those closures, while colours passed in by a
 * caller stay as given. The closures hold plain pointers into the tree, so the follower is kept as
 * a member of the widget that holds it. Containers that change shape with their width decide
 * during allocation but rearrange in an idle callback, which their destructors disconnect.
 */
#include "app/screens/assessments/tender/widgets/pane_kit.h"

#include "app/core/build_context_extensions.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

namespace quillory {

using vondi::AppShape;
using vondi::AppThemeData;
using vondi::Argb;
using vondi::DocBox;
using vondi::DocBoxLook;
using vondi::withOpacity;

namespace {

constexpr char32_t kPaneCloseGlyph = 0xE1B2;  // x

// Takes a theme instead of a widget, as the theme closures receive one. The public overload that
// takes a widget ends here too, so both give the same colour.
Argb toneOf(const AppThemeData& theme, PaneTone tone) {
    return paneToneColor(theme.colorScheme, vondi::semanticColors(theme), tone);
}

// A figure's ink: neutral text reads in on-surface rather than the muted variant.
Argb strongToneOf(const AppThemeData& theme, PaneTone tone) {
    // Tones other than neutral keep their own colour.
    return tone == PaneTone::neutral ? theme.colorScheme.onSurface : toneOf(theme, tone);
}

Gtk::Label* paneLabel(const std::string& text, const char* name) {
    auto* label = Gtk::manage(new Gtk::Label());
    // Server texts: never markup.
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    // Starts text at the leading edge; PaneMessage sets 0.5 afterwards for its centred lines.
    label->set_xalign(0);
    return label;
}

void oneLine(Gtk::Label& label) {
    // Besides cutting long text, ellipsizing lets the label shrink below its text width, so a long
    // value cannot force its pane wider.
    label.set_ellipsize(Pango::ELLIPSIZE_END);
    label.set_single_line_mode(true);
}

void pad(Gtk::Widget& widget, int start, int top, int end, int bottom) {
    widget.set_margin_start(start);
    widget.set_margin_top(top);
    widget.set_margin_end(end);
    widget.set_margin_bottom(bottom);
}

// A 1-px rule in the outline-variant colour at half strength.
Gtk::Widget* paneDivider(const AppThemeData& theme, const char* name) {
    auto* rule = Gtk::manage(new DocBox());
    rule->set_name(name);
    rule->set_size_request(-1, 1);
    // The colour is computed once from the theme passed in, so callers replace the divider when
    // the theme changes.
    rule->setLook({.fill = withOpacity(theme.colorScheme.outlineVariant, 0.5)});
    return rule;
}

// Removes and deletes what a slot holds before it is filled again for a new theme.
void emptySlot(Gtk::Container& slot) {
    // get_children returns a list of its own, so taking widgets out of the slot does not disturb
    // the loop.
    for (auto* old : slot.get_children()) {
        slot.remove(*old);
        // Removing a widget just detaches it; the delete is what ends it. Pointers to the old
        // content are invalid after this.
        delete old;
    }
}

Gtk::Widget* toneIcon(char32_t icon, int size, Argb color) {
    // Zero stands for no icon. Callers have to test the result, unless they already know the icon
    // is not zero.
    if (icon == 0) return nullptr;
    auto* glyph = vondi::docIcon(icon, size, color);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    return glyph;
}

}  // namespace

// This and the next two functions serve callers that hold a widget: they look up the theme or
// currency symbol for it and pass that to the overload that does the work.
vondi::Argb paneToneColor(const Gtk::Widget& context, PaneTone tone) { return toneOf(vondi::appThemeOf(context), tone); }

vondi::Argb paneShareColour(const Gtk::Widget& context, int slot) {
    const auto& theme = vondi::appThemeOf(context);
    return paneShareColour(theme.colorScheme, vondi::semanticColors(theme), slot);
}

std::string formatPaneMoney(const Gtk::Widget& context, double amount) {
    return formatPaneMoney(amount, vondi::currencySymbol(context));
}

// ---- stat strip ----

namespace {

// One figure with its caption and detail line. It keeps its own copy of the stat because restyle
// needs the icon and tone again at each theme change.
class StatTile : public DocBox {
public:
    explicit StatTile(const PaneStat& stat) : DocBox(Gtk::ORIENTATION_VERTICAL), stat_(stat) {
        set_name("pane_stat_tile");
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        pad(*inner, 12, 10, 12, 10);
        auto* caption = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        // Glib::ustring works on UTF-8 characters, so accented letters are raised as well, which a
        // byte-wise conversion would miss.
        label_ = paneLabel(Glib::ustring(stat.label).uppercase(), "pane_stat_label");
        oneLine(*label_);
        // A valueKey replaces the default widget name, so one particular figure can be told apart
        // from its neighbours.
        value_ = paneLabel(stat.value, stat.valueKey ? stat.valueKey->c_str() : "pane_stat_value");
        oneLine(*value_);
        value_->set_margin_top(2);
        detail_ = paneLabel(stat.detail, "pane_stat_detail");
        oneLine(*detail_);
        captionBox_ = caption;
        // The label is packed from the end, which leaves the start of the row to the icon that
        // restyle adds and replaces later.
        caption->pack_end(*label_, true, true);
        inner->pack_start(*caption, false, false);
        inner->pack_start(*value_, false, false);
        inner->pack_start(*detail_, false, false);
        pack_start(*inner, true, true);
        follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const AppThemeData& theme) { restyle(theme); });
    }

private:
    void restyle(const AppThemeData& theme) {
        const auto& scheme = theme.colorScheme;
        const auto& text = theme.textTheme;
        // The old icon has the previous theme's colour. It is detached, deleted and its pointer
        // cleared before the next one is made, so icon_ never points at a deleted widget.
        if (icon_) {
            captionBox_->remove(*icon_);
            delete icon_;
            icon_ = nullptr;
        }
        // toneIcon returns null for a stat without an icon, and the caption then holds the label
        // alone.
        if ((icon_ = toneIcon(stat_.icon, 13, scheme.onSurfaceVariant))) captionBox_->pack_start(*icon_, false, false);
        vondi::setLabelTextStyle(*label_, text.labelSmall.withLetterSpacing(0.6), scheme.onSurfaceVariant);
        // The figure uses the stronger ink, so a neutral value stands out from the muted caption
        // and detail.
        vondi::setLabelTextStyle(*value_, text.titleLarge.withWeight(700), strongToneOf(theme, stat_.tone), true);
        vondi::setLabelTextStyle(*detail_, text.bodySmall, scheme.onSurfaceVariant);
        const Argb tone = toneOf(theme, stat_.tone);
        // A neutral tile gets a plain surface with an outline. Other tones tint the tile with
        // their own colour, 8 percent for the fill and 30 percent for the border.
        setLook(stat_.tone == PaneTone::neutral
                    ? DocBoxLook{.fill = scheme.surfaceContainerLow,
                                 .border = withOpacity(scheme.outlineVariant, 0.6),
                                 .borderWidth = 1,
                                 .radius = AppShape::md}
                    : DocBoxLook{.fill = withOpacity(tone, 0.08),
                                 .border = withOpacity(tone, 0.3),
                                 .borderWidth = 1,
                                 .radius = AppShape::md});
    }

    PaneStat stat_;
    Gtk::Box* captionBox_ = nullptr;
    Gtk::Widget* icon_ = nullptr;
    Gtk::Label* label_ = nullptr;
    Gtk::Label* value_ = nullptr;
    Gtk::Label* detail_ = nullptr;
    // Declared last and therefore destroyed first, so its callback is gone before the members it
    // uses.
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace

// Creates the tiles once; later layouts move these same widgets between rows, and tiles_ keeps
// their order.
PaneStatStrip::PaneStatStrip(std::vector<PaneStat> stats) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, kGap) {
    set_name("pane_stat_strip");
    for (const auto& stat : stats) {
        tiles_.push_back(Gtk::manage(new StatTile(stat)));
    }
    // No width is known yet, so all tiles start in a single row and the first allocation corrects
    // that. The minimum of 1 keeps an empty strip from asking for zero columns.
    layOut(static_cast<int>(std::max<std::size_t>(tiles_.size(), 1)));
}

// The idle callback holds this object's address and must not run once the object is gone.
PaneStatStrip::~PaneStatStrip() { pending_.disconnect(); }

// Counts how many cells fit, between 1 and the number of tiles. With four tiles and a width of
// 400, cells of 140 give 2 columns and cells of 132 give 3. A negative width counts as 0 and still
// gives one column, as does an empty strip.
int PaneStatStrip::columnsFor(double width, std::size_t count) {
    const double cell = isCompactPane(width) ? 140 : 132;
    const int fit = static_cast<int>(std::floor(std::max(0.0, width) / cell));
    return std::clamp(fit, 1, static_cast<int>(std::max<std::size_t>(count, 1)));
}

void PaneStatStrip::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const int wanted = columnsFor(allocation.get_width(), tiles_.size());
    // A callback that is already waiting covers this change too, because it measures the width
    // again when it runs.
    if (wanted == columns_ || pending_.connected()) return;
    // Rows are rebuilt outside the allocation.
    pending_ = Glib::signal_idle().connect([this] {
        // Uses the width at the time of the call, not the one that triggered it, so several quick
        // resizes lead to one rebuild for the latest size.
        layOut(columnsFor(get_allocated_width(), tiles_.size()));
        // False removes the idle source, which makes pending_ report unconnected and lets a later
        // allocation schedule again.
        return false;
    });
}

// Takes the old rows apart and deals the same tiles into new ones. It changes the widget tree, so
// on_size_allocate puts it off to an idle callback.
void PaneStatStrip::layOut(int columns) {
    // Stored before the rows are rebuilt, so the allocations that follow compare against the new
    // count and do not schedule the same layout again.
    columns_ = columns;
    for (auto* row : get_children()) {
        // The cast holds because the children of the strip are the row boxes packed below.
        auto* line = static_cast<Gtk::Container*>(row);
        for (auto* cell : line->get_children()) {
            // Each cell leaves its row before the row is deleted, as the tiles have to outlive it.
            line->remove(*cell);
            // Tiles move to the new rows; the padding cells go.
            if (std::find(tiles_.begin(), tiles_.end(), cell) == tiles_.end()) delete cell;
        }
        remove(*row);
        delete row;
    }
    // Each step starts a row: five tiles in two columns give rows starting at 0, 2 and 4, the last
    // with one tile and one empty cell.
    for (std::size_t start = 0; start < tiles_.size(); start += static_cast<std::size_t>(columns)) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, kGap));
        row->set_name("pane_stat_row");
        // Equal widths together with the empty cells keep a tile in a short last row as wide as
        // those above it.
        row->set_homogeneous(true);
        for (int i = 0; i < columns; ++i) {
            const std::size_t index = start + static_cast<std::size_t>(i);
            if (index < tiles_.size()) {
                row->pack_start(*tiles_[index], true, true);
            } else {
                auto* empty = Gtk::manage(new Gtk::Box());
                empty->set_name("pane_stat_empty");
                row->pack_start(*empty, true, true);
            }
        }
        pack_start(*row, false, false);
    }
    // The new rows and padding cells start hidden, also when the strip itself is already visible.
    show_all();
}

// ---- tone pill, swatch ----

TonePill::TonePill(std::string label, PaneTone tone, char32_t icon, std::optional<std::string> tooltip, bool outlined)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    set_name("tone_pill");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    // The spacing of 3 is the gap between icon and label, and a pill without an icon has one child
    // and so no gap.
    auto* frame = Gtk::manage(new DocBox(Gtk::ORIENTATION_HORIZONTAL, 3));
    frame->set_name("tone_pill_frame");
    auto* text = paneLabel(label, "tone_pill_label");
    oneLine(*text);
    // The icon and its gap of 3 only with an icon.
    Gtk::Box* iconSlot = nullptr;
    // The slot is created here and the icon itself in the theme closure, because the icon's colour
    // depends on the theme.
    if (icon) {
        iconSlot = Gtk::manage(new Gtk::Box());
        iconSlot->set_margin_start(7);
        frame->pack_start(*iconSlot, false, false);
    }
    frame->pack_start(*text, true, true);
    // With an icon, the slot's own margin of 7 makes the left padding and the label needs none.
    // Without one, the label brings the 7 itself, so both forms have the same inset.
    pad(*text, icon ? 0 : 7, 2, 7, 2);
    if (tooltip) set_tooltip_text(*tooltip);
    pack_start(*frame, false, false);
    // Captures plain pointers to widgets inside this pill and copies of the settings, since the
    // constructor's parameters are gone when the theme changes later.
    follow_ = std::make_unique<vondi::DocThemeFollow>(
        *this, [frame, text, iconSlot, tone, icon, outlined](const AppThemeData& theme) {
            const Argb ink = toneOf(theme, tone);
            if (iconSlot) {
                emptySlot(*iconSlot);
                // The result can be dereferenced without a test because the slot exists only for a
                // non-zero icon.
                iconSlot->pack_start(*toneIcon(icon, 11, ink), false, false);
            }
            vondi::setLabelTextStyle(*text, theme.textTheme.labelSmall.withWeight(600), ink);
            // The outlined form has a border and no fill, so the background shows through.
            if (outlined) {
                frame->setLook({.border = withOpacity(ink, 0.5), .borderWidth = 1, .radius = AppShape::pill});
            } else {
                // A neutral pill gets a solid surface colour, while other tones use their own ink
                // at 12 percent.
                frame->setLook({.fill = tone == PaneTone::neutral ? theme.colorScheme.surfaceContainerHighest
                                                                  : withOpacity(ink, 0.12),
                                .radius = AppShape::pill});
            }
        });
}

TonePill::~TonePill() = default;

PaneSwatch::PaneSwatch(vondi::Argb color, double size) : color_(color), size_(size) {
    set_name("pane_swatch");
    // The widget takes whole pixels and the drawing keeps the exact size: a swatch of 9.5 asks for
    // 10 by 10.
    const int side = static_cast<int>(std::ceil(size));
    set_size_request(side, side);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
}

bool PaneSwatch::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The corner radius grows with the swatch, so its shape stays the same: a size of 14 gives 4.
    const double r = size_ / 3.5;
    cr->begin_new_sub_path();
    cr->arc(size_ - r, r, r, -M_PI / 2, 0);
    cr->arc(size_ - r, size_ - r, r, 0, M_PI / 2);
    cr->arc(r, size_ - r, r, M_PI / 2, M_PI);
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    cr->set_source_rgba(vondi::redOf(color_) / 255.0, vondi::greenOf(color_) / 255.0, vondi::blueOf(color_) / 255.0,
                        vondi::alphaOf(color_) / 255.0);
    cr->fill();
    return true;
}

// ---- proportion bar ----

namespace {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, Argb color) {
    cr->set_source_rgba(vondi::redOf(color) / 255.0, vondi::greenOf(color) / 255.0, vondi::blueOf(color) / 255.0,
                        vondi::alphaOf(color) / 255.0);
}

// Builds the path from two half circles joined by straight edges. For a bar of 100 by 8 the radius
// is 4, with centres at x = 96 and x = 4.
void pillPath(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) {
    const double r = std::min(w, h) / 2;
    cr->begin_new_sub_path();
    cr->arc(w - r, r, r, -M_PI / 2, M_PI / 2);
    cr->arc(r, r, r, M_PI / 2, 3 * M_PI / 2);
    cr->close_path();
}

// Gives the click cursor to a tap target once it has its window.
void clickCursor(Gtk::Widget& target) {
    // A widget has no window before it is realized, so the cursor cannot be set at construction.
    target.signal_realize().connect([&target] {
        if (auto window = target.get_window()) window->set_cursor(Gdk::Cursor::create(target.get_display(), "pointer"));
    });
}

}  // namespace

// Paints all segments on one canvas and lays invisible event boxes over those that react to the
// pointer. Painting and placing both use spans, which keeps each target on its colour.
ProportionBar::ProportionBar(std::vector<ProportionSegment> segments, double height)
    : segments_(std::move(segments)), height_(height) {
    set_name("proportion_bar");
    canvas_ = Gtk::manage(new Gtk::DrawingArea());
    canvas_->set_name("proportion_bar_canvas");
    // Painted in the bar's window: the tap targets above it have their own.
    gtk_widget_set_has_window(GTK_WIDGET(canvas_->gobj()), FALSE);
    canvas_->set_size_request(-1, static_cast<int>(std::ceil(height_)));
    canvas_->signal_draw().connect(sigc::mem_fun(*this, &ProportionBar::paint));
    add(*canvas_);
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const auto& segment = segments_[i];
        // A segment with neither tap nor tooltip is painted but needs no widget above it.
        if (!segment.onTap && !segment.tooltip) continue;
        auto* target = Gtk::manage(new Gtk::EventBox());
        target->set_visible_window(true);
        // Stops GTK from painting the event box's own background, which would cover the segment
        // beneath.
        target->set_app_paintable(true);
        target->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>&) { return false; });
        // tapKey counts only together with onTap; a segment with just a tooltip keeps the general
        // name.
        target->set_name(segment.onTap && segment.tapKey ? *segment.tapKey : "proportion_segment");
        if (segment.tooltip) target->set_tooltip_text(*segment.tooltip);
        if (segment.onTap) {
            clickCursor(*target);
            // The handler holds its own copy of the callback. Buttons other than the first return
            // false and stay available to other handlers.
            target->signal_button_release_event().connect([onTap = segment.onTap](GdkEventButton* event) {
                if (event->button != 1) return false;
                vondi::runDocCallback(onTap);
                return true;
            });
            target->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
        }
        add_overlay(*target);
        // The index is stored because skipped segments make positions in targets_ and segments_
        // differ.
        targets_.emplace_back(target, i);
    }
    // Connected to run before the overlay's default handler, so that placeTarget's answer decides
    // the position.
    signal_get_child_position().connect(sigc::mem_fun(*this, &ProportionBar::placeTarget), false);
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const AppThemeData& theme) {
        // Kept in a member because painting happens later, outside this callback.
        track_ = theme.colorScheme.surfaceContainerHighest;
        canvas_->queue_draw();
    });
}

ProportionBar::~ProportionBar() = default;

// Returns one start and end per segment, in order and never beyond the width. Shares 0.5, 0.4 and
// 0.3 at a width of 100 give 0 to 50, 50 to 90 and 90 to 100; a fourth segment would get the empty
// span 100 to 100.
std::vector<std::pair<double, double>> ProportionBar::spans(const std::vector<ProportionSegment>& segments,
                                                            double width) {
    std::vector<std::pair<double, double>> out;
    double x = 0;
    for (const auto& segment : segments) {
        // Clamping leaves NaN as it is, and one NaN added to x would spoil the position of each
        // segment after it, so it counts as 0.
        const double share = std::isnan(segment.share) ? 0 : std::clamp(segment.share, 0.0, 1.0);
        const double start = std::min(x, width);
        const double end = std::min(x + width * share, width);
        out.emplace_back(start, end);
        x += width * share;
    }
    return out;
}

// Answers the overlay's question of where one target goes. The spans are computed afresh from the
// current width, so targets follow a resize.
bool ProportionBar::placeTarget(Gtk::Widget* target, Gdk::Rectangle& allocation) {
    for (const auto& [widget, index] : targets_) {
        if (widget != target) continue;
        const auto span = spans(segments_, get_allocated_width())[index];
        // Rounds outwards so that pixels partly covered by the segment react as well: 33.3 to 66.7
        // becomes a start of 33 and a width of 34.
        const int start = static_cast<int>(std::floor(span.first));
        allocation = Gdk::Rectangle(start, 0, std::max(0, static_cast<int>(std::ceil(span.second)) - start),
                                    get_allocated_height());
        return true;
    }
    // False hands an unknown child back to the overlay's own placement.
    return false;
}

bool ProportionBar::paint(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = canvas_->get_allocated_width();
    const double h = canvas_->get_allocated_height();
    pillPath(cr, w, h);
    // The segments are plain rectangles; clipping to the pill rounds the two ends of the bar and
    // leaves inner borders straight.
    cr->clip();
    setSource(cr, track_);
    // The track goes first and stays visible where the shares add up to less than 1.
    cr->paint();
    const auto laid = spans(segments_, w);
    for (std::size_t i = 0; i < laid.size(); ++i) {
        // Leaves out segments with no share and those pushed past the end of the bar.
        if (laid[i].second <= laid[i].first) continue;
        setSource(cr, segments_[i].color);
        cr->rectangle(laid[i].first, 0, laid[i].second - laid[i].first, h);
        cr->fill();
    }
    return true;
}

// ---- section card ----

PaneSectionCard::PaneSectionCard(PaneSectionCardOptions options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("pane_section_card");
    auto* frame = Gtk::manage(new DocBox(Gtk::ORIENTATION_HORIZONTAL));
    frame->set_name("pane_section_card_frame");
    // Stays null without an accent, and the closure below tests it before use.
    DocBox* stripe = nullptr;
    if (options.accent) {
        stripe = Gtk::manage(new DocBox());
        stripe->set_name("pane_section_accent");
        stripe->set_size_request(3, -1);
        stripe->setLook({.fill = *options.accent});
        frame->pack_start(*stripe, false, false);
    }
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    if (options.header) column->pack_start(*options.header, false, false);
    Gtk::Box* dividerSlot = nullptr;
    // The divider belongs to the children, so a card with just a header has none.
    if (!options.children.empty()) {
        dividerSlot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        column->pack_start(*dividerSlot, false, false);
        for (auto* child : options.children) column->pack_start(*child, false, false);
    }
    frame->pack_start(*column, true, true);
    pack_start(*frame, true, true);
    // Copied out because options ends with the constructor while the closure runs again at later
    // theme changes.
    const bool highlighted = options.highlighted;
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [frame, dividerSlot, stripe, highlighted](const AppThemeData& theme) {
        const auto& scheme = theme.colorScheme;
        const double border = highlighted ? 1.5 : 1;
        frame->setLook(highlighted ? DocBoxLook{.fill = scheme.primaryContainer,
                                                .border = scheme.primary,
                                                .borderWidth = border,
                                                .radius = AppShape::md}
                                   : DocBoxLook{.fill = scheme.surface,
                                                .border = withOpacity(scheme.outlineVariant, 0.7),
                                                .borderWidth = border,
                                                .radius = AppShape::md});
        // The stripe runs inside the border.
        const int inset = static_cast<int>(std::ceil(border));
        if (stripe) pad(*stripe, inset, inset, 0, inset);
        if (dividerSlot) {
            emptySlot(*dividerSlot);
            dividerSlot->pack_start(*paneDivider(theme, "pane_section_divider"), false, false);
            // The card may already be showing when the theme changes, and a new divider starts
            // hidden.
            dividerSlot->show_all();
        }
    });
}

PaneSectionCard::~PaneSectionCard() = default;

// ---- pane message ----

PaneMessage::PaneMessage(PaneMessageOptions options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("pane_message");
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Lets the pane ask for the message's full height, with scrolling as the fallback when it gets
    // less.
    scroller->set_propagate_natural_height(true);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    pad(*column, 16, 16, 16, 16);
    auto* badge = Gtk::manage(new DocBox());
    badge->set_name("pane_message_badge");
    badge->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*badge, false, false);
    auto* title = paneLabel(options.title, "pane_message_title");
    title->set_justify(Gtk::JUSTIFY_CENTER);
    // Justification aligns wrapped lines with each other; this centres the text block in its
    // label, in place of the leading alignment from paneLabel.
    title->set_xalign(0.5);
    title->set_line_wrap(true);
    title->set_margin_top(12);
    column->pack_start(*title, false, false);
    Gtk::Label* detail = nullptr;
    if (options.detail) {
        detail = paneLabel(*options.detail, "pane_message_detail");
        detail->set_justify(Gtk::JUSTIFY_CENTER);
        detail->set_xalign(0.5);
        detail->set_line_wrap(true);
        detail->set_margin_top(4);
        column->pack_start(*detail, false, false);
    }
    // The action is made by the caller; its alignment and top margin are overwritten here.
    if (options.action) {
        options.action->set_halign(Gtk::ALIGN_CENTER);
        options.action->set_margin_top(12);
        column->pack_start(*options.action, false, false);
    }
    scroller->add(*column);
    pack_start(*scroller, true, true);
    const PaneTone tone = options.tone;
    const char32_t icon = options.icon;
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [badge, title, detail, tone, icon](const AppThemeData& theme) {
        const Argb ink = toneOf(theme, tone);
        emptySlot(*badge);
        if (auto* glyph = toneIcon(icon, 36, ink)) {
            // A padding of 12 around an icon of 36 makes the badge 60 wide, so the radius of 30
            // set below turns it into a circle.
            pad(*glyph, 12, 12, 12, 12);
            badge->pack_start(*glyph, false, false);
        }
        badge->setLook({.fill = withOpacity(ink, 0.08), .radius = 30});
        vondi::setLabelTextStyle(*title, theme.textTheme.titleSmall, theme.colorScheme.onSurface);
        if (detail) vondi::setLabelTextStyle(*detail, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    });
}

PaneMessage::~PaneMessage() = default;

// ---- wrap line, banner ----

PaneWrapLine::PaneWrapLine(std::vector<Gtk::Widget*> parts, bool endAligned)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), parts_(std::move(parts)), endAligned_(endAligned) {
    // Starts on one line, as no width is known yet; the first allocation asks for wrapping if the
    // line is too long.
    arrange(false);
}

PaneWrapLine::~PaneWrapLine() { pending_.disconnect(); }

void PaneWrapLine::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // As narrow as the widest part: the parts go under each other when short of room.
    minimum = 0;
    // The natural width describes the parts side by side even while they are stacked. The wrap
    // decision therefore does not depend on the current arrangement, and the line does not flip
    // back and forth.
    natural = 0;
    for (auto* part : parts_) {
        // Hidden parts take neither width nor a gap.
        if (!part->get_visible()) continue;
        int min = 0, nat = 0;
        part->get_preferred_width(min, nat);
        minimum = std::max(minimum, min);
        // The gap is added from the second part on: natural widths of 200 and 90 with the spacing
        // of 8 give 298.
        natural += nat + (natural > 0 ? get_spacing() : 0);
    }
    natural = std::max(natural, minimum);
}

void PaneWrapLine::on_size_allocate(Gtk::Allocation& allocation) {
    int minimum = 0, natural = 0;
    get_preferred_width_vfunc(minimum, natural);
    // A line with a natural width of 298 wraps at 297 pixels and stays on one line at 298.
    const bool wrap = natural > allocation.get_width();
    Gtk::Box::on_size_allocate(allocation);
    // Nothing to do when the arrangement already fits, and a second callback is not queued while
    // one is waiting.
    if (wrap == wrapped() || pending_.connected()) return;
    // Moving children inside an allocation would disturb the layout in progress. The choice made
    // here is carried along; if the width changes meanwhile, the resize queued by arrange brings
    // another allocation that checks again.
    pending_ = Glib::signal_idle().connect([this, wrap] {
        arrange(wrap);
        return false;
    });
}

void PaneWrapLine::arrange(bool wrap) {
    // The parts are detached and not deleted, as parts_ still points to them and they are packed
    // again below.
    for (auto* part : get_children()) remove(*part);
    set_orientation(wrap ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        auto* part = parts_[i];
        const bool last = i + 1 == parts_.size();
        if (endAligned_) {
            part->set_halign(Gtk::ALIGN_END);
            // On one line the last part is packed from the far end and the earlier ones from the
            // start; wrapped, all are stacked in their given order.
            if (wrap || !last) {
                pack_start(*part, wrap, wrap);
            } else {
                pack_end(*part, false, false);
            }
            continue;
        }
        // Spread apart: the first part takes the room on one line; wrapped, each keeps to the start.
        part->set_halign(wrap ? Gtk::ALIGN_START : (i == 0 ? Gtk::ALIGN_FILL : Gtk::ALIGN_END));
        // Expanding the first part pushes the rest to the far edge of a single line. Stacked parts
        // keep their natural size.
        pack_start(*part, !wrap && i == 0, !wrap && i == 0);
    }
    // A single end-aligned line shrinks to its content and sits at the end. Otherwise the box
    // takes the full width, so that stacked parts can align within it.
    if (endAligned_ && !wrap) {
        // One line at the end: everything after the first spacer slot.
        set_halign(Gtk::ALIGN_END);
    } else {
        set_halign(Gtk::ALIGN_FILL);
    }
    queue_resize();
}

PaneBanner::PaneBanner(PaneBannerOptions options) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    set_name("pane_banner");
    auto* frame = Gtk::manage(new DocBox(Gtk::ORIENTATION_HORIZONTAL, 8));
    frame->set_name("pane_banner_frame");
    // A minimum height, so a banner with a wrapped message can still grow.
    frame->set_size_request(-1, 44);
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    pad(*inner, 12, 4, 4, 4);
    auto* iconSlot = Gtk::manage(new Gtk::Box());
    iconSlot->set_valign(Gtk::ALIGN_CENTER);
    inner->pack_start(*iconSlot, false, false);
    auto* message = paneLabel(options.message, "pane_banner_message");
    message->set_line_wrap(true);
    message->set_valign(Gtk::ALIGN_CENTER);
    // The message has to come first, because the wrap line gives the free width to its first part.
    std::vector<Gtk::Widget*> parts{message};
    // The actions travel as one part, so on a narrow pane they move below the message together.
    if (!options.actions.empty()) {
        auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        actions->set_name("pane_banner_actions");
        actions->set_valign(Gtk::ALIGN_CENTER);
        for (auto* action : options.actions) actions->pack_start(*action, false, false);
        parts.push_back(actions);
    }
    auto* line = Gtk::manage(new PaneWrapLine(std::move(parts), false));
    line->set_name("pane_banner_line");
    line->set_valign(Gtk::ALIGN_CENTER);
    inner->pack_start(*line, true, true);
    frame->pack_start(*inner, true, true);
    pack_start(*frame, true, true);
    const PaneTone tone = options.tone;
    const char32_t icon = options.icon;
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [frame, iconSlot, message, tone, icon](const AppThemeData& theme) {
        const Argb ink = toneOf(theme, tone);
        emptySlot(*iconSlot);
        // Without an icon the slot is simply left empty.
        if (auto* glyph = toneIcon(icon, 16, ink)) iconSlot->pack_start(*glyph, false, false);
        vondi::setLabelTextStyle(*message, theme.textTheme.bodySmall, theme.colorScheme.onSurface);
        frame->setLook({.fill = withOpacity(ink, 0.08),
                        .border = withOpacity(ink, 0.3),
                        .borderWidth = 1,
                        .radius = AppShape::sm});
    });
}

PaneBanner::~PaneBanner() = default;

// ---- pane dialog ----

PaneDialog::PaneDialog(PaneDialogOptions options, double screenWidth, double screenHeight, std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), fullScreen_(screenWidth < kFullScreenBelow) {
    // Builds header, body and action line from top to bottom, then sizes the dialog, and last sets
    // up the theme closure. The sizing step measures the header and actions, so it has to come
    // after they are filled.
    set_name("pane_dialog");
    const int inset = fullScreen_ ? 16 : 24;
    auto* card = Gtk::manage(new DocBox(Gtk::ORIENTATION_VERTICAL));
    card->set_name("pane_dialog_card");

    // Header.
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    header->set_name("pane_dialog_header");
    pad(*header, inset, 16, 8, 12);
    auto* badge = Gtk::manage(new DocBox());
    badge->set_name("pane_dialog_badge");
    badge->set_size_request(36, 36);
    badge->set_valign(Gtk::ALIGN_START);
    header->pack_start(*badge, false, false);
    auto* titles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    // Null when there is no eyebrow, as bottomRule is without actions; the theme closure tests
    // both.
    Gtk::Label* eyebrow = nullptr;
    if (options.eyebrow) {
        eyebrow = paneLabel(Glib::ustring(*options.eyebrow).uppercase(), "pane_dialog_eyebrow");
        titles->pack_start(*eyebrow, false, false);
    }
    auto* title = paneLabel(options.title, "pane_dialog_title");
    title->set_line_wrap(true);
    titles->pack_start(*title, false, false);
    if (!options.chips.empty()) {
        auto* chips = Gtk::manage(new vondi::DocTagWrap(4, 4, Gtk::ALIGN_START));
        chips->set_name("pane_dialog_chips");
        chips->set_margin_top(4);
        for (auto* chip : options.chips) chips->append(*chip);
        titles->pack_start(*chips, false, false);
    }
    header->pack_start(*titles, true, true);
    auto* closeButton = Gtk::manage(new vondi::DocFlatButton());
    closeButton->set_name("pane_dialog_close");
    closeButton->set_tooltip_text("Close");
    closeButton->set_valign(Gtk::ALIGN_START);
    closeButton->set_size_request(36, 36);
    // The callback is moved into the button's handler, and an empty one makes the button do
    // nothing.
    closeButton->signal_clicked().connect([close = std::move(close)] {
        if (close) close();
    });
    header->pack_end(*closeButton, false, false);
    card->pack_start(*header, false, false);
    // An empty slot; the theme closure puts the divider in, and replaces it when the theme
    // changes.
    auto* topRule = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    card->pack_start(*topRule, false, false);

    // Body.
    Gtk::ScrolledWindow* scroller = nullptr;
    if (options.scrollBody) {
        scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_name("pane_dialog_scroll");
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_propagate_natural_height(true);
        if (options.body) {
            pad(*options.body, inset, inset, inset, inset);
            scroller->add(*options.body);
        }
        // Full screen, the body takes the spare height and keeps the actions at the bottom.
        // Otherwise it does not expand, so a short dialog stays as tall as its content.
        card->pack_start(*scroller, fullScreen_, true);
    } else if (options.body) {
        // A body that does not scroll is packed as it is, without the inset, and fills the height
        // between header and actions.
        card->pack_start(*options.body, true, true);
    }

    // Actions.
    Gtk::Box* bottomRule = nullptr;
    Gtk::Widget* actionLine = nullptr;
    if (!options.actions.empty()) {
        bottomRule = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        card->pack_start(*bottomRule, false, false);
        // Ends the actions at the trailing edge and stacks them when they do not fit on one line.
        auto* line = Gtk::manage(new PaneWrapLine(options.actions, true));
        line->set_name("pane_dialog_actions");
        pad(*line, inset, 12, inset, 12);
        card->pack_start(*line, false, false);
        actionLine = line;
    }
    pack_start(*card, true, true);

    // Sizing.
    if (fullScreen_) {
        width_ = static_cast<int>(screenWidth);
        cap_ = static_cast<int>(screenHeight);
        set_size_request(width_, cap_);
    } else {
        // Keeps 80 pixels of the screen's width free: a dialog with a maxWidth of 1000 on a screen
        // of 900 becomes 820 wide. A tiny screen gives 0, never a negative width.
        const int width = width_ = static_cast<int>(std::min(options.maxWidth, std::max(0.0, screenWidth - 80)));
        const int cap = cap_ = static_cast<int>(std::floor(screenHeight * kHeightShare));
        if (!options.scrollBody) {
            // Without a scroller of its own the dialog takes the full capped height, whatever the
            // body holds.
            set_size_request(width, cap);
        } else {
            set_size_request(width, -1);
            // The body scrolls once the whole would pass the cap.
            int min = 0, chrome = 0;
            header->get_preferred_height(min, chrome);
            // The extra pixel is the divider under the header; the action line adds one more for
            // its own.
            int taken = chrome + 1;
            if (actionLine) {
                int actionsHeight = 0;
                actionLine->get_preferred_height(min, actionsHeight);
                taken += actionsHeight + 1;
            }
            // What the header and actions leave is the body's share: with a cap of 600, a header
            // of 70 and actions of 60, it is 600 - 71 - 61 = 468. The scroller exists here because
            // this branch is reached only with scrollBody set.
            scroller->set_max_content_height(std::max(0, cap - taken));
        }
    }

    const PaneTone tone = options.tone;
    const char32_t icon = options.icon;
    const bool full = fullScreen_;
    follow_ = std::make_unique<vondi::DocThemeFollow>(
        *this, [card, badge, eyebrow, title, closeButton, topRule, bottomRule, tone, icon, full](const AppThemeData& theme) {
            const auto& scheme = theme.colorScheme;
            const Argb ink = toneOf(theme, tone);
            // A full-screen card reaches the screen edges, so its corners are square.
            card->setLook({.fill = scheme.surfaceContainerHigh, .radius = full ? 0 : AppShape::lg});
            emptySlot(*badge);
            if (auto* glyph = toneIcon(icon, 18, ink)) {
                glyph->set_halign(Gtk::ALIGN_CENTER);
                badge->pack_start(*glyph, true, true);
            }
            badge->setLook({.fill = withOpacity(ink, 0.12), .radius = AppShape::sm});
            if (eyebrow) {
                vondi::setLabelTextStyle(*eyebrow, theme.textTheme.labelSmall.withLetterSpacing(0.6),
                                         scheme.onSurfaceVariant);
            }
            vondi::setLabelTextStyle(*title, theme.textTheme.titleMedium, scheme.onSurface);
            // A button holds one child, so the old glyph has to go before the recoloured one is
            // added.
            if (auto* old = closeButton->get_child()) {
                closeButton->remove();
                delete old;
            }
            closeButton->add(*vondi::docIcon(kPaneCloseGlyph, 18, scheme.onSurfaceVariant));
            for (auto* rule : {topRule, bottomRule}) {
                // The rule above the actions is missing when there are none.
                if (!rule) continue;
                emptySlot(*rule);
                rule->pack_start(*paneDivider(theme, "pane_dialog_divider"), false, false);
                rule->show_all();
            }
        });
}

PaneDialog::~PaneDialog() = default;

// Reports the chosen width as natural, so long titles or chips cannot widen the dialog, and lowers
// the minimum to it when the content asks for more.
void PaneDialog::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    minimum = std::min(minimum, width_);
    natural = width_;
}

// Lets the box measure its content and then cuts both heights to the cap worked out in the
// constructor.
void PaneDialog::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
    minimum = std::min(minimum, cap_);
    natural = std::min(natural, cap_);
}

// Shows the dialog over the context and finishes when the overlay dialog completes, giving the
// caller no result.
engine::Future<void> PaneDialog::show(Gtk::Widget& context, PaneDialogOptions options) {
    const Gtk::Widget* top = context.get_toplevel();
    // GTK returns the topmost ancestor even when the widget is not inside a window, so that
    // ancestor is checked before its height is used; failing that, the context's own height
    // serves.
    const bool windowed = top && top->get_is_toplevel();
    const double width = BuildContextExtensions::screenWidth(context);
    const double height = windowed ? top->get_allocated_height() : context.get_allocated_height();
    co_await vondi::showOverlayDialog<bool>(
        context,
        [&options, width, height](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            // Options is captured by reference and moved from here, which works because the
            // coroutine's frame keeps it alive during the wait, and which allows for building the
            // dialog once. The close button completes the wait with an empty value.
            auto* dialog = Gtk::manage(new PaneDialog(std::move(options), width, height, [complete] { complete(std::nullopt); }));
            dialog->show_all();
            return dialog;
        },
        {.name = "pane_dialog_layer"});
}

// ---- pane field ----

PaneField::PaneField(std::string label, char32_t icon, Gtk::Widget* child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
    // Puts a small caption line above any input widget.
    set_name("pane_field");
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    auto* iconSlot = Gtk::manage(new Gtk::Box());
    line->pack_start(*iconSlot, false, false);
    auto* text = paneLabel(label, "pane_field_label");
    line->pack_start(*text, true, true);
    pack_start(*line, false, false);
    // The field may be created without a child and then shows just its caption.
    if (child) pack_start(*child, false, false);
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [iconSlot, text, icon](const AppThemeData& theme) {
        const Argb ink = theme.colorScheme.onSurfaceVariant;
        // Clears the icon drawn for the previous theme, so that icons do not pile up in the slot.
        emptySlot(*iconSlot);
        if (auto* glyph = toneIcon(icon, 13, ink)) iconSlot->pack_start(*glyph, false, false);
        vondi::setLabelTextStyle(*text, theme.textTheme.labelMedium.withWeight(600), ink);
    });
}

PaneField::~PaneField() = default;

}  // namespace quillory
