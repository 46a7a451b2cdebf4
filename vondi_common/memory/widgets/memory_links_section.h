#pragma once

// A memory's links to other memories as chips; a tap loads the other memory
// and hands it to the host, one at a time.

#include "engine/state/async_value.h"
#include "engine/ui/view.h"
#include "vondi_common/memory/memory.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <vector>
#include <string>

namespace Gtk {
class FlowBox;
}

namespace vondi {

class MemoryLinksSection : public engine::ui::View<Gtk::Box> {
public:
    MemoryLinksSection(engine::Ref ref, std::string memoryUid, std::function<void(const Memory&)> onOpen);
    ~MemoryLinksSection() override;

    // The other uid of the link being opened; empty when none.
    const std::string& followingUid() const { return followingUid_; }

protected:
    void onMount() override;

private:
    void show(const engine::AsyncValue<Memory>& memory);
    void rebuildChips();
    void follow(MemoryLink link);

    std::string memoryUid_;
    std::function<void(const Memory&)> onOpen_;
    std::string followingUid_;
    std::vector<MemoryLink> links_;
    Gtk::Widget* errorRow_ = nullptr;
    Gtk::Widget* linked_ = nullptr;
    Gtk::FlowBox* chips_ = nullptr;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace vondi
