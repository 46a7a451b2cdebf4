#include "app/screens/assessments/tender/widgets/component_properties_card.h"

#include "app/core/build_context_extensions.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/measurement_signals.h"
#include "engine/async/task_scope.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace quillory {

namespace {

constexpr const char* kSides[] = {"exterior", "interior", "structure", "site"};

}  // namespace

// ---------------------------------------------------------------------------
// The card

struct ComponentPropertiesCard::Fields {
    std::vector<Gtk::Entry*> thicknesses;
    Gtk::Entry* height = nullptr;
    Gtk::Entry* base = nullptr;
    Gtk::Entry* element = nullptr;
    Gtk::ComboBoxText* side = nullptr;
    Gtk::Entry* from = nullptr;
    Gtk::Entry* to = nullptr;
    Gtk::Entry* reason = nullptr;
    std::vector<std::pair<Gtk::Entry*, Gtk::Entry*>> openings;
    Gtk::Entry* frameWidth = nullptr;
    Gtk::Entry* frameHeight = nullptr;
    Gtk::Entry* frameDepth = nullptr;
    Gtk::Entry* framePanels = nullptr;
    Gtk::Entry* frameLayer = nullptr;
    Gtk::Label* error = nullptr;
    std::string sideText;
    ComponentPropertiesScope scope = ComponentPropertiesScope::marks;
};

namespace {

Gtk::Label* smallText(const std::string& text, bool muted = false) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class("caption");
    if (muted) label->get_style_context()->add_class("dim-label");
    return label;
}

Gtk::Label* heading(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("heading");
    return label;
}

Gtk::Widget* gap(int height) {
    auto* box = Gtk::manage(new Gtk::Box());
    box->set_size_request(-1, height);
    return box;
}

// A labelled entry; a number entry carries the trailing unit.
Gtk::Widget* field(const std::string& label, const std::string& key, const std::string& text, Gtk::Entry*& entry,
                   bool millimetres, const std::string& help = "", const std::string& hint = "") {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    column->pack_start(*smallText(label, true), false, false);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    entry = Gtk::manage(new Gtk::Entry());
    entry->set_name(key);
    entry->set_text(text);
    entry->set_width_chars(8);
    if (!hint.empty()) entry->set_placeholder_text(hint);
    row->pack_start(*entry, true, true);
    if (millimetres) row->pack_start(*smallText("mm", true), false, false);
    column->pack_start(*row, false, false);
    if (!help.empty()) column->pack_start(*smallText(help, true), false, false);
    return column;
}

Gtk::Widget* factRow(const std::string& label, const std::string& value, const std::string& key) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    if (!key.empty()) row->set_name(key);
    auto* name = smallText(label, true);
    name->set_size_request(96, -1);
    name->set_line_wrap(false);
    row->pack_start(*name, false, false);
    auto* text = smallText(value);
    text->set_name(key.empty() ? "component_properties_fact" : key + "_value");
    row->pack_start(*text, true, true);
    return row;
}

std::string quantityValue(double value) {
    return value == std::trunc(value) && std::fabs(value) < 1e15 ? std::to_string(static_cast<std::int64_t>(value))
                                                                 : twoPlaces(value);
}

}  // namespace

ComponentPropertiesCard::ComponentPropertiesCard(engine::Ref ref, ComponentPropertiesInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 6), inputs_(std::move(inputs)),
      fields_(std::make_unique<Fields>()) {
    set_name(inputs_.inPlace() ? "component_properties_in_place" : "component_properties_card");
    build_();
}

ComponentPropertiesCard::~ComponentPropertiesCard() = default;

