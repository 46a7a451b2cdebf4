#include "app/screens/assessments/tender/widgets/takeoff_schedule_panel.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/component_properties_card.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/services/api/assessment_files_api.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/draw_preset_provider.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/utils/error_text.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <cstdio>

namespace quillory {

struct TakeoffSchedulePanel::Row {
    enum class Kind { summary, selectedItem, sectionPicks, layer, takeoff, mark };
    Kind kind = Kind::summary;
    std::size_t layer = 0;
    std::size_t takeoff = 0;
    // A mark row's mark: a takeoff of one mark, or one mark of an open takeoff.
    const TakeoffScheduleMark* mark = nullptr;
    bool separated = false;
    bool last = false;
    engine::ui::RowKey key;
};

namespace {

constexpr char32_t kWarningGlyph = 0xE193;  // triangle-alert
constexpr char32_t kRepeatGlyph = 0xE146;   // repeat

Gtk::Label* plainText(const std::string& text, const std::string& name = "") {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);  // names from the service are never markup
    label->set_xalign(0);
    if (!name.empty()) label->set_name(name);
    return label;
}

Gtk::Button* iconButton(const std::string& glyph, const std::string& name, const std::string& tooltip) {
    auto* button = Gtk::manage(new Gtk::Button(glyph));
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    return button;
}

Gtk::Widget* centred(Gtk::Widget* child) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_vexpand(true);
    box->pack_start(*child, false, false);
    return box;
}

// A row that calls back on a primary tap.
Gtk::EventBox* tappable(Gtk::Widget* child, const std::string& name, bool enabled, std::function<void()> onTap) {
    auto* box = Gtk::manage(new Gtk::EventBox());
    box->set_name(name);
    box->add(*child);
    box->set_sensitive(true);
    if (enabled) {
        box->add_events(Gdk::BUTTON_RELEASE_MASK);
        box->signal_button_release_event().connect([box, onTap = std::move(onTap)](GdkEventButton* event) {
            if (event->button != 1) return false;
            // A release that a button inside the row handled is that button's.
            for (GtkWidget* w = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
                 w && w != GTK_WIDGET(box->gobj()); w = gtk_widget_get_parent(w)) {
                if (GTK_IS_BUTTON(w)) return false;
            }
            onTap();
            return true;
        });
    }
    return box;
}

// Gives widget its own look; a provider of its own reaches it alone.
// Providers are kept by their text: a schedule repeats a few colours over many cards.
void styleOnly(Gtk::Widget& widget, const std::string& css) {
    static std::map<std::string, Glib::RefPtr<Gtk::CssProvider>> providers;
    auto& provider = providers[css];
    if (!provider) {
        provider = Gtk::CssProvider::create();
        provider->load_from_data(css);
    }
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

std::string cssColour(std::uint32_t argb, double alpha) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "rgba(%u,%u,%u,%.2f)", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                  alpha);
    return buffer;
}

const vondi::ColorScheme& schemeOf(const Gtk::Widget& widget) { return vondi::appThemeOf(widget).colorScheme; }

// A row of the selection set: the primary container at half strength.
void tintSelected(Gtk::Widget& row) {
    row.get_style_context()->add_class("takeoff-row-selected");
    styleOnly(row, "* { background-color: " + cssColour(schemeOf(row).primaryContainer, 0.5) + "; }");
}

vondi::Argb repeatColour(const vondi::ColorScheme& scheme) {
    return scheme.tertiary != 0 ? scheme.tertiary : scheme.secondary;
}

Gtk::Label* inkedGlyph(const std::string& glyph, vondi::Argb colour, const std::string& name = "") {
    auto* label = plainText(glyph, name);
    vondi::setDocInk(*label, colour);
    return label;
}

bool sectionEditable(const TakeoffScheduleMark& mark) {
    return !mark.id.empty() && mark.component && mark.component->kind == "wall" && mark.component->section;
}
bool propertiesEditable(const TakeoffScheduleMark& mark) { return !mark.id.empty() && mark.component.has_value(); }
bool drawable(const TakeoffScheduleMark& mark) {
    return scheduleDrawKind(mark).has_value() && !mark.lineItemIds.empty();
}
bool hasFactRows(const TakeoffScheduleMark& mark) {
    if (!mark.component) return false;
    return (mark.component->section && !mark.component->section->basis.empty()) ||
           (mark.component->z && !mark.component->z->basis.empty());
}

vondi::LineItemPtr groupWalk(const vondi::LineItemPtr& item, const vondi::LineItemPtr& parent,
                             const std::set<std::string>& ids) {
    if (!item) return nullptr;
    if (ids.count(item->id)) return item->childLineItems.empty() ? parent : item;
    for (const auto& child : item->childLineItems) {
        if (auto found = groupWalk(child, item, ids)) return found;
    }
    return nullptr;
}

}  // namespace










vondi::LineItemPtr scheduleGroupOf(const std::vector<vondi::LineItemPtr>& topLevel, const std::set<std::string>& ids) {
    for (const auto& item : topLevel) {
        if (auto found = groupWalk(item, nullptr, ids)) return found;
    }
    return nullptr;
}


