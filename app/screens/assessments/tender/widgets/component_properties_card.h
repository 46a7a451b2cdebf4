#pragma once

// The component properties card: the facts of a takeoff mark's component, the
// entries that correct them, and the edit its Save builds; the dialog that
// edits a selection of schedule marks and the save that sends an edit.

#include "app/models/takeoff_records.h"
#include "app/services/api/assessment_files_api.h"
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

// What Save produces has the very fields the section edit request sends.
using ComponentPropertiesEdit = ComponentSectionEdit;

enum class ComponentPropertiesScope { marks, type };

struct ComponentPropertiesInputs {
    TakeoffComponentFacts component;
    std::vector<std::string> markIds;
    std::string kind;
    std::string typeMark;
    std::string name;
    std::string sheetLabel;
    std::vector<TakeoffDerivedQuantity> quantities;
    std::optional<TwinFace> face;
    bool mixedBuildUps = false;
    // Given only in the in-place form.
    std::function<void(ComponentPropertiesEdit)> onSave;
    std::function<void()> onCancel;
    bool saving = false;

    bool inPlace() const { return static_cast<bool>(onSave); }
};

// The entries' texts, as typed.
struct ComponentPropertiesEntries {
    struct Opening {
        std::string height;
        std::string sill;
    };
    std::vector<std::string> thicknesses;
    std::string height;
    std::string base;
    std::string element;
    std::string side;
    std::string from;
    std::string to;
    std::string reason;
    std::vector<Opening> openings;
    std::string frameWidth;
    std::string frameHeight;
    std::string frameDepth;
    std::string framePanels;
    std::string frameLayer;
    ComponentPropertiesScope scope = ComponentPropertiesScope::marks;
};

// The number an entry holds: the trimmed text as a plain decimal (C locale,
// no hex, no grouping, no unit), finite; none otherwise.
std::optional<double> readEntryNumber(std::string_view text);
// How a figure goes into an entry: 0 empty, whole numbers without decimals,
// others in the shortest text that reads back the same.
std::string entryFigure(double value);
// The openings of the face that have a mark of their own, in face order.
std::vector<TwinFaceOpening> editableOpenings(const std::optional<TwinFace>& face);
// An opening's height and sill as read, in whole millimetres.
std::int64_t wholeMillimetres(double metres);
// The entries a card starts with.
ComponentPropertiesEntries initialEntries(const ComponentPropertiesInputs& inputs);
// Save's checks: the error line's message, or the edit with only what changed.
std::variant<std::string, ComponentPropertiesEdit> buildComponentEdit(const ComponentPropertiesInputs& inputs,
                                                                       const ComponentPropertiesEntries& entries);
// "1 component set · 2 quantities worked out again".
std::string componentEditSummary(const ComponentSectionEditResult& result);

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
