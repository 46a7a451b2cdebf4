#include "app/screens/assessments/tender/widgets/assessment_measurements_panel.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/layer_chip_bar.h"
#include "app/screens/assessments/tender/widgets/measurement_layers.h"
#include "app/screens/assessments/tender/widgets/measurement_panel_figures.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/measurement_update_batch_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/services/providers/twin_highlight_provider.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <cstdio>

namespace quillory {

namespace {

// The list's offset of each assessment, for the run only: the pane comes back
// where it was when it is shown again.
const engine::StateProviderFamily<std::optional<double>, std::string> measurementPanelScrollProvider =
    engine::stateProviderFamily<std::string, std::optional<double>>(
        "measurementPanelScrollProvider", [](engine::Ref&, const std::string&) { return std::optional<double>(); });

// A list row's frame: it keeps what its content was built from, so that an
// update rebuilds only rows whose data changed, and the list it points into.
class MeasurementRowHolder : public Gtk::Box {
public:
    MeasurementRowHolder() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}
    std::string signature;
    std::shared_ptr<const std::vector<AssessmentMeasurementListItem>> keep;
};

std::string hexColour(std::uint32_t argb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", argb & 0xFFFFFFu);
    return text;
}

Gtk::Button* bannerButton(const std::string& label, const std::string& name, std::function<void()> onClick,
                          bool filled = false) {
    auto* button = Gtk::manage(new Gtk::Button(label));
    button->set_name(name);
    if (filled) button->get_style_context()->add_class("suggested-action");
    button->signal_clicked().connect(std::move(onClick));
    return button;
}

void clear(Gtk::Box& box) {
    for (auto* child : box.get_children()) box.remove(*child);
}

std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace

std::string AssessmentMeasurementsPanel::scrollStoreKey(const std::string& assessmentId) {
    return "assessment_measurements_" + assessmentId;
}

AssessmentMeasurementsPanel::AssessmentMeasurementsPanel(engine::Ref ref, AssessmentMeasurementsPanelInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("AssessmentMeasurementsPanel");
    set_hexpand(true);
    set_vexpand(true);

    header_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    header_->set_name("measurement_header");
    header_->set_border_width(8);
    selectorSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    header_->pack_start(*selectorSlot_, true, true);
    headerUpdateSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    header_->pack_start(*headerUpdateSlot_, false, false);
    auto* refresh = Gtk::manage(new Gtk::Button());
    refresh->set_name("measurement_refresh");
    refresh->set_tooltip_text("Refresh measurements");
    refresh->set_relief(Gtk::RELIEF_NONE);
    refresh->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("refresh", 18))));
    refresh->signal_clicked().connect([this] { this->ref().invalidate(assessmentMeasurementsProvider(inputs_.assessmentId)); });
    header_->pack_start(*refresh, false, false);
    pack_start(*header_, false, false);

    chips_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    chips_->set_name("measurement_chips");
    pack_start(*chips_, false, false);
    banners_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    banners_->set_name("measurement_banners");
    pack_start(*banners_, false, false);
    pack_start(*Gtk::manage(new Gtk::Separator()), false, false);

    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    body_->set_name("measurement_body");
    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_name("measurement_list_scroller");
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    list_ = Gtk::manage(new engine::ui::VirtualList(this->ref(), [this](std::size_t index) { return buildRow(index); },
                                                    {.estimatedRowHeight = 64}));
    list_->set_name("measurement_list");
    list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) { refreshRow(widget, index); });
    list_->onScrolled([this] { rememberScroll(); });
    scroller_->add(*list_);
    scroller_->set_no_show_all(true);
    body_->pack_start(*scroller_, true, true);
    pack_start(*body_, true, true);
    pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    footer_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    pack_start(*footer_, false, false);

    // Back where it was when the pane is shown again.
    signal_map().connect([this] {
        restoreOffset_ = read(measurementPanelScrollProvider(scrollStoreKey(inputs_.assessmentId)));
        restoreFrame_ = afterFrame([this] {
            if (auto offset = std::exchange(restoreOffset_, std::nullopt)) list_->scrollToOffset(*offset);
        });
    });
    show_all_children();
    // The scroller itself is shown only for a list.
    scroller_->show_all_children();
}