void focusTakeoffMark(engine::Ref ref, TakeoffOverlayScope scope, TakeoffScheduleMark mark, std::set<std::string> ids) {
    ref.read(takeoffOverlayVisibilityProvider(scope).notifier())->toggleFocus(ids);
    const TakeoffOverlayVisibility& now = ref.read(takeoffOverlayVisibilityProvider(scope));
    auto controller = ref.read(tenderAssessmentControllerProvider(scope.assessmentId).notifier());
    if (now.focusedOverlayIds.empty()) {
        controller->clearHighlightedAnnotations();
        return;
    }
    vondi::MeasurementRef reference(mark.id);
    reference.pageNumber = mark.page;
    reference.fileId = scope.fileId;
    controller->jumpToMeasurement(reference, ids);
}

// ---------------------------------------------------------------------------

TakeoffSchedulePanel::TakeoffSchedulePanel(engine::Ref ref, TakeoffSchedulePanelInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("takeoff_schedule_panel");
    set_vexpand(true);
    // Colours come from the app theme: a new theme redraws the rows on the next idle.
    themeFollow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData&) {
        if (!content_) return;
        Glib::signal_idle().connect_once([alive = std::weak_ptr<bool>(alive_), this] {
            if (auto a = alive.lock(); a && *a && get_parent()) render_();
        });
    });
}

TakeoffSchedulePanel::~TakeoffSchedulePanel() { *alive_ = false; }

void TakeoffSchedulePanel::setInputs(TakeoffSchedulePanelInputs inputs) {
    inputs_ = std::move(inputs);
    render_();
}

void TakeoffSchedulePanel::onMount() {
    listen(selectedLineItemIdProvider(inputs_.assessmentId),
           [this](const std::optional<std::string>& id) {
               selectedLineItemId_ = id;
               render_();
           },
           {.fireImmediately = true});
    listen(measurementVersionProvider, [this](const auto&) { load_(); });
    load_();
}

void TakeoffSchedulePanel::load_() { spawn(loadOnce_(++loadGeneration_)); }

engine::Future<void> TakeoffSchedulePanel::loadOnce_(std::uint64_t generation) {
    const bool hadSchedule = schedule_.has_value();
    if (!hadSchedule) {
        loading_ = true;
        error_.reset();
        render_();
    }
    std::exception_ptr failure;
    TakeoffSchedule schedule;
    try {
        auto http = co_await ref().read(vondi::httpClientProvider.future());
        schedule = co_await AssessmentFilesApi(std::move(http)).fetchTakeoffSchedule(inputs_.assessmentId,
                                                                                      inputs_.fileId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        vondi::logError("TakeoffSchedulePanel: could not read the take-off: " + vondi::errorText(failure));
        if (generation != loadGeneration_ || hadSchedule) co_return;
        error_ = "Could not read the take-off on this drawing.";
        loading_ = false;
        render_();
        co_return;
    }
    if (generation != loadGeneration_) co_return;
    schedule_ = std::move(schedule);
    loading_ = false;
    error_.reset();
    std::set<std::string> kept;
    for (const std::string& id : sectionPicks_) {
        if (const auto* mark = schedule_->markById(id); mark && sectionEditable(*mark)) kept.insert(id);
    }
    sectionPicks_ = std::move(kept);
    render_();
}

std::set<std::string> TakeoffSchedulePanel::pieceIds_(const std::vector<const TakeoffScheduleMark*>& marks) const {
    std::set<std::string> ids;
    for (const auto* mark : marks) {
        for (const auto* piece : schedule_->samePiece(*mark)) {
            if (!piece->id.empty()) ids.insert(piece->id);
        }
    }
    return ids;
}

namespace {

constexpr const char* kRowKeyData = "takeoff-schedule-row-key";

void tagRow(Gtk::Widget& widget, const std::string& key) {
    g_object_set_data_full(G_OBJECT(widget.gobj()), kRowKeyData, g_strdup(key.c_str()), g_free);
}

bool rowTagged(Gtk::Widget& widget, const std::string& key) {
    const auto* tag = static_cast<const char*>(g_object_get_data(G_OBJECT(widget.gobj()), kRowKeyData));
    return tag && key == tag;
}

}  // namespace

void TakeoffSchedulePanel::render_() {
    ++generation_;
    const bool listed = !loading_ && !error_ && schedule_ && schedule_->marks != 0;
    if (!listed || !list_) {
        if (list_) list_->setRows(std::vector<engine::ui::RowKey>{});
        list_ = nullptr;
        rows_.clear();
        takeoffs_.clear();
        if (content_) {
            remove(*content_);
            engine::ui::destroyOnIdle(*content_);
            content_ = nullptr;
        }
    }
    if (listed) {
        selected_ = selectedLineItemId_ ? schedule_->marksForLineItem(*selectedLineItemId_)
                                        : std::vector<const TakeoffScheduleMark*>{};
        selection_.clear();
        for (const auto* mark : selected_) selection_.insert(mark->id);
        takeoffs_.clear();
        for (const TakeoffScheduleLayer& layer : schedule_->layers) takeoffs_.push_back(layer.takeoffs());
        if (!list_) {
            // Rows kept by key come back as they were when a fold or a scroll brings them in again.
            list_ = Gtk::manage(new engine::ui::VirtualList(ref(), [this](std::size_t index) { return buildRow_(index); },
                                                            {.estimatedRowHeight = 36, .margin = 300, .keptRows = 120}));
            list_->setRecycler([this](Gtk::Widget& widget, std::size_t index) {
                return index < rows_.size() && rowTagged(widget, rows_[index].key);
            });
            auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
            scroller->set_name("takeoff_schedule_list");
            scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroller->set_vexpand(true);
            scroller->add(*list_);
            content_ = scroller;
            pack_start(*scroller, true, true);
            scroller->show_all();
        }
        layoutRows_();
        return;
    }
    Gtk::Widget* body = nullptr;
    if (loading_) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("takeoff_schedule_loading");
        spinner->start();
        body = centred(spinner);
    } else if (error_) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        box->pack_start(*plainText(*error_, "takeoff_schedule_error"), false, false);
        auto* retry = Gtk::manage(new Gtk::Button("Try again"));
        retry->set_name("takeoff_schedule_retry");
        retry->signal_clicked().connect([this] { load_(); });
        box->pack_start(*retry, false, false);
        body = centred(box);
    } else {
        body = centred(plainText("Nothing has been measured on this drawing yet.", "takeoff_schedule_empty"));
    }
    content_ = body;
    pack_start(*body, true, true);
    show_all();
}

