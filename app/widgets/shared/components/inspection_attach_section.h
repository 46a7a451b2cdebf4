#pragma once

// The picker of existing site visits to attach: the user's visits (less those
// already on the assessment, when there is one) as check rows, with a warning
// when the chosen ones lie on different properties. Serves the assessment
// creation dialog and the attach dialog of an assessment.
//
// Named "inspection_attach_section": "inspection_attach_title", the bar
// "inspection_attach_loading", "inspection_attach_error",
// "inspection_attach_empty", the list "inspection_attach_list" with rows
// "attach-inspection-<id>", and "inspection_attach_warning".

#include "app/widgets/shared/components/inspection_attach_rules.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Label;
class ProgressBar;
class ScrolledWindow;
}  // namespace Gtk

namespace engine {
template <typename T>
class AsyncValue;
namespace ui {
class VirtualList;
}
}  // namespace engine

namespace quillory {

struct InspectionSummary;

class InspectionAttachSection : public engine::ui::View<Gtk::Box> {
public:
    // The new chosen ids (a copy, in order of choice) and the visits listed.
    using OnChanged = std::function<void(std::vector<std::string> chosen, const std::vector<InspectionSummary>& listed)>;
    struct Options {
        // Whose visits are left out; none lists every visit of the user.
        std::optional<std::string> assessmentId;
        std::vector<std::string> chosen;
        OnChanged onChanged;
        bool enabled = true;
    };

    InspectionAttachSection(engine::Ref ref, Options options);
    ~InspectionAttachSection() override;

    const std::vector<std::string>& chosen() const { return chosen_; }
    const std::vector<InspectionSummary>& listed() const;
    void setChosen(std::vector<std::string> chosen);
    // Rows do not react while disabled.
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }

private:
    void onMount() override;
    void fitList();
    void resizeForm();
    void show(const engine::AsyncValue<std::vector<InspectionSummary>>& value);
    Gtk::Widget* buildRow(std::size_t index);
    void fillRow(Gtk::Widget& widget, std::size_t index);
    void toggle(const std::string& id, bool ticked);
    void updateRows();
    void updateWarning();

    std::optional<std::string> assessmentId_;
    std::vector<std::string> chosen_;
    OnChanged onChanged_;
    bool enabled_;
    struct Listed;
    std::unique_ptr<Listed> listed_;

    Gtk::ProgressBar* loading_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Label* empty_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
    Gtk::Label* warning_ = nullptr;
};

}  // namespace quillory
