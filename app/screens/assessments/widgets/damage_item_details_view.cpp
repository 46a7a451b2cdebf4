#include "app/screens/assessments/widgets/damage_item_details_view.h"

#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/document/remote_ui_assessment_document_view.h"
#include "app/screens/assessments/widgets/damage_item_details_view_data.h"
#include "app/screens/assessments/widgets/edit_text_dialog.h"
#include "app/screens/assessments/widgets/line_items/line_item_source_chips.h"
#include "app/screens/assessments/widgets/tinted_icon.h"
#include "app/widgets/markdown/app_markdown_body.h"
#include "engine/async/future.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/html/summary_html_body.h"

#include <gtkmm.h>

#include <algorithm>

namespace quillory {

namespace {

constexpr const char* kIdKey = "damage_item_details_id";
constexpr const char* kTitleKey = "damage_item_details_title_section";
constexpr const char* kClassificationKey = "damage_item_details_classification";
constexpr const char* kMaterialsKey = "damage_item_details_materials";
constexpr const char* kFixMethodKey = "damage_item_details_fix_method";
constexpr const char* kComplianceKey = "damage_item_details_compliance";
constexpr const char* kLiveComplianceKey = "damage_item_details_live_compliance";
constexpr const char* kDescriptionKey = "damage_item_details_description";
constexpr const char* kExplanationKey = "damage_item_details_explanation";
constexpr const char* kHtmlKey = "damage_item_details_html";
constexpr const char* kDocumentKey = "damage_item_details_document";
constexpr const char* kEvidenceKey = "damage_item_details_live_evidence";

std::string trimmedHtml(const vondi::DamageItem& item) {
    return std::string(vondi::trimWhitespace(item.detailsHtml.value_or("")));
}

bool hasComplianceEntries(const vondi::DamageItem& item) {
    return item.codeCompliances && !item.codeCompliances->empty();
}

const vondi::AppThemeData& themeOf(const Gtk::Widget& widget) { return vondi::appThemeOf(widget); }

Gtk::Label* plainLabel(const std::string& text, const char* name = nullptr) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    if (name) label->set_name(name);
    return label;
}

void limitLines(Gtk::Label& label, int lines) {
    label.set_lines(lines);
    label.set_ellipsize(Pango::ELLIPSIZE_END);
}

// A rounded card on the surface, outlined.
Gtk::Box* card(const vondi::AppThemeData& theme, const std::string& key) {
    const auto& scheme = theme.colorScheme;
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_name(key);
    vondi::setOwnStylesheet(*box, "damage-card",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerLow) +
                                "; border: 1px solid " + vondi::cssColor(scheme.outlineVariant) +
                                "; border-radius: 12px; padding: 12px; }");
    return box;
}

Gtk::Label* heading(const vondi::AppThemeData& theme, const std::string& text) {
    auto* label = plainLabel(text);
    setLabelStyle(*label, 15, 600, theme.colorScheme.onSurface);
    return label;
}

Gtk::Button* iconButton(const char* icon, const char* name, vondi::Argb color, const char* tooltip) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->add(*tintedMaterialIcon(icon, 18, color));
    return button;
}

Gtk::Widget* badge(const std::string& text, vondi::Argb ink, vondi::Argb fill, const char* name) {
    auto* label = plainLabel(text, name);
    label->set_line_wrap(false);
    setLabelStyle(*label, 11, 600, ink);
    vondi::setOwnStylesheet(*label, "damage-badge",
                            "* { background-color: " + vondi::cssColor(fill) +
                                "; border-radius: 4px; padding: 1px 6px; }");
    return label;
}

struct StatusLook {
    const char* icon;
    const char* name;
    vondi::Argb color;
};

StatusLook statusLook(const Gtk::Widget& widget, vondi::ComplianceStatus status) {
    const auto& theme = themeOf(widget);
    switch (status) {
    case vondi::ComplianceStatus::compliant:
        return {"check_circle", "compliance_status_compliant", vondi::semanticColors(theme).success};
    case vondi::ComplianceStatus::nonCompliant:
        return {"cancel", "compliance_status_non_compliant", theme.colorScheme.error};
    case vondi::ComplianceStatus::required:
        return {"priority_high", "compliance_status_required", vondi::semanticColors(theme).warning};
    }
    return {"info", "compliance_status", theme.colorScheme.onSurface};
}

