#include "app/models/takeoff_workspace_layout.h"

#include "vondi_common/utils/json.h"
#include "vondi_common/utils/json_text_writer.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace quillory {

using vondi::Json;

std::string takeoffWorkspaceStorageKey(std::string_view assessmentId) {
    std::string key = "takeoff_workspace.v" + std::to_string(takeoffWorkspaceLayoutVersion) + ".";
    key.append(assessmentId);
    return key;
}

namespace {

void writeLayoutTabOrNull(vondi::JsonTextWriter& out, const TakeoffWorkTab* tab) {
    if (tab) {
        out.value(tab->key());
    } else {
        out.null();
    }
}

// A member of the wrong type: the whole layout is unusable.
class StoredLayoutRejected : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Null counts as absent; our own writer only writes it for "activeTab" and "preview".
const Json* layoutMember(const Json& object, std::string_view name) {
    const Json* found = object.findMember(name);
    return found && !found->is_null() ? found : nullptr;
}

std::optional<TakeoffWorkTab> layoutTab(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return TakeoffWorkTab::fromKey(value.get_ref<const std::string&>());
}

// An int page, or none for a value that is not a whole number within range.
std::optional<int> layoutPage(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto page = value.get<std::uint64_t>();
        if (page > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(page);
    }
    if (value.type() == Json::value_t::number_integer) {
        const auto page = value.get<std::int64_t>();
        if (page < std::numeric_limits<int>::min() || page > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(page);
    }
    return std::nullopt;
}

// The number after "panel_" when it is all decimal digits and one more still fits.
std::optional<int> storedPanelNumber(std::string_view id) {
    constexpr std::string_view prefix = "panel_";
    if (id.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view digits = id.substr(prefix.size());
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (number == std::numeric_limits<int>::max()) return std::nullopt;
    return number;
}

std::optional<TakeoffWorkPanelState> readStoredPanel(const Json& element, std::unordered_set<TakeoffWorkTab>& taken,
                                               std::unordered_set<std::string>& ids) {
    if (!element.is_object()) return std::nullopt;
    const Json* id = layoutMember(element, "id");
    if (id && !id->is_string()) throw StoredLayoutRejected("a panel's \"id\" is not a string");
    // A panel without an id is passed over before the rest of it is looked at.
    if (!id || id->get_ref<const std::string&>().empty()) return std::nullopt;
    const Json* tabs = layoutMember(element, "tabs");
    if (tabs && !tabs->is_array()) throw StoredLayoutRejected("a panel's \"tabs\" is not a list");
    const Json* flex = layoutMember(element, "flex");
    if (flex && !flex->is_number()) throw StoredLayoutRejected("a panel's \"flex\" is not a number");
    const Json* pinned = layoutMember(element, "pinnedCount");
    if (pinned && !pinned->is_number()) throw StoredLayoutRejected("a panel's \"pinnedCount\" is not a number");

    // Ids are unique: a second panel of the same id would be unreachable by id.
    if (!ids.insert(id->get_ref<const std::string&>()).second) return std::nullopt;

    TakeoffWorkPanelState panel{.id = id->get_ref<const std::string&>()};
    std::vector<TakeoffWorkTab> kept;
    if (tabs) {
        for (const Json& value : *tabs) {
            auto tab = layoutTab(value);
            if (!tab || !taken.insert(*tab).second) continue;
            kept.push_back(std::move(*tab));
        }
    }
    auto among = [&](const std::optional<TakeoffWorkTab>& tab) {
        return tab && std::find(kept.begin(), kept.end(), *tab) != kept.end();
    };

    std::optional<TakeoffWorkTab> active;
    if (const Json* value = layoutMember(element, "activeTab")) active = layoutTab(*value);
    if (!among(active)) active = kept.empty() ? std::nullopt : std::optional<TakeoffWorkTab>(kept.front());
    std::optional<TakeoffWorkTab> preview;
    if (const Json* value = layoutMember(element, "preview")) preview = layoutTab(*value);
    if (among(preview) && preview->isDocument()) panel.preview = *preview->document();

    const double width = flex ? flex->get<double>() : 1.0;
    panel.flex = std::isfinite(width) && width > 0 ? width : 1.0;
    const double pins = pinned ? std::trunc(pinned->get<double>()) : 0.0;
    // Clamped as a double first: a huge or non-finite count must not reach the int.
    const double count = static_cast<double>(kept.size());
    panel.pinnedCount = std::isnan(pins) ? 0 : static_cast<int>(std::clamp(pins, 0.0, count));

    panel.activeTab = std::move(active);
    panel.tabs = TakeoffTabList(std::move(kept));
    return panel;
}

TakeoffWorkspaceLayoutReading readStoredLayout(std::string_view text, std::int64_t nextPanelNumber) {
    TakeoffWorkspaceLayoutReading reading;
    reading.nextPanelNumber = nextPanelNumber;
    Json root;
    try {
        // Nothing of ours nests deeper than three levels.
        root = Json::parse(text, vondi::JsonLimits{.maxDepth = 32});
    } catch (const std::exception&) {
        throw StoredLayoutRejected("not JSON");
    }
    if (!root.is_object()) throw StoredLayoutRejected("not an object");
    const Json* version = layoutMember(root, "version");
    // The number 1 in any spelling: 1.0 is the same version.
    if (!version || !version->is_number() || version->get<double>() != takeoffWorkspaceLayoutVersion) {
        reading.outcome = TakeoffWorkspaceLayoutReading::Outcome::otherVersion;
        return reading;
    }
    const Json* panels = layoutMember(root, "panels");
    if (panels && !panels->is_array()) throw StoredLayoutRejected("\"panels\" is not a list");
    const Json* history = layoutMember(root, "activationHistory");
    if (history && !history->is_array()) throw StoredLayoutRejected("\"activationHistory\" is not a list");
    const Json* focus = layoutMember(root, "focusedPanelId");
    if (focus && !focus->is_string()) throw StoredLayoutRejected("\"focusedPanelId\" is not a string");

    TakeoffWorkspaceState state;
    std::unordered_set<TakeoffWorkTab> taken;
    std::unordered_set<std::string> ids;
    if (panels) {
        for (const Json& element : *panels) {
            auto panel = readStoredPanel(element, taken, ids);
            if (panel && (panel->id == "primary" || !panel->tabs.empty())) state.panels.push_back(std::move(*panel));
        }
    }
    if (state.panels.empty()) {
        state.panels.push_back(TakeoffWorkPanelState{.id = "primary"});
    }

    for (const auto& panel : state.panels) {
        if (auto number = storedPanelNumber(panel.id); number && *number >= reading.nextPanelNumber) {
            reading.nextPanelNumber = std::int64_t{*number} + 1;
        }
    }

    if (history) {
        std::vector<TakeoffWorkTab> order;
        for (const Json& value : *history) {
            auto tab = layoutTab(value);
            if (!tab || !taken.count(*tab)) continue;
            order.erase(std::remove(order.begin(), order.end(), *tab), order.end());
            order.push_back(std::move(*tab));
        }
        state.activationHistory = TakeoffTabList(std::move(order));
    }

    if (const Json* pages = layoutMember(root, "documentPages"); pages && pages->is_object()) {
        TakeoffDocumentPages::Map kept;
        for (const auto& [key, value] : pages->items()) {
            auto page = layoutPage(value);
            auto tab = TakeoffDocumentTab::fromKey(key);
            if (page && tab && taken.count(TakeoffWorkTab(*tab))) kept[tab->key()] = *page;
        }
        state.documentPages = TakeoffDocumentPages(std::move(kept));
    }

    state.focusedPanelId = state.panels.front().id;
    if (focus) {
        for (const auto& panel : state.panels) {
            if (panel.id == focus->get_ref<const std::string&>()) state.focusedPanelId = panel.id;
        }
    }
    state.filesVisible = state.contains(TakeoffWorkTabKind::files);
    reading.outcome = TakeoffWorkspaceLayoutReading::Outcome::restored;
    reading.state = std::move(state);
    return reading;
}

}  // namespace

std::string encodeTakeoffWorkspaceLayout(const TakeoffWorkspaceState& state) {
    std::string text;
    vondi::JsonTextWriter out(text);
    out.beginObject();
    out.member("version", takeoffWorkspaceLayoutVersion);
    out.member("focusedPanelId", state.focusedPanelId);
    out.member("filesVisible", state.filesVisible);
    out.key("activationHistory");
    out.beginArray();
    // Closed tabs still in the state's lists are not stored.
    for (const auto& tab : state.openActivationHistory()) out.value(tab.key());
    out.endArray();
    out.key("documentPages");
    out.beginObject();
    for (const auto& entry : state.openDocumentPages().inKeyOrder()) {
        out.member(vondi::JsonName::checked(entry.document.key()), entry.page);
    }
    out.endObject();
    out.key("panels");
    out.beginArray();
    for (const auto& panel : state.panels) {
        out.beginObject();
        out.member("id", panel.id);
        out.key("tabs");
        out.beginArray();
        for (const auto& tab : panel.tabs) out.value(tab.key());
        out.endArray();
        out.key("activeTab");
        writeLayoutTabOrNull(out, panel.activeTab ? &*panel.activeTab : nullptr);
        out.key("preview");
        const std::optional<TakeoffWorkTab> preview =
            panel.preview ? std::optional<TakeoffWorkTab>(*panel.preview) : std::nullopt;
        writeLayoutTabOrNull(out, preview ? &*preview : nullptr);
        out.member("flex", panel.flex);
        out.member("pinnedCount", panel.pinnedCount);
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return text;
}

TakeoffWorkspaceLayoutReading readTakeoffWorkspaceLayout(std::string_view text, std::int64_t nextPanelNumber) {
    try {
        return readStoredLayout(text, nextPanelNumber);
    } catch (const std::exception& e) {
        TakeoffWorkspaceLayoutReading rejected;
        rejected.outcome = TakeoffWorkspaceLayoutReading::Outcome::rejected;
        rejected.nextPanelNumber = nextPanelNumber;
        rejected.problem = e.what();
        return rejected;
    }
}

}  // namespace quillory