Gtk::Widget* ComponentPropertiesCard::summary_() {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    const TakeoffComponentFacts& c = inputs_.component;
    if (!inputs_.typeMark.empty()) box->pack_start(*factRow("Type", inputs_.typeMark, "component_properties_type"));
    if (!inputs_.sheetLabel.empty()) {
        box->pack_start(*factRow("Sheet", inputs_.sheetLabel, "component_properties_sheet"));
    }
    if (componentHasSection(inputs_)) {
        const auto& s = *c.section;
        const std::string line = basisLine({&s.basis, &s.witness, &s.reason});
        if (!line.empty()) box->pack_start(*factRow("Section from", line, ""));
    }
    if (c.z) {
        const std::string line = basisLine({&c.z->basis, &c.z->witness, &c.z->reason});
        if (!line.empty()) box->pack_start(*factRow("Height from", line, ""));
    }
    if (inputs_.face) {
        const TwinFace& face = *inputs_.face;
        if (face.grossM2) {
            box->pack_start(*factRow("Gross face", twoPlaces(*face.grossM2) + " m²", "component_properties_face_gross"));
            for (const TwinFaceOpening& o : face.openings) {
                std::string text = openingName(o) + " " + twoPlaces(o.widthM) + " × " + twoPlaces(o.heightM) + " m";
                if (o.sillM > 0) text += ", sill " + twoPlaces(o.sillM) + " m";
                text += ": " + twoPlaces(o.areaM2) + " m²";
                box->pack_start(*factRow("Less", text, "component_properties_face_opening_" + o.guid));
            }
        }
        box->pack_start(*factRow(face.grossM2 ? "Net face" : "Face in 3D", twoPlaces(face.totalM2) + " m²",
                                 "component_properties_face"));
    }
    return box;
}

Gtk::Widget* ComponentPropertiesCard::quantities_() {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    if (inputs_.quantities.empty()) return box;
    box->pack_start(*gap(12), false, false);
    box->pack_start(*heading("Quantities"), false, false);
    for (const TakeoffDerivedQuantity& q : inputs_.quantities) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        column->set_name("component_properties_quantity_" + q.id);
        std::string line = q.item + ": " + quantityValue(q.value) + " " + q.unit;
        if (!q.tier.empty()) line += " (" + q.tier + ")";
        auto* bold = smallText(line);
        bold->set_name("component_properties_quantity_" + q.id + "_text");
        bold->get_style_context()->add_class("bold");
        column->pack_start(*bold, false, false);
        if (const std::string provenance = q.provenance(); !provenance.empty()) {
            column->pack_start(*smallText(provenance, true), false, false);
        }
        box->pack_start(*column, false, false);
    }
    return box;
}