// A borderless button holding a row's content: tappable rows read as one control.
Gtk::Button* rowButton(Gtk::Widget& content, const char* name) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(content);
    return button;
}

// Whether an ancestor scrolls vertically, so that the view may grow to its full height.
bool insideVerticalScroller(Gtk::Widget& widget) {
    for (Gtk::Widget* parent = widget.get_parent(); parent; parent = parent->get_parent()) {
        if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(parent)) {
            Gtk::PolicyType h, v;
            scroller->get_policy(h, v);
            if (v != Gtk::POLICY_NEVER && v != Gtk::POLICY_EXTERNAL) return true;
        } else if (dynamic_cast<Gtk::Viewport*>(parent)) {
            return true;
        }
    }
    return false;
}

}  // namespace

DamageItemDetailsView::DamageItemDetailsView(engine::Ref ref, DamageItemDetailsViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("damage_item_details_view");
    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_name("damage_item_details_scroller");
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    column_->set_name("damage_item_details_sections");
    column_->set_border_width(16);
    scroller_->add(*column_);
    pack_start(*scroller_, true, true);

    footer_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    footer_->set_name("damage_item_details_footer");
    footer_->set_border_width(16);
    auto* close = Gtk::manage(new Gtk::Button("Close"));
    close->set_name("damage_item_details_close");
    close->get_style_context()->add_class("outlined");
    close->signal_clicked().connect([this] {
        if (inputs_.onClose) inputs_.onClose();
    });
    footer_->pack_end(*close, false, false);
    close->show();
    pack_end(*footer_, false, false);
    footer_->set_no_show_all(true);

    signal_hierarchy_changed().connect([this](Gtk::Widget*) { followParent(); });
    followParent();
}

DamageItemDetailsView::~DamageItemDetailsView() = default;

void DamageItemDetailsView::onMount() {
    mountedHere_ = true;
    followParent();
    theme_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) {
        // Colours are set per widget: every section is drawn again.
        for (auto& section : sections_) section.signature.clear();
        refresh();
    });
    refresh();
}

void DamageItemDetailsView::setInputs(DamageItemDetailsViewInputs inputs) {
    const bool otherItem = !inputs.damageItem || !inputs_.damageItem || inputs.damageItem->id != inputs_.damageItem->id;
    inputs_ = std::move(inputs);
    // A name typed for one item is never saved onto another.
    if (editingTitle_ && otherItem) endTitleEdit();
    refresh();
}

void DamageItemDetailsView::followParent() {
    const bool unbounded = insideVerticalScroller(*this);
    if (unbounded == unbounded_ && footer_->get_visible() == unbounded) return;
    unbounded_ = unbounded;
    // In a scrolling parent the sections take their full height and the footer follows them.
    scroller_->set_policy(Gtk::POLICY_NEVER, unbounded ? Gtk::POLICY_NEVER : Gtk::POLICY_AUTOMATIC);
    scroller_->set_propagate_natural_height(unbounded);
    footer_->set_visible(unbounded);
}

std::vector<std::string> DamageItemDetailsView::sectionKeys() const {
    std::vector<std::string> keys;
    for (const auto& section : sections_) {
        if (section.widget) keys.push_back(section.key);
    }
    return keys;
}

