#include "app/screens/assessments/tender/widgets/layer_chip_bar.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/takeoff/measurement_swatch.h"

#include <gtkmm.h>

#include <set>

namespace quillory {

namespace {

constexpr int kBarHeight = 32;

const char* eyeIconOf(LayerChipVisibility visibility) {
    switch (visibility) {
        case LayerChipVisibility::shown: return "visibility";
        case LayerChipVisibility::partlyHidden: return "disabled_visible";
        case LayerChipVisibility::hidden: return "visibility_off";
    }
    return "visibility";
}

}  // namespace

std::string toString(LayerChipVisibility visibility) {
    switch (visibility) {
        case LayerChipVisibility::shown: return "LayerChipVisibility.shown";
        case LayerChipVisibility::partlyHidden: return "LayerChipVisibility.partlyHidden";
        case LayerChipVisibility::hidden: return "LayerChipVisibility.hidden";
    }
    return {};
}

std::string_view layerChipTooltip(LayerChipVisibility visibility) {
    switch (visibility) {
        case LayerChipVisibility::shown: return "Shown on drawings. Tap to hide; hold to isolate.";
        case LayerChipVisibility::partlyHidden: return "Hidden on some drawings. Tap to hide on all; hold to isolate.";
        case LayerChipVisibility::hidden: return "Hidden on drawings. Tap to show; hold to isolate.";
    }
    return {};
}

// One chip: a pill with the layer's swatch, "<name> <count>" and an eye. A
// long press claims the press before the button sees it, so a hold is never
// also a tap.
class LayerChip : public Gtk::Button {
public:
    LayerChip(const LayerChipEntry& entry, std::function<void()> onTap, std::function<void()> onHold)
        : onTap_(std::move(onTap)), onHold_(std::move(onHold)) {
        set_name("layer_chip_" + entry.name);
        set_relief(Gtk::RELIEF_NONE);
        set_valign(Gtk::ALIGN_CENTER);
        set_focus_on_click(false);
        vondi::addDocStyleClass(*this, "doc-flat");
        pill_ = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 4));
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        row->set_margin_start(8);
        row->set_margin_end(8);
        row->set_margin_top(3);
        row->set_margin_bottom(3);
        auto* swatch = Gtk::manage(new vondi::MeasurementSwatch(entry.colour, std::nullopt, 10));
        swatch->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*swatch, false, false);
        text_ = Gtk::manage(new Gtk::Label(entry.name + " " + std::to_string(entry.count)));
        text_->set_name("layer_chip_text_" + entry.name);
        row->pack_start(*text_, false, false);
        eyeSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        row->pack_start(*eyeSlot_, false, false);
        pill_->pack_start(*row, false, false);
        add(*pill_);
        signal_clicked().connect([this] {
            if (onTap_) onTap_();
        });
        hold_ = Gtk::GestureLongPress::create(*this);
        hold_->set_propagation_phase(Gtk::PHASE_CAPTURE);
        hold_->signal_pressed().connect([this](double, double) {
            hold_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
            if (onHold_) onHold_();
        });
        follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
            theme_ = &theme;
            restyle();
        });
    }

    void setVisibility(LayerChipVisibility visibility) {
        if (shownOnce_ && visibility == visibility_) return;
        shownOnce_ = true;
        visibility_ = visibility;
        set_tooltip_text(std::string(layerChipTooltip(visibility)));
        for (auto* child : eyeSlot_->get_children()) delete child;
        auto* eye = Gtk::manage(Glib::wrap(vondi::materialIcon(eyeIconOf(visibility), 14)));
        eye->set_name(std::string("layer_chip_eye_") + eyeIconOf(visibility));
        eye->set_valign(Gtk::ALIGN_CENTER);
        eyeSlot_->pack_start(*eye, false, false);
        eye->show();
        restyle();
    }

private:
    void restyle() {
        if (!theme_) return;
        const auto& scheme = theme_->colorScheme;
        const vondi::Argb ink =
            visibility_ == LayerChipVisibility::shown ? scheme.onSurface : vondi::withOpacity(scheme.onSurface, 0.5);
        pill_->setLook({.fill = scheme.surfaceContainerHighest, .radius = vondi::AppShape::pill});
        vondi::setLabelTextStyle(*text_, theme_->textTheme.labelMedium, ink);
        vondi::setDocInk(*eyeSlot_, ink);
    }

    std::function<void()> onTap_;
    std::function<void()> onHold_;
    vondi::DocBox* pill_ = nullptr;
    Gtk::Label* text_ = nullptr;
    Gtk::Box* eyeSlot_ = nullptr;
    Glib::RefPtr<Gtk::GestureLongPress> hold_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
    const vondi::AppThemeData* theme_ = nullptr;
    LayerChipVisibility visibility_ = LayerChipVisibility::shown;
    bool shownOnce_ = false;
};

