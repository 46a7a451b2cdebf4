#include "app/screens/assessments/widgets/current_layer_menu.h"

#include "app/screens/assessments/widgets/entry_dialog.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/text.h"

#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

constexpr int kSwatchSize = 12;

Gtk::Widget* glyph(std::string_view name, int size = 18) { return measurementToolIcon(name, size); }

Gtk::Widget* swatch(std::uint32_t colour) {
    auto* dot = Gtk::manage(new ColorDot(colour, kSwatchSize, false));
    dot->set_name("current_layer_swatch");
    return dot;
}

Gtk::Label* plainLabel(const std::string& text) { return measurementPlainLabel(text); }

// One menu row: a swatch when the layer has a colour, the name and a check when current.
Gtk::Widget* row(const vondi::AppThemeData& theme, const std::string& name, std::optional<std::uint32_t> colour,
                 bool current) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    if (colour) box->pack_start(*swatch(*colour), false, false);
    auto* label = plainLabel(name);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_max_width_chars(28);
    box->pack_start(*label, true, true);
    if (current) box->pack_end(*measurementMenuCheck(theme), false, false);
    return box;
}

// Callers keep "no layer" as the empty text; no layer has that name.
std::optional<std::string> chosenLayer(std::optional<std::string> name) {
    if (name && name->empty()) return std::nullopt;
    return name;
}

}  // namespace

std::vector<MeasurementLayer> visibleMeasurementLayers(const std::vector<MeasurementLayer>& layers,
                                                       const std::optional<std::string>& currentLayer) {
    std::vector<MeasurementLayer> visible;
    for (const MeasurementLayer& layer : layers) {
        if (layer.name != kUnlayeredLayerName) visible.push_back(layer);
    }
    if (currentLayer && !currentLayer->empty() && std::none_of(layers.begin(), layers.end(),
                                     [&](const MeasurementLayer& l) { return l.name == *currentLayer; })) {
        visible.push_back({*currentLayer, 0, std::nullopt});
    }
    return visible;
}

engine::Future<std::optional<std::string>> showNewLayerDialog(Gtk::Widget& opener) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    card->set_name("new_layer_dialog");
    card->set_size_request(320, -1);
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    for (auto side : {&Gtk::Widget::set_margin_top, &Gtk::Widget::set_margin_bottom, &Gtk::Widget::set_margin_start,
                      &Gtk::Widget::set_margin_end}) {
        (inner->*side)(20);
    }
    card->pack_start(*inner, true, true);
    const auto& theme = vondi::appThemeOf(opener);
    vondi::setOwnStylesheet(*card, "card",
                            "box { background-color: " + vondi::cssColor(theme.colorScheme.surface) +
                                "; border-radius: 16px; }");
    auto* title = plainLabel("New layer");
    title->set_xalign(0);
    vondi::setOwnStylesheet(*title, "title", "label { font-size: 18px; font-weight: bold; }");
    inner->pack_start(*title, false, false);
    auto* fieldLabel = plainLabel("Layer name");
    fieldLabel->set_xalign(0);
    inner->pack_start(*fieldLabel, false, false);
    auto* field = Gtk::manage(new Gtk::Entry());
    field->set_name("new_layer_name");
    field->set_placeholder_text("Layer name");
    field->set_activates_default(false);
    inner->pack_start(*field, false, false);
    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    buttons->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("new_layer_cancel");
    auto* create = Gtk::manage(new Gtk::Button("Create"));
    create->set_name("new_layer_create");
    create->get_style_context()->add_class("suggested-action");
    buttons->pack_start(*cancel, false, false);
    buttons->pack_start(*create, false, false);
    inner->pack_start(*buttons, false, false);
    card->show_all();
    // Focus once the entry is on screen; it may be gone by then.
    auto focus = std::make_shared<sigc::connection>(Glib::signal_idle().connect([field] {
        field->grab_focus();
        return false;
    }));
    auto focusGone = std::make_shared<engine::Subscription>(engine::ui::onWidgetDestroy(*field, [focus] { focus->disconnect(); }));
    return openEntryDialog<std::string>(
        opener, *card, {.name = "new_layer_entry"}, [field, cancel, create, focusGone](EntryClose<std::string> close) {
            auto submit = [field, close] {
                const std::string name(vondi::trimWhitespace(field->get_text().raw()));
                if (!name.empty()) close(name);
            };
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
            create->signal_clicked().connect(submit);
            field->signal_activate().connect(submit);
        });
}

