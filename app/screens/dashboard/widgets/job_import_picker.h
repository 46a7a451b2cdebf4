#pragma once

// The picker of a job-system import dialog, written once over a member that
// describes one system: its identity and texts, the calls that list, page and
// start, what a row shows, its sub-items (quotes, estimates) and its estimate.
// Widgets are named "<integration id>-import-…" or "import-…".

#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/ui/view.h"
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/integrations/integration_import_run.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class CheckButton;
class ComboBoxText;
class Entry;
class FlowBox;
class Label;
class ListBox;
class MenuButton;
class Popover;
class ScrolledWindow;
class Spinner;
class Switch;
class ToggleButton;
class Widget;
}  // namespace Gtk

namespace vondi {
class IntegrationsService;
struct FergusImportJobPage;
}

namespace quillory {

struct ImportPickerRow {
    // The selection key: the item's id as text.
    std::string id;
    // The row box's accessible label ("Select job 12").
    std::string boxLabel;
    std::string title;
    // Up to two lines under the title; empty ones are left out.
    std::vector<std::string> lines;
    std::optional<std::string> importedAssessmentId;
    // The sub-item a job imports with when nothing is chosen and none is preferred (Fergus' active quote).
    std::optional<std::string> fallbackSubItem;
};

struct ImportStatusOption {
    std::string value;
    std::string label;
    std::string hint;
};

struct ImportPickerPage {
    std::vector<ImportPickerRow> rows;
    bool hasMore = false;
    std::int64_t total = 0;
    bool totalExact = true;
    std::optional<std::string> nextCursor;
    std::vector<ImportStatusOption> statusOptions;
};

struct ImportSubItem {
    std::string id;
    std::string label;
    // Fergus: accepted; Prime: flagged as the default.
    bool preferred = false;
};

// What the user picked, as the picker keeps it (ids as text).
struct ImportPickerSelection {
    bool allMatching = false;
    std::vector<std::string> excluded;
    // In tick order.
    std::vector<std::string> selected;
    // Explicit sub-item choices by item id.
    std::map<std::string, std::vector<std::string>> choices;

    bool isSelected(const std::string& id) const;
    // clamp(total − excluded, 0, total) in all-matching mode, else the ticked ids.
    std::int64_t count(std::int64_t total) const;
};

// One connected system as the picker sees it.
class ImportPickerMember {
public:
    virtual ~ImportPickerMember() = default;

    std::string key;            // "fergus"
    std::string displayName;    // "Fergus"
    std::string itemsNoun;      // "jobs", "opportunities"
    std::string existingNoun;   // "jobs", "opportunities", "estimates"
    std::string itemWord;       // "job"
    std::string logName;        // "Fergus import: job page"
    std::string emptyText;
    std::string selectAllLabel;
    std::string attachmentsLabel;
    std::string attachmentsCaption;
    std::string importedTooltip;
    // Sub-items ("quotes"/"Quotes"), empty for none.
    std::string subItemsNoun;
    bool multipleSubItems = false;
    std::string panelOpenTooltip, panelCloseTooltip, panelEmptyText;
    std::string hintAllMatching, hintEnabled, hintDisabled;

    virtual std::string searchHint() const = 0;
    // Builds the status control; changed is called after the member's filter changed.
    virtual Gtk::Widget* statusControl(std::function<void()> changed) = 0;
    // True when the search text changed the filter.
    virtual bool applySearch(const std::string& text) = 0;
    // The status options of a page, when it brought any.
    virtual void takeStatusOptions(const std::vector<ImportStatusOption>&) {}
    virtual void clearInstanceData() {}
    virtual std::string allMatchingLabel(std::int64_t total, bool exact) const = 0;

