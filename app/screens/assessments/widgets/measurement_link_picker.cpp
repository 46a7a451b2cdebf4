/*
 * Sorts measurements into file, page and layer groups and shows them as a searchable list of check
 * rows whose ticked ids go back to the opener. Index keeps the sorted entries with their lowered
 * search texts, and the picker flattens what Index::grouped returns into lines that become widgets
 * a step at a time. A new query throws the rows away and starts again, while the ticked ids live
 * apart from the widgets and so outlast it. Groups and lines point into the measurement list given
 * to Index, so that list must stay unchanged while they are in use.
 */
#include "app/screens/assessments/widgets/measurement_link_picker.h"

#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/annotation_link_staging.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/services/api/assessment_measurements_api.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/color/color_scheme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>

#include <algorithm>
#include <unordered_map>

namespace quillory {

namespace measurement_picker {

std::string layerLabel(const AssessmentMeasurementListItem& measurement) {
    const std::string_view layer = vondi::trimWhitespace(measurement.layer.value_or(""));
    return layer.empty() ? "No layer" : std::string(layer);
}

std::string pageText(const AssessmentMeasurementListItem& measurement) {
    // A missing page number becomes 0 and so takes the same branch as 0 or a negative one.
    const std::int64_t page = measurement.sourcePage.value_or(0);
    return page >= 1 ? "Page " + std::to_string(page) : "No page";
}

// Built from the page text, not the number, so a missing page, 0 and -1 in one file share a key.
// File "f1" on page 3 gives "f1|Page 3"; with neither file nor page the key is "|No page".
std::string pageKey(const AssessmentMeasurementListItem& measurement) {
    return measurement.sourceFileUID.value_or("") + "|" + pageText(measurement);
}

std::string fileName(const AssessmentMeasurementListItem& measurement) {
    // The primary anchor takes its file name from the first anchor whichever
    // way it is made; read it there without building the anchor.
    if (measurement.sourceAnchors.empty()) return std::string();
    const auto& name = measurement.sourceAnchors.front().fileName;
    // A first anchor without a name gives an empty string; later anchors are not tried.
    return name ? *name : std::string();
}

// A query of nothing but spaces comes out empty, which the callers take as no filter at all.
std::string normaliseQuery(std::string_view query) { return vondi::lowerCaseForMatching(vondi::trimWhitespace(query)); }

namespace {

// Lowers the text but not the query: a query passed with a capital, such as "Wall", would not be
// found in "Outer Wall", while "wall" is.
bool containsLowered(std::string_view text, std::string_view normalisedQuery) {
    return vondi::lowerCaseForMatching(text).find(normalisedQuery) != std::string::npos;
}

}  // namespace

// Tests the same four texts that Index stores per entry, so the two must change together. They are
// plain substring tests: "page 3" also finds "Page 30", and "no layer" finds measurements without
// a layer.
bool matches(const AssessmentMeasurementListItem& measurement, std::string_view normalisedQuery) {
    if (normalisedQuery.empty()) return true;
    return containsLowered(measurement.label, normalisedQuery) ||
           containsLowered(layerLabel(measurement), normalisedQuery) ||
           containsLowered(pageText(measurement), normalisedQuery) ||
           containsLowered(fileName(measurement), normalisedQuery);
}

std::string pageLabel(const std::vector<const AssessmentMeasurementListItem*>& groupMeasurements) {
    if (groupMeasurements.empty()) return "";
    const std::string page = pageText(*groupMeasurements.front());
    // The page text comes from the first measurement, but the file name may come from a later one
    // when the first has none.
    for (const auto* measurement : groupMeasurements) {
        const std::string file = fileName(*measurement);
        if (!file.empty()) return file + " · " + page;
    }
    return page;
}

// What sorting, grouping and searching need of one measurement, worked out once. The pointer
// refers to the caller's list, which the entry does not own.
struct Index::Entry {
    const AssessmentMeasurementListItem* measurement;
    std::string fileId;
    std::int64_t page;
    std::string layer;
    std::string key;
    std::string fileName;
    // Lower-cased label, layer label, page text and file name.
    std::string searchTexts[4];
};

Index::Index(const std::vector<AssessmentMeasurementListItem>& measurements) {
    entries_.reserve(measurements.size());
    // Layers, page texts and file names repeat across thousands of measurements: lower each once.
    std::unordered_map<std::string, std::string> lowered;
    // The returned reference points into the map. It stays valid when the map grows, since an
    // unordered_map does not move its elements on a rehash.
    auto lower = [&lowered](const std::string& text) -> const std::string& {
        auto found = lowered.find(text);
        if (found == lowered.end()) found = lowered.emplace(text, vondi::lowerCaseForMatching(text)).first;
        return found->second;
    };
    for (const auto& measurement : measurements) {
        Entry entry{.measurement = &measurement,
                    .fileId = measurement.sourceFileUID.value_or(""),
                    .page = measurement.sourcePage.value_or(0),
                    .layer = layerLabel(measurement),
                    .key = pageKey(measurement),
                    .fileName = fileName(measurement)};
        // Labels are lowered directly, without going through the map that serves the repeating
        // texts.
        entry.searchTexts[0] = vondi::lowerCaseForMatching(measurement.label);
        entry.searchTexts[1] = lower(entry.layer);
        entry.searchTexts[2] = lower(pageText(measurement));
        entry.searchTexts[3] = lower(entry.fileName);
        entries_.push_back(std::move(entry));
    }
    // std::string compares bytes as unsigned: code-point order for UTF-8.
    // Sorted by position, then moved once: entries are heavy to swap.
    std::vector<std::size_t> order(entries_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Compares file, then page, then layer, then label, and moves on to the next when two are
    // equal. The sort is stable, so measurements equal in all four keep the order of the input
    // list. Missing pages count as 0 and come ahead of page 1.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t left, std::size_t right) {
        const Entry& a = entries_[left];
        const Entry& b = entries_[right];
        if (const int file = a.fileId.compare(b.fileId)) return file < 0;
        if (a.page != b.page) return a.page < b.page;
        if (const int layer = a.layer.compare(b.layer)) return layer < 0;
        return a.measurement->label < b.measurement->label;
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries_.size());
    // Leaves moved-from entries behind in entries_, which the next statement replaces as a whole.
    for (std::size_t i : order) sorted.push_back(std::move(entries_[i]));
    entries_ = std::move(sorted);
}

// Defined here because Entry is complete only in this file, and destroying the vector needs the
// full type.
Index::~Index() = default;

std::size_t Index::size() const { return entries_.size(); }

// One pass over the sorted entries: filter, find the page group, then find the layer group inside
// it. Pages and layers appear once a matching entry asks for them, so a filtered result holds no
// empty groups.
std::vector<PageGroup> Index::grouped(std::string_view query) const {
    const std::string wanted = normaliseQuery(query);
    std::vector<PageGroup> pages;
    // Per page group: whether it has taken a file name yet.
    std::vector<bool> named;
    // Sorted by file and page number, the measurements of one page key come
    // together; the map only serves a key met again.
    std::unordered_map<std::string_view, std::size_t> pageIndex;
    std::size_t current = 0;
    for (const Entry& entry : entries_) {
        // An entry drops out when none of its four lowered texts contains the query; an empty
        // query keeps them all.
        if (!wanted.empty() && std::none_of(std::begin(entry.searchTexts), std::end(entry.searchTexts),
                                            [&](const std::string& text) { return text.find(wanted) != std::string::npos; })) {
            continue;
        }
        if (pages.empty() || pages[current].key != entry.key) {
            // The map's keys are views of the strings in entries_, which this const method leaves
            // in place. The candidate index is the size before the push, so the first group gets
            // 0, and a known key gives back its earlier index.
            auto [page, isNew] = pageIndex.try_emplace(entry.key, pages.size());
            if (isNew) {
                pages.push_back({.key = entry.key, .label = pageText(*entry.measurement), .layers = {}});
                named.push_back(false);
            }
            current = page->second;
        }
        PageGroup& group = pages[current];
        // The first matching entry with a file name puts it in front of the page text, turning
        // "Page 3" into "plan.pdf · Page 3". The flag stops later entries from adding it a second
        // time.
        if (!named[current] && !entry.fileName.empty()) {
            group.label = entry.fileName + " · " + group.label;
            named[current] = true;
        }
        // A page has few layers, and the sort brings each layer's measurements together.
        auto layer = std::find_if(group.layers.rbegin(), group.layers.rend(),
                                  [&](const LayerGroup& l) { return l.label == entry.layer; });
        if (layer == group.layers.rend()) {
            group.layers.push_back({.label = entry.layer, .measurements = {}});
            // The push may have moved the vector's storage, so the iterator is taken afresh.
            layer = group.layers.rbegin();
        }
        layer->measurements.push_back(entry.measurement);
    }
    return pages;
}

// The temporary Index is gone on return, but the groups point at the caller's measurements and not
// at its entries, so they stay valid as long as that list does.
std::vector<PageGroup> grouped(const std::vector<AssessmentMeasurementListItem>& measurements, std::string_view query) {
    return Index(measurements).grouped(query);
}

std::string emptyNote(bool hasMeasurements, const std::string& query) {
    if (!hasMeasurements) return "This job has no measurements yet.";
    // Quotes the query as it is passed in, without trimming or lowering it.
    return "No measurement matches \"" + query + "\".";
}

std::string linkButtonText(std::size_t ticked) { return ticked >= 2 ? "Link " + std::to_string(ticked) : "Link"; }

// The linked set is looked up by measurement id, the pending set by annotation id. The line item's
// unit must already have been through normalizeMeasurementUnit, as the measurement's own unit is
// here.
RowFacts rowFacts(const AssessmentMeasurementListItem& measurement, const std::set<std::string>& alreadyLinkedIds,
                  const std::set<std::string>& pendingAnnotationIds, const std::string& normalisedLineItemUnit) {
    const auto mark = measurement.annotationId();
    RowFacts facts;
    facts.hasMark = mark.has_value();
    facts.alreadyLinked = alreadyLinkedIds.contains(measurement.id);
    // Without a mark there is no annotation id to look up, so the row cannot be awaiting.
    facts.awaiting = mark && pendingAnnotationIds.contains(*mark);
    const std::string unit = normalizeMeasurementUnit(measurement.unit);
    // Flagged only when both units are known: "m" against "m2" differs, while a blank on either
    // side does not. The flag does not stop the row from being ticked.
    facts.unitDiffers = !normalisedLineItemUnit.empty() && !unit.empty() && unit != normalisedLineItemUnit;
    return facts;
}

std::string rowSubtitle(const AssessmentMeasurementListItem& measurement, const RowFacts& facts) {
    std::string text = measurementPickerFigure(measurement);
    // Puts the separator in only when there is text before it, so an empty figure leaves no
    // leading dot. A figure "12 m" with a different unit and an existing link reads "12 m ·
    // different unit · already linked".
    auto add = [&text](bool when, const char* part) {
        if (!when) return;
        if (!text.empty()) text += " · ";
        text += part;
    };
    add(facts.unitDiffers, "different unit");
    add(facts.alreadyLinked, "already linked");
    add(facts.awaiting, "link awaiting review");
    add(!facts.hasMark, "no mark on a drawing to link");
    return text;
}

vondi::Argb differentUnitColour(const vondi::ColorScheme& scheme) {
    // The top byte is the alpha: 0x00336699 gives 0 and falls back to the secondary colour,
    // 0xFF336699 gives 255 and is used.
    return (scheme.tertiary >> 24) != 0 ? scheme.tertiary : scheme.secondary;
}

vondi::Argb differentUnitColour(const Gtk::Widget& widget) {
    return differentUnitColour(vondi::appThemeOf(widget).colorScheme);
}

}  // namespace measurement_picker

namespace {

// Rows made per step: enough to fill a tall dialog, few enough to open at once.
constexpr std::size_t kLinesPerStep = 24;

}  // namespace

// One line of the list: a page heading, a layer caption or a measurement's row.
struct MeasurementLinkPicker::Line {
    // Tells addLine which widget to build and which of the fields below count.
    enum class Kind { page, layer, row } kind;
    // Index into pages_; the layer below is an index into that page's layers. Both hold until
    // rebuild replaces pages_.
    std::size_t page = 0;
    std::size_t layer = 0;
    // Set for rows only, null for headings and captions.
    const AssessmentMeasurementListItem* measurement = nullptr;
};

// The members are built in the order the class declares them: index_ keeps pointers into
// input_.measurements, so input_ must come first and be destroyed last. Moving input_ or changing
// its list later would break those pointers or leave the groups out of date.
MeasurementLinkPicker::MeasurementLinkPicker(engine::Ref ref, MeasurementLinkPickerInput input)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), input_(std::move(input)),
      unit_(input_.lineItemUnit ? normalizeMeasurementUnit(*input_.lineItemUnit) : std::string()),
      index_(input_.measurements) {
    set_name("measurement_link_picker");
    set_size_request(460, 520);
    property_margin() = 16;
    auto* title = markDialogLabel("Add measurement", "measurement_pick_title");
    title->get_style_context()->add_class("title");
    title->get_style_context()->add_class("heading");
    pack_start(*title, false, false);

    search_ = Gtk::make_managed<Gtk::SearchEntry>();
    search_->set_name("measurement_pick_search");
    search_->set_placeholder_text("Search by name, layer or page...");
    // GTK sends search-changed after a short pause in typing, so a quick run of keys leads to one
    // rebuild.
    search_->signal_search_changed().connect([this] { setQuery(search_->get_text().raw()); });
    search_->signal_map().connect([this] { search_->grab_focus(); });
    pack_start(*search_, false, false);

    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    list_ = Gtk::make_managed<Gtk::ListBox>();
    list_->set_name("measurement_pick_list");
    // Rows are not selected; the check buttons carry the choice, and a click on a row comes in as
    // an activation.
    list_->set_selection_mode(Gtk::SELECTION_NONE);
    list_->set_activate_on_single_click(true);
    // Lets a click anywhere on a row flip its check button. It goes through set_active, so the
    // button's toggled signal updates the chosen ids just as a click on the button does.
    list_->signal_row_activated().connect([](Gtk::ListBoxRow* row) {
        if (!row || !row->get_activatable()) return;
        for (auto* check : row->get_children()) {
            auto* line = dynamic_cast<Gtk::Box*>(check);
            if (!line || line->get_children().empty()) continue;
            // Expects the check button to be the first child of the row's box, which is how
            // addLine packs it.
            if (auto* box = dynamic_cast<Gtk::CheckButton*>(line->get_children().front())) box->set_active(!box->get_active());
        }
    });
    scroller_->add(*list_);
    // Fill further as the end comes near, and while the list is shorter than its window.
    // Looked up each time: the adjustment owns these handlers, and a reference in them would keep it forever.
    auto nearEnd = [this] {
        if (built_ >= lines_.size()) return;
        const auto adjustment = scroller_->get_vadjustment();
        // Waits while more than one further window of rows lies below the visible part. With a
        // window of 400 and a height of 1200, position 300 gives 1100 and waits, and position 400
        // gives 1200 and fills.
        if (adjustment->get_value() + 2 * adjustment->get_page_size() < adjustment->get_upper()) return;
        // Not inside the allocation that told of the change.
        if (moreQueued_) return;
        // Several adjustment signals before the next frame lead to a single step.
        moreQueued_ = true;
        moreFrame_ = scopes().afterFrame([this] {
            // Cleared before the rows are added, so that the growth they cause can queue the next
            // step.
            moreQueued_ = false;
            buildMore();
        });
    };
    scroller_->get_vadjustment()->signal_value_changed().connect(nearEnd);
    // This signal also comes when the content or the window changes size, which keeps a short list
    // filling without any scrolling.
    scroller_->get_vadjustment()->signal_changed().connect(nearEnd);
    pack_start(*scroller_, true, true);

    note_ = markDialogLabel("", "measurement_pick_empty_note");
    note_->set_xalign(0.5);
    note_->set_line_wrap(true);
    note_->set_ellipsize(Pango::ELLIPSIZE_NONE);
    // Keeps show_all below from revealing the note; rebuild decides when it is seen.
    note_->set_no_show_all(true);
    pack_start(*note_, true, true);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel_->set_name("measurement_pick_cancel");
    link_ = Gtk::make_managed<Gtk::Button>("Link");
    link_->set_name("measurement_pick_link");
    link_->get_style_context()->add_class("suggested-action");
    actions->pack_start(*cancel_, false, false);
    actions->pack_start(*link_, false, false);
    pack_start(*actions, false, false);

    // Comes before rebuild, which hides either the list or the note: the other way round, show_all
    // would bring a hidden list back.
    show_all();
    rebuild();
    updateLinkButton();
}

