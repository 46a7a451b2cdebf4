#pragma once

// "Why this item & how it was built": the item's why and how bullets, and
// the buttons that ask the service to explain it again.

#include "app/services/api/line_item_explain_api.h"
#include "engine/ui/view.h"
#include "vondi_common/models/line_item_type.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
template <typename T>
class Future;
}

namespace vondi {
class DocExpansionController;
class DocSection;
class DocThemeFollow;
}  // namespace vondi

namespace quillory {

struct ExplainSectionInputs {
    std::string assessmentId;
    std::string lineItemId;
    vondi::LineItemFacts facts;
    bool readOnly = false;
};

class ExplainSection : public engine::ui::View<Gtk::Box> {
public:
    ExplainSection(engine::Ref ref, ExplainSectionInputs inputs);
    ~ExplainSection() override;

    // Another line item starts over: no fetched explanation, no error, not loading.
    void setInputs(ExplainSectionInputs inputs);

    const std::vector<std::string>& why() const;
    const std::vector<std::string>& how() const;
    bool hasText() const;
    bool stale() const;
    bool loading() const { return loading_; }
    vondi::DocSection& section() { return *section_; }

private:
    engine::Future<void> explain();
    void startExplain();
    std::vector<Gtk::Widget*> children();
    void refresh();

    ExplainSectionInputs inputs_;
    std::optional<LineItemExplanation> explanation_;
    bool loading_ = false;
    bool failed_ = false;
    std::shared_ptr<vondi::DocExpansionController> controller_;
    vondi::DocSection* section_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