CurrentLayerMenu::CurrentLayerMenu(engine::Ref ref, std::vector<MeasurementLayer> layers,
                                   std::optional<std::string> currentLayer, std::function<void(std::string)> onChanged)
    : View(std::move(ref)),
      layers_(std::move(layers)),
      currentLayer_(chosenLayer(std::move(currentLayer))),
      onChanged_(std::move(onChanged)) {
    set_name("current_layer_menu");
    set_relief(Gtk::RELIEF_NONE);
    set_tooltip_text("Layer for new shapes");
    signal_clicked().connect([this] { openMenu(); });
    rebuild();
}

void CurrentLayerMenu::update(std::vector<MeasurementLayer> layers, std::optional<std::string> currentLayer) {
    layers_ = std::move(layers);
    currentLayer_ = chosenLayer(std::move(currentLayer));
    rebuild();
}

void CurrentLayerMenu::rebuild() {
    if (Gtk::Widget* old = get_child()) engine::ui::destroyOnIdle(*old);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    box->pack_start(*glyph("layers"), false, false);
    if (currentLayer_) {
        const auto visible = visibleMeasurementLayers(layers_, currentLayer_);
        auto first = std::find_if(visible.begin(), visible.end(),
                                  [&](const MeasurementLayer& l) { return l.name == *currentLayer_; });
        if (first != visible.end() && first->colour) box->pack_start(*swatch(*first->colour), false, false);
    }
    auto* label = plainLabel(currentLayer_ ? *currentLayer_ : std::string("No layer"));
    label->set_name("current_layer_label");
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_max_width_chars(24);
    box->pack_start(*label, false, false);
    box->pack_start(*glyph("arrow_drop_down", 16), false, false);
    add(*box);
    box->show_all();
}

void CurrentLayerMenu::openMenu() {
    const auto& theme = vondi::appThemeOf(*this);
    std::vector<MeasurementMenu::Row> rows;
    // Choices go through the view's task scope, so a dialog still open when the menu goes ends with it.
    // The row runs on the loop's next turn: by then this menu may be gone.
    auto choose = [this](LayerChoice choice) {
        return [this, alive = std::weak_ptr<int>(alive_), choice] {
            if (!alive.expired()) spawn(onChoice(choice));
        };
    };
    for (const MeasurementLayer& layer : visibleMeasurementLayers(layers_, currentLayer_)) {
        rows.push_back({"current_layer_" + layer.name, row(theme, layer.name, layer.colour, layer.name == currentLayer_),
                        choose({false, layer.name})});
    }
    rows.push_back({"current_layer_none", row(theme, "No layer", std::nullopt, !currentLayer_), choose({false, ""})});
    rows.push_back({"", nullptr, {}});
    auto* fresh = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    fresh->pack_start(*glyph("add"), false, false);
    auto* freshLabel = plainLabel("New layer...");
    freshLabel->set_xalign(0);
    fresh->pack_start(*freshLabel, true, true);
    rows.push_back({"current_layer_new", fresh, choose({true, ""})});
    menu_.open(*this, "current_layer_entries", std::move(rows));
}

engine::Future<void> CurrentLayerMenu::onChoice(LayerChoice choice) {
    if (!choice.isNew) {
        if (onChanged_) onChanged_(choice.name);
        co_return;
    }
    std::optional<std::string> name = co_await showNewLayerDialog(*this);
    if (name && onChanged_) onChanged_(*name);
}

}  // namespace quillory