// Defined here because Line is complete only in this file.
MeasurementLinkPicker::~MeasurementLinkPicker() = default;

// Compares the raw text, so a trailing space still causes a rebuild, though the normalised query
// and its matches stay the same.
void MeasurementLinkPicker::setQuery(std::string query) {
    if (query == query_) return;
    query_ = std::move(query);
    rebuild();
}

// Replaces rows, lines and groups together, since lines_ holds indices into pages_. selectedIds_
// is left alone: ticks on rows that the query hides still count and show again when the rows
// return.
void MeasurementLinkPicker::rebuild() {
    for (auto* child : list_->get_children()) delete child;
    lines_.clear();
    built_ = 0;
    pages_ = index_.grouped(query_);
    // Flattens the groups in display order. A page with two layers of two and one measurements
    // gives six lines: one heading, two captions and three rows.
    for (std::size_t p = 0; p < pages_.size(); ++p) {
        lines_.push_back({Line::Kind::page, p, 0, nullptr});
        for (std::size_t l = 0; l < pages_[p].layers.size(); ++l) {
            lines_.push_back({Line::Kind::layer, p, l, nullptr});
            for (const auto* measurement : pages_[p].layers[l].measurements) {
                lines_.push_back({Line::Kind::row, p, l, measurement});
            }
        }
    }
    // The list and the note swap places, as a query without matches gives no page groups.
    const bool empty = pages_.empty();
    scroller_->set_visible(!empty);
    note_->set_text(empty ? measurement_picker::emptyNote(!input_.measurements.empty(), query_) : "");
    note_->set_visible(empty);
    scroller_->get_vadjustment()->set_value(0);
    // The first step is made at once, so the list does not wait for a frame before it shows
    // anything.
    buildMore();
}