void TakeoffSchedulePanel::layoutRows_() {
    rows_.clear();
    const std::string gen = std::to_string(generation_) + ":";
    const auto add = [this](Row row) { rows_.push_back(std::move(row)); };
    add({.kind = Row::Kind::summary, .key = gen + "summary"});
    if (selectedLineItemId_) add({.kind = Row::Kind::selectedItem, .key = gen + "selected"});
    if (!sectionPicks_.empty()) add({.kind = Row::Kind::sectionPicks, .key = gen + "picks"});
    for (std::size_t l = 0; l < schedule_->layers.size(); ++l) {
        const TakeoffScheduleLayer& layer = schedule_->layers[l];
        const bool folded = isFolded_(layer);
        // Only the folded or open header changes with a fold; the other layers' rows keep their keys.
        const std::string prefix = gen + "L" + std::to_string(l);
        add({.kind = Row::Kind::layer, .layer = l, .key = prefix + (folded ? ":folded" : ":open")});
        if (folded) continue;
        const std::size_t firstBody = rows_.size();
        const auto& takeoffs = takeoffs_[l];
        for (std::size_t t = 0; t < takeoffs.size(); ++t) {
            const auto& takeoff = takeoffs[t];
            const std::string key = prefix + ":T" + std::to_string(t);
            if (takeoff.size() == 1) {
                add({.kind = Row::Kind::mark, .layer = l, .takeoff = t, .mark = takeoff[0], .separated = t > 0,
                     .key = key});
                continue;
            }
            add({.kind = Row::Kind::takeoff, .layer = l, .takeoff = t, .separated = t > 0, .key = key});
            if (!expandedTakeoffs_.count(takeoff.front()->takeoffKey())) continue;
            for (std::size_t m = 0; m < takeoff.size(); ++m) {
                add({.kind = Row::Kind::mark, .layer = l, .takeoff = t, .mark = takeoff[m],
                     .key = key + ":M" + std::to_string(m)});
            }
        }
        if (rows_.size() > firstBody) rows_.back().last = true;
    }
    std::vector<engine::ui::RowKey> keys;
    keys.reserve(rows_.size());
    for (const Row& row : rows_) keys.push_back(row.key);
    list_->setRows(std::move(keys));
}

Gtk::Widget* TakeoffSchedulePanel::buildRow_(std::size_t index) {
    const Row& row = rows_.at(index);
    Gtk::Widget* widget = nullptr;
    switch (row.kind) {
    case Row::Kind::summary:
        widget = summary_();
        widget->set_margin_top(12);
        widget->set_margin_bottom(4);
        break;
    case Row::Kind::selectedItem: widget = selectedItem_(selected_); break;
    case Row::Kind::sectionPicks: widget = sectionPickBar_(); break;
    case Row::Kind::layer: {
        const TakeoffScheduleLayer& layer = schedule_->layers[row.layer];
        widget = layer_(layer, selection_);
        // Cards stand apart; a folded card is all of its layer.
        widget->set_margin_top(4);
        if (isFolded_(layer) || takeoffs_[row.layer].empty()) widget->set_margin_bottom(4);
        break;
    }
    case Row::Kind::takeoff: {
        const TakeoffScheduleLayer& layer = schedule_->layers[row.layer];
        widget = inLayer_(takeoffRow_(takeoffs_[row.layer][row.takeoff], inputs_.hiddenLayers.contains(layer.name),
                                      selection_),
                          layer, row.separated, row.last);
        break;
    }
    case Row::Kind::mark: {
        const TakeoffScheduleLayer& layer = schedule_->layers[row.layer];
        const bool lone = takeoffs_[row.layer][row.takeoff].size() == 1;
        Gtk::Widget* mark = markRow_(*row.mark, inputs_.hiddenLayers.contains(layer.name),
                                     selection_.count(row.mark->id) > 0, lone);
        if (!lone) mark->set_margin_start(24);
        widget = inLayer_(mark, layer, row.separated, row.last);
        break;
    }
    }
    if (row.kind != Row::Kind::layer && row.kind != Row::Kind::takeoff && row.kind != Row::Kind::mark) {
        widget->set_margin_start(8);
        widget->set_margin_end(8);
        if (row.kind != Row::Kind::summary) {
            widget->set_margin_top(4);
            widget->set_margin_bottom(4);
        }
    }
    tagRow(*widget, row.key);
    return widget;
}

