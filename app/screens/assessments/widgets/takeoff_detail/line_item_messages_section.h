#pragma once

// "Messages": the warnings of an item and its children, its open questions
// and its comment thread; a group can narrow the thread to its own messages.

#include "app/screens/assessments/widgets/takeoff_detail/section_body.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vondi {
class DocExpansionController;
class DocSection;
class DocThemeFollow;
}  // namespace vondi

namespace quillory {

struct LineItemMessagesInputs {
    std::string lineItemId;
    // The thread also holds the messages of the item's descendants.
    bool withChildren = false;
    std::vector<std::string> warnings;
    int openQuestions = 0;
    std::function<void(const std::string& lineItemId)> onOpenItem;
};

class LineItemMessagesSection : public engine::ui::View<Gtk::Box> {
public:
    LineItemMessagesSection(engine::Ref ref, LineItemMessagesInputs inputs);
    ~LineItemMessagesSection() override;

    // Another line item sets the filter back to all children.
    void setInputs(LineItemMessagesInputs inputs);

    bool ownOnly() const { return ownOnly_; }
    // The messages the thread can show under the current filter.
    int visibleCount() const;
    vondi::DocSection& section() { return *section_; }

protected:
    void onMount() override;

private:
    void watchComments();
    void setOwnOnly(bool ownOnly);
    std::function<void(const std::string&)> openItem();
    std::vector<Gtk::Widget*> children();
    Gtk::Widget* filter();
    // The title and badge; the body too when rebuildBody.
    void refresh(bool rebuildBody);

    LineItemMessagesInputs inputs_;
    bool ownOnly_ = false;
    bool mounted_ = false;
    std::optional<std::vector<vondi::MessagePtr>> messages_;
    std::shared_ptr<vondi::DocExpansionController> controller_;
    vondi::DocSection* section_ = nullptr;
    engine::ListenerHandle commentsListener_;
    // The title, open questions and name the section shows.
    std::optional<std::tuple<std::string, int, std::string>> heading_;
    BuiltTheme built_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
