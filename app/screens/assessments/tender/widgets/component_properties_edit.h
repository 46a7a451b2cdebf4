#pragma once

// The component properties card's entries and what its Save makes of them:
// the checks, the edit with only what changed, and the outcome's summary.

#include "app/models/takeoff_records.h"
#include "app/services/api/assessment_files_api.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
// What the card offers for its kind: a section (walls only), layers, a frame.
bool componentHasSection(const ComponentPropertiesInputs& inputs);
bool componentLayered(const ComponentPropertiesInputs& inputs);
bool componentHasFrame(const ComponentPropertiesInputs& inputs);
// Two decimals.
std::string twoPlaces(double value);
// The non-empty parts joined with " · ".
std::string basisLine(std::initializer_list<const std::string*> parts);
// The opening's name, "Opening" when it has none.
std::string openingName(const TwinFaceOpening& opening);
// "1 component set · 2 quantities worked out again".
std::string componentEditSummary(const ComponentSectionEditResult& result);

}  // namespace quillory
