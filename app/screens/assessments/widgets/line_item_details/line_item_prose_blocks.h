#pragma once

// The recorded details blocks that show an item's free prose: the included
// list and the advanced block, and the four edit actions behind them.

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}
namespace vondi {
struct AppThemeData;
}

namespace quillory {

struct LineItemDetailsContext;

// The trimmed texts of the bullet lines ("- ", "* " or "• " first) that are not empty.
std::vector<std::string> includedEntries(const std::string& inclusions);
// Null when the inclusions are blank.
Gtk::Widget* buildIncluded(const LineItemDetailsContext& context);

bool hasAdvancedContent(const LineItemDetailsContext& context);
// Shows about a screenful at once and the rest over the frames that follow.
Gtk::Widget* buildAdvanced(const LineItemDetailsContext& context);
// Whether every part of a block from buildAdvanced has been built.
bool advancedBlockComplete(const Gtk::Widget& block);
// The label as a subheading, a pencil when edit is given, then the text as markdown.
Gtk::Widget* advancedTextEntry(const vondi::AppThemeData& theme, const std::string& label,
                               std::function<void()> edit, const std::string& text);

// The text dialogs hand the saved text to onUpdate and do not wait for it.
void editDescription(const LineItemDetailsContext& context);
void editExplanation(const LineItemDetailsContext& context);
void editExclusions(const LineItemDetailsContext& context);
// The line-item dialog in the parent's currency; it saves through onUpdate and
// closes once that has completed.
void editQuantity(const LineItemDetailsContext& context);

}  // namespace quillory