Gtk::Widget* TakeoffSchedulePanel::inLayer_(Gtk::Widget* row, const TakeoffScheduleLayer& layer, bool separated,
                                            bool last) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    box->set_margin_start(8);
    box->set_margin_end(8);
    if (last) box->set_margin_bottom(4);
    const vondi::Argb colour = scheduleSwatchColour(layer.colour).value_or(schemeOf(*this).outline);
    styleOnly(*box, "box { border-left: 3px solid " + cssColour(colour, 1) + "; }");
    if (separated) box->pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    box->pack_start(*row, false, false);
    return box;
}

Gtk::Widget* TakeoffSchedulePanel::summary_() {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    row->set_name("takeoff_schedule_summary");
    const TakeoffSchedule& s = *schedule_;
    auto pill = [row](std::string text, PaneTone tone, std::optional<std::string> tip, const std::string& name,
                      char32_t icon = 0) {
        auto* p = Gtk::manage(new TonePill(std::move(text), tone, icon, std::move(tip)));
        p->set_name(name);
        row->pack_start(*p, false, false);
    };
    pill(countedNoun(s.marks, "measurement", "measurements"), PaneTone::neutral, std::nullopt, "takeoff_schedule_marks");
    pill(countedNoun(static_cast<std::int64_t>(s.pages.size()), "sheet", "sheets"), PaneTone::neutral, std::nullopt,
         "takeoff_schedule_sheets");
    if (s.disputed > 0) {
        pill(std::to_string(s.disputed) + " to check", PaneTone::danger,
             std::to_string(s.disputed) + " to check against the drawing", "takeoff_schedule_disputed", kWarningGlyph);
    }
    if (s.repeated > 0) {
        pill(std::to_string(s.repeated) + " measured twice", PaneTone::primary,
             std::to_string(s.repeated) + " measured twice — the totals count that ground more than once",
             "takeoff_schedule_repeated", kRepeatGlyph);
    }
    return row;
}

Gtk::Widget* TakeoffSchedulePanel::selectedItem_(const std::vector<const TakeoffScheduleMark*>& marks) {
    std::vector<Gtk::Widget*> actions;
    if (!marks.empty()) {
        auto* show = Gtk::manage(new Gtk::Button("Show on the drawing"));
        show->set_name("takeoff_schedule_show_selected_item");
        const TakeoffScheduleMark first = *selectedItemFocus(marks);
        std::set<std::string> ids;
        for (const auto* mark : marks) {
            if (!mark->id.empty()) ids.insert(mark->id);
        }
        show->signal_clicked().connect([this, first, ids] {
            // The focus re-renders the rows, this handler's button among them: nothing captured is read after it.
            if (auto focus = inputs_.onFocusMark) focus(TakeoffScheduleMark(first), std::set<std::string>(ids));
        });
        actions.push_back(show);
    }
    auto* banner = Gtk::manage(new PaneBanner({.message = selectedItemText(marks),
                                               .tone = marks.empty() ? PaneTone::neutral : PaneTone::primary,
                                               .actions = actions}));
    banner->set_name("takeoff_schedule_selected_item");
    return banner;
}

Gtk::Widget* TakeoffSchedulePanel::sectionPickBar_() {
    std::vector<TakeoffScheduleMark> picked;
    for (const auto& layer : schedule_->layers) {
        for (const auto& mark : layer.marks) {
            if (sectionPicks_.count(mark.id)) picked.push_back(mark);
        }
    }
    auto* clear = Gtk::manage(new Gtk::Button("Clear"));
    clear->set_name("takeoff_schedule_section_picks_clear");
    clear->signal_clicked().connect([this] {
        sectionPicks_.clear();
        render_();
    });
    auto* edit = Gtk::manage(new Gtk::Button("Set thickness"));
    edit->set_name("takeoff_schedule_section_picks_edit");
    edit->set_sensitive(!saving_);
    edit->signal_clicked().connect([this, picked] { editProperties_(picked); });
    const std::int64_t n = static_cast<std::int64_t>(picked.size());
    auto* banner = Gtk::manage(new PaneBanner(
        {.message = countedNoun(n, "wall", "walls") + " selected", .tone = PaneTone::primary, .actions = {clear, edit}}));
    banner->set_name("takeoff_schedule_section_picks");
    return banner;
}

// A fold changes the rows of the layers of that name alone: the rest of a long schedule stays as built.
void TakeoffSchedulePanel::refoldLayers_(const std::string&) {
    if (!list_ || !schedule_) return render_();
    layoutRows_();
}

bool TakeoffSchedulePanel::isFolded_(const TakeoffScheduleLayer& layer) const {
    if (auto it = foldOverrides_.find(layer.name); it != foldOverrides_.end()) return it->second;
    return takeoffCount_(layer) > 6;
}

