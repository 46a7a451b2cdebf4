#pragma once

// Views of the measurements panel: its pane messages, the link count button
// and the totals footer. They keep no state; the panel builds them again from
// its inputs and hears every action through the callbacks it passes.

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <string>
#include <vector>

namespace quillory {

struct AssessmentMeasurementListItem;

// Managed pane messages shown instead of the list.
Gtk::Widget* measurementEmptyState();
Gtk::Widget* measurementNothingOnThisPage(int elsewhereCount, std::function<void()> onShowAllPages);
Gtk::Widget* measurementErrorState(std::function<void()> onRetry);

// "Feeds 2 line items": opens and closes a row's links section.
class MeasurementLinkCountButton : public Gtk::Button {
public:
    MeasurementLinkCountButton(const std::string& measurementId, int linkCount, int stagedCount, bool linksOpen,
                               std::function<void()> onPressed);
    ~MeasurementLinkCountButton() override;

private:
    std::function<void()> onPressed_;
};

// Area, length and count tiles over the listed measurements, and the line of
// rows in units that are not totalled. Empty (yet named) when nothing adds up.
class MeasurementTotalsFooter : public Gtk::Box {
public:
    explicit MeasurementTotalsFooter(const std::vector<AssessmentMeasurementListItem>& measurements);
    ~MeasurementTotalsFooter() override;
};

}  // namespace quillory
