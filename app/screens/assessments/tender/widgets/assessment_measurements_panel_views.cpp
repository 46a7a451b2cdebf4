#include "app/screens/assessments/tender/widgets/assessment_measurements_panel_views.h"

#include "app/models/measurement_batch.h"
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/screens/assessments/tender/widgets/measurement_panel_figures.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/services/api/assessment_measurements_api.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/widgets/takeoff/measurement_swatch.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

Gtk::Label* plainLabel(const std::string& text, const std::string& name) {
    // Plain text: labels and units come from the server.
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    return label;
}

// Figures in the given weight with tabular digits, so columns of them line up.
void setFigureStyle(Gtk::Label& label, Pango::Weight weight) {
    auto attributes = Pango::AttrList();
    auto bold = Pango::Attribute::create_attr_weight(weight);
    attributes.insert(bold);
    auto features = Pango::Attribute::create_attr_font_features("tnum");
    attributes.insert(features);
    label.set_attributes(attributes);
}

Gtk::Button* actionButton(const std::string& text, const std::string& name, std::function<void()> onPressed) {
    auto* button = Gtk::manage(new Gtk::Button(text));
    button->set_name(name);
    button->signal_clicked().connect([onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
    return button;
}

Gtk::Widget* totalTile(const std::string& caption, const std::vector<std::string>& lines, Gtk::Widget* more) {
    auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    tile->set_name("measurement_total_" + caption);
    tile->get_style_context()->add_class("frame");
    auto* head = plainLabel(caption, "measurement_total_caption");
    head->get_style_context()->add_class("dim-label");
    tile->pack_start(*head, false, false);
    for (const auto& line : lines) {
        auto* figure = plainLabel(line, "measurement_total_line");
        setFigureStyle(*figure, Pango::WEIGHT_BOLD);
        tile->pack_start(*figure, false, false);
    }
    if (more) tile->pack_start(*more, false, false);
    return tile;
}

}  // namespace

Gtk::Widget* measurementEmptyState() {
    return Gtk::manage(new PaneMessage({.title = "Nothing measured yet",
                                        .detail = "Measure on a drawing and the figures gather here by layer.",
                                        .tone = PaneTone::neutral}));
}

Gtk::Widget* measurementNothingOnThisPage(int elsewhereCount, std::function<void()> onShowAllPages) {
    return Gtk::manage(new PaneMessage(
        {.title = "Nothing is measured on this page",
         .detail = elsewhereText(elsewhereCount),
         .action = actionButton("Show all pages", "measurement_show_all_pages", std::move(onShowAllPages)),
         .tone = PaneTone::neutral}));
}

Gtk::Widget* measurementErrorState(std::function<void()> onRetry) {
    return Gtk::manage(new PaneMessage({.title = "Could not load measurements",
                                        .action = actionButton("Try again", "measurement_retry", std::move(onRetry)),
                                        .tone = PaneTone::danger}));
}

std::string layerVisibilityTooltip(LayerVisibility visibility) {
    switch (visibility) {
        case LayerVisibility::shown: return "Hide this layer on the drawing";
        case LayerVisibility::partlyHidden: return "Hidden on some drawings — tap to hide it on all of them";
        case LayerVisibility::hidden: return "Show this layer on the drawing";
    }
    return {};
}

MeasurementLayerHeader::MeasurementLayerHeader(MeasurementLayerHeaderOptions options)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6), options_(std::move(options)) {
    const auto& name = options_.name;
    set_name("measurement_layer_" + name);
    auto* strip = Gtk::manage(new Gtk::Button());
    strip->set_name("measurement_layer_toggle_" + name);
    strip->set_relief(Gtk::RELIEF_NONE);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    content->pack_start(*plainLabel(options_.collapsed ? "▸" : "▾", "measurement_layer_chevron"), false, false);
    content->pack_start(*Gtk::manage(new vondi::MeasurementSwatch(
                            options_.colour ? std::optional<std::string>(vondi::MeasurementSwatch::hexOf(*options_.colour))
                                            : std::nullopt,
                            std::nullopt, 10)),
                        false, false);
    auto* title = plainLabel(name, "measurement_layer_name");
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    if (options_.visibility == LayerVisibility::hidden) title->get_style_context()->add_class("dim-label");
    content->pack_start(*title, true, true);
    content->pack_start(*Gtk::manage(new TonePill(options_.summary, PaneTone::neutral)), false, false);
    strip->add(*content);
    strip->signal_clicked().connect([this] {
        if (options_.onToggle) options_.onToggle();
    });
    pack_start(*strip, true, true);

    auto* visible = actionButton(options_.visibility == LayerVisibility::hidden ? "◌" : "◉",
                                 "measurement_layer_visible_" + name, [this] {
                                     if (options_.onToggleVisibility) options_.onToggleVisibility();
                                 });
    visible->set_relief(Gtk::RELIEF_NONE);
    visible->set_tooltip_text(layerVisibilityTooltip(options_.visibility));
    if (options_.visibility != LayerVisibility::shown) visible->get_style_context()->add_class("dim-label");
    pack_start(*visible, false, false);

    menu_ = Gtk::manage(new Gtk::Menu());
    const auto entry = [this](const std::string& text, const std::string& key, const std::function<void()>& run) {
        auto* item = Gtk::manage(new Gtk::MenuItem(text));
        item->set_name(key);
        item->signal_activate().connect([run] { run(); });
        menu_->append(*item);
    };
    if (options_.onRename) entry("Rename layer", "measurement_layer_rename", options_.onRename);
    if (options_.onRecolour) entry("Change colour", "measurement_layer_recolour", options_.onRecolour);
    entry("Show only this layer", "measurement_layer_show_only", [this] {
        if (options_.onShowOnly) options_.onShowOnly();
    });
    menu_->show_all();
    auto* menuButton = Gtk::manage(new Gtk::MenuButton());
    menuButton->set_name("measurement_layer_menu_" + name);
    menuButton->set_tooltip_text("Layer options");
    menuButton->set_relief(Gtk::RELIEF_NONE);
    menuButton->set_popup(*menu_);
    pack_start(*menuButton, false, false);
    show_all_children();
}