AssessmentMeasurementsPanel::~AssessmentMeasurementsPanel() { *aliveToken_ = false; }

void AssessmentMeasurementsPanel::onMount() {
    const std::string& id = inputs_.assessmentId;
    listen(assessmentMeasurementsProvider(id),
           [this](const engine::AsyncValue<std::vector<AssessmentMeasurementListItem>>& value) {
               if (const auto* list = value.valueOrNull()) {
                   measurements_ = std::make_shared<const std::vector<AssessmentMeasurementListItem>>(*list);
                   ++listGeneration_;
               }
               measurementsState_ = value.hasValue() ? 2 : value.hasError() ? 1 : 0;
               render();
           },
           {.fireImmediately = true});
    listen(tenderAssessmentControllerProvider(id).select(
               [](const TenderAssessmentState& state) { return viewerPageKey(state); }),
           [this](const std::optional<std::string>&) {
               pageChoice_.reset();
               render();
           });
    // Of the rest of the page's state the panel shows only the files' names.
    listen(tenderAssessmentControllerProvider(id).select([](const TenderAssessmentState& state) {
               std::vector<std::pair<std::string, std::optional<std::string>>> names;
               names.reserve(state.files.size());
               for (const auto& file : state.files) {
                   if (file) names.emplace_back(file->id, file->name);
               }
               return names;
           }),
           [this](const std::vector<std::pair<std::string, std::optional<std::string>>>&) { render(); });
    listen(twinHighlightProvider(id), [this](const TwinHighlight& highlight) {
        showLitRow(highlight);
        render();
    });
    listen(assessmentLineItemsProvider(id), [this](const engine::AsyncValue<LineItemsGroupedData>&) {
        ++lineItemsGeneration_;
        render();
    });
    listen(measurementUpdateBatchProvider(id), [this](const MeasurementBatchState& next) {
        if (!restageLinks(next)) render();
    });
    mountedOnce_ = true;
    render();
}

const std::vector<AssessmentMeasurementListItem>& AssessmentMeasurementsPanel::allMeasurements() const {
    static const std::vector<AssessmentMeasurementListItem> none;
    return measurements_ ? *measurements_ : none;
}

MeasurementUpdateBatchNotifier& AssessmentMeasurementsPanel::batch() const {
    return *read(measurementUpdateBatchProvider(inputs_.assessmentId).notifier());
}

void AssessmentMeasurementsPanel::toast(const std::string& text, bool error) {
    if (error)
        BuildContextExtensions::showErrorToast(*this, text);
    else
        BuildContextExtensions::showSuccessToast(*this, text);
}

void AssessmentMeasurementsPanel::render() {
    if (!mountedOnce_ || rendering_) return;
    rendering_ = true;
    const std::string& id = inputs_.assessmentId;
    const auto& controller = read(tenderAssessmentControllerProvider(id));
    const auto& tree = read(assessmentLineItemsProvider(id));
    lineItems_ = tree.hasValue() ? tree.value().allItems : std::vector<vondi::LineItemPtr>();
    batchState_ = read(measurementUpdateBatchProvider(id));
    derived_ = deriveMeasurementPanel({.assessmentId = id,
                                       .controller = &controller,
                                       .lineItems = &lineItems_,
                                       .batch = &batchState_,
                                       .measurements = &allMeasurements(),
                                       .pageChoice = pageChoice_,
                                       .litElsewherePageKey = litElsewherePageKey_,
                                       .collapsedLayers = &collapsedLayers_,
                                       .indexCache = &indexCache_,
                                       .lineItemsGeneration = lineItemsGeneration_,
                                       .measurementsGeneration = listGeneration_});
    followScopes();
    renderHeader();
    renderChips();
    renderBanners();
    renderBody();
    renderFooter();
    rendering_ = false;
}

