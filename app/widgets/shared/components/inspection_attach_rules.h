#pragma once

// What the site-visit attach section decides without a display: which visits
// it offers, the property that the chosen visits share, and when they lie on
// different properties.

#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct InspectionListFilter;
struct InspectionSummary;

// Every site visit of the user but those on assessmentId (all of them without one).
InspectionListFilter attachableInspections(const std::optional<std::string>& assessmentId);

// The property id of every listed visit that is chosen, no property counting as a
// value of its own: exactly one distinct value gives it (so visits that all lack a
// property give none); any other count gives none.
std::optional<std::string> sharedInspectionProperty(const std::vector<std::string>& chosen,
                                                    const std::vector<InspectionSummary>& listed);

// A row's second line, its parts joined by " · ": "Signed off" or "In progress",
// the inspector's and the property's names when not empty, "<n> observations",
// and when on any assessment "Also on " with their names (nameless: "an assessment").
std::string inspectionAttachSubtitle(const InspectionSummary& summary);

// True when the chosen listed visits that have a property lie on more than one.
bool chosenInspectionsOnDifferentProperties(const std::vector<std::string>& chosen,
                                            const std::vector<InspectionSummary>& listed);

}  // namespace quillory