MeasurementLayerHeader::~MeasurementLayerHeader() = default;

MeasurementPageSelector::MeasurementPageSelector(const std::string& value, const std::vector<std::string>& pages,
                                                 const std::map<std::string, std::string>& fileNames,
                                                 std::function<void(const std::string&)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6), onChanged_(std::move(onChanged)) {
    set_name("measurement_page_selector_box");
    get_style_context()->add_class("frame");
    pack_start(*plainLabel("🗎", "measurement_page_selector_icon"), false, false);
    dropDown_ = Gtk::manage(new Gtk::ComboBoxText());
    dropDown_->set_name("measurement_page_selector");
    for (auto* cell : dropDown_->get_cells())
        if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell)) {
            text->property_ellipsize() = Pango::ELLIPSIZE_END;
            text->property_single_paragraph_mode() = true;
        }
    dropDown_->append("all", "All pages");
    for (const auto& key : pages) dropDown_->append(key, measurementPageLabel(key, fileNames));
    dropDown_->set_active_id(value);
    dropDown_->signal_changed().connect([this] {
        const auto id = dropDown_->get_active_id();
        if (id.empty() || !onChanged_) return;
        onChanged_(id);
    });
    pack_start(*dropDown_, true, true);
    show_all_children();
}

MeasurementPageSelector::~MeasurementPageSelector() = default;

MeasurementLinkCountButton::MeasurementLinkCountButton(const std::string& measurementId, int linkCount,
                                                       int stagedCount, bool linksOpen,
                                                       std::function<void()> onPressed)
    : onPressed_(std::move(onPressed)) {
    set_name("measurement_expand_" + measurementId);
    set_label(linkCountText(linkCount, stagedCount));
    set_tooltip_text(linkCountTooltip(linkCount));
    set_size_request(-1, 36);
    auto style = get_style_context();
    style->add_class(stagedCount >= 1 ? "measurement_links_staged"
                                      : (linksOpen ? "measurement_links_open" : "measurement_links_closed"));
    signal_clicked().connect([this] {
        if (onPressed_) onPressed_();
    });
}