// A staging or withdrawal changes what waits and the rows of its measurements;
// the sections, links and pending quantities stay as derived.
bool AssessmentMeasurementsPanel::restageLinks(const MeasurementBatchState& next) {
    if (!mountedOnce_ || rendering_ || next.skippedQuantities != batchState_.skippedQuantities) return false;
    std::set<std::string> before, after;
    for (const auto& change : batchState_.linkChanges) before.insert(change.key());
    for (const auto& change : next.linkChanges) after.insert(change.key());
    std::set<std::string> touched;
    for (const auto& change : batchState_.linkChanges)
        if (!after.count(change.key())) touched.insert(change.measurementId);
    for (const auto& change : next.linkChanges)
        if (!before.count(change.key())) touched.insert(change.measurementId);
    batchState_ = next;
    derived_.allChanges = batchState_.linkChanges;
    derived_.allChanges.insert(derived_.allChanges.end(), derived_.quantityChanges.begin(),
                               derived_.quantityChanges.end());
    rendering_ = true;
    renderHeader();
    renderBanners();
    rendering_ = false;
    const bool shown = std::any_of(touched.begin(), touched.end(), [this](const std::string& measurementId) {
        return list_->widgetFor(engine::ui::RowKey("m:" + measurementId)) != nullptr;
    });
    // The same keys: built rows compare their signatures and only changed ones are made again.
    if (shown) list_->setRows(list_->keys());
    return true;
}

void AssessmentMeasurementsPanel::followScopes() {
    std::set<TakeoffOverlayScope, TakeoffOverlayScopeLess> wanted(derived_.scopes.begin(), derived_.scopes.end());
    for (auto it = scopeListens_.begin(); it != scopeListens_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        it->second.close();
        it = scopeListens_.erase(it);
    }
    visibilityByScope_.clear();
    anyFocused_ = false;
    for (const auto& scope : derived_.scopes) {
        if (!scopeListens_.count(scope))
            scopeListens_.emplace(scope, listen(takeoffOverlayVisibilityProvider(scope),
                                                [this](const TakeoffOverlayVisibility&) { render(); }));
        const auto& visibility = read(takeoffOverlayVisibilityProvider(scope));
        if (!visibility.focusedOverlayIds.empty()) anyFocused_ = true;
        visibilityByScope_.emplace(scope, visibility);
    }
}

Gtk::Button* AssessmentMeasurementsPanel::updateButton() {
    const std::size_t n = derived_.allChanges.size();
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name("measurement_update");
    button->get_style_context()->add_class("suggested-action");
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    if (updating_) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("measurement_update_progress");
        spinner->set_size_request(14, 14);
        spinner->start();
        inner->pack_start(*spinner, false, false);
    } else {
        inner->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("update", 16))), false, false);
    }
    auto* label = Gtk::manage(new Gtk::Label(n > 0 ? "Update (" + std::to_string(n) + ")" : "Update"));
    label->set_name("measurement_update_label");
    inner->pack_start(*label, false, false);
    button->add(*inner);
    button->set_sensitive(!updating_ && n > 0);
    button->signal_clicked().connect([this] {
        if (updating_ || derived_.allChanges.empty()) return;
        spawn(runUpdate(derived_.allChanges, lineItems_));
    });
    return button;
}

void AssessmentMeasurementsPanel::renderHeader() {
    // The entries; a page turn only moves the choice among them.
    std::string signature;
    for (const auto& key : derived_.pageKeys) signature += "|" + key;
    for (const auto& [file, name] : derived_.fileNames) signature += "|" + file + "=" + name;
    if (signature == selectorSignature_ && selector_) {
        selector_->select(derived_.shown);
    } else if (selector_) {
        // A page turn onto a page without measurements adds its entry: the same drop-down takes the new list.
        selectorSignature_ = std::move(signature);
        selector_->setEntries(derived_.shown, derived_.pageKeys, derived_.fileNames);
    } else {
        selectorSignature_ = std::move(signature);
        clear(*selectorSlot_);
        auto* selector = Gtk::manage(new MeasurementPageSelector(
            ref(), derived_.shown, derived_.pageKeys, derived_.fileNames, [this](const std::string& key) {
                if (pageChoice_ == key || (!pageChoice_ && key == derived_.shown)) return;
                pageChoice_ = key;
                // Not from inside the drop-down's own signal: the selector is rebuilt.
                Glib::signal_idle().connect_once([this, alive = aliveToken_] {
                    if (*alive) render();
                });
            }));
        selectorSlot_->pack_start(*selector, true, true);
        selector->show_all();
        selector_ = selector;
    }
    // The update button is built again only when what it shows changes.
    const std::string update = std::to_string(derived_.allChanges.size()) + (updating_ ? "u" : "");
    if (update == headerUpdateSignature_) return;
    headerUpdateSignature_ = update;
    clear(*headerUpdateSlot_);
    if (derived_.allChanges.empty()) {
        auto* tip = Gtk::manage(new Gtk::EventBox());
        tip->set_name("measurement_update_tooltip");
        tip->set_tooltip_text("Nothing to update: no mark has changed a priced quantity or a link.");
        auto* button = updateButton();
        button->set_tooltip_text("Nothing to update: no mark has changed a priced quantity or a link.");
        tip->add(*button);
        headerUpdateSlot_->pack_start(*tip, false, false);
        tip->show_all();
    }
}

