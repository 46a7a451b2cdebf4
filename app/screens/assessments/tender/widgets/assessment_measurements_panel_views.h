#pragma once

// Views of the measurements panel: its pane messages, page selector, layer
// headers, rows, links sections and the totals footer. They keep no state;
// the panel builds them again from its inputs and hears every action through
// the callbacks it passes.

#include "engine/ui/view.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class ComboBoxText;
class GestureLongPress;
class GestureMultiPress;
class Menu;
}

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

struct AssessmentMeasurementListItem;
struct QuantityDrift;
struct MeasurementLinkedLineItem;
struct MeasurementBatchChange;
enum class MeasurementBatchChangeKind;

// For one drifted line item: the row that offers its skip switch, and how many
// measurements back it.
struct SkipOwner {
    std::string measurementId;
    int backingCount = 0;
};

// Managed pane messages shown instead of the list.
Gtk::Widget* measurementEmptyState();
Gtk::Widget* measurementNothingOnThisPage(int elsewhereCount, std::function<void()> onShowAllPages);
Gtk::Widget* measurementErrorState(std::function<void()> onRetry);

enum class LayerVisibility { shown, partlyHidden, hidden };
enum class LayerAction { rename, recolour, showOnly };

struct MeasurementLayerHeaderOptions {
    std::string name;
    std::string summary;
    // 0xAARRGGBB; none when no measurement of the section has a colour.
    std::optional<std::uint32_t> colour;
    bool collapsed = false;
    LayerVisibility visibility = LayerVisibility::shown;
    std::function<void()> onToggle;
    std::function<void()> onToggleVisibility;
    std::function<void()> onShowOnly;
    // None for the "Unlayered" section.
    std::function<void()> onRename{};
    std::function<void()> onRecolour{};
};

// A layer section's header strip: chevron, swatch, name, summary, visibility and menu.
class MeasurementLayerHeader : public engine::ui::View<Gtk::Box> {
public:
    MeasurementLayerHeader(engine::Ref ref, MeasurementLayerHeaderOptions options);
    ~MeasurementLayerHeader() override;

    Gtk::Menu& menu() { return *menu_; }
    // The strip's fill: the section colour, or the theme's outline, at 10 %.
    vondi::Argb stripFill() const;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    MeasurementLayerHeaderOptions options_;
    Gtk::Menu* menu_ = nullptr;
};

// "All pages", then one entry per page key; onChanged hears the picked key.
class MeasurementPageSelector : public engine::ui::View<Gtk::Box> {
public:
    MeasurementPageSelector(engine::Ref ref, const std::string& value, const std::vector<std::string>& pages,
                            const std::map<std::string, std::string>& fileNames,
                            std::function<void(const std::string&)> onChanged);
    ~MeasurementPageSelector() override;

    Gtk::ComboBoxText& dropDown() { return *dropDown_; }
    // Shows another of its entries without telling onChanged (a page turn elsewhere).
    void select(const std::string& value);
    // Other entries, value shown, without telling onChanged.
    void setEntries(const std::string& value, const std::vector<std::string>& pages,
                    const std::map<std::string, std::string>& fileNames);

private:
    Gtk::ComboBoxText* dropDown_ = nullptr;
    std::function<void(const std::string&)> onChanged_;
    bool selecting_ = false;
};

// "Feeds 2 line items": opens and closes a row's links section.
class MeasurementLinkCountButton : public engine::ui::View<Gtk::Button> {
public:
    MeasurementLinkCountButton(engine::Ref ref, const std::string& measurementId, int linkCount, int stagedCount,
                               bool linksOpen, std::function<void()> onPressed);
    ~MeasurementLinkCountButton() override;