MeasurementLinkCountButton::~MeasurementLinkCountButton() = default;

MeasurementQuantityReading::MeasurementQuantityReading(std::optional<double> quantity,
                                                       const std::optional<std::string>& unit,
                                                       const std::optional<QuantityDrift>& drift,
                                                       const std::optional<std::string>& mismatch, int toMeasureCount,
                                                       bool emphasised)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
    set_name("measurement_quantity_reading");
    if (mismatch) {
        auto* warning = plainLabel("⚠", "measurement_reading_warning");
        warning->get_style_context()->add_class("error");
        pack_start(*warning, false, false);
        pack_start(*plainLabel(quantityWithUnit(quantity, unit), "measurement_reading_priced"), false, false);
        set_tooltip_text(*mismatch);
    } else if (drift) {
        grows_ = driftGrows(*drift);
        emphasised_ = emphasised;
        auto* priced = plainLabel(formatQuantity(drift->quantity), "measurement_reading_priced");
        auto attributes = Pango::AttrList();
        auto strike = Pango::Attribute::create_attr_strikethrough(true);
        attributes.insert(strike);
        priced->set_attributes(attributes);
        priced->get_style_context()->add_class("dim-label");
        pack_start(*priced, false, false);
        auto* arrow = plainLabel("→", "measurement_reading_arrow");
        auto* figure = plainLabel(quantityWithUnit(drift->measured, drift->unit), "measurement_reading_measured");
        pack_start(*arrow, false, false);
        pack_start(*figure, false, false);
        tinted_ = {arrow, figure};
        if (const auto percent = driftPercentText(*drift)) {
            auto* change = plainLabel(*percent, "measurement_reading_percent");
            pack_start(*change, false, false);
            tinted_.push_back(change);
        }
        paint();
        signal_style_updated().connect([this] { paint(); });
        signal_hierarchy_changed().connect([this](Gtk::Widget*) { paint(); });
    } else {
        std::string text = quantityWithUnit(quantity, unit);
        if (toMeasureCount > 0) {
            text += " · to measure";
            set_tooltip_text(toMeasureTooltip(toMeasureCount));
        }
        auto* priced = plainLabel(text, "measurement_reading_priced");
        priced->get_style_context()->add_class("dim-label");
        pack_start(*priced, false, false);
    }
    show_all_children();
}

MeasurementQuantityReading::~MeasurementQuantityReading() = default;

void MeasurementQuantityReading::paint() {
    // A growing quantity keeps its fixed green; a shrinking one takes the theme's error colour.
    const std::uint32_t colour = grows_ ? 0xFF2E7D32u : paneToneColor(*this, PaneTone::danger);
    if (driftColour_ == colour) return;
    driftColour_ = colour;
    for (auto* widget : tinted_) {
        auto* label = static_cast<Gtk::Label*>(widget);
        auto attributes = Pango::AttrList();
        auto foreground = Pango::Attribute::create_attr_foreground(
            static_cast<guint16>(((colour >> 16) & 0xFF) * 257), static_cast<guint16>(((colour >> 8) & 0xFF) * 257),
            static_cast<guint16>((colour & 0xFF) * 257));
        attributes.insert(foreground);
        if (label->get_name() == "measurement_reading_measured") {
            auto weight = Pango::Attribute::create_attr_weight(
                emphasised_ ? Pango::WEIGHT_BOLD : Pango::WEIGHT_SEMIBOLD);
            attributes.insert(weight);
            auto features = Pango::Attribute::create_attr_font_features("tnum");
            attributes.insert(features);
        }
        label->set_attributes(attributes);
    }
}