void AssessmentMeasurementsPanel::renderChips() {
    std::vector<LayerChipEntry> entries;
    std::string signature;
    if (!derived_.scopes.empty() && !derived_.sections.empty()) {
        for (const auto& section : derived_.sections) {
            LayerChipEntry entry{section.name, std::nullopt, static_cast<std::int64_t>(section.measurements.size())};
            if (auto colour = section.color()) entry.colour = hexColour(*colour);
            signature += entry.name + ":" + std::to_string(entry.count) + ":" + entry.colour.value_or("") + "|";
            entries.push_back(std::move(entry));
        }
        for (const auto& scope : derived_.scopes) signature += scope.fileId + ";";
    }
    if (signature == chipsSignature_) return;
    chipsSignature_ = signature;
    clear(*chips_);
    if (entries.empty()) return;
    auto* bar = Gtk::manage(new LayerChipBar(ref(), std::move(entries), derived_.scopes));
    chips_->pack_start(*bar, false, false);
    bar->show_all();
}

void AssessmentMeasurementsPanel::renderBanners() {
    std::string signature = std::to_string(selected_.size()) + "|" + (anyFocused_ ? "f" : "") + "|" +
                            (derived_.litElsewhere ? *litElsewherePageKey_ : "") + "|" +
                            std::to_string(derived_.allChanges.size()) + (updating_ ? "u" : "");
    for (const auto& [file, name] : derived_.fileNames) signature += "|" + file + "=" + name;
    if (signature == bannersSignature_) return;
    bannersSignature_ = signature;
    clear(*banners_);
    const auto add = [&](const std::string& key, const std::string& text, std::vector<Gtk::Widget*> actions) {
        auto* banner = Gtk::manage(new PaneBanner({.message = text, .tone = PaneTone::primary, .actions = actions}));
        banner->set_name(key);
        banners_->pack_start(*banner, false, false);
    };
    if (!selected_.empty()) {
        add("measurement_selection_line", std::to_string(selected_.size()) + " selected",
            {bannerButton("Clear", "measurement_selection_clear",
                          [this] {
                              selected_.clear();
                              render();
                          }),
             bannerButton("Move to layer…", "measurement_move_to_layer", [this] { spawn(moveSelectedToLayer()); },
                          true)});
    }
    if (anyFocused_) {
        add("measurement_focus_line", "Showing one mark",
            {bannerButton("Show all", "measurement_show_all", [this] { clearAllFocus(); })});
    }
    if (derived_.litElsewhere) {
        const std::string text = *litElsewherePageKey_ == "all"
                                     ? std::string("Picked in 3D: listed under All pages")
                                     : "Picked in 3D: on " + measurementPageLabel(*litElsewherePageKey_, derived_.fileNames);
        add("measurement_lit_elsewhere", text,
            {bannerButton("Go there", "measurement_lit_go_there", [this] { goToLitRow(); })});
    }
    if (!derived_.allChanges.empty()) {
        const std::size_t n = derived_.allChanges.size();
        const std::string text = n == 1 ? std::string("1 change waits to be sent")
                                        : std::to_string(n) + " changes wait to be sent";
        auto* discard = bannerButton("Discard", "measurement_batch_discard", [this] {
            if (updating_) return;
            std::vector<std::string> ids;
            for (const auto& change : derived_.quantityChanges) ids.push_back(change.lineItemId);
            batch().discard(ids);
        });
        discard->set_sensitive(!updating_);
        add("measurement_batch_line", text, {discard, updateButton()});
    }
    banners_->show_all();
}