void MeasurementLinkPicker::buildMore() {
    // Stops at the last line: 60 lines are built up to 24, then 48, then 60.
    const std::size_t end = std::min(lines_.size(), built_ + kLinesPerStep);
    // built_ is both the count of lines shown and the index of the next one, so rows must be added
    // in the order of lines_.
    for (; built_ < end; ++built_) addLine(lines_[built_]);
}

void MeasurementLinkPicker::addLine(const Line& line) {
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_selectable(false);
    if (line.kind == Line::Kind::page) {
        // Headings and captions cannot be activated, so the click handler passes over them.
        row->set_activatable(false);
        auto* label = markDialogLabel(pages_[line.page].label, "measurement_pick_page_" + std::to_string(line.page));
        label->get_style_context()->add_class("heading");
        label->set_margin_top(10);
        row->add(*label);
        row->show_all();
        list_->add(*row);
        return;
    }
    if (line.kind == Line::Kind::layer) {
        auto* label = markDialogLabel(pages_[line.page].layers[line.layer].label,
                                  "measurement_pick_layer_" + std::to_string(line.page) + "_" + std::to_string(line.layer));
        label->get_style_context()->add_class("caption");
        vondi::applyThemeRole(GTK_WIDGET(label->gobj()), vondi::ThemeRole::onSurfaceVariant);
        label->set_margin_start(4);
        row->set_activatable(false);
        row->add(*label);
        row->show_all();
        list_->add(*row);
        return;
    }
    const auto& measurement = *line.measurement;
    const auto facts =
        measurement_picker::rowFacts(measurement, input_.alreadyLinkedIds, input_.pendingAnnotationIds, unit_);
    // Rows already linked or awaiting show a tick but are not in selectedIds_, so they neither
    // count on the link button nor come back in the result.
    const bool ticked = facts.alreadyLinked || facts.awaiting ||
                        std::find(selectedIds_.begin(), selectedIds_.end(), measurement.id) != selectedIds_.end();
    row->set_name("measurement_pick_" + measurement.id);
    row->set_activatable(facts.tickable());
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->property_margin() = 4;
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    check->set_name("measurement_pick_check_" + measurement.id);
    // Set before the toggled handler is connected. Otherwise building a linked row would run
    // toggle and add its id to the chosen ones.
    check->set_active(ticked);
    check->set_sensitive(facts.tickable());
    check->set_valign(Gtk::ALIGN_CENTER);
    // A copy for the handler, which then needs neither the line nor the measurement.
    const std::string id = measurement.id;
    check->signal_toggled().connect([this, check, id] { toggle(id, check->get_active()); });
    box->pack_start(*check, false, false);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*markDialogLabel(measurement.label.empty() ? "Measurement" : measurement.label,
                                   "measurement_pick_title_" + measurement.id),
                      false, false);
    auto* subtitle = markDialogLabel(measurement_picker::rowSubtitle(measurement, facts),
                                 "measurement_pick_subtitle_" + measurement.id);
    subtitle->get_style_context()->add_class("caption");
    if (facts.unitDiffers) {
        // One sheet, parsed once, for every flagged row.
        if (!flagCss_) {
            flagCss_ = Gtk::CssProvider::create();
            flagCss_->load_from_data("* { color: " + vondi::cssColor(measurement_picker::differentUnitColour(*this)) +
                                     "; }");
        }
        // Ranks above providers added at application priority, so the flag colour wins over
        // theirs.
        subtitle->get_style_context()->add_provider(flagCss_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
    } else {
        vondi::applyThemeRole(GTK_WIDGET(subtitle->gobj()), vondi::ThemeRole::onSurfaceVariant);
    }
    texts->pack_start(*subtitle, false, false);
    box->pack_start(*texts, true, true);
    row->add(*box);
    row->show_all();
    list_->add(*row);
}

