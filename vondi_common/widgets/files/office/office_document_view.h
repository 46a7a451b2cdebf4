#pragma once

// The choice between the hosted office viewers and the built-in one: the
// viewer list loads once (and again on "Reload viewer"); with none only the
// built-in viewer shows, else a header with the switcher row over the
// selected viewer. A hosted page that fails is marked and the next one chosen.

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/widgets/files/office/office_viewer.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondi {

struct OfficeDocumentViewInputs {
    std::function<engine::Future<std::vector<OfficeViewer>>()> loadViewers;
    // Managed widgets, made on demand.
    std::function<Gtk::Widget*()> buildBuiltIn;
    std::function<Gtk::Widget*(Gtk::Widget& switcherRow, bool builtInSelected)> buildHeader;
    // The page calls onFailed when it cannot open the document.
    std::function<Gtk::Widget*(const OfficeViewer& viewer, std::function<void()> onFailed)> buildHostedPage;
};

class OfficeDocumentView : public engine::ui::View<Gtk::Box> {
public:
    OfficeDocumentView(engine::Ref ref, OfficeDocumentViewInputs inputs);
    ~OfficeDocumentView() override;

    bool loading() const { return loading_; }
    const std::vector<OfficeViewer>& viewers() const { return viewers_; }
    // The selected hosted viewer's index; none for "Built-in".
    std::optional<std::size_t> selected() const;
    bool failed(std::size_t index) const { return failed_.count(index) != 0; }
    void select(std::optional<std::size_t> index);
    void reload();
    int loads() const { return loads_; }

private:
    void onMount() override;
    engine::Future<void> load();
    void show();
    void pageFailed(std::size_t index);
    Gtk::Widget* switcherRow();
    void later();

    OfficeDocumentViewInputs inputs_;
    bool loading_ = true;
    std::vector<OfficeViewer> viewers_;
    std::set<std::size_t> failed_;
    // viewers_.size() is "Built-in".
    std::size_t selected_ = 0;
    std::optional<std::string> keptProvider_;
    int loads_ = 0;
    std::uint64_t generation_ = 0;
    std::optional<std::size_t> pendingSelection_;
    sigc::connection pending_;
};

}  // namespace vondi