const MeasurementLayerSection* AssessmentMeasurementsPanel::sectionNamed(const std::string& name) const {
    for (const auto& section : derived_.sections)
        if (section.name == name) return &section;
    return nullptr;
}

void AssessmentMeasurementsPanel::renderBody() {
    const auto& all = allMeasurements();
    std::string state;
    if (measurementsState_ == 2 || measurements_) {
        state = all.empty() ? "empty" : derived_.listed.empty() ? "nothing:" + std::to_string(all.size()) : "list";
    } else {
        state = measurementsState_ == 1 ? "error" : "loading";
    }
    if (state != bodySignature_) {
        bodySignature_ = state;
        if (bodyMessage_) {
            body_->remove(*bodyMessage_);
            bodyMessage_ = nullptr;
        }
        if (state == "loading") {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_name("measurement_loading");
            spinner->set_halign(Gtk::ALIGN_CENTER);
            spinner->set_valign(Gtk::ALIGN_CENTER);
            spinner->set_size_request(24, 24);
            spinner->start();
            bodyMessage_ = spinner;
        } else if (state == "error") {
            bodyMessage_ = measurementErrorState(
                [this] { ref().invalidate(assessmentMeasurementsProvider(inputs_.assessmentId)); });
        } else if (state == "empty") {
            bodyMessage_ = measurementEmptyState();
        } else if (state != "list") {
            bodyMessage_ = measurementNothingOnThisPage(static_cast<int>(all.size()), [this] {
                pageChoice_ = "all";
                render();
            });
        }
        if (bodyMessage_) {
            body_->pack_start(*bodyMessage_, true, true);
            bodyMessage_->show_all();
        }
        scroller_->set_visible(state == "list");
    }
    std::vector<std::string> keys;
    keys.reserve(derived_.listedRows.size());
    std::size_t section = 0;
    bool first = true;
    for (const auto& row : derived_.listedRows) {
        if (!row) {
            if (!first) ++section;
            first = false;
            keys.push_back("h:" + derived_.sections[section].name);
        } else {
            keys.push_back("m:" + *row);
        }
    }
    rowSections_.clear();
    rowSections_.reserve(keys.size());
    section = 0;
    first = true;
    for (const auto& row : derived_.listedRows) {
        if (!row) {
            if (!first) ++section;
            first = false;
        }
        rowSections_.push_back(section);
    }
    list_->setRows(keys);
}

void AssessmentMeasurementsPanel::renderFooter() {
    const std::string signature = std::to_string(listGeneration_) + "|" + derived_.shown + "|" +
                                  std::to_string(derived_.listed.size());
    if (signature == footerSignature_) return;
    footerSignature_ = signature;
    clear(*footer_);
    std::vector<AssessmentMeasurementListItem> listed;
    listed.reserve(derived_.listed.size());
    for (const auto* m : derived_.listed) listed.push_back(*m);
    auto* totals = Gtk::manage(new MeasurementTotalsFooter(ref(), listed));
    footer_->pack_start(*totals, false, false);
    totals->show_all();
}

const AssessmentMeasurementListItem* AssessmentMeasurementsPanel::rowMeasurement(std::size_t index) const {
    if (index >= derived_.listedRows.size() || !derived_.listedRows[index]) return nullptr;
    const auto& section = derived_.sections[rowSections_[index]];
    for (const auto* m : section.measurements)
        if (m->id == *derived_.listedRows[index]) return m;
    return nullptr;
}