void DamageItemDetailsView::refresh() {
    if (!mountedHere_) return;
    const auto& item = inputs_.damageItem;
    std::vector<std::string> keys;
    if (item && item->details) {
        keys.push_back(kDocumentKey);
        if (item->assessmentImage) keys.push_back(kEvidenceKey);
        const auto& widgets = item->details->widgets;
        if (hasComplianceEntries(*item) && std::find(widgets.begin(), widgets.end(), "ComplianceList") == widgets.end())
            keys.push_back(kLiveComplianceKey);
    } else if (item) {
        keys = {kIdKey, kTitleKey, kClassificationKey, kMaterialsKey, kFixMethodKey, kComplianceKey};
        if (!trimmedHtml(*item).empty()) {
            keys.push_back(kHtmlKey);
        } else {
            keys.push_back(kDescriptionKey);
            keys.push_back(kExplanationKey);
        }
    }

    // Each section sits in a slot of its own: a section drawn again changes its
    // slot's child, not the column's, which would restyle and measure every
    // section after it again.
    std::vector<Section> next;
    for (const std::string& key : keys) {
        auto old = std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return s.key == key; });
        Section section;
        section.key = key;
        if (old != sections_.end()) {
            section = std::move(*old);
            old->widget = nullptr;
            old->slot = nullptr;
        }
        if (updateInPlace(section)) {
            next.push_back(std::move(section));
            continue;
        }
        if (section.widget) engine::ui::destroyOnIdle(*section.widget);
        section.texts.clear();
        section.widget = buildSection(section);
        if (!section.widget) {
            if (section.slot) engine::ui::destroyOnIdle(*section.slot);
            section.slot = nullptr;
        } else {
            if (!section.slot) {
                section.slot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                column_->pack_start(*section.slot, false, false);
                section.slot->show();
            }
            section.slot->pack_start(*section.widget, false, false);
            section.widget->show_all();
        }
        next.push_back(std::move(section));
    }
    for (auto& section : sections_) {
        if (section.slot) engine::ui::destroyOnIdle(*section.slot);
    }
    sections_ = std::move(next);
    // Only a slot out of place moves.
    std::vector<Gtk::Widget*> order = column_->get_children();
    std::size_t position = 0;
    for (const auto& section : sections_) {
        if (!section.slot) continue;
        if (position >= order.size() || order[position] != section.slot) {
            column_->reorder_child(*section.slot, static_cast<int>(position));
            order = column_->get_children();
        }
        ++position;
    }
}

// The inputs a section is drawn from, as one text: an equal text keeps the section.
namespace {

std::string titleSignature(const DamageItemDetailsViewInputs& in, bool editing) {
    if (editing) return "editing " + in.damageItem->id;
    return std::string(in.readOnly ? "ro " : "rw ") + damageItemTitle(*in.damageItem);
}

std::string complianceSignature(const vondi::DamageItem& item) {
    std::string out;
    const auto& entries = item.codeCompliances.value_or(std::vector<vondi::CodeCompliance>{});
    for (std::size_t i = 0; i < entries.size() && i < 3; ++i) {
        const auto& entry = entries[i];
        out += entry.id + '\x1f' + entry.code + '\x1f' + complianceExcerpt(entry.description).value_or("") + '\x1f' +
               (entry.category ? std::string(entry.category->wireText()) : "") + '\x1f' +
               (entry.status ? std::string(entry.status->wireText()) : "") + '\x1e';
    }
    return out + complianceMoreText(entries.size()) + (entries.empty() ? " none" : "");
}

// A fact card's shape (its row labels, or its line count) and the texts it shows.
struct FactTexts {
    std::string shape;
    std::vector<std::string> values;
};

FactTexts factTexts(const vondi::DamageItem& item, const std::string& key) {
    FactTexts out;
    if (key == kClassificationKey) {
        for (auto& row : damageClassificationRows(item)) {
            out.shape += row.label + '\x1e';
            out.values.push_back(std::move(row.value));
        }
    } else if (key == kMaterialsKey) {
        out.values = damageMaterialLines(item);
        out.shape = std::to_string(out.values.size());
    } else if (auto method = damageFixMethodText(item)) {
        out.shape = "1";
        out.values.push_back(std::move(*method));
    }
    return out;
}

std::string factsSignature(const FactTexts& facts) {
    std::string out = facts.shape + '\x1d';
    for (const auto& value : facts.values) out += value + '\x1e';
    return out;
}

}  // namespace