LayerChipBar::LayerChipBar(engine::Ref ref, std::vector<LayerChipEntry> entries,
                           std::vector<TakeoffOverlayScope> scopes)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 4), entries_(std::move(entries)), scopes_(std::move(scopes)) {
    set_name("layer_chip_bar");
    set_size_request(-1, kBarHeight);
    auto button = [this](const char* label, const char* name, bool visible) {
        auto* out = Gtk::manage(new Gtk::Button(label));
        out->set_name(name);
        out->set_relief(Gtk::RELIEF_NONE);
        out->set_valign(Gtk::ALIGN_CENTER);
        out->signal_clicked().connect([this, visible] { setAll(visible); });
        pack_start(*out, false, false);
    };
    button("All", "layer_chip_bar_all", true);
    button("None", "layer_chip_bar_none", false);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("layer_chip_bar_chips");
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller->set_overlay_scrolling(true);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    for (const auto& entry : entries_) {
        const std::string name = entry.name;
        auto* chip = Gtk::manage(new LayerChip(
            entry, [this, name] { setLayer(name, visibilityOf(name) == LayerChipVisibility::hidden); },
            [this, name] { isolate(name); }));
        chips_.push_back(chip);
        row->pack_start(*chip, false, false);
    }
    scroller->add(*row);
    pack_start(*scroller, true, true);
    refresh();
    show_all_children();
}

LayerChipBar::~LayerChipBar() = default;

void LayerChipBar::onMount() {
    for (const auto& scope : scopes_) {
        listen(takeoffOverlayVisibilityProvider(scope).select(
                   [](const TakeoffOverlayVisibility& visibility) { return visibility.hiddenLayers; }),
               [this](const OverlayIdSet&) { refresh(); });
    }
    refresh();
}

void LayerChipBar::refresh() {
    ++rebuilds_;
    for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setVisibility(visibilityOf(entries_[i].name));
}

LayerChipVisibility LayerChipBar::visibilityOf(const std::string& layerName) const {
    if (scopes_.empty()) return LayerChipVisibility::shown;
    std::size_t hiddenOn = 0;
    for (const auto& scope : scopes_)
        if (read(takeoffOverlayVisibilityProvider(scope)).hiddenLayers.contains(layerName)) ++hiddenOn;
    if (hiddenOn == 0) return LayerChipVisibility::shown;
    return hiddenOn == scopes_.size() ? LayerChipVisibility::hidden : LayerChipVisibility::partlyHidden;
}

void LayerChipBar::setLayer(const std::string& layerName, bool show) {
    for (const auto& scope : scopes_) {
        auto notifier = read(takeoffOverlayVisibilityProvider(scope).notifier());
        const TakeoffOverlayVisibility& state = notifier->state();
        const bool hidden = state.hiddenLayers.contains(layerName);
        if (hidden != show) continue;
        std::set<std::string> next = state.hiddenLayers.items();
        if (hidden) next.erase(layerName);
        else next.insert(layerName);
        notifier->setState(state.copyWith({.hiddenLayers = OverlayIdSet(std::move(next))}));
    }
}

void LayerChipBar::setAll(bool visible) {
    for (const auto& scope : scopes_) {
        auto notifier = read(takeoffOverlayVisibilityProvider(scope).notifier());
        std::set<std::string> next = notifier->state().hiddenLayers.items();
        for (const auto& entry : entries_) {
            if (visible) next.erase(entry.name);
            else next.insert(entry.name);
        }
        notifier->setState(notifier->state().copyWith({.hiddenLayers = OverlayIdSet(std::move(next))}));
    }
}

void LayerChipBar::isolate(const std::string& layerName) {
    const std::vector<std::string> names = entryNames();
    for (const auto& scope : scopes_) read(takeoffOverlayVisibilityProvider(scope).notifier())->showOnlyLayer(layerName, names);
}

std::vector<std::string> LayerChipBar::entryNames() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& entry : entries_) out.push_back(entry.name);
    return out;
}

}  // namespace quillory