void ComponentPropertiesCard::build_() {
    Fields& f = *fields_;
    const bool inPlace = inputs_.inPlace();
    const ComponentPropertiesEntries start = initialEntries(inputs_);
    const TakeoffComponentFacts& c = inputs_.component;
    f.sideText = start.side;

    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    column->set_border_width(inPlace ? 12 : 0);

    // Thickness, height and base.
    auto* thicknesses = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    f.thicknesses.assign(start.thicknesses.size(), nullptr);
    for (std::size_t i = 0; i < start.thicknesses.size(); ++i) {
        const std::string key = "component_section_thickness_" + std::to_string(i);
        if (componentLayered(inputs_)) {
            const TakeoffSectionLayer& layer = c.section->layers[i];
            const std::string help = inPlace || layer.basis.empty() ? "" : "from " + layer.basis;
            thicknesses->pack_start(*field(layer.material, key, start.thicknesses[i], f.thicknesses[i], true, help),
                                    false, false);
        } else {
            thicknesses->pack_start(*field("Thickness", key, start.thicknesses[i], f.thicknesses[i], true), false,
                                    false);
        }
    }
    const double heightMm = c.z ? c.z->heightMm : 0;
    const std::string heightHelp = !inPlace && heightMm > 0 ? twoPlaces(heightMm / 1000.0) + " m" : "";
    Gtk::Widget* height = field("Height", "component_properties_height", start.height, f.height, true, heightHelp);
    Gtk::Widget* base = field("Base", "component_properties_base", start.base, f.base, true);

    // Openings and frame.
    auto* openings = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    const std::vector<TwinFaceOpening> editable = editableOpenings(inputs_.face);
    if (!editable.empty()) openings->pack_start(*heading("Openings"), false, false);
    f.openings.assign(editable.size(), {nullptr, nullptr});
    for (std::size_t i = 0; i < editable.size(); ++i) {
        const TwinFaceOpening& o = editable[i];
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_name("component_properties_opening_" + o.markId);
        row->pack_start(*field(openingName(o) + " height", "component_properties_opening_height_" + o.markId,
                               start.openings[i].height, f.openings[i].first, true),
                        true, true);
        row->pack_start(*field("Sill", "component_properties_opening_sill_" + o.markId, start.openings[i].sill,
                               f.openings[i].second, true),
                        true, true);
        openings->pack_start(*row, false, false);
    }
    auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    if (componentHasFrame(inputs_)) {
        frame->pack_start(*heading("Frame"), false, false);
        const TakeoffComponentFrame current = c.frame.value_or(TakeoffComponentFrame{});
        if (const std::string line = basisLine({&current.basis, &current.witness, &current.reason}); !line.empty()) {
            frame->pack_start(*factRow("Frame from", line, ""), false, false);
        }
        frame->pack_start(*field("Frame width", "component_frame_width", start.frameWidth, f.frameWidth, true));
        frame->pack_start(*field("Frame height", "component_frame_height", start.frameHeight, f.frameHeight, true));
        frame->pack_start(*field("Frame depth", "component_frame_depth", start.frameDepth, f.frameDepth, true));
        frame->pack_start(*field("Panels", "component_frame_panels", start.framePanels, f.framePanels, false));
        f.framePanels->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
        frame->pack_start(*field("Frame sits on layer", "component_frame_layer", start.frameLayer, f.frameLayer, false,
                                 "A layer of the wall build-up, e.g. timber frame"));
    }

    // What it is, side, runs from and to.
    auto* nature = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    nature->pack_start(*field("What it is", "component_properties_element", start.element, f.element, false, "",
                              "e.g. brick veneer"));
    auto* sideColumn = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    sideColumn->pack_start(*smallText("Side", true), false, false);
    f.side = Gtk::manage(new Gtk::ComboBoxText());
    f.side->set_name("component_properties_side");
    f.side->append("");
    for (const char* side : kSides) f.side->append(side);
    f.side->set_active(0);
    for (int i = 0; i < 4; ++i) {
        if (start.side == kSides[i]) f.side->set_active(i + 1);
    }
    f.side->signal_changed().connect([this] { fields_->sideText = fields_->side->get_active_text(); });
    sideColumn->pack_start(*f.side, false, false);
    nature->pack_start(*sideColumn, false, false);
    auto* runs = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    runs->pack_start(*field("Runs from", "component_properties_from", start.from, f.from, false), true, true);
    runs->pack_start(*field("to", "component_properties_to", start.to, f.to, false), true, true);
    nature->pack_start(*runs, false, false);

    Gtk::Widget* reason = field("Why (optional)", "component_section_reason", "", f.reason, false, "",
                                "e.g. per the wall type schedule");
    f.error = smallText("");
    f.error->set_name("component_properties_error");
    vondi::applyThemeRole(GTK_WIDGET(f.error->gobj()), vondi::ThemeRole::error);
    f.error->set_no_show_all(true);

    Gtk::Widget* mixed = nullptr;
    if (inputs_.mixedBuildUps) {
        auto* note = smallText("The selected walls are not all built up the same way. Every one of them takes this build-up.");
        note->set_name("component_properties_mixed");
        vondi::applyThemeRole(GTK_WIDGET(note->gobj()), vondi::ThemeRole::error);
        mixed = note;
    }

    const std::size_t count = inputs_.markIds.size();
    if (!inPlace) {
        auto* title = Gtk::manage(new Gtk::Label());
        title->set_name("component_properties_title");
        title->set_text(!inputs_.name.empty() ? inputs_.name : componentLayered(inputs_) ? "Wall build-up" : "Properties");
        title->set_xalign(0);
        title->get_style_context()->add_class("title");
        pack_start(*title, false, false);

        column->pack_start(*summary_(), false, false);
        column->pack_start(*quantities_(), false, false);
        column->pack_start(*gap(12), false, false);
        column->pack_start(*thicknesses, false, false);
        column->pack_start(*height, false, false);
        column->pack_start(*base, false, false);
        column->pack_start(*openings, false, false);
        column->pack_start(*frame, false, false);
        column->pack_start(*nature, false, false);
        if (mixed) column->pack_start(*mixed, false, false);
        column->pack_start(*gap(8), false, false);
        column->pack_start(*heading("Apply to"), false, false);
        auto* marks = Gtk::manage(new Gtk::RadioButton(
            count == 1 ? "This " + inputs_.kind + " only"
                       : "The " + std::to_string(count) + " selected " + inputs_.kind + "s"));
        marks->set_name("component_section_scope_marks");
        column->pack_start(*marks, false, false);
        marks->signal_toggled().connect([this, marks] {
            if (marks->get_active()) fields_->scope = ComponentPropertiesScope::marks;
        });
        if (!inputs_.typeMark.empty()) {
            auto* type = Gtk::manage(new Gtk::RadioButton("Every " + inputs_.typeMark + " " + inputs_.kind));
            type->set_name("component_section_scope_type");
            type->join_group(*marks);
            type->signal_toggled().connect([this, type] {
                if (type->get_active()) fields_->scope = ComponentPropertiesScope::type;
            });
            column->pack_start(*type, false, false);
            auto* subtitle = smallText("Pieces given their own section stay as they are", true);
            subtitle->set_margin_start(24);
            column->pack_start(*subtitle, false, false);
        }
        column->pack_start(*reason, false, false);

        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_propagate_natural_height(true);
        scroller->set_max_content_width(460);
        scroller->set_max_content_height(560);
        scroller->add(*column);
        pack_start(*scroller, true, true);
        // Under the scrolling part, so a message is seen however far the form runs.
        pack_start(*f.error, false, false);

        auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        actions->set_halign(Gtk::ALIGN_END);
        auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
        cancel->set_name("component_section_cancel");
        cancel->signal_clicked().connect([this] {
            if (auto finish = std::exchange(finish_, nullptr)) finish(std::nullopt);
        });
        auto* save = Gtk::manage(new Gtk::Button("Save"));
        save->set_name("component_section_save");
        save->signal_clicked().connect([this] { this->save(); });
        actions->pack_start(*cancel, false, false);
        actions->pack_start(*save, false, false);
        pack_start(*actions, false, false);
        set_size_request(420, -1);
        return;
    }

    column->pack_start(*thicknesses, false, false);
    auto* heights = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    heights->pack_start(*height, true, true);
    heights->pack_start(*base, true, true);
    column->pack_start(*heights, false, false);
    column->pack_start(*openings, false, false);
    column->pack_start(*frame, false, false);
    if (mixed) column->pack_start(*mixed, false, false);
    if (!inputs_.typeMark.empty()) {
        auto* segments = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        segments->set_name("component_section_scope");
        segments->get_style_context()->add_class("linked");
        auto* marks = Gtk::manage(new Gtk::ToggleButton(
            count == 1 ? "This " + inputs_.kind : std::to_string(count) + " selected"));
        marks->set_name("component_section_scope_marks");
        auto* type = Gtk::manage(new Gtk::ToggleButton("Every " + inputs_.typeMark));
        type->set_name("component_section_scope_type");
        marks->set_active(true);
        // Setting a segment emits its click again: the guard stops the two from feeding each other.
        auto syncing = std::make_shared<bool>(false);
        const auto pick = [this, marks, type, syncing](ComponentPropertiesScope scope) {
            if (*syncing) return;
            *syncing = true;
            fields_->scope = scope;
            marks->set_active(scope == ComponentPropertiesScope::marks);
            type->set_active(scope == ComponentPropertiesScope::type);
            *syncing = false;
        };
        marks->signal_clicked().connect([pick] { pick(ComponentPropertiesScope::marks); });
        type->signal_clicked().connect([pick] { pick(ComponentPropertiesScope::type); });
        segments->pack_start(*marks, false, false);
        segments->pack_start(*type, false, false);
        column->pack_start(*segments, false, false);
    }
    auto* more = Gtk::manage(new Gtk::Expander("What it is, side, reason"));
    more->set_name("component_properties_more");
    auto* moreBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    moreBox->pack_start(*nature, false, false);
    moreBox->pack_start(*gap(8), false, false);
    moreBox->pack_start(*reason, false, false);
    more->add(*moreBox);
    column->pack_start(*more, false, false);
    Gtk::Widget* facts = summary_();
    Gtk::Widget* quantities = quantities_();
    const bool anySource = !static_cast<Gtk::Box*>(facts)->get_children().empty() || !inputs_.quantities.empty();
    if (anySource) {
        auto* sources = Gtk::manage(new Gtk::Expander("Where the figures come from"));
        sources->set_name("component_properties_sources");
        auto* sourceBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        sourceBox->pack_start(*facts, false, false);
        sourceBox->pack_start(*quantities, false, false);
        sources->add(*sourceBox);
        column->pack_start(*sources, false, false);
    } else {
        delete facts;
        delete quantities;
    }
    column->pack_start(*f.error, false, false);
    column->pack_start(*gap(8), false, false);
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("component_section_cancel");
    cancel->set_sensitive(!inputs_.saving && static_cast<bool>(inputs_.onCancel));
    cancel->signal_clicked().connect([this] {
        if (inputs_.onCancel) inputs_.onCancel();
    });
    auto* save = Gtk::manage(new Gtk::Button());
    save->set_name("component_section_save");
    if (inputs_.saving) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("component_section_save_spinner");
        spinner->set_size_request(16, 16);
        spinner->start();
        save->add(*spinner);
    } else {
        save->set_label("Save");
    }
    save->set_sensitive(!inputs_.saving);
    save->signal_clicked().connect([this] { this->save(); });
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*save, false, false);
    column->pack_start(*actions, false, false);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->add(*column);
    pack_start(*scroller, true, true);
}