bool DamageItemDetailsView::updateInPlace(Section& section) {
    const auto& item = *inputs_.damageItem;
    const std::string& key = section.key;
    std::string signature;
    if (key == kIdKey) {
        signature = item.id;
    } else if (key == kTitleKey) {
        signature = titleSignature(inputs_, editingTitle_);
    } else if (key == kClassificationKey || key == kMaterialsKey || key == kFixMethodKey) {
        FactTexts facts = factTexts(item, key);
        signature = factsSignature(facts);
        // The same rows with other values: the texts change, the card stays (a new
        // card restyles and measures its column again).
        if (section.widget && !section.signature.empty() && signature != section.signature &&
            facts.shape == section.shape && section.texts.size() == facts.values.size()) {
            for (std::size_t i = 0; i < facts.values.size(); ++i) {
                if (section.texts[i]->get_text() != facts.values[i]) section.texts[i]->set_text(facts.values[i]);
            }
            section.signature = std::move(signature);
            return true;
        }
        section.shape = std::move(facts.shape);
    } else if (key == kComplianceKey || key == kLiveComplianceKey) {
        signature = complianceSignature(item);
    } else if (key == kDescriptionKey || key == kExplanationKey) {
        const auto& text = key == kDescriptionKey ? item.description : item.explanation;
        signature = std::string(inputs_.readOnly ? "ro " : "rw ") + (text ? "1" + *text : "0");
    } else if (key == kEvidenceKey) {
        auto citation = damageItemImageCitation(item, "Assessment image");
        signature = citation->id + '\x1f' + citation->label.value_or("") + (inputs_.onJumpToCitation ? " jump" : "");
    } else if (key == kHtmlKey) {
        signature = trimmedHtml(item);
        // The live web view takes a changed page; it is never made again for it.
        if (section.widget && !section.signature.empty() && signature != section.signature) {
            static_cast<vondi::SummaryHtmlBody*>(section.widget)
                ->update(signature, false, [this](const std::string& link) { handleLink(link); });
            section.signature = signature;
            return true;
        }
    } else if (key == kDocumentKey) {
        signature = item.details->compiledSHA256 + '\x1f' + item.details->surface + '\x1f' +
                    damageItemRemoteUiData(item).dump();
        if (section.widget && !section.signature.empty() && signature != section.signature) {
            RemoteUiAssessmentDocumentInputs document;
            document.document = *item.details;
            document.data = std::make_shared<const vondi::RemoteUiHostData>(damageItemDocumentData(item));
            document.onEvent = [this](const std::string& name, const vondi::RemoteUiMap& args) {
                handleDocumentEvent(name, args);
            };
            static_cast<RemoteUiAssessmentDocumentView*>(section.widget)->update(std::move(document));
            section.signature = signature;
            return true;
        }
    }
    const bool same = section.widget && !section.signature.empty() && signature == section.signature;
    section.signature = std::move(signature);
    if (section.signature.empty()) section.signature = " ";
    return same;
}

Gtk::Widget* DamageItemDetailsView::buildSection(Section& section) {
    const std::string& key = section.key;
    const auto& item = *inputs_.damageItem;
    const auto& theme = themeOf(*this);
    if (key == kIdKey) {
        auto* label = plainLabel("ID: " + item.id, kIdKey);
        label->set_selectable(true);
        setLabelStyle(*label, 11, 400, vondi::withOpacity(theme.colorScheme.onSurface, 0.6));
        return label;
    }
    if (key == kTitleKey) return buildTitle();
    if (key == kClassificationKey || key == kMaterialsKey || key == kFixMethodKey) return buildFacts(key, section.texts);
    if (key == kComplianceKey || key == kLiveComplianceKey) return buildCompliance(key);
    if (key == kDescriptionKey) return buildProse(key, true);
    if (key == kExplanationKey) return buildProse(key, false);
    if (key == kEvidenceKey) return buildEvidence();
    if (key == kHtmlKey) return buildHtml();
    if (key == kDocumentKey) return buildDocument();
    return nullptr;
}

