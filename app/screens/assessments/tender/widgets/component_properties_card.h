#pragma once

// The component properties card: the facts of a takeoff mark's component, the
// entries that correct them, and the edit its Save builds; the dialog that
// edits a selection of schedule marks and the save that sends an edit.

#include "app/screens/assessments/tender/widgets/component_properties_edit.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Gtk {
class Entry;
class ComboBoxText;
class Label;
class Button;
}  // namespace Gtk

namespace quillory {

class ComponentPropertiesCard : public engine::ui::View<Gtk::Box> {
public:
    ComponentPropertiesCard(engine::Ref ref, ComponentPropertiesInputs inputs);
    ~ComponentPropertiesCard() override;

    // Opens the dialog form; the edit Save produced, or none on Cancel or dismissal.
    static engine::Future<std::optional<ComponentPropertiesEdit>> show(Gtk::Widget& context, engine::Ref ref,
                                                                      ComponentPropertiesInputs inputs);

    ComponentPropertiesEntries entries() const;
    // Runs Save: the error line, or the edit handed on.
    void save();

private:
    struct Fields;
    void build_();
    Gtk::Widget* summary_();
    Gtk::Widget* quantities_();
    void setError_(std::optional<std::string> error);

    ComponentPropertiesInputs inputs_;
    std::unique_ptr<Fields> fields_;
    // The dialog form's close with the edit.
    std::function<void(std::optional<ComponentPropertiesEdit>)> finish_;
};

// The first mark of the schedule with the id, in layer order; a failed read passes on.
engine::Future<std::optional<TakeoffScheduleMark>> readScheduleMark(engine::Ref ref, std::string assessmentId,
                                                                    std::string fileId, std::string markId,
                                                                    std::optional<std::int64_t> page);

// Opens the dialog for marks that carry component facts and saves its edit;
// true when a change was saved.
engine::Future<bool> editComponentProperties(WidgetHandle context, engine::Ref ref, std::string assessmentId,
                                             std::vector<TakeoffScheduleMark> marks,
                                             std::function<void(bool)> onSaving = {});

// Sends the edit; true when the service took it, also when the view went away meanwhile.
engine::Future<bool> saveComponentProperties(WidgetHandle context, engine::Ref ref, std::string assessmentId,
                                             ComponentPropertiesEdit edit, std::function<void(bool)> onSaving = {});

}  // namespace quillory