ComponentPropertiesEntries ComponentPropertiesCard::entries() const {
    const Fields& f = *fields_;
    ComponentPropertiesEntries e;
    for (Gtk::Entry* entry : f.thicknesses) e.thicknesses.push_back(entry->get_text());
    e.height = f.height->get_text();
    e.base = f.base->get_text();
    e.element = f.element->get_text();
    e.side = f.sideText;
    e.from = f.from->get_text();
    e.to = f.to->get_text();
    e.reason = f.reason->get_text();
    for (const auto& [height, sill] : f.openings) e.openings.push_back({height->get_text(), sill->get_text()});
    if (f.frameWidth) {
        e.frameWidth = f.frameWidth->get_text();
        e.frameHeight = f.frameHeight->get_text();
        e.frameDepth = f.frameDepth->get_text();
        e.framePanels = f.framePanels->get_text();
        e.frameLayer = f.frameLayer->get_text();
    }
    e.scope = f.scope;
    return e;
}

void ComponentPropertiesCard::setError_(std::optional<std::string> error) {
    fields_->error->set_text(error.value_or(""));
    fields_->error->set_visible(error.has_value());
}

void ComponentPropertiesCard::save() {
    auto outcome = buildComponentEdit(inputs_, entries());
    if (auto* message = std::get_if<std::string>(&outcome)) {
        setError_(*message);
        return;
    }
    setError_(std::nullopt);
    auto edit = std::get<ComponentPropertiesEdit>(std::move(outcome));
    if (inputs_.inPlace()) {
        inputs_.onSave(std::move(edit));
    } else if (auto finish = std::exchange(finish_, nullptr)) {
        finish(std::move(edit));  // closes the dialog: nothing of this card is touched after it
    }
}