Gtk::Widget* DamageItemDetailsView::buildTitle() {
    const auto& item = *inputs_.damageItem;
    const auto& theme = themeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    box->set_name(kTitleKey);
    if (editingTitle_) {
        auto* field = Gtk::manage(new Gtk::Entry());
        field->set_name("damage_item_details_title_field");
        field->set_text(titleText_);
        field->set_hexpand(true);
        field->signal_changed().connect([this, field] { titleText_ = field->get_text(); });
        auto* save = iconButton("check", "damage_item_details_title_save", scheme.primary, "Save");
        save->signal_clicked().connect([this] { saveTitle(); });
        auto* cancel = iconButton("close", "damage_item_details_title_cancel", scheme.onSurface, "Cancel");
        cancel->signal_clicked().connect([this] {
            endTitleEdit();
            refresh();
        });
        box->pack_start(*field, true, true);
        box->pack_start(*save, false, false);
        box->pack_start(*cancel, false, false);
        // Focus once the field is on screen.
        field->signal_map().connect([field] { field->grab_focus(); });
        return box;
    }
    auto* title = plainLabel(damageItemTitle(item), "damage_item_details_title");
    limitLines(*title, 4);
    setLabelStyle(*title, 20, 700, scheme.onSurface);
    if (inputs_.readOnly) {
        box->pack_start(*title, true, true);
        return box;
    }
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    content->pack_start(*title, true, true);
    content->pack_start(*tintedMaterialIcon("edit", 16, vondi::withOpacity(scheme.onSurface, 0.6)), false, false);
    auto* tap = rowButton(*content, "damage_item_details_title_edit");
    tap->set_tooltip_text("Edit name");
    tap->signal_clicked().connect([this] { startTitleEdit(); });
    box->pack_start(*tap, true, true);
    return box;
}

void DamageItemDetailsView::startTitleEdit() {
    if (inputs_.readOnly || editingTitle_ || !inputs_.damageItem) return;
    editingTitle_ = true;
    editedItemId_ = inputs_.damageItem->id;
    titleText_ = damageItemTitleEditText(*inputs_.damageItem);
    refresh();
}

void DamageItemDetailsView::endTitleEdit() {
    editingTitle_ = false;
    titleText_.clear();
    editedItemId_.clear();
}

void DamageItemDetailsView::saveTitle() {
    if (!editingTitle_) return;
    std::string text = titleText_;
    auto update = inputs_.onUpdate;
    endTitleEdit();
    refresh();
    if (update) update({{"name", vondi::Json(std::move(text))}});
}

Gtk::Widget* DamageItemDetailsView::buildFacts(const std::string& key, std::vector<Gtk::Label*>& values) {
    const auto& item = *inputs_.damageItem;
    const auto& theme = themeOf(*this);
    const auto& scheme = theme.colorScheme;
    const vondi::Argb muted = vondi::withOpacity(scheme.onSurface, 0.7);
    if (key == kClassificationKey) {
        auto rows = damageClassificationRows(item);
        if (rows.empty()) return nullptr;
        auto* box = card(theme, key);
        box->pack_start(*heading(theme, "Damage"), false, false);
        for (const auto& row : rows) {
            auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
            auto* label = plainLabel(row.label);
            setLabelStyle(*label, 13, 400, muted);
            auto* value = plainLabel(row.value);
            value->set_xalign(1);
            value->set_justify(Gtk::JUSTIFY_RIGHT);
            setLabelStyle(*value, 13, 500, scheme.onSurface);
            values.push_back(value);
            line->pack_start(*label, false, false);
            line->pack_end(*value, true, true);
            box->pack_start(*line, false, false);
        }
        return box;
    }
    if (key == kMaterialsKey) {
        auto lines = damageMaterialLines(item);
        if (lines.empty()) return nullptr;
        auto* box = card(theme, key);
        box->pack_start(*heading(theme, "Materials affected"), false, false);
        for (const auto& text : lines) {
            auto* label = plainLabel(text);
            setLabelStyle(*label, 13, 400, scheme.onSurface);
            values.push_back(label);
            box->pack_start(*label, false, false);
        }
        return box;
    }
    auto method = damageFixMethodText(item);
    if (!method) return nullptr;
    auto* box = card(theme, key);
    box->pack_start(*heading(theme, "Repair method"), false, false);
    auto* label = plainLabel(*method);
    setLabelStyle(*label, 13, 400, scheme.onSurface);
    values.push_back(label);
    box->pack_start(*label, false, false);
    return box;
}