MeasurementRow::MeasurementRow(MeasurementRowOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), options_(std::move(options)) {
    const auto& m = *options_.measurement;
    set_name(options_.lit ? "measurement_lit_row" : "measurement_" + m.id);
    auto style = get_style_context();
    if (options_.lit) style->add_class("measurement_lit");
    if (options_.focused) style->add_class("measurement_focused");
    if (options_.ghosted) set_opacity(0.45);

    auto* events = Gtk::manage(new Gtk::EventBox());
    events->set_name("measurement_row_" + m.id);
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    if (options_.selecting) {
        auto* box = Gtk::manage(new Gtk::CheckButton());
        box->set_name("measurement_select_" + m.id);
        box->set_active(options_.selected);
        box->signal_toggled().connect([this, box] {
            if (options_.onSelect) options_.onSelect(box->get_active());
        });
        top->pack_start(*box, false, false);
    }
    top->pack_start(*Gtk::manage(new vondi::MeasurementSwatch(
                        m.color() ? std::optional<std::string>(vondi::MeasurementSwatch::hexOf(*m.color()))
                                  : std::nullopt,
                        m.origin, 10)),
                    false, false);
    auto* names = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto* label = plainLabel(m.label, "measurement_label_" + m.id);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    names->pack_start(*label, false, false);
    if (const auto origin = measurementOriginLine(m.origin)) {
        auto* line = plainLabel(*origin, "measurement_origin_" + m.id);
        line->get_style_context()->add_class("dim-label");
        names->pack_start(*line, false, false);
    }
    top->pack_start(*names, true, true);
    if (m.disputed) {
        auto* warning = plainLabel("⚠", "measurement_disputed_" + m.id);
        warning->get_style_context()->add_class("error");
        warning->set_tooltip_text(m.disputeReason.value_or("Needs review"));
        top->pack_start(*warning, false, false);
    }
    auto* figure = plainLabel(m.isPlaceholder() ? "to measure" : quantityWithUnit(m.value, m.unit),
                              "measurement_figure_" + m.id);
    setFigureStyle(*figure, Pango::WEIGHT_SEMIBOLD);
    top->pack_start(*figure, false, false);
    events->add(*top);
    pack_start(*events, false, false);

    press_ = Gtk::GestureMultiPress::create(*events);
    press_->signal_released().connect([this](int, double, double) { tapped(); });
    longPress_ = Gtk::GestureLongPress::create(*events);
    longPress_->signal_pressed().connect([this](double, double) {
        press_->reset();
        longPressed();
    });

    auto* second = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    second->set_halign(Gtk::ALIGN_END);
    if (m.origin == "mark" && options_.onOpenSource)
        second->pack_start(*actionButton("Show on drawing", "measurement_show_on_drawing_" + m.id,
                                         options_.onOpenSource),
                           false, false);
    second->pack_start(*Gtk::manage(new MeasurementLinkCountButton(m.id, static_cast<int>(options_.linked.size()),
                                                                   options_.stagedCount, options_.linksOpen,
                                                                   [this] {
                                                                       if (options_.onToggleLinks) options_.onToggleLinks();
                                                                   })),
                       false, false);
    pack_start(*second, false, false);
    for (const auto& link : options_.linked)
        if (link.drift && !link.unitMismatch()) pack_start(*driftLine(link), false, false);
    show_all_children();
}

MeasurementRow::~MeasurementRow() = default;

void MeasurementRow::tapped() {
    if (options_.selecting) {
        if (options_.onSelect) options_.onSelect(!options_.selected);
    } else if (options_.onToggleLinks) {
        options_.onToggleLinks();
    }
}

void MeasurementRow::longPressed() {
    if (options_.onSelect) options_.onSelect(!options_.selected);
}

