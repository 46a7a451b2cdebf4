#pragma once

// The choice between the hosted office viewers and the built-in renderer: the
// viewer list loads once (and again on "Reload viewer"); with none only the
// built-in renderer shows, else the chrome with the switcher row over the
// selected viewer. A viewer whose frame fails is marked and the next one
// chosen, never an earlier one.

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
    std::function<Gtk::Widget*()> fallbackBuilder;
    // Places the switcher row; builtInShown is true while the built-in renderer shows.
    // Unset: the row alone, right-aligned (OfficeDocumentView::switcherRowChrome).
    std::function<Gtk::Widget*(Gtk::Widget& switcherRow, bool builtInShown)> chromeBuilder;
    // The frame of one viewer address; it calls onFailed when it cannot show the document.
    // Unset: an OfficeViewerFrame.
    std::function<Gtk::Widget*(const std::string& url, std::function<void()> onFailed)> frameBuilder;
};

class OfficeDocumentView : public engine::ui::View<Gtk::Box> {
public:
    OfficeDocumentView(engine::Ref ref, OfficeDocumentViewInputs inputs);
    ~OfficeDocumentView() override;

    // The default chrome: the row at the right with 12 × 6 around it.
    static Gtk::Widget* switcherRowChrome(Gtk::Widget& row, bool builtInShown);

    bool loading() const { return loading_; }
    const std::vector<OfficeViewer>& viewers() const { return viewers_; }
    // The selected hosted viewer's index; none for "Built-in" and while loading.
    std::optional<std::size_t> selected() const;
    bool failed(std::size_t index) const { return failed_.count(index) != 0; }
    void select(std::optional<std::size_t> index);
    void reload();
    int loads() const { return loads_; }

private:
    void onMount() override;
    engine::Future<void> load(std::optional<OfficeViewerProvider> keep);
    void show();
    void frameFailed(std::size_t index);
    Gtk::Widget* switcherRow();
    Gtk::Widget* content();
    void dropFrame();

    OfficeDocumentViewInputs inputs_;
    bool loading_ = true;
    std::vector<OfficeViewer> viewers_;
    std::set<std::size_t> failed_;
    // -1: the built-in renderer.
    int selectedIndex_ = -1;
    int loads_ = 0;
    std::uint64_t generation_ = 0;
    // The shown viewer's frame, kept across rebuilds while its address stays.
    Gtk::Widget* frame_ = nullptr;
    std::string frameUrl_;
    std::optional<std::size_t> pendingSelection_;
    sigc::connection pending_;
};

}  // namespace vondi
