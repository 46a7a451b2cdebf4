#pragma once

// A list filter as the screen gives it (label, options, value, what to call
// on a pick) and the label-and-index form the toolbar builds its buttons and
// menus from.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vondi {

// The toolbar's view of a filter: labels and indices only.
struct EntityListFilterModel {
    std::string label;
    std::vector<std::string> optionLabels;
    // The first option holding the value, if any.
    std::optional<std::size_t> selectedIndex;
    // The value differs from the first option's (also when no option holds it).
    bool isActive = false;
    std::optional<std::string> selectedLabel;
    // Calls the screen's onChanged with the value of option index.
    std::function<void(std::size_t)> pick;
    // The widget name of its button in the wide toolbar.
    std::string widgetName = "entity_list_filter";

    // selectedLabel, else the selected option's label, else the first option's.
    std::string selectedText() const {
        if (selectedLabel) return *selectedLabel;
        if (selectedIndex && *selectedIndex < optionLabels.size()) return optionLabels[*selectedIndex];
        return optionLabels.empty() ? std::string() : optionLabels.front();
    }
    std::string buttonLabel() const { return isActive ? selectedText() : label; }
};

template <typename T>
struct EntityListFilter {
    std::string label;
    T value;
    std::vector<std::pair<T, std::string>> options;
    std::function<void(const T&)> onChanged;
    std::optional<std::string> selectedLabel = std::nullopt;

    bool isActive() const { return !options.empty() && !(options.front().first == value); }

    EntityListFilterModel model() const {
        EntityListFilterModel out;
        out.label = label;
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (!out.selectedIndex && options[i].first == value) out.selectedIndex = i;
            out.optionLabels.push_back(options[i].second);
        }
        out.isActive = isActive();
        out.selectedLabel = selectedLabel;
        out.pick = [options = options, onChanged = onChanged](std::size_t index) {
            if (index < options.size() && onChanged) onChanged(options[index].first);
        };
        return out;
    }
    operator EntityListFilterModel() const { return model(); }
};

}  // namespace vondi
