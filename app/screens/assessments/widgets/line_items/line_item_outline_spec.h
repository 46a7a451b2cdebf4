#pragma once

// What the outline rail and the outline menu show: the group outline of a
// line-item tree, the node that matches the list's position, and how to
// draw and name each row. Ids and labels come from the server: labels are
// shown as plain text and ids serve only as keys.

#include "app/screens/assessments/widgets/line_items/line_item_outline.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

using OutlineNodes = std::vector<LineItemOutlineNode>;
// Outline nodes refer to the tree they were built from; a shared list keeps
// that tree alive with it. A new list object means a refreshed outline.
using OutlineNodesPtr = std::shared_ptr<const OutlineNodes>;

// The outline of roots, holding roots for as long as it lives.
OutlineNodesPtr shareLineItemOutline(std::vector<vondi::LineItemPtr> roots);

struct LineItemOutlineSpec {
    OutlineNodesPtr nodes;
    std::optional<std::string> activeId;
    std::function<void(const std::string& nodeId)> onSelect;
    std::string title;
    std::string buttonLabel;
    // A material icon name.
    std::string buttonIcon = "account_tree";
    // A new widget before a row's label; the default is a folder or circle icon.
    std::function<Gtk::Widget*(const Gtk::Widget& context, const LineItemOutlineNode& node)> leadingBuilder;
    std::function<std::string(const Gtk::Widget& context, const LineItemOutlineNode& node)> subtitleBuilder;
    std::string keyPrefix = "outline_node_";
    bool expandAllInitially = false;

    const OutlineNodes& roots() const;
    std::string subtitle(const Gtk::Widget& context, const LineItemOutlineNode& node) const;
    Gtk::Widget* leading(const Gtk::Widget& context, const LineItemOutlineNode& node) const;
    std::string nodeKey(std::string_view nodeId) const { return keyPrefix + std::string(nodeId); }
};

// The money text alone, or "<n> item(s) · <money>" when the node counts items.
std::string defaultOutlineSubtitle(const LineItemOutlineNode& node, std::string_view currencySymbol);

// Every parent with expandAll; else the active node's ancestors (none when no node has the id).
ExpandedIds outlineStartExpanded(const OutlineNodes& nodes, const std::optional<std::string>& activeId,
                                 bool expandAll);

// A new outline for an open rail: the new active node's ancestors open when the
// active id or the node list changed, and with expandAllInitially the parents
// new to a refreshed list open too. Nothing is collapsed. True when the
// active id changed (the rail then reveals it).
bool outlineUpdateExpanded(ExpandedIds& expanded, const LineItemOutlineSpec& before, const LineItemOutlineSpec& after);

// The default leading icon: a folder for a node with children, else a circle.
Gtk::Widget* defaultOutlineLeading(const Gtk::Widget& context, const LineItemOutlineNode& node);

// "current/max", as the level controls show it.
std::string outlineLevelText(int current, int max);

}  // namespace quillory