std::size_t TakeoffSchedulePanel::takeoffCount_(const TakeoffScheduleLayer& layer) const {
    // The shown schedule's layers have their takeoffs grouped once per render.
    if (schedule_ && takeoffs_.size() == schedule_->layers.size() && !schedule_->layers.empty()) {
        const TakeoffScheduleLayer* first = schedule_->layers.data();
        const std::less<const TakeoffScheduleLayer*> before;
        if (!before(&layer, first) && before(&layer, first + schedule_->layers.size())) {
            return takeoffs_[static_cast<std::size_t>(&layer - first)].size();
        }
    }
    return layer.takeoffs().size();
}

Gtk::Widget* TakeoffSchedulePanel::layer_(const TakeoffScheduleLayer& layer, const std::set<std::string>& selection) {
    const bool hidden = inputs_.hiddenLayers.contains(layer.name);
    const bool folded = isFolded_(layer);
    const std::size_t takeoffs = takeoffCount_(layer);
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    card->set_name("takeoff_schedule_layer_" + layer.name);
    card->set_margin_start(8);
    card->set_margin_end(8);
    card->get_style_context()->add_class("takeoff-layer-card");
    const bool highlighted =
        folded && std::any_of(layer.marks.begin(), layer.marks.end(),
                              [&](const TakeoffScheduleMark& m) { return selection.count(m.id) > 0; });
    if (highlighted) card->get_style_context()->add_class("takeoff-layer-highlighted");
    const vondi::ColorScheme& scheme = schemeOf(*this);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    header->pack_start(*plainText(folded ? "▸" : "▾"), false, false);
    const vondi::Argb colour = scheduleSwatchColour(layer.colour).value_or(scheme.outline);
    const std::string accent = "border-left: 3px solid " + cssColour(colour, 1) + ";";
    styleOnly(*card, highlighted ? "box { background-color: " + cssColour(scheme.primaryContainer, 1) +
                                       "; border: 2px solid " + cssColour(scheme.primary, 1) + "; " + accent + " }"
                                 : "box { " + accent + " }");
    header->pack_start(*Gtk::manage(new PaneSwatch(colour, 12)), false, false);
    auto* name = plainText(layer.name, "takeoff_schedule_layer_name_" + layer.name);
    if (hidden) name->get_style_context()->add_class("dim-label");
    header->pack_start(*name, false, false);
    header->pack_start(*plainText(std::to_string(takeoffs)), false, false);
    auto* totals = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    for (std::size_t i = 0; i < layer.totals.size(); ++i) {
        const auto& total = layer.totals[i];
        auto* pill = Gtk::manage(new TonePill(formatScheduleValue(total.value) + " " + total.unit, PaneTone::neutral));
        pill->set_name("takeoff_schedule_layer_total_" + layer.name + "_" + std::to_string(i));
        totals->pack_start(*pill, false, false);
    }
    header->pack_end(*totals, false, false);
    auto* fold = tappable(header, "takeoff_schedule_layer_fold_" + layer.name, true, [this, name = layer.name, folded] {
        foldOverrides_[name] = !folded;
        refoldLayers_(name);
    });
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    styleOnly(*top, "box { background-color: " + cssColour(colour, 0.08) + "; }");
    top->pack_start(*fold, true, true);
    auto* eye = iconButton(hidden ? "◌" : "◉", "takeoff_schedule_layer_visibility_" + layer.name,
                           hidden ? "Show the layer" : "Hide the layer");
    eye->signal_clicked().connect([this, name = layer.name] {
        if (inputs_.onToggleLayer) inputs_.onToggleLayer(name);
    });
    top->pack_start(*eye, false, false);
    card->pack_start(*top, false, false);
    return card;
}

