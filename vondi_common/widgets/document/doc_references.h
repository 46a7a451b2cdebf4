#pragma once

// Internal record ids inside texts, turned into labels or tappable links by
// the nearest resolver a host provides above a document; and the selection
// area, under which document texts can be selected and copied.

#include "engine/async/subscription.h"
#include "engine/ui/scoped_value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {

struct TextStyle;

// What an internal id stands for.
struct DocReference {
    std::string label;
    // Absent: the label is shown as plain words.
    std::function<void()> onTap;
};

using DocResolve = std::function<std::optional<DocReference>(const std::string& id)>;

// A resolver scoped to a subtree. Another pointer is another resolver: the
// texts under it build again; the same pointer is no change.
struct DocReferences {
    std::shared_ptr<const DocResolve> resolve;
    friend bool operator==(const DocReferences& a, const DocReferences& b) { return a.resolve == b.resolve; }
};

inline const engine::ui::ScopeKey<DocReferences> docReferencesKey("docReferences");

// Places (or replaces) the resolver over root's subtree; the same pointer tells nobody.
void provideDocReferences(Gtk::Widget& root, std::shared_ptr<const DocResolve> resolve);
// The nearest resolver at or above widget, or null.
std::shared_ptr<const DocResolve> docReferencesOf(const Gtk::Widget& widget);

// The selection area: texts inside it are selectable, with the toolkit's own
// context menu.
struct DocSelectionArea {
    bool selectable = true;
    friend bool operator==(const DocSelectionArea&, const DocSelectionArea&) = default;
};

inline const engine::ui::ScopeKey<DocSelectionArea> docSelectionAreaKey("docSelectionArea");

void provideDocSelectionArea(Gtk::Widget& root, bool selectable = true);
bool insideDocSelectionArea(const Gtk::Widget& widget);

// The style of a reference link: style (or an inheriting one) in primary; the
// text is underlined in the same colour.
TextStyle docLinkStyle(const Gtk::Widget& widget, const std::optional<TextStyle>& style);

}  // namespace vondi
