#pragma once

// The starting points for a new report as cards in a wrapping row: the
// user's saved templates, the built-in styles and the blank report.

#include "app/screens/reports/widgets/report_starter_option.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class ReportStarterOptionsView : public engine::ui::View<Gtk::Box> {
public:
    using OnSelected = std::function<void(const ReportStarterOption&)>;

    // limit: the most cards shown, none for all; the others are behind a
    // button that calls onShowAll.
    ReportStarterOptionsView(engine::Ref ref, std::optional<std::string> selectedId, OnSelected onSelected,
                             std::optional<int> limit = std::nullopt, std::function<void()> onShowAll = {});

    // The option marked as selected; the cards are restyled in place.
    void setSelectedId(std::optional<std::string> selectedId);

    // "1 more starting point", "<n> more starting points".
    static std::string showAllText(std::size_t leftOut);

private:
    void onMount() override;
    void showLoading();
    void showError(const std::string& error);
    void showOptions(const std::vector<ReportStarterOption>& options);
    void setBody(Gtk::Widget* body);

    std::optional<std::string> selectedId_;
    OnSelected onSelected_;
    std::optional<int> limit_;
    std::function<void()> onShowAll_;
    Gtk::Widget* body_ = nullptr;
    // The cards shown, with their option ids, for restyling.
    std::vector<std::pair<std::string, Gtk::Widget*>> cards_;
};

}  // namespace quillory
