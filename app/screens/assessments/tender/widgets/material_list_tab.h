#pragma once

// The material list of an assessment: its materials as the backend groups
// them, searched, filtered by match quality, on the sell or purchase basis,
// as sections, families or merchants, with the 3D model's lit groups tinted
// and brought into view.

#include "app/screens/assessments/tender/widgets/material/material_list_model.h"
#include "engine/ui/view.h"
#include "engine/ui/virtual_list_key.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::ui {
class VirtualList;
}
namespace vondi {
class DocThemeFollow;
}
namespace Gtk {
class ScrolledWindow;
}

namespace quillory {

struct TwinHighlight;

struct MaterialListTabInputs {
    std::string assessmentId;
    std::function<void(const std::string&)> onOpenItem;
};

class MaterialListTab : public engine::ui::View<Gtk::Box> {
public:
    MaterialListTab(engine::Ref ref, MaterialListTabInputs inputs);
    ~MaterialListTab() override;

    const MaterialListTabInputs& inputs() const { return inputs_; }
    const MaterialListTabState& state() const { return state_; }
    engine::ui::VirtualList* list() const { return list_; }

private:
    struct Row {
        engine::ui::RowKey key;
        // Rows whose signature stays keep their widgets.
        std::string sig;
        std::function<Gtk::Widget*()> build;
    };

    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void showSchedule_();
    void setRows_();
    void addContentRows_(std::vector<Row>& rows);
    Gtk::Widget* buildRow_(std::size_t index);
    Gtk::Widget* stats_();
    Gtk::Widget* toolbar_();
    Gtk::Widget* viewSwitch_();
    Gtk::Widget* tierChips_();
    Gtk::Widget* shareCard_();
    Gtk::Widget* banner_();
    Gtk::Widget* sectionTitle_(const std::string& name, const std::string& title, std::optional<bool> expanded,
                               char32_t glyph, std::size_t count, double amount, std::function<void()> onTap);
    Gtk::Widget* groupRow_(const vondi::MaterialListGroup& group, bool first);
    Gtk::Widget* merchantCard_(const MerchantCardLines& card);
    bool groupLit_(const vondi::MaterialListGroup& group) const;
    static bool groupLitBy_(const vondi::MaterialListGroup& group, const TwinHighlight& highlight);
    void showLitGroup_();
    bool whollyOnScreen_(const engine::ui::RowKey& key) const;
    const engine::ui::RowKey& groupKey_(const std::string& key);
    void changed_();
    engine::Future<void> changeMerchant_(vondi::MaterialMerchant merchant, std::vector<std::string> uids);
    engine::Future<void> copyOrderList_(vondi::MaterialMerchant merchant, std::string text);

    MaterialListTabInputs inputs_;
    MaterialListTabState state_;
    std::optional<MaterialSchedule> schedule_;
    MaterialListBuild build_;
    std::uint64_t generation_ = 0;
    std::uint64_t themeGeneration_ = 0;
    double width_ = 0;
    std::vector<Row> rows_;
    std::size_t headerRows_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Made the first time a group's row is built, kept for the tab's life.
    std::unordered_map<std::string, engine::ui::RowKey> groupKeys_;
    // Product sections opened in the merchant cards, so a rebuilt card keeps them open.
    std::set<std::string> expandedProducts_;
    Gtk::Widget* body_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> themeFollow_;
    engine::Subscription litReveal_;
};

}  // namespace quillory