Gtk::Widget* TakeoffSchedulePanel::takeoffRow_(const std::vector<const TakeoffScheduleMark*>& marks, bool layerHidden,
                                               const std::set<std::string>& selection) {
    const TakeoffScheduleMark& head = *marks.front();
    std::set<std::string> ids;
    bool allHidden = true;
    bool repeats = false;
    bool inSelection = false;
    int disputed = 0;
    for (const auto* mark : marks) {
        if (!mark->id.empty()) ids.insert(mark->id);
        allHidden = allHidden && scheduleMarkHidden(*mark, layerHidden, inputs_);
        repeats = repeats || !mark->repeats.empty();
        disputed += mark->disputed ? 1 : 0;
        inSelection = inSelection || selection.count(mark->id) > 0;
    }
    const std::string key = head.takeoffKey();
    const bool open = expandedTakeoffs_.count(key) > 0;

    auto* outer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    row->set_border_width(4);
    row->pack_start(*Gtk::manage(new TonePill("p" + std::to_string(head.page), PaneTone::neutral, 0, std::nullopt, true)),
                    false, false);
    auto* name = plainText(head.takeoff);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*name, true, true);
    auto* toggle = Gtk::manage(new Gtk::Button(std::to_string(marks.size()) + " marks " + (open ? "▾" : "▸")));
    toggle->set_name("takeoff_schedule_takeoff_marks_" + head.id);
    toggle->set_relief(Gtk::RELIEF_NONE);
    toggle->signal_clicked().connect([this, key, open] {
        if (open) {
            expandedTakeoffs_.erase(key);
        } else {
            expandedTakeoffs_.insert(key);
        }
        render_();
    });
    row->pack_start(*toggle, false, false);
    if (repeats) {
        auto* icon = inkedGlyph("↻", repeatColour(schemeOf(*this)));
        icon->set_tooltip_text("Some of these marks measure ground another mark already measures; open the marks to see which");
        row->pack_start(*icon, false, false);
    }
    if (disputed > 0) {
        auto* icon = inkedGlyph("⚠", schemeOf(*this).error);
        icon->set_tooltip_text(std::to_string(disputed) + " of these marks and the drawing under them do not agree");
        row->pack_start(*icon, false, false);
    }
    row->pack_start(*plainText(head.quantity), false, false);
    auto* eye = iconButton(allHidden ? "◌" : "◉", "takeoff_schedule_takeoff_visibility_" + head.id,
                           allHidden ? "Show on the drawing" : "Hide on the drawing");
    eye->set_sensitive(!ids.empty());
    eye->signal_clicked().connect([this, ids, allHidden] {
        for (const std::string& id : ids) {
            if (inputs_.onToggleMark) inputs_.onToggleMark(id, allHidden);
        }
    });
    row->pack_start(*eye, false, false);
    if (allHidden) row->set_opacity(0.45);
    const TakeoffScheduleMark first = head;
    const std::set<std::string> focus = pieceIds_(marks);
    auto* tap = tappable(row, "takeoff_schedule_takeoff_" + head.id, !ids.empty(), [this, first, focus] {
        if (auto onFocus = inputs_.onFocusMark) onFocus(TakeoffScheduleMark(first), std::set<std::string>(focus));
    });
    if (inSelection) tintSelected(*tap);
    outer->pack_start(*tap, false, false);
    return outer;
}

Gtk::Widget* TakeoffSchedulePanel::markRow_(const TakeoffScheduleMark& mark, bool layerHidden, bool inSelection,
                                            bool showQuantity) {
    const bool hidden = scheduleMarkHidden(mark, layerHidden, inputs_);
    const bool open = expandedMarkId_ == mark.id && !mark.id.empty();
    const bool hasDetails = !mark.derived.empty() || hasFactRows(mark);
    auto* outer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    row->set_border_width(4);
    if (sectionEditable(mark)) {
        auto* pick = Gtk::manage(new Gtk::CheckButton());
        pick->set_name("takeoff_schedule_section_pick_" + mark.id);
        pick->set_active(sectionPicks_.count(mark.id) > 0);
        pick->signal_toggled().connect([this, pick, id = mark.id] {
            if (pick->get_active()) {
                sectionPicks_.insert(id);
            } else {
                sectionPicks_.erase(id);
            }
            Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
                if (auto a = alive.lock(); a && *a) render_();
            });
        });
        row->pack_start(*pick, false, false);
    }
    auto* page = Gtk::manage(new TonePill("p" + std::to_string(mark.page), PaneTone::neutral, 0, std::nullopt, true));
    auto* name = plainText(mark.name, "takeoff_schedule_mark_name_" + mark.id);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    if (hidden) {
        page->set_opacity(0.45);
        name->set_opacity(0.45);
    }
    row->pack_start(*page, false, false);
    row->pack_start(*name, true, true);
    if (hasDetails) {
        auto* chevron = plainText(open ? "▾" : "▸", "takeoff_schedule_mark_chevron_" + mark.id);
        chevron->set_tooltip_text(scheduleChevronTooltip(mark));
        row->pack_start(*chevron, false, false);
    }
    if (!mark.repeats.empty()) {
        auto* icon = inkedGlyph("↻", repeatColour(schemeOf(*this)), "takeoff_schedule_mark_repeats_" + mark.id);
        icon->set_tooltip_text(scheduleRepeatMessage(mark));
        row->pack_start(*icon, false, false);
    }
    if (mark.disputed) {
        auto* icon = inkedGlyph("⚠", schemeOf(*this).error, "takeoff_schedule_mark_disputed_" + mark.id);
        icon->set_tooltip_text(mark.disputeReason.empty() ? "This mark and the drawing under it do not agree"
                                                          : mark.disputeReason);
        row->pack_start(*icon, false, false);
        if (mark.hasRivalOutline()) {
            auto* compare = iconButton("⧉", "takeoff_schedule_compare_" + mark.id,
                                       "Show what the drawing closes here — " + formatScheduleValue(mark.drawingAreaM2) +
                                           " m² against this mark's " + mark.quantity);
            if (inputs_.comparedMarkId != mark.id) {
                compare->get_style_context()->add_class("dim-label");
            } else {
                compare->get_style_context()->add_class("takeoff-compared");
                vondi::setDocInk(*compare, schemeOf(*this).primary);
            }
            compare->signal_clicked().connect([this, mark] {
                if (inputs_.onCompareMark) inputs_.onCompareMark(mark);
            });
            row->pack_start(*compare, false, false);
        }
    }
    if (showQuantity) {
        auto* quantity = plainText(mark.quantity);
        if (hidden) quantity->set_opacity(0.45);
        row->pack_start(*quantity, false, false);
    }
    auto* eye = iconButton(hidden ? "◌" : "◉", "takeoff_schedule_mark_visibility_" + mark.id,
                           hidden ? "Show on the drawing" : "Hide on the drawing");
    eye->set_sensitive(!mark.id.empty());
    eye->signal_clicked().connect([this, id = mark.id, hidden] {
        if (inputs_.onToggleMark) inputs_.onToggleMark(id, hidden);
    });
    row->pack_start(*eye, false, false);
    if (propertiesEditable(mark)) {
        auto* properties = Gtk::manage(new Gtk::Button("Properties"));
        properties->set_name("takeoff_schedule_properties_" + mark.id);
        properties->set_sensitive(!saving_);
        properties->signal_clicked().connect([this, mark] { editProperties_({mark}); });
        row->pack_start(*properties, false, false);
    }
    if (drawable(mark)) {
        auto* draw = Gtk::manage(new Gtk::Button("Draw this"));
        draw->set_name("takeoff_schedule_draw_this_" + mark.id);
        draw->signal_clicked().connect([this, mark] { spawn(drawThis_(mark)); });
        row->pack_start(*draw, false, false);
    }
    auto* tap = tappable(row, "takeoff_schedule_mark_" + mark.id, !mark.id.empty(), [this, mark, open] {
        TakeoffSchedulePanel* self = this;
        const TakeoffScheduleMark target = mark;
        expandedMarkId_ = open ? std::nullopt : std::optional<std::string>(mark.id);
        const std::set<std::string> ids = pieceIds_({&target});
        if (auto focus = inputs_.onFocusMark) focus(target, ids);
        self->render_();
    });
    if (inSelection) tintSelected(*tap);
    outer->pack_start(*tap, false, false);
    if (open && hasDetails) outer->pack_start(*details_(mark), false, false);
    return outer;
}