    // The next page: after cursor (Fergus) or after the offset loaded (the others).
    virtual engine::Future<ImportPickerPage> loadPage(std::shared_ptr<vondi::IntegrationsService> service,
                                                      std::optional<std::string> instance,
                                                      std::optional<std::string> cursor, std::int64_t offset) = 0;
    virtual engine::Future<std::vector<ImportSubItem>> loadSubItems(std::shared_ptr<vondi::IntegrationsService>,
                                                                    std::string itemId, std::optional<std::string>);
    // Minutes the import takes, before rounding up.
    virtual double minutes(std::int64_t count, bool attachments) const = 0;
    // Requests the import makes of the outside system; warned about over 4000 when not zero.
    virtual std::int64_t requests(std::int64_t, bool) const { return 0; }
    virtual engine::Future<std::string> start(std::shared_ptr<vondi::IntegrationsService> service, vondi::Json defaults,
                                              vondi::AssessmentType category, vondi::IntegrationImportExisting existing,
                                              bool attachments, std::optional<std::string> instance,
                                              ImportPickerSelection selection) = 0;
};

std::unique_ptr<ImportPickerMember> fergusImportMember();
// A Fergus page as picker rows.
ImportPickerPage fergusPickerPage(const vondi::FergusImportJobPage& reply);
std::unique_ptr<ImportPickerMember> dizaredezedImportMember();
std::unique_ptr<ImportPickerMember> primeEcoImportMember();

// "About <m> minutes", m rounded up, or "About a minute".
std::string importEstimateText(double minutes);

// Linked toggle buttons of which one is down; names "<key>-<index>".
class ImportSegments : public Gtk::Box {
public:
    ImportSegments(const std::string& key, const std::vector<std::string>& labels, int initial,
                   std::function<void(int)> changed);
    int active() const { return active_; }

private:
    std::vector<Gtk::ToggleButton*> buttons_;
    int active_ = 0;
    bool syncing_ = false;
};

// "Already-linked <noun>": what happens to items imported before.
class IntegrationImportExistingChoice : public Gtk::Box {
public:
    IntegrationImportExistingChoice(const std::string& noun, const std::string& displayName);
    vondi::IntegrationImportExisting value() const { return value_; }

private:
    vondi::IntegrationImportExisting value_ = vondi::IntegrationImportExisting::update;
    Gtk::Label* caption_ = nullptr;
};

// "Status (<n>)" / "Any status" with a menu of check entries over options.
class ImportStatusFilter : public Gtk::Box {
public:
    using Option = ImportStatusOption;
    explicit ImportStatusFilter(std::function<void(const std::vector<std::string>&)> changed);
    // Rebuilds the menu; the chosen set stays.
    void setOptions(std::vector<Option> options);
    void setChosen(std::vector<std::string> chosen);
    const std::vector<std::string>& chosen() const { return chosen_; }

private:
    void refresh();
    void refreshButton();

    std::function<void(const std::vector<std::string>&)> changed_;
    std::vector<Option> options_;
    std::vector<std::string> chosen_;
    Gtk::MenuButton* button_ = nullptr;
    Gtk::Popover* popover_ = nullptr;
    Gtk::Box* menu_ = nullptr;
    Gtk::Widget* any_ = nullptr;
    std::vector<Gtk::CheckButton*> checks_;
    bool syncing_ = false;
};

struct ImportPickerHost {
    std::function<void()> close;
    // Opens "/assessments/<id>" after closing.
    std::function<void(const std::string& assessmentId)> openAssessment;
};

class JobImportPicker : public engine::ui::View<Gtk::Box> {
public:
    JobImportPicker(engine::Ref ref, std::unique_ptr<ImportPickerMember> member, ImportPickerHost host);
    ~JobImportPicker() override;

    const ImportPickerSelection& selection() const { return selection_; }
    std::size_t loadedItems() const { return rows_.size(); }
    // Appends a page as a reply would (for measuring).
    void appendPage(ImportPickerPage page);

private:
    struct RowWidgets;
    struct Panel;

    void onMount() override;
    void changeInstance(const std::optional<std::string>& instance);
    void reload();
    void loadMore();
    engine::Future<void> loadPage(std::uint64_t generation);
    void showLoadFailure(const std::string& message);
    void searchChanged();
    void refreshTail();
    void loadMoreInView();
    void refreshSelection();
    void refreshHeader();
    void refreshFooter();
    void toggleRow(const std::string& id);
    void toggleAll();
    void togglePanel(const std::string& id);
    engine::Future<void> loadPanel(std::string id, std::optional<std::string> instance);
    void refreshPanel(const std::string& id);
    std::vector<std::string> chosenSubItems(const std::string& id) const;
    void chooseSubItem(const std::string& id, const std::string& subId);
    void pressStart();
    engine::Future<void> start();
    Gtk::Widget* errorBlock(const std::string& message, bool withItems);

    std::unique_ptr<ImportPickerMember> member_;
    ImportPickerHost host_;
    std::optional<std::string> instance_;
    std::uint64_t generation_ = 0;
    bool loading_ = false;
    bool hasMore_ = false;
    std::optional<std::string> error_;
    std::int64_t total_ = 0;
    bool totalExact_ = true;
    std::optional<std::string> cursor_;
    bool starting_ = false;
    ImportPickerSelection selection_;
    std::vector<ImportPickerRow> rows_;
    std::map<std::string, std::unique_ptr<RowWidgets>> rowWidgets_;
    std::map<std::string, std::unique_ptr<Panel>> panels_;
    engine::Timer debounce_;
    engine::Subscription frame_;
    bool syncing_ = false;
    int type_ = 0;

    Gtk::ComboBoxText* instanceBox_ = nullptr;
    Gtk::CheckButton* allBox_ = nullptr;
    Gtk::Label* allLabel_ = nullptr;
    Gtk::ListBox* list_ = nullptr;
    Gtk::Box* tail_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Switch* attachments_ = nullptr;
    IntegrationImportExistingChoice* existing_ = nullptr;
    Gtk::Label* warning_ = nullptr;
    Gtk::Label* summary_ = nullptr;
    Gtk::Button* import_ = nullptr;
    Gtk::Spinner* importSpinner_ = nullptr;
    Gtk::Entry* search_ = nullptr;
};

}  // namespace quillory