engine::Future<std::optional<ComponentPropertiesEdit>> ComponentPropertiesCard::show(Gtk::Widget& context,
                                                                                    engine::Ref ref,
                                                                                    ComponentPropertiesInputs inputs) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    if (!layer) return engine::makeReadyFuture(std::optional<ComponentPropertiesEdit>());
    inputs.onSave = nullptr;
    inputs.onCancel = nullptr;
    inputs.saving = false;
    engine::Completer<std::optional<ComponentPropertiesEdit>> completer;
    auto* card = Gtk::manage(new ComponentPropertiesCard(std::move(ref), std::move(inputs)));
    card->set_border_width(16);
    auto css = Gtk::CssProvider::create();
    css->load_from_data("box { background-color: @theme_base_color; border-radius: 12px; }");
    card->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    auto entry = std::make_shared<std::uint64_t>(0);
    card->finish_ = [completer, layer, entry](std::optional<ComponentPropertiesEdit> edit) mutable {
        layer->closeEntry(*entry);
        if (!completer.isCompleted()) completer.complete(std::move(edit));
    };
    card->show_all();
    *entry = layer->openEntry(context, *card, {.name = "component_properties_dialog"}, [completer]() mutable {
        if (!completer.isCompleted()) completer.complete(std::nullopt);
    });
    return completer.future();
}

// ---------------------------------------------------------------------------
// Reading, editing and saving

engine::Future<std::optional<TakeoffScheduleMark>> readScheduleMark(engine::Ref ref, std::string assessmentId,
                                                                    std::string fileId, std::string markId,
                                                                    std::optional<std::int64_t> page) {
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    const TakeoffSchedule schedule = co_await AssessmentFilesApi(std::move(http)).fetchTakeoffSchedule(
        std::move(assessmentId), std::move(fileId), page);
    if (const TakeoffScheduleMark* mark = schedule.markById(markId)) co_return *mark;
    co_return std::nullopt;
}