Gtk::Widget* DamageItemDetailsView::buildCompliance(const std::string& key) {
    const auto& item = *inputs_.damageItem;
    const auto& theme = themeOf(*this);
    const auto& scheme = theme.colorScheme;
    const vondi::Argb muted = vondi::withOpacity(scheme.onSurface, 0.6);
    auto show = [this] {
        if (inputs_.onShowCodeCompliance) inputs_.onShowCodeCompliance();
    };
    auto* box = card(theme, key);
    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    head->pack_start(*heading(theme, "Code Compliance"), true, true);
    auto* open = iconButton("open_in_new", "damage_item_details_compliance_open", scheme.primary,
                            "Code compliance details");
    open->signal_clicked().connect(show);
    head->pack_end(*open, false, false);
    box->pack_start(*head, false, false);

    const auto& entries = item.codeCompliances.value_or(std::vector<vondi::CodeCompliance>{});
    if (entries.empty()) {
        auto* text = plainLabel("No data");
        setLabelStyle(*text, 13, 400, muted);
        auto* row = rowButton(*text, "damage_item_details_compliance_empty");
        row->signal_clicked().connect(show);
        box->pack_start(*row, false, false);
        return box;
    }
    for (std::size_t i = 0; i < entries.size() && i < 3; ++i) {
        const auto& entry = entries[i];
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        row->set_name("damage_item_details_compliance_entry_" + entry.id);
        auto* badges = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        const vondi::ComplianceCategory category = entry.category.value_or(vondi::ComplianceCategory::general);
        badges->pack_start(*badge(std::string(category.wireText()), 0xFFFFFFFF, scheme.primary,
                                  "compliance_category"),
                           false, false);
        if (entry.status) {
            StatusLook look = statusLook(*this, *entry.status);
            auto* mark = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
            mark->set_name(look.name);
            mark->pack_start(*tintedMaterialIcon(look.icon, 16, look.color), false, false);
            mark->set_tooltip_text(std::string(entry.status->wireText()));
            badges->pack_start(*mark, false, false);
        }
        row->pack_start(*badges, false, false);
        auto* code = plainLabel(entry.code, "compliance_code");
        limitLines(*code, 3);
        setLabelStyle(*code, 13, 600, scheme.primary);
        row->pack_start(*code, false, false);
        if (auto excerpt = complianceExcerpt(entry.description)) {
            auto* text = plainLabel(*excerpt, "compliance_excerpt");
            limitLines(*text, 2);
            setLabelStyle(*text, 12, 400, muted);
            row->pack_start(*text, false, false);
        }
        box->pack_start(*row, false, false);
    }
    auto* more = plainLabel(complianceMoreText(entries.size()));
    setLabelStyle(*more, 13, 500, scheme.primary);
    auto* moreRow = rowButton(*more, "damage_item_details_compliance_more");
    moreRow->signal_clicked().connect(show);
    box->pack_start(*moreRow, false, false);
    return box;
}

Gtk::Widget* DamageItemDetailsView::buildProse(const std::string& key, bool description) {
    const auto& item = *inputs_.damageItem;
    const auto& theme = themeOf(*this);
    const auto& scheme = theme.colorScheme;
    const std::string prefix = key;
    auto* box = card(theme, key);
    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    head->pack_start(*heading(theme, description ? "Description" : "Explanation"), true, true);
    if (!inputs_.readOnly) {
        auto* edit = iconButton("edit", (prefix + "_edit").c_str(), scheme.primary,
                                description ? "Edit Description" : "Edit Explanation");
        edit->signal_clicked().connect([this, description] { openProseEditor(description); });
        head->pack_end(*edit, false, false);
    }
    box->pack_start(*head, false, false);

    const auto& text = description ? item.description : item.explanation;
    Gtk::Widget* body = nullptr;
    if (text && !text->empty()) {
        MarkdownStyleSheet sheet;
        sheet.p = theme.textTheme.bodyMedium;
        if (!sheet.p.color) sheet.p.color = scheme.onSurface;
        sheet.a.color = scheme.primary;
        body = makeAppMarkdownBody({.data = *text, .styleSheet = sheet});
    } else {
        auto* empty = plainLabel(description ? "No description available" : "No explanation available",
                                 (prefix + "_empty").c_str());
        setLabelStyle(*empty, 13, 400, vondi::withOpacity(scheme.onSurface, 0.6));
        body = empty;
    }
    auto* holder = Gtk::manage(new Gtk::EventBox());
    holder->set_name(prefix + "_body");
    holder->add(*body);
    if (!inputs_.readOnly) {
        holder->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
        holder->signal_button_release_event().connect([this, description](GdkEventButton* event) {
            if (event->button != 1) return false;
            openProseEditor(description);
            return true;
        });
    }
    box->pack_start(*holder, false, false);
    return box;
}