std::string AssessmentMeasurementsPanel::rowSignature(std::size_t index) const {
    const auto& section = derived_.sections[rowSections_[index]];
    if (!derived_.listedRows[index]) {
        const auto colour = section.color();
        return "h|" + section.name + "|" + section.summary() + "|" + (colour ? hexColour(*colour) : "") + "|" +
               (collapsedLayers_.count(section.name) ? "c" : "o") + "|" +
               std::to_string(static_cast<int>(measurementLayerVisibility(section, inputs_.assessmentId,
                                                                          visibilityByScope_)));
    }
    const auto* m = rowMeasurement(index);
    if (!m) return "gone";
    std::string s = "m|" + m->id + "|" + m->label + "|" + numberText(m->value) + (m->hasValue ? "v" : "-") + "|" +
                    m->unit + "|" + m->layer.value_or("") + "|" + m->colour.value_or("") + "|" +
                    m->origin.value_or("") + "|" + m->status.value_or("") + "|" + (m->disputed ? "d" : "") +
                    m->disputeReason.value_or("") + "|" + m->method.value_or("") + "|" +
                    (m->primaryAnchor() ? "a" : "") + "|";
    for (const auto& id : m->lineItemIds) s += id + ",";
    for (const auto& id : m->markIds()) s += id + ";";
    const auto highlight = read(twinHighlightProvider(inputs_.assessmentId));
    s += highlight.hasMeasurement(m->id, m->markIds()) ? "|lit" : "|";
    s += measurementIsGhosted(*m, inputs_.assessmentId, visibilityByScope_) ? "g" : "";
    s += measurementIsFocused(*m, inputs_.assessmentId, visibilityByScope_) ? "f" : "";
    s += openLinks_.count(m->id) ? "o" : "";
    s += selected_.empty() ? "" : selected_.count(m->id) ? "S" : "s";
    if (auto linked = derived_.linkedByMeasurement.find(m->id); linked != derived_.linkedByMeasurement.end()) {
        for (const auto& link : linked->second) {
            if (!link.item) continue;
            char address[32];
            std::snprintf(address, sizeof address, "%p", static_cast<const void*>(link.item.get()));
            s += "|" + link.item->id + "@" + address;
            if (link.drift) s += "~" + numberText(link.drift->measured);
            s += link.unitMismatchReason.value_or("") + std::to_string(link.toMeasureCount);
            if (auto owner = derived_.skipOwners.find(link.item->id); owner != derived_.skipOwners.end())
                s += "!" + owner->second.measurementId + std::to_string(owner->second.backingCount);
            if (batchState_.skippedQuantities.count(link.item->id)) s += "x";
        }
    }
    for (const auto& change : batchState_.linkChanges)
        if (change.measurementId == m->id) s += "|" + change.key();
    return s;
}

Gtk::Widget* AssessmentMeasurementsPanel::buildRow(std::size_t index) {
    auto* holder = Gtk::manage(new MeasurementRowHolder());
    refreshRow(*holder, index);
    return holder;
}

void AssessmentMeasurementsPanel::refreshRow(Gtk::Widget& widget, std::size_t index) {
    auto* holder = dynamic_cast<MeasurementRowHolder*>(&widget);
    if (!holder || index >= derived_.listedRows.size()) return;
    std::string signature = rowSignature(index);
    if (signature == holder->signature && !holder->get_children().empty()) return;
    holder->signature = std::move(signature);
    holder->keep = measurements_;
    clear(*holder);
    holder->pack_start(*rowContent(index), false, false);
    holder->show_all();
}