// Keeps the ids in the order they were ticked: with A and B chosen, unticking A and ticking it
// again gives B, A. An id already present is not added twice.
void MeasurementLinkPicker::toggle(const std::string& id, bool ticked) {
    const auto at = std::find(selectedIds_.begin(), selectedIds_.end(), id);
    if (ticked && at == selectedIds_.end()) selectedIds_.push_back(id);
    // The iterator is still good here: the push above, which could move the storage, happens only
    // when ticked is true.
    if (!ticked && at != selectedIds_.end()) selectedIds_.erase(at);
    updateLinkButton();
}

void MeasurementLinkPicker::updateLinkButton() {
    link_->set_label(measurement_picker::linkButtonText(selectedIds_.size()));
    link_->set_sensitive(!selectedIds_.empty());
}

engine::Future<std::optional<std::vector<std::string>>> showMeasurementLinkPicker(Gtk::Widget& opener, engine::Ref ref,
                                                                                 MeasurementLinkPickerInput input) {
    auto* picker = Gtk::make_managed<MeasurementLinkPicker>(std::move(ref), std::move(input));
    styleMarkDialogCard(opener, *picker);
    engine::ui::OverlayEntryOptions options;
    options.name = "measurement_link_picker_entry";
    auto result = openEntryDialog<std::vector<std::string>>(
        opener, *picker, options, [picker](EntryClose<std::vector<std::string>> close) {
            picker->cancelButton().signal_clicked().connect([close] { close(std::nullopt); });
            picker->linkButton().signal_clicked().connect([close, picker] {
                // An empty choice leaves the dialog open, in line with the button being
                // insensitive then.
                if (!picker->selectedIds().empty()) close(picker->selectedIds());
            });
        });
    // Covers an entry that is already on screen by now; one mapped later takes the focus from its
    // map handler.
    if (picker->searchEntry().get_mapped()) picker->searchEntry().grab_focus();
    return result;
}

}  // namespace quillory
