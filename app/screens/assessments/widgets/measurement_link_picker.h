#pragma once

// "Add measurement": every measurement of the assessment grouped by drawing
// page and layer, searched and ticked; gives the ticked ids in tick order.

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Button;
class CssProvider;
class Label;
class ListBox;
class ScrolledWindow;
class SearchEntry;
}  // namespace Gtk

namespace vondi {
struct ColorScheme;
}

namespace quillory {

struct AssessmentMeasurementListItem;

namespace measurement_picker {

// The layer trimmed, or "No layer".
std::string layerLabel(const AssessmentMeasurementListItem& measurement);
// "Page <n>" from 1 up, else "No page".
std::string pageText(const AssessmentMeasurementListItem& measurement);
// "<file id>|<page text>".
std::string pageKey(const AssessmentMeasurementListItem& measurement);
// The primary anchor's file name; empty when it has none.
std::string fileName(const AssessmentMeasurementListItem& measurement);
// Trimmed and lower-cased, as matches wants it.
std::string normaliseQuery(std::string_view query);
// Label, layer label, page text or file name contains the normalised query.
bool matches(const AssessmentMeasurementListItem& measurement, std::string_view normalisedQuery);

struct LayerGroup {
    std::string label;
    std::vector<const AssessmentMeasurementListItem*> measurements;
};

struct PageGroup {
    std::string key;
    // "<file name> · Page 3", or the page text alone.
    std::string label;
    std::vector<LayerGroup> layers;
};

// The page text of the first, after the first file name any of them has.
std::string pageLabel(const std::vector<const AssessmentMeasurementListItem*>& groupMeasurements);

// The measurements sorted once and their search texts lowered once, so a
// keystroke only filters and groups.
class Index {
public:
    // measurements must outlive the index.
    explicit Index(const std::vector<AssessmentMeasurementListItem>& measurements);
    ~Index();

    // The matching measurements by file, page, layer and label (byte order),
    // in page groups and layer groups in the order first met.
    std::vector<PageGroup> grouped(std::string_view query) const;
    std::size_t size() const;

private:
    struct Entry;
    std::vector<Entry> entries_;
};

// The same over a list, for callers that group once.
std::vector<PageGroup> grouped(const std::vector<AssessmentMeasurementListItem>& measurements, std::string_view query);

// The note in place of an empty list.
std::string emptyNote(bool hasMeasurements, const std::string& query);
// "Link", or "Link <n>" from two up.
std::string linkButtonText(std::size_t ticked);

struct RowFacts {
    bool hasMark = false;
    bool alreadyLinked = false;
    bool awaiting = false;
    bool unitDiffers = false;
    bool tickable() const { return hasMark && !alreadyLinked && !awaiting; }
};
RowFacts rowFacts(const AssessmentMeasurementListItem& measurement, const std::set<std::string>& alreadyLinkedIds,
                  const std::set<std::string>& pendingAnnotationIds, const std::string& normalisedLineItemUnit);
// The figure, then why the row is flagged or cannot be ticked, joined by " · ".
std::string rowSubtitle(const AssessmentMeasurementListItem& measurement, const RowFacts& facts);
// The tertiary colour, or the secondary when the scheme leaves it blank.
vondi::Argb differentUnitColour(const vondi::ColorScheme& scheme);
// The same in the theme of widget.
vondi::Argb differentUnitColour(const Gtk::Widget& widget);

}  // namespace measurement_picker

struct MeasurementLinkPickerInput {
    std::vector<AssessmentMeasurementListItem> measurements;
    std::set<std::string> alreadyLinkedIds;
    std::set<std::string> pendingAnnotationIds;
    std::optional<std::string> lineItemUnit;
};

class MeasurementLinkPicker : public engine::ui::View<Gtk::Box> {
public:
    MeasurementLinkPicker(engine::Ref ref, MeasurementLinkPickerInput input);
    ~MeasurementLinkPicker() override;

    // What a change of the search does.
    void setQuery(std::string query);
    const std::string& query() const { return query_; }
    const std::vector<std::string>& selectedIds() const { return selectedIds_; }
    Gtk::Button& linkButton() { return *link_; }
    Gtk::Button& cancelButton() { return *cancel_; }
    Gtk::SearchEntry& searchEntry() { return *search_; }
    // Rows, headings and captions now in the list (it fills as it scrolls).
    std::size_t builtEntries() const { return built_; }

private:
    struct Line;
    void rebuild();
    void buildMore();
    void addLine(const Line& line);
    void toggle(const std::string& id, bool ticked);
    void updateLinkButton();

    MeasurementLinkPickerInput input_;
    std::string unit_;
    measurement_picker::Index index_;
    std::string query_;
    std::vector<std::string> selectedIds_;
    std::vector<measurement_picker::PageGroup> pages_;
    std::vector<Line> lines_;
    std::size_t built_ = 0;
    bool moreQueued_ = false;
    engine::Subscription moreFrame_;
    Gtk::SearchEntry* search_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::ListBox* list_ = nullptr;
    Gtk::Label* note_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* link_ = nullptr;
    Glib::RefPtr<Gtk::CssProvider> flagCss_;
};

// Shows the picker over the dialog layer of opener; the ticked ids in tick
// order on "Link", none on "Cancel" or a dismissal.
engine::Future<std::optional<std::vector<std::string>>> showMeasurementLinkPicker(Gtk::Widget& opener, engine::Ref ref,
                                                                                 MeasurementLinkPickerInput input);

}  // namespace quillory