    // The text's colour; the pill behind it is this at 10 %.
    std::optional<vondi::Argb> ink() const { return ink_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    std::function<void()> onPressed_;
    std::optional<vondi::Argb> ink_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

// A line item's priced quantity against what was measured: the mismatch with
// its reason, the drift from priced to measured, or the priced figure alone.
class MeasurementQuantityReading : public engine::ui::View<Gtk::Box> {
public:
    MeasurementQuantityReading(engine::Ref ref, std::optional<double> quantity, const std::optional<std::string>& unit,
                               const std::optional<QuantityDrift>& drift, const std::optional<std::string>& mismatch,
                               int toMeasureCount, bool emphasised);
    ~MeasurementQuantityReading() override;

    // The colour of the drift's measured figure (0xAARRGGBB); none for the other forms.
    std::optional<std::uint32_t> driftColour() const { return driftColour_; }

private:
    void paint();

    std::optional<std::uint32_t> driftColour_;
    bool grows_ = false;
    bool emphasised_ = false;
    std::vector<Gtk::Widget*> tinted_;
    // The mismatch warning in the theme's error colour.
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

struct MeasurementRowOptions {
    const AssessmentMeasurementListItem* measurement = nullptr;
    // Lit from the 3D model: the lit row's decoration and the key "measurement_lit_row".
    bool lit = false;
    bool ghosted = false;
    bool focused = false;
    std::vector<MeasurementLinkedLineItem> linked;
    std::map<std::string, SkipOwner> skipOwners;
    std::set<std::string> skipped;
    int stagedCount = 0;
    bool linksOpen = false;
    bool selecting = false;
    bool selected = false;
    std::function<void(bool)> onSelect;
    std::function<void()> onOpenSource{};
    std::function<void()> onToggleLinks;
    std::function<void(const std::string&, bool)> onSkip;
};

// One measurement: label, origin, figure, its link count and one drift line
// per drifted line item. A tap selects while selecting, else opens the links;
// a long press starts a selection.
class MeasurementRow : public engine::ui::View<Gtk::Box> {
public:
    MeasurementRow(engine::Ref ref, MeasurementRowOptions options);
    ~MeasurementRow() override;

protected:
    // The lit tint and bar, and the focus bar, under the content.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void tapped();
    void longPressed();
    Gtk::Widget* driftLine(const MeasurementLinkedLineItem& link);

    MeasurementRowOptions options_;
    // Icons in the tertiary colour (a skip that is on).
    std::vector<Gtk::Label*> tertiaryLabels_;
    // The dispute warning, in the error colour.
    std::vector<Gtk::Label*> errorLabels_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
    Glib::RefPtr<Gtk::GestureMultiPress> press_;
    Glib::RefPtr<Gtk::GestureLongPress> longPress_;
};

struct MeasurementLinksSectionOptions {
    // The quick edit rows of the tiles save through this assessment.
    std::string assessmentId;
    std::string measurementId;
    std::vector<MeasurementLinkedLineItem> linked;
    // The staged link and unlink changes of this measurement.
    std::vector<MeasurementBatchChange> stagedChanges;
    std::function<void(const MeasurementLinkedLineItem&)> onUnlink;
    std::function<void(const std::string&)> onWithdraw;
    std::function<void()> onLinkLineItem;
    std::function<void(const std::string&)> onOpenLineItem;
};

// Under an open row: a tile per linked line item (an unlink, or the staged
// unlink's chip), a tile per staged link, and "Link line item".
class MeasurementLinksSection : public engine::ui::View<Gtk::Box> {
public:
    MeasurementLinksSection(engine::Ref ref, MeasurementLinksSectionOptions options);
    ~MeasurementLinksSection() override;

private:
    enum class Ink { tertiary, error };
    struct Inked {
        Gtk::Widget* widget;
        Ink ink;
        bool outline;
    };

    Gtk::Widget* linkedTile(const MeasurementLinkedLineItem& link);
    Gtk::Widget* pendingTile(const MeasurementBatchChange& change);
    Gtk::Widget* stagedChip(const std::string& label, const std::string& key, Ink ink);

    MeasurementLinksSectionOptions options_;
    std::vector<Inked> inked_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

// Area, length and count tiles over the listed measurements, and the line of
// rows in units that are not totalled. Empty (yet named) when nothing adds up.
class MeasurementTotalsFooter : public engine::ui::View<Gtk::Box> {
public:
    MeasurementTotalsFooter(engine::Ref ref, const std::vector<AssessmentMeasurementListItem>& measurements);
    ~MeasurementTotalsFooter() override;

protected:
    // The band in the low surface colour, only when something is shown.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace quillory
