#pragma once

// Playful verbs ("Pondering") that the thinking indicator shows while no tool
// label applies.

#include <array>
#include <optional>
#include <string_view>

namespace vondi {

inline constexpr std::array<std::string_view, 44> kSpinnerVerbs{
    "Accomplishing", "Analyzing",     "Architecting",  "Baking",       "Brewing",     "Calculating",
    "Cascading",     "Cerebrating",   "Churning",      "Coalescing",   "Cogitating",  "Computing",
    "Concocting",    "Contemplating", "Cooking",       "Crafting",     "Crunching",   "Crystallizing",
    "Deciphering",   "Deliberating",  "Distilling",    "Formulating",  "Hatching",    "Ideating",
    "Imagining",     "Incubating",    "Inferring",     "Marinating",   "Mulling",     "Musing",
    "Noodling",      "Orchestrating", "Percolating",   "Pondering",    "Processing",  "Puzzling",
    "Reasoning",     "Ruminating",    "Simmering",     "Synthesizing", "Tinkering",   "Unravelling",
    "Whirring",      "Working"};

// A verb drawn uniformly from kSpinnerVerbs, never equal to previous, so the
// indicator always shows a change when it asks for a new one.
std::string_view getRandomSpinnerVerb(std::optional<std::string_view> previous = std::nullopt);

}  // namespace vondi