Gtk::Widget* AssessmentMeasurementsPanel::rowContent(std::size_t index) {
    const auto& section = derived_.sections[rowSections_[index]];
    if (!derived_.listedRows[index]) {
        const std::string name = section.name;
        const bool unlayered = name == kUnlayeredLayerName;
        MeasurementLayerHeaderOptions o;
        o.name = name;
        o.summary = section.summary();
        o.colour = section.color();
        o.collapsed = collapsedLayers_.count(name) > 0;
        o.visibility = measurementLayerVisibility(section, inputs_.assessmentId, visibilityByScope_);
        o.onToggle = [this, name] {
            if (!collapsedLayers_.erase(name)) collapsedLayers_.insert(name);
            render();
        };
        o.onToggleVisibility = [this, name] {
            if (const auto* s = sectionNamed(name)) toggleLayerVisible(*s);
        };
        o.onShowOnly = [this, name] {
            if (const auto* s = sectionNamed(name)) showOnlyLayer(*s);
        };
        if (!unlayered) {
            o.onRename = [this, name] { spawn(renameLayer(name)); };
            o.onRecolour = [this, name] {
                const auto* s = sectionNamed(name);
                spawn(recolourLayer(name, s ? s->color() : std::nullopt));
            };
        }
        return Gtk::manage(new MeasurementLayerHeader(ref(), std::move(o)));
    }
    const auto* m = rowMeasurement(index);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    if (!m) return column;
    const std::string id = m->id;
    std::vector<MeasurementLinkedLineItem> linked;
    if (auto found = derived_.linkedByMeasurement.find(id); found != derived_.linkedByMeasurement.end())
        linked = found->second;
    const auto& highlight = read(twinHighlightProvider(inputs_.assessmentId));
    MeasurementRowOptions o;
    o.measurement = m;
    o.lit = highlight.hasMeasurement(id, m->markIds());
    o.ghosted = measurementIsGhosted(*m, inputs_.assessmentId, visibilityByScope_);
    o.focused = measurementIsFocused(*m, inputs_.assessmentId, visibilityByScope_);
    o.linked = linked;
    // Only what this row's drift lines look up.
    for (const auto& link : linked) {
        if (!link.item) continue;
        if (auto owner = derived_.skipOwners.find(link.item->id); owner != derived_.skipOwners.end())
            o.skipOwners.insert(*owner);
        if (batchState_.skippedQuantities.count(link.item->id)) o.skipped.insert(link.item->id);
    }
    std::vector<MeasurementBatchChange> staged;
    for (const auto& change : batchState_.linkChanges)
        if (change.measurementId == id) staged.push_back(change);
    o.stagedCount = static_cast<int>(staged.size());
    o.linksOpen = openLinks_.count(id) > 0;
    o.selecting = !selected_.empty();
    o.selected = selected_.count(id) > 0;
    o.onSelect = [this, id](bool on) {
        if (on)
            selected_.insert(id);
        else
            selected_.erase(id);
        render();
    };
    if (auto anchor = m->primaryAnchor()) {
        o.onOpenSource = [this, anchor = *anchor] {
            if (inputs_.onOpenMeasurementSource) inputs_.onOpenMeasurementSource(anchor);
        };
    }
    o.onToggleLinks = [this, id] {
        if (!openLinks_.erase(id)) openLinks_.insert(id);
        render();
    };
    o.onSkip = [this](const std::string& lineItemId, bool skip) { batch().setQuantitySkipped(lineItemId, skip); };
    column->pack_start(*Gtk::manage(new MeasurementRow(ref(), std::move(o))), false, false);
    if (openLinks_.count(id)) {
        MeasurementLinksSectionOptions links;
        links.assessmentId = inputs_.assessmentId;
        links.measurementId = id;
        links.linked = linked;
        links.stagedChanges = staged;
        const AssessmentMeasurementListItem copy = *m;
        links.onUnlink = [this, copy](const MeasurementLinkedLineItem& link) {
            if (link.item) stageLink(copy, *link.item, false);
        };
        links.onWithdraw = [this](const std::string& key) { batch().withdraw(key); };
        links.onLinkLineItem = [this, copy, linked] { spawn(pickLineItem(copy, linked)); };
        links.onOpenLineItem = [this](const std::string& lineItemId) {
            if (inputs_.onOpenLineItem) inputs_.onOpenLineItem(lineItemId);
        };
        column->pack_start(*Gtk::manage(new MeasurementLinksSection(ref(), std::move(links))), false, false);
    }
    if (o.lit) column->set_name("measurement_lit_column");
    return column;
}

void AssessmentMeasurementsPanel::rememberScroll() {
    if (restoreOffset_ || !list_->get_mapped()) return;
    const double offset = list_->offset();
    auto store = read(measurementPanelScrollProvider(scrollStoreKey(inputs_.assessmentId)).notifier());
    if (store->state() != offset) store->setState(offset);
}

}  // namespace quillory
