#include "app/screens/assessments/tender/widgets/component_properties_edit.h"
#include "app/screens/assessments/tender/widgets/takeoff_schedule_figures.h"
#include "app/models/record_read.h"

#include "vondi_common/utils/text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quillory {

namespace {

constexpr const char* kPerson = "person";

std::string trimmed(std::string_view text) { return std::string(vondi::trimWhitespace(text)); }

}  // namespace

bool componentHasSection(const ComponentPropertiesInputs& in) {
    return in.kind == "wall" && in.component.section.has_value();
}
bool componentLayered(const ComponentPropertiesInputs& in) {
    return componentHasSection(in) && !in.component.section->layers.empty();
}
bool componentHasFrame(const ComponentPropertiesInputs& in) {
    return in.kind == "opening" || in.kind == "window" || in.kind == "door";
}

std::string twoPlaces(double value) { return fixedText(value, 2); }

std::string basisLine(std::initializer_list<const std::string*> parts) {
    std::string out;
    for (const std::string* part : parts) {
        if (part->empty()) continue;
        if (!out.empty()) out += " · ";
        out += *part;
    }
    return out;
}

std::string openingName(const TwinFaceOpening& opening) { return opening.name.empty() ? "Opening" : opening.name; }

std::optional<double> readEntryNumber(std::string_view text) {
    const std::string_view t = vondi::trimWhitespace(text);
    if (t.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string entryFigure(double value) {
    if (value == 0) return "";
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<std::int64_t>(value));
    }
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::vector<TwinFaceOpening> editableOpenings(const std::optional<TwinFace>& face) {
    std::vector<TwinFaceOpening> out;
    if (!face) return out;
    for (const TwinFaceOpening& opening : face->openings) {
        if (!opening.markId.empty()) out.push_back(opening);
    }
    return out;
}

std::int64_t wholeMillimetres(double metres) {
    const double mm = std::round(metres * 1000.0);
    if (!std::isfinite(mm) || std::fabs(mm) > 9e15) return 0;
    return static_cast<std::int64_t>(mm);
}

ComponentPropertiesEntries initialEntries(const ComponentPropertiesInputs& in) {
    ComponentPropertiesEntries e;
    const TakeoffComponentFacts& c = in.component;
    if (componentLayered(in)) {
        for (const TakeoffSectionLayer& layer : c.section->layers) e.thicknesses.push_back(entryFigure(layer.thicknessMm));
    } else if (componentHasSection(in)) {
        e.thicknesses.push_back(entryFigure(c.section->widthMm));
    }
    e.height = entryFigure(c.z ? c.z->heightMm : 0);
    e.base = entryFigure(c.z ? c.z->baseMm : 0);
    if (c.nature) {
        e.element = c.nature->element;
        e.side = c.nature->side;
        e.from = c.nature->from;
        e.to = c.nature->to;
    }
    const TakeoffComponentFrame frame = c.frame.value_or(TakeoffComponentFrame{});
    e.frameWidth = entryFigure(frame.widthMm);
    e.frameHeight = entryFigure(frame.heightMm);
    e.frameDepth = entryFigure(frame.depthMm);
    e.framePanels = entryFigure(static_cast<double>(frame.panels));
    e.frameLayer = frame.frameLayer;
    for (const TwinFaceOpening& opening : editableOpenings(in.face)) {
        e.openings.push_back({entryFigure(static_cast<double>(wholeMillimetres(opening.heightM))),
                              entryFigure(static_cast<double>(wholeMillimetres(opening.sillM)))});
    }
    return e;
}

std::variant<std::string, ComponentPropertiesEdit> buildComponentEdit(const ComponentPropertiesInputs& in,
                                                                       const ComponentPropertiesEntries& e) {
    ComponentPropertiesEdit edit;
    const TakeoffComponentFacts& c = in.component;

    if (componentHasSection(in)) {
        std::vector<double> values;
        for (const std::string& text : e.thicknesses) {
            const auto value = readEntryNumber(text);
            if (!value || *value <= 0) return std::string("Give every thickness in millimetres, more than 0.");
            values.push_back(*value);
        }
        const TakeoffComponentSection& section = *c.section;
        if (componentLayered(in)) {
            std::vector<TakeoffSectionLayer> layers;
            bool changed = false;
            for (std::size_t i = 0; i < section.layers.size(); ++i) {
                const TakeoffSectionLayer& layer = section.layers[i];
                if (i < values.size() && values[i] != layer.thicknessMm) {
                    changed = true;
                    layers.push_back(TakeoffSectionLayer{.material = layer.material, .thicknessMm = values[i],
                                                         .basis = kPerson});
                } else {
                    layers.push_back(layer);
                }
            }
            if (changed || in.mixedBuildUps) edit.layers = std::move(layers);
        } else if (!values.empty() && values.front() != section.widthMm) {
            edit.widthMm = values.front();
        }
    }

    if (!trimmed(e.height).empty()) {
        const auto value = readEntryNumber(e.height);
        if (!value || *value <= 0) return std::string("Give the height in millimetres, more than 0.");
        if (*value != (c.z ? c.z->heightMm : 0)) edit.heightMm = *value;
    }
    if (!trimmed(e.base).empty()) {
        const auto value = readEntryNumber(e.base);
        if (!value) return std::string("Give the base in millimetres.");
        if (*value != (c.z ? c.z->baseMm : 0)) edit.baseMm = *value;
    }

    const TakeoffComponentNature nature{trimmed(e.element), e.side, trimmed(e.from), trimmed(e.to)};
    const bool natureChanged = nature != c.nature.value_or(TakeoffComponentNature{});

    const std::vector<TwinFaceOpening> openings = editableOpenings(in.face);
    for (std::size_t i = 0; i < openings.size() && i < e.openings.size(); ++i) {
        const TwinFaceOpening& opening = openings[i];
        const auto height = readEntryNumber(e.openings[i].height);
        if (!height || *height <= 0) {
            return "Give " + openingName(opening) + "'s height in millimetres, more than 0.";
        }
        std::optional<double> sill = 0.0;
        if (!trimmed(e.openings[i].sill).empty()) sill = readEntryNumber(e.openings[i].sill);
        if (!sill || *sill < 0) return "Give " + openingName(opening) + "'s sill in millimetres, 0 or more.";
        ComponentOpeningEdit change{.annotationId = opening.markId};
        if (*height != static_cast<double>(wholeMillimetres(opening.heightM))) change.heightMM = *height;
        if (*sill != static_cast<double>(wholeMillimetres(opening.sillM))) change.baseMM = *sill;
        if (change.heightMM || change.baseMM) edit.openings.push_back(std::move(change));
    }

    if (componentHasFrame(in)) {
        const TakeoffComponentFrame current = c.frame.value_or(TakeoffComponentFrame{});
        TakeoffComponentFrame frame;
        bool changed = false;
        struct Figure {
            const std::string& text;
            double current;
            const char* what;
            double* into;
        };
        double panels = 0;
        const Figure figures[] = {
            {e.frameWidth, current.widthMm, "width in millimetres", &frame.widthMm},
            {e.frameHeight, current.heightMm, "height in millimetres", &frame.heightMm},
            {e.frameDepth, current.depthMm, "depth in millimetres", &frame.depthMm},
            {e.framePanels, static_cast<double>(current.panels), "panel count as a whole number", &panels},
        };
        for (const Figure& figure : figures) {
            if (trimmed(figure.text).empty()) continue;
            const auto value = readEntryNumber(figure.text);
            if (!value || *value <= 0) return std::string("Give the frame ") + figure.what + ", more than 0.";
            if (*value == figure.current) continue;
            if (figure.into == &panels &&
                (*value != std::trunc(*value) || *value > std::numeric_limits<std::int32_t>::max())) {
                return std::string("Give the frame panel count as a whole number.");
            }
            *figure.into = *value;
            changed = true;
        }
        frame.panels = static_cast<std::int64_t>(panels);
        const std::string layer = trimmed(e.frameLayer);
        if (!layer.empty() && layer != current.frameLayer) {
            frame.frameLayer = layer;
            changed = true;
        }
        if (changed) edit.frame = frame;
    }

    const bool componentChanged =
        edit.widthMm || edit.layers || edit.heightMm || edit.baseMm || edit.frame || natureChanged;
    if (!componentChanged && edit.openings.empty()) return std::string("Nothing has been changed.");
    if (componentChanged) {
        if (e.scope == ComponentPropertiesScope::type && !in.typeMark.empty()) {
            edit.selector = ComponentSectionSelector{.kind = in.kind, .mark = in.typeMark};
        } else {
            edit.selector = ComponentSectionSelector{.annotationIds = in.markIds};
        }
    }
    if (natureChanged) edit.nature = nature;
    edit.reason = trimmed(e.reason);
    return edit;
}

std::string componentEditSummary(const ComponentSectionEditResult& result) {
    std::string out = countedNoun(result.updated, "component", "components") + " set";
    const auto add = [&out](std::int64_t count, const char* one, const char* many, const char* ending) {
        if (count > 0) out += " · " + countedNoun(count, one, many) + ending;
    };
    add(result.rowsMoved(), "quantity", "quantities", " worked out again");
    add(result.lineItemsMoved(), "line item", "line items", " moved");
    add(result.lineItemsLocked(), "locked line item", "locked line items", " left as they were");
    add(static_cast<std::int64_t>(result.skippedOverrides.size()), "component", "components",
        " with their own figures left alone");
    return out;
}

}  // namespace quillory