Gtk::Widget* MeasurementRow::driftLine(const MeasurementLinkedLineItem& link) {
    const auto& item = *link.item;
    const std::string& measurementId = options_.measurement->id;
    const bool locked = item.isLocked.value_or(false);
    const bool skipped = options_.skipped.contains(item.id);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    line->set_name("measurement_drift_" + measurementId + "_" + item.id);
    line->set_margin_start(16);
    auto* name = plainLabel(item.name.value_or(item.id), "measurement_drift_name");
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    line->pack_start(*name, true, true);
    auto* reading = Gtk::manage(new MeasurementQuantityReading(item.quantity, item.unit, link.drift,
                                                               link.unitMismatchReason, link.toMeasureCount,
                                                               !locked && !skipped));
    if (locked || skipped) reading->set_opacity(0.45);
    line->pack_start(*reading, false, false);
    if (locked) {
        auto* lock = plainLabel("🔒", "measurement_locked_" + item.id);
        lock->set_tooltip_text("Locked: the quantity stays as priced.");
        line->pack_start(*lock, false, false);
        return line;
    }
    const auto owner = options_.skipOwners.find(item.id);
    if (owner == options_.skipOwners.end() || owner->second.measurementId != measurementId) return line;
    if (const auto note = skipScopeNote(owner->second.backingCount))
        line->pack_start(*plainLabel(*note, "measurement_skip_scope_" + item.id), false, false);
    auto* skip = actionButton(skipped ? "↺" : "⊘", "measurement_skip_" + measurementId + "_" + item.id,
                              [this, id = item.id, skipped] {
                                  if (options_.onSkip) options_.onSkip(id, !skipped);
                              });
    skip->set_relief(Gtk::RELIEF_NONE);
    skip->set_tooltip_text(skipped ? "Include in the update" : "Leave out of the update");
    if (skipped) skip->get_style_context()->add_class("measurement_skip_on");
    line->pack_start(*skip, false, false);
    return line;
}

MeasurementLinksSection::MeasurementLinksSection(MeasurementLinksSectionOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), options_(std::move(options)) {
    set_name("measurement_links_" + options_.measurementId);
    set_margin_start(16);
    std::vector<const MeasurementBatchChange*> pending;
    for (const auto& change : options_.stagedChanges)
        if (change.kind == MeasurementBatchChangeKind::link) pending.push_back(&change);
    if (options_.linked.empty() && pending.empty())
        pack_start(*plainLabel("This measurement feeds no line items yet.", "measurement_links_none"), false, false);
    for (const auto& link : options_.linked) pack_start(*linkedTile(link), false, false);
    for (const auto* change : pending) pack_start(*pendingTile(*change), false, false);
    auto* link = actionButton("🔗 Link line item", "measurement_link_" + options_.measurementId, [this] {
        if (options_.onLinkLineItem) options_.onLinkLineItem();
    });
    link->set_relief(Gtk::RELIEF_NONE);
    link->set_halign(Gtk::ALIGN_START);
    pack_start(*link, false, false);
    show_all_children();
}

MeasurementLinksSection::~MeasurementLinksSection() = default;

Gtk::Widget* MeasurementLinksSection::stagedChip(const std::string& label, const std::string& key,
                                                 const std::string& styleClass) {
    auto* chip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
    chip->set_name("measurement_staged_chip");
    chip->get_style_context()->add_class("frame");
    chip->get_style_context()->add_class(styleClass);
    chip->pack_start(*plainLabel(label, "measurement_staged_chip_label"), false, false);
    auto* withdraw = actionButton("✕", "measurement_withdraw_" + key, [this, key] {
        if (options_.onWithdraw) options_.onWithdraw(key);
    });
    withdraw->set_relief(Gtk::RELIEF_NONE);
    withdraw->set_tooltip_text("Withdraw");
    chip->pack_start(*withdraw, false, false);
    return chip;
}

Gtk::Widget* MeasurementLinksSection::linkedTile(const MeasurementLinkedLineItem& link) {
    const auto& item = *link.item;
    auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    tile->set_name("measurement_tile_" + options_.measurementId + "_" + item.id);
    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    auto* name = actionButton(item.name.value_or(item.id), "measurement_tile_name_" + item.id, [this, id = item.id] {
        if (options_.onOpenLineItem) options_.onOpenLineItem(id);
    });
    name->set_relief(Gtk::RELIEF_NONE);
    head->pack_start(*name, true, true);
    const MeasurementBatchChange* unlink = nullptr;
    for (const auto& change : options_.stagedChanges)
        if (change.kind == MeasurementBatchChangeKind::unlink && change.lineItemId == item.id) unlink = &change;
    if (unlink) {
        head->pack_start(*stagedChip("Unlinks on update", unlink->key(), "measurement_chip_error"), false, false);
    } else {
        auto* button = actionButton("⛓", "measurement_unlink_" + options_.measurementId + "_" + item.id,
                                    [this, link] {
                                        if (options_.onUnlink) options_.onUnlink(link);
                                    });
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_tooltip_text("Unlink from this measurement");
        head->pack_start(*button, false, false);
    }
    tile->pack_start(*head, false, false);
    auto* reading = Gtk::manage(new MeasurementQuantityReading(item.quantity, item.unit, link.drift,
                                                               link.unitMismatchReason, link.toMeasureCount, false));
    reading->set_halign(Gtk::ALIGN_END);
    tile->pack_start(*reading, false, false);
    for (const auto& row : link.materialRows) {
        auto* line = plainLabel("▪ " + row->name.value_or(row->id) + "  " + quantityWithUnit(row->quantity, row->unit),
                                "measurement_material_" + row->id);
        line->set_margin_start(16);
        tile->pack_start(*line, false, false);
    }
    return tile;
}