void DamageItemDetailsView::openProseEditor(bool description) {
    if (inputs_.readOnly || !inputs_.damageItem) return;
    const auto& text = description ? inputs_.damageItem->description : inputs_.damageItem->explanation;
    EditTextDialogInputs dialog;
    dialog.title = description ? "Edit Description" : "Edit Explanation";
    dialog.initialText = text.value_or("");
    // The dialog closes with this view, so the callback never outlives it.
    dialog.onSave = [this, field = std::string(description ? "description" : "explanation")](std::string edited) {
        if (inputs_.onUpdate) inputs_.onUpdate({{field, vondi::Json(std::move(edited))}});
    };
    EditTextDialog::show(*this, ref(), std::move(dialog));
}

Gtk::Widget* DamageItemDetailsView::buildEvidence() {
    const auto& theme = themeOf(*this);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_name(kEvidenceKey);
    box->pack_start(*heading(theme, "Source"), false, false);
    auto citation = damageItemImageCitation(*inputs_.damageItem, "Assessment image");
    CitationTapHandler tap;
    if (inputs_.onJumpToCitation) {
        tap = [this](const vondi::LineItemCitation& c) {
            if (inputs_.onJumpToCitation) inputs_.onJumpToCitation(c);
        };
    }
    box->pack_start(*Gtk::manage(new LineItemSourceChips(theme, {*citation}, std::move(tap))), false, false);
    return box;
}

Gtk::Widget* DamageItemDetailsView::buildHtml() {
    auto* body = Gtk::manage(new vondi::SummaryHtmlBody(ref(), trimmedHtml(*inputs_.damageItem), false,
                                                        [this](const std::string& link) { handleLink(link); }));
    body->set_name(kHtmlKey);
    return body;
}

Gtk::Widget* DamageItemDetailsView::buildDocument() {
    const auto& item = *inputs_.damageItem;
    RemoteUiAssessmentDocumentInputs document;
    document.document = *item.details;
    document.data = std::make_shared<const vondi::RemoteUiHostData>(damageItemDocumentData(item));
    document.onEvent = [this](const std::string& name, const vondi::RemoteUiMap& args) {
        handleDocumentEvent(name, args);
    };
    auto* view = Gtk::manage(new RemoteUiAssessmentDocumentView(ref(), std::move(document)));
    view->set_name(kDocumentKey);
    return view;
}

void DamageItemDetailsView::handleDocumentEvent(const std::string& name, const vondi::RemoteUiMap& args) {
    if (!inputs_.damageItem) return;
    auto action = damageItemDocumentAction(*inputs_.damageItem, name, args, bool(inputs_.onJumpToCitation));
    if (std::holds_alternative<ShowCodeCompliance>(action)) {
        if (inputs_.onShowCodeCompliance) inputs_.onShowCodeCompliance();
    } else if (auto* citation = std::get_if<vondi::LineItemCitation>(&action)) {
        inputs_.onJumpToCitation(*citation);
    }
}

void DamageItemDetailsView::handleLink(const std::string& link) {
    auto action = damageItemLinkAction(link, bool(inputs_.onJumpToCitation));
    if (auto* citation = std::get_if<vondi::LineItemCitation>(&action)) {
        inputs_.onJumpToCitation(*citation);
    } else if (auto* reference = std::get_if<MarkdownObjectReference>(&action)) {
        engine::unawaited(showMarkdownObjectReferenceDialog(*this, *reference));
    }
}

}  // namespace quillory
