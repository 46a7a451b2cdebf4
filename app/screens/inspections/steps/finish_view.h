#pragma once

// The finish step of a site visit: what it holds, what still needs a section
// or is left open (each settled in place), why sign-off waits, and sign-off.
// One virtual list of keyed rows: a session change updates the figures and
// only the rows whose entry changed, came or went.

#include "app/services/inspection/inspection_controller.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
}

namespace engine::ui {
class VirtualList;
}

namespace quillory {

struct FinishFigures;

struct FinishViewInputs {
    InspectionTarget target;
    std::function<void()> onDone;
};

class FinishView : public engine::ui::View<Gtk::Box> {
public:
    FinishView(engine::Ref ref, FinishViewInputs inputs);
    ~FinishView() override;

    engine::ui::VirtualList& list() { return *list_; }

protected:
    void onMount() override;

private:
    struct Row;
    Gtk::Widget* buildRow(std::size_t index);
    void updateRow(Gtk::Widget& widget, std::size_t index);
    void fillRow(Row& row, std::size_t index);
    std::string signatureOf(std::size_t index) const;
    void render();
    bool busy() const;
    const vondi::RecordEntry* entryOfKey(const std::string& key) const;
    engine::Future<void> refile(std::string entryId, std::string sectionId);
    engine::Future<void> remove(std::string entryId);
    engine::Future<void> markNotDone(std::string entryId, std::string reason);
    engine::Future<void> signOff();
    std::shared_ptr<InspectionController> controller() const;

    FinishViewInputs inputs_;
    std::optional<InspectionSession> session_;
    std::unique_ptr<FinishFigures> figures_;
    std::string sectionsSignature_;
    bool waiting_ = false;
    std::optional<std::string> watchedRecord_;
    std::vector<std::string> keys_;
    engine::ui::VirtualList* list_ = nullptr;
    Gtk::Button* keepGoing_ = nullptr;
    Gtk::Button* signOff_ = nullptr;
};

}  // namespace quillory