Gtk::Widget* MeasurementLinksSection::pendingTile(const MeasurementBatchChange& change) {
    const auto key = change.key();
    auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    tile->set_name("measurement_pending_" + key);
    tile->pack_start(*plainLabel("🔗", "measurement_pending_icon"), false, false);
    auto* name = plainLabel(change.lineItemName, "measurement_pending_name");
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    tile->pack_start(*name, true, true);
    tile->pack_start(*stagedChip("Links on update", key, "measurement_chip_staged"), false, false);
    return tile;
}

MeasurementTotalsFooter::MeasurementTotalsFooter(const std::vector<AssessmentMeasurementListItem>& measurements)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
    set_name("measurement_totals");
    const auto totals = measurementTotals(measurements);
    if (totals.empty()) return;
    auto* tiles = Gtk::manage(new Gtk::FlowBox());
    tiles->set_selection_mode(Gtk::SELECTION_NONE);
    tiles->set_column_spacing(8);
    tiles->set_row_spacing(8);
    bool any = false;
    if (totals.area != 0) {
        tiles->add(*totalTile("AREAS", {formatQuantity(totals.area) + " m2"}, nullptr));
        any = true;
    }
    if (totals.length != 0) {
        tiles->add(*totalTile("LENGTHS", {formatQuantity(totals.length) + " m"}, nullptr));
        any = true;
    }
    if (!totals.counts.empty()) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < totals.counts.size() && i < 3; ++i) lines.push_back(countTotalLine(totals.counts[i]));
        Gtk::Widget* more = nullptr;
        if (totals.counts.size() > 3) {
            std::string tooltip;
            for (std::size_t i = 3; i < totals.counts.size(); ++i) {
                if (!tooltip.empty()) tooltip += '\n';
                tooltip += countTotalLine(totals.counts[i]);
            }
            auto* label = plainLabel("+" + std::to_string(totals.counts.size() - 3) + " more",
                                     "measurement_totals_more_counts");
            label->set_tooltip_text(tooltip);
            auto* button = Gtk::manage(new Gtk::Button());
            button->set_name("measurement_count_breakdown");
            button->set_relief(Gtk::RELIEF_NONE);
            button->add(*label);
            // The dialog lists a copy taken now, so it stays still while shown.
            button->signal_clicked().connect([button, counts = sortedCountTotals(totals.counts)] {
                auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
                for (const auto& count : counts) {
                    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
                    row->pack_start(*plainLabel(count.label, "measurement_count_kind"), true, true);
                    row->pack_end(*plainLabel(formatQuantity(count.total), "measurement_count_total"), false, false);
                    list->pack_start(*row, false, false);
                }
                (void)PaneDialog::show(*button, {.title = "Counts by kind", .body = list, .maxWidth = 520,
                                                 .scrollBody = true});
            });
            more = button;
        }
        tiles->add(*totalTile("COUNT", lines, more));
        any = true;
    }
    if (any) pack_start(*tiles, false, false);
    if (const auto line = totals.untotalledLine()) {
        auto* untotalled = plainLabel(*line, "measurement_totals_untotalled");
        untotalled->get_style_context()->add_class("dim-label");
        pack_start(*untotalled, false, false);
    }
    show_all_children();
}

MeasurementTotalsFooter::~MeasurementTotalsFooter() = default;

}  // namespace quillory
