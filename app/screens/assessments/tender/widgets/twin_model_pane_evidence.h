#pragma once

// The picked element's mark on its drawing page, small, in the element card:
// it takes no space until the page record is found, and none when there is none.

#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quillory {

struct TwinMarkEvidenceInputs {
    std::string assessmentId;
    std::string fileId;
    std::int64_t page = 1;
    std::string markId;
    std::function<void()> onOpen;
};

class TwinMarkEvidence : public engine::ui::View<Gtk::Box> {
public:
    TwinMarkEvidence(engine::Ref ref, TwinMarkEvidenceInputs inputs);
    ~TwinMarkEvidence() override;

    // Another file or page looks up again; another mark alone redraws.
    void update(TwinMarkEvidenceInputs inputs);
    // The page record's id once found.
    const std::optional<std::string>& pageId() const { return pageId_; }
    bool lookedUp() const { return lookedUp_; }

private:
    void onMount() override;
    engine::Future<void> lookUp();
    void showFigure();

    TwinMarkEvidenceInputs inputs_;
    std::optional<std::string> pageId_;
    bool lookedUp_ = false;
    int generation_ = 0;
};

}  // namespace quillory
