#pragma once

// The notice of an item's last change that the user has not yet seen: who
// changed it, by how much and how long ago, opening to the figures before and
// after and to the changed marks.

#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace Gtk {
class Button;
}

namespace quillory {

struct LastChangeBandInputs {
    vondi::LineItemLastChange change;
    std::optional<std::string> unit;
    QsFormat format{false};
    std::function<void(const std::set<std::string>& markIds)> onShowMarks;
    std::function<void()> onDismiss;
    std::function<void()> onUndo;
};

class LastChangeBand : public vondi::DocBox {
public:
    explicit LastChangeBand(LastChangeBandInputs inputs);
    ~LastChangeBand() override;

    // "Linked to North wall", "Sam edited", "Drawing change"...
    static std::string title(const vondi::LineItemLastChange& change);
    // The title, the quantity part, the cost delta and the age, " · " apart.
    // The age is read from the engine clock when called.
    std::string summary() const;
    bool expanded() const { return expanded_; }

private:
    void toggle();

    LastChangeBandInputs inputs_;
    bool expanded_ = false;
    Gtk::Box* details_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