Gtk::Widget* TakeoffSchedulePanel::details_(const TakeoffScheduleMark& mark) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    box->set_name("takeoff_schedule_details_" + mark.id);
    box->set_margin_start(48);
    box->set_margin_end(12);
    styleOnly(*box, "box { background-color: " + cssColour(schemeOf(*this).surfaceContainerLow, 1) + "; }");
    for (const TakeoffDerivedQuantity& q : mark.derived) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        row->set_name("takeoff_schedule_derived_" + q.id);
        auto* item = plainText(q.item);
        item->set_ellipsize(Pango::ELLIPSIZE_END);
        row->pack_start(*item, true, true);
        const bool measured = q.tier == "measured" || q.tier == "derived";
        row->pack_start(*Gtk::manage(new TonePill(q.tier, measured ? PaneTone::primary : PaneTone::danger)), false,
                        false);
        row->pack_start(*plainText(formatScheduleValue(q.value) + " " + q.unit), false, false);
        if (const std::string p = q.provenance(); !p.empty()) row->set_tooltip_text(p);
        box->pack_start(*row, false, false);
    }
    if (!mark.component) return box;
    const auto fact = [&](const std::string& kind, const std::string& label, const std::string& figure,
                          const std::string& basis, const std::string& reason, const std::string& witness,
                          bool editable, const std::string& editTip) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        column->set_name("takeoff_schedule_component_" + kind + "_" + mark.id);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        row->pack_start(*plainText(figure.empty() ? label : label + " " + figure,
                                   "takeoff_schedule_component_" + kind + "_" + mark.id + "_label"),
                        false, false);
        auto* pill = Gtk::manage(new TonePill(basis, basis == "assumed" ? PaneTone::danger : PaneTone::primary));
        pill->set_name("takeoff_schedule_component_" + kind + "_" + mark.id + "_basis");
        row->pack_start(*pill, false, false);
        if (editable && !saving_) {
            auto* edit = iconButton("✎", "takeoff_schedule_component_" + kind + "_" + mark.id + "_edit", editTip);
            edit->signal_clicked().connect([this, mark] { editProperties_({mark}); });
            row->pack_start(*edit, false, false);
        }
        column->pack_start(*row, false, false);
        const std::string note = !reason.empty() ? reason : witness;
        if (!note.empty()) {
            auto* under = plainText(note, "takeoff_schedule_component_" + kind + "_" + mark.id + "_note");
            under->get_style_context()->add_class("dim-label");
            column->pack_start(*under, false, false);
        }
        box->pack_start(*column, false, false);
    };
    const auto& c = *mark.component;
    if (c.section && !c.section->basis.empty()) {
        fact("section", "Section", scheduleSectionFigure(*c.section), c.section->basis, c.section->reason,
             c.section->witness, sectionEditable(mark), "Set the thickness");
    }
    if (c.z && !c.z->basis.empty()) {
        fact("height", "Height", scheduleHeightFigure(*c.z), c.z->basis, c.z->reason, c.z->witness,
             propertiesEditable(mark), "Set the height");
    }
    return box;
}