namespace {

// Materials of the section's layers joined by "|"; none without a section.
std::optional<std::string> buildUpSignature(const TakeoffScheduleMark& mark) {
    if (!mark.component || !mark.component->section) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < mark.component->section->layers.size(); ++i) {
        if (i > 0) out += "|";
        out += mark.component->section->layers[i].material;
    }
    return out;
}

engine::Future<bool> sendComponentEdit(WidgetHandle context, engine::Ref ref, std::string assessmentId,
                                       ComponentPropertiesEdit edit, std::function<void(bool)> onSaving) {
    if (onSaving) onSaving(true);
    ComponentSectionEditResult result;
    std::exception_ptr failure;
    try {
        auto http = co_await ref.read(vondi::httpClientProvider.future());
        result = co_await AssessmentFilesApi(std::move(http)).updateComponentSections(assessmentId, std::move(edit));
    } catch (...) {
        failure = std::current_exception();
    }
    if (onSaving) onSaving(false);
    if (failure) {
        const std::string error = vondi::errorText(failure);
        vondi::logError("ComponentPropertiesCard: could not set the component properties: " + error);
        if (Gtk::Widget* widget = context.get()) {
            BuildContextExtensions::showErrorToast(*widget, "Could not save the properties: " + error);
        }
        co_return false;
    }
    Gtk::Widget* widget = context.get();
    if (!widget) co_return true;
    notifyMeasurementsChangedFromWidget(ref);
    if (result.lineItemsMoved() > 0 || result.lineItemsLocked() > 0) notifyLineItemsChangedFromWidget(ref, assessmentId);
    BuildContextExtensions::showSuccessToast(*widget, componentEditSummary(result));
    if (!result.notRederived.empty()) {
        std::string items;
        for (const std::string& item : result.notRederived) items += (items.empty() ? "" : ", ") + item;
        BuildContextExtensions::showWarningToast(*widget, "Not worked out again, still on the old figure: " + items);
    }
    co_return true;
}

}  // namespace

engine::Future<bool> saveComponentProperties(WidgetHandle context, engine::Ref ref, std::string assessmentId,
                                             ComponentPropertiesEdit edit, std::function<void(bool)> onSaving) {
    // The request and its onSaving(false) go on when the caller's view ends.
    return engine::outlivingTheCaller(
        sendComponentEdit(std::move(context), std::move(ref), std::move(assessmentId), std::move(edit),
                          std::move(onSaving)));
}

engine::Future<bool> editComponentProperties(WidgetHandle context, engine::Ref ref, std::string assessmentId,
                                             std::vector<TakeoffScheduleMark> marks,
                                             std::function<void(bool)> onSaving) {
    if (marks.empty() || !marks.front().component) co_return false;
    const TakeoffScheduleMark& first = marks.front();
    ComponentPropertiesInputs inputs;
    inputs.component = *first.component;
    inputs.kind = first.component->kind;
    std::set<std::string> typeMarks;
    std::set<std::optional<std::string>> signatures;
    for (const TakeoffScheduleMark& mark : marks) {
        inputs.markIds.push_back(mark.id);
        typeMarks.insert(mark.component ? mark.component->mark : std::string());
        signatures.insert(buildUpSignature(mark));
    }
    inputs.typeMark = typeMarks.size() == 1 ? *typeMarks.begin() : std::string();
    inputs.mixedBuildUps = signatures.size() > 1;
    if (marks.size() == 1) {
        inputs.name = first.name;
        inputs.sheetLabel = "Page " + std::to_string(first.page);
        inputs.quantities = first.derived;
        if (inputs.kind == "wall") {
            try {
                auto http = co_await ref.read(vondi::httpClientProvider.future());
                inputs.face = co_await AssessmentFilesApi(std::move(http)).fetchTwinFace(assessmentId, first.id);
            } catch (...) {
                vondi::logError("ComponentPropertiesCard: could not read the 3D model face for " + first.id + ": " +
                                vondi::errorText(std::current_exception()));
            }
        }
    }
    Gtk::Widget* widget = context.get();
    if (!widget) co_return false;
    auto edit = co_await ComponentPropertiesCard::show(*widget, ref, std::move(inputs));
    if (!edit || !context.mounted()) co_return false;
    co_return co_await saveComponentProperties(context, ref, std::move(assessmentId), std::move(*edit),
                                               std::move(onSaving));
}

}  // namespace quillory