void TakeoffSchedulePanel::editProperties_(std::vector<TakeoffScheduleMark> marks) {
    auto alive = std::weak_ptr<bool>(alive_);
    auto onSaving = [this, alive](bool on) {
        if (auto a = alive.lock(); a && *a) {
            saving_ = on;
            render_();
        }
    };
    auto work = [](TakeoffSchedulePanel* panel, std::weak_ptr<bool> alive, std::vector<TakeoffScheduleMark> marks,
                   std::function<void(bool)> onSaving) -> engine::Future<void> {
        const bool saved = co_await editComponentProperties(WidgetHandle::ofView(*panel, panel->scopes()),
                                                            panel->containerRef(), panel->inputs_.assessmentId,
                                                            std::move(marks), std::move(onSaving));
        if (auto a = alive.lock(); saved && a && *a) {
            panel->sectionPicks_.clear();
            panel->render_();
        }
    };
    spawn(work(this, alive, std::move(marks), std::move(onSaving)));
}

engine::Future<void> TakeoffSchedulePanel::drawThis_(TakeoffScheduleMark mark) {
    const auto kind = scheduleDrawKind(mark);
    if (!kind) co_return;
    LineItemsGroupedData tree;
    try {
        tree = co_await ref().read(assessmentLineItemsProvider(inputs_.assessmentId).future());
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        vondi::logError("TakeoffSchedulePanel: could not read the line items: " + error);
        BuildContextExtensions::showErrorToast(*this, "Failed to load line items: " + error);
        co_return;
    }
    const std::set<std::string> ids(mark.lineItemIds.begin(), mark.lineItemIds.end());
    const vondi::LineItemPtr group = scheduleGroupOf(tree.allItems, ids);
    if (!group) {
        BuildContextExtensions::showWarningToast(*this,
                                                 mark.name + " is not priced under a group a new mark can be filed like");
        co_return;
    }
    MarkFiling filing;
    filing.mode = MarkFilingMode::likeSibling;
    filing.siblingId = group->id;
    filing.kind = *kind;
    filing.placement = kind->defaultPlacement();
    ArmedFiling armed{.filing = filing, .targetName = group->name.value_or("").empty() ? mark.name : *group->name};
    vondi::MeasurementRef reference("");
    reference.pageNumber = mark.page;
    reference.fileId = inputs_.fileId;
    ref().read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->jumpToMeasurement(reference);
    ref().read(drawPresetProvider(inputs_.assessmentId).notifier())->request(inputs_.fileId, armed);
}

// ---------------------------------------------------------------------------

DockedTakeoffSchedulePane::DockedTakeoffSchedulePane(engine::Ref ref, std::string assessmentId)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), assessmentId_(std::move(assessmentId)) {
    set_name("docked_takeoff_schedule_pane");
    set_vexpand(true);
}

TakeoffSchedulePanelInputs DockedTakeoffSchedulePane::inputsFor_(const std::string& fileId) const {
    const TakeoffOverlayScope scope{assessmentId_, fileId};
    const TakeoffOverlayVisibility& v = read(takeoffOverlayVisibilityProvider(scope));
    TakeoffSchedulePanelInputs in;
    in.assessmentId = assessmentId_;
    in.fileId = fileId;
    in.hiddenLayers = v.hiddenLayers;
    in.hiddenOverlayIds = v.hiddenOverlayIds;
    in.shownOverlayIds = v.shownOverlayIds;
    in.comparedMarkId = v.comparedMarkId;
    const engine::Ref ref = containerRef();
    in.onToggleLayer = [ref, scope](const std::string& name) {
        ref.read(takeoffOverlayVisibilityProvider(scope).notifier())->toggleLayer(name);
    };
    in.onToggleMark = [ref, scope](const std::string& id, bool hidden) {
        ref.read(takeoffOverlayVisibilityProvider(scope).notifier())->toggleOverlayIds({id}, hidden);
    };
    in.onFocusMark = [ref, scope](const TakeoffScheduleMark& mark, const std::set<std::string>& ids) {
        focusTakeoffMark(ref, scope, mark, ids);
    };
    in.onCompareMark = [ref, scope](const TakeoffScheduleMark& mark) {
        ref.read(takeoffOverlayVisibilityProvider(scope).notifier())->toggleCompared(mark.id);
    };
    return in;
}

void DockedTakeoffSchedulePane::showFile_(const std::string& fileId) {
    if (child_ && fileId == fileId_) return;
    fileId_ = fileId;
    visibility_.close();
    if (child_) {
        remove(*child_);
        engine::ui::destroyOnIdle(*child_);
        child_ = nullptr;
        panel_ = nullptr;
    }
    if (fileId.empty()) {
        auto* text = plainText("Select a file to see its take-off schedule.", "takeoff_schedule_no_file");
        child_ = centred(text);
    } else {
        panel_ = Gtk::manage(new TakeoffSchedulePanel(ref(), inputsFor_(fileId)));
        panel_->set_name("takeoff_schedule_pane_" + fileId);
        child_ = panel_;
        visibility_ = listen(takeoffOverlayVisibilityProvider(TakeoffOverlayScope{assessmentId_, fileId}),
                             [this](const auto&) {
                                 if (panel_) panel_->setInputs(inputsFor_(fileId_));
                             });
    }
    pack_start(*child_, true, true);
    show_all();
}

void DockedTakeoffSchedulePane::onMount() {
    listen(tenderAssessmentControllerProvider(assessmentId_),
           [this](const TenderAssessmentState& state) {
               showFile_(state.selectedFile ? state.selectedFile->id : std::string());
           },
           {.fireImmediately = true});
}

}  // namespace quillory
