// The three connected job systems as members of the import picker.
#include "app/screens/dashboard/widgets/job_import_picker.h"

#include "vondi_common/services/integrations_service.h"

#include <gtkmm.h>

#include <cstdio>

namespace quillory {

namespace {

std::string twoDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The non-empty parts joined with " · ".
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += " · ";
        out += part;
    }
    return out;
}

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> selectedIds(const ImportPickerSelection& selection) { return selection.selected; }

// The status filter of a member whose statuses come with the pages.
class PagedStatuses {
public:
    Gtk::Widget* build(std::function<void(const std::vector<std::string>&)> apply) {
        filter_ = Gtk::manage(new ImportStatusFilter(std::move(apply)));
        return filter_;
    }
    void take(const std::vector<ImportStatusOption>& options) {
        options_ = options;
        if (filter_) filter_->setOptions(options_);
    }
    void clear() {
        options_.clear();
        if (filter_) {
            filter_->setOptions({});
            filter_->setChosen({});
        }
    }
    const std::vector<ImportStatusOption>& options() const { return options_; }

private:
    ImportStatusFilter* filter_ = nullptr;
    std::vector<ImportStatusOption> options_;
};

class FergusMember final : public ImportPickerMember {
public:
    FergusMember() {
        key = "fergus";
        displayName = "Fergus";
        itemsNoun = "jobs";
        existingNoun = "jobs";
        itemWord = "job";
        logName = "Fergus import: job page";
        emptyText = "No Fergus jobs match these filters";
        selectAllLabel = "Select all matching jobs";
        attachmentsLabel = "Import attachments (photos and documents)";
        importedTooltip = "Open the imported assessment";
        subItemsNoun = "quotes";
        panelOpenTooltip = "Choose quote";
        panelCloseTooltip = "Hide quotes";
        panelEmptyText = "This job has no quotes; it imports with no line items";
        hintAllMatching = "Select all imports each job's accepted, else active, quote";
        hintDisabled = "Tick the job to choose which quote to import";
    }

    std::string searchHint() const override { return "Job no, description, customer, site"; }

    Gtk::Widget* statusControl(std::function<void()> changed) override {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        auto* status = Gtk::manage(new Gtk::ComboBoxText());
        status->set_name("fergus-import-status");
        status->append("", "All statuses");
        for (const char* text : {"Active", "To Price", "Quote Sent", "Quote Rejected", "Estimate Sent",
                                 "Estimate Rejected", "Completed", "Inactive"})
            status->append(text, text);
        status->set_active(0);
        status->signal_changed().connect([this, status, changed] {
            const std::string value = status->get_active_id();
            auto next = filter_.withStatus(value.empty() ? std::nullopt : std::optional<std::string>(value));
            if (apply(next)) changed();
        });
        box->pack_start(*status, false, false);
        auto* chips = Gtk::manage(new Gtk::FlowBox());
        chips->set_selection_mode(Gtk::SELECTION_NONE);
        chips->set_max_children_per_line(2);
        auto chip = [&](const char* label, const char* name, bool vondi::FergusImportFilter::*field) {
            auto* toggle = Gtk::manage(new Gtk::ToggleButton(label));
            toggle->set_name(name);
            toggle->signal_toggled().connect([this, toggle, field, changed] {
                vondi::FergusImportFilter next = filter_;
                next.*field = toggle->get_active();
                if (apply(next)) changed();
            });
            chips->add(*toggle);
        };
        chip("Include on hold", "fergus-import-on-hold", &vondi::FergusImportFilter::includeOnHold);
        chip("Include archived", "fergus-import-archived", &vondi::FergusImportFilter::includeArchived);
        box->pack_start(*chips, false, false);
        box->show_all();
        return box;
    }

    bool applySearch(const std::string& text) override { return apply(filter_.withSearch(text)); }

    std::string allMatchingLabel(std::int64_t total, bool exact) const override {
        return exact ? "All " + std::to_string(total) + " matching jobs"
                     : "All matching jobs (up to " + std::to_string(total) + ")";
    }

    engine::Future<ImportPickerPage> loadPage(std::shared_ptr<vondi::IntegrationsService> service,
                                              std::optional<std::string> instance, std::optional<std::string> cursor,
                                              std::int64_t) override {
        vondi::FergusImportJobPage reply = co_await service->fergusImportJobs(cursor, filter_, instance);
        co_return fergusPickerPage(reply);
    }

    engine::Future<std::vector<ImportSubItem>> loadSubItems(std::shared_ptr<vondi::IntegrationsService> service,
                                                            std::string itemId,
                                                            std::optional<std::string> instance) override {
        std::vector<vondi::FergusImportQuote> quotes = co_await service->fergusJobQuotes(std::stoll(itemId), instance);
        std::vector<ImportSubItem> items;
        for (const auto& quote : quotes) {
            items.push_back({std::to_string(quote.id),
                             joined({quote.label(), quote.isAccepted ? "Accepted" : "", quote.isDraft ? "Draft" : "",
                                     quote.total ? twoDecimals(*quote.total) : ""}),
                             quote.isAccepted});
        }
        co_return items;
    }

    double minutes(std::int64_t count, bool attachments) const override {
        return static_cast<double>(count) * (attachments ? 5 : 2) / 60.0;
    }

    engine::Future<std::string> start(std::shared_ptr<vondi::IntegrationsService> service, vondi::Json defaults,
                                      vondi::AssessmentType category, vondi::IntegrationImportExisting existing,
                                      bool attachments, std::optional<std::string> instance,
                                      ImportPickerSelection selection) override {
        vondi::FergusImportSelection wire;
        if (selection.allMatching) {
            std::vector<std::int64_t> excluded;
            for (const auto& id : selection.excluded) excluded.push_back(std::stoll(id));
            wire = vondi::FergusImportSelection::all(filter_, std::move(excluded));
        } else {
            std::vector<vondi::FergusImportJobChoice> jobs;
            for (const auto& id : selectedIds(selection)) {
                vondi::FergusImportJobChoice choice{.jobId = std::stoll(id)};
                auto it = selection.choices.find(id);
                if (it != selection.choices.end() && !it->second.empty()) choice.quoteId = std::stoll(it->second[0]);
                jobs.push_back(choice);
            }
            wire = vondi::FergusImportSelection::explicitJobs(std::move(jobs));
        }
        return service->startFergusImport(std::move(defaults), category, existing, attachments, instance,
                                          std::move(wire));
    }

private:
    bool apply(const vondi::FergusImportFilter& next) {
        if (next == filter_) return false;
        filter_ = next;
        return true;
    }

    vondi::FergusImportFilter filter_;
};

// A member whose status filter is a set taken from its pages' options.
template <typename Filter, Filter (Filter::*withStatusSet)(vondi::ImportTextSet) const>
class PagedStatusMember : public ImportPickerMember {
public:
    Gtk::Widget* statusControl(std::function<void()> changed) override {
        return statuses_.build([this, changed](const std::vector<std::string>& chosen) {
            Filter next = (filter_.*withStatusSet)(vondi::ImportTextSet(chosen));
            if (next == filter_) return;
            filter_ = next;
            changed();
        });
    }

    bool applySearch(const std::string& text) override {
        Filter next = filter_.withSearch(text);
        if (next == filter_) return false;
        filter_ = next;
        return true;
    }

    void takeStatusOptions(const std::vector<ImportStatusOption>& options) override { statuses_.take(options); }
    void clearInstanceData() override {
        statuses_.clear();
        filter_ = (filter_.*withStatusSet)({});
    }

protected:
    Filter filter_;
    PagedStatuses statuses_;
};

class DizaredezedMember final
    : public PagedStatusMember<vondi::DizaredezedImportFilter, &vondi::DizaredezedImportFilter::withStatuses> {
public:
    DizaredezedMember() {
        key = "dizaredezed";
        displayName = "Dizaredezed";
        itemsNoun = "opportunities";
        existingNoun = "opportunities";
        itemWord = "opportunity";
        logName = "Dizaredezed import: opportunity page";
        emptyText = "No Dizaredezed opportunities or service jobs match these filters";
        selectAllLabel = "Select all matching opportunities";
        attachmentsLabel = "Import photos";
        importedTooltip = "Open the imported assessment";
    }

    std::string searchHint() const override { return "Search opportunities"; }

    std::string allMatchingLabel(std::int64_t total, bool) const override {
        return "All " + std::to_string(total) + " matching opportunities";
    }

    engine::Future<ImportPickerPage> loadPage(std::shared_ptr<vondi::IntegrationsService> service,
                                              std::optional<std::string> instance, std::optional<std::string>,
                                              std::int64_t offset) override {
        // Nothing of the member is read after the reply: the dialog may have closed meanwhile.
        const std::vector<ImportStatusOption> held = statuses_.options();
        vondi::DizaredezedImportOpportunityPage reply =
            co_await service->dizaredezedImportOpportunities(filter_, instance, offset);
        ImportPickerPage page;
        page.total = reply.matchingTotal;
        page.hasMore = reply.hasMore;
        for (const auto& status : reply.statusOptions) page.statusOptions.push_back({status.key, status.label, ""});
        // Status labels from this page, else the ones held.
        const auto& options = page.statusOptions.empty() ? held : page.statusOptions;
        for (const auto& item : reply.opportunities) {
            ImportPickerRow row;
            row.id = item.id;
            row.title = item.name.empty() ? "#" + item.id : item.name;
            row.boxLabel = "Select opportunity " + row.title;
            std::string status = item.status;
            for (const auto& option : options) {
                if (option.value == item.status) status = option.label;
            }
            row.lines.push_back(joined({item.isServiceJob() ? "Service job" : "", item.propertyName,
                                        item.propertyAddress, status, item.opportunityType}));
            row.lines.push_back(item.description);
            row.importedAssessmentId = item.importedAssessmentId;
            page.rows.push_back(std::move(row));
        }
        co_return page;
    }

    double minutes(std::int64_t count, bool attachments) const override {
        return static_cast<double>(count) * (attachments ? 3 : 2) / 60.0;
    }

    engine::Future<std::string> start(std::shared_ptr<vondi::IntegrationsService> service, vondi::Json defaults,
                                      vondi::AssessmentType category, vondi::IntegrationImportExisting existing,
                                      bool attachments, std::optional<std::string> instance,
                                      ImportPickerSelection selection) override {
        auto wire = selection.allMatching
                        ? vondi::DizaredezedImportSelection::all(filter_, selection.excluded)
                        : vondi::DizaredezedImportSelection::explicitOpportunities(selectedIds(selection));
        return service->startDizaredezedImport(std::move(defaults), category, existing, attachments, instance,
                                               std::move(wire));
    }

};

class PrimeEcoMember final
    : public PagedStatusMember<vondi::PrimeEcoImportFilter, &vondi::PrimeEcoImportFilter::withStatusIds> {
public:
    PrimeEcoMember() {
        key = "primeeco";
        displayName = "Prime";
        itemsNoun = "jobs";
        existingNoun = "estimates";
        itemWord = "job";
        logName = "Prime import: job page";
        emptyText = "No Prime jobs match these filters";
        selectAllLabel = "Select all matching jobs";
        attachmentsLabel = "Import photos and files";
        attachmentsCaption = "Each job's Prime attachments, shared by its assessments";
        importedTooltip = "Open the last imported assessment";
        subItemsNoun = "estimates";
        multipleSubItems = true;
        panelOpenTooltip = "Choose estimates";
        panelCloseTooltip = "Hide estimates";
        panelEmptyText = "This job has no estimates; it imports with no line items";
        hintAllMatching = "Select all imports each job's latest estimate that is not a variation";
        hintEnabled = "Each chosen estimate imports as its own assessment";
        hintDisabled = "Tick the job to choose which estimates to import";
    }

    std::string searchHint() const override {
        return filter_.statusIds.empty() ? "Search job number or client reference" : "Search job number";
    }

    std::string allMatchingLabel(std::int64_t total, bool) const override {
        return "All " + std::to_string(total) + " matching jobs";
    }

    engine::Future<ImportPickerPage> loadPage(std::shared_ptr<vondi::IntegrationsService> service,
                                              std::optional<std::string> instance, std::optional<std::string>,
                                              std::int64_t offset) override {
        vondi::PrimeEcoImportJobPage reply = co_await service->primeEcoImportJobs(filter_, instance, offset);
        ImportPickerPage page;
        page.total = reply.matchingTotal;
        page.hasMore = reply.hasMore;
        for (const auto& status : reply.statusOptions)
            page.statusOptions.push_back({status.id, status.label, status.statusType});
        for (const auto& job : reply.jobs) {
            ImportPickerRow row;
            row.id = job.id;
            row.title = job.jobNumber.empty() ? "#" + job.id : job.displayName();
            row.boxLabel = "Select job " + row.title;
            row.lines.push_back(
                joined({job.address.value_or(""), job.statusName, job.jobType.value_or("")}));
            row.lines.push_back(trimmed(job.description.value_or("")));
            row.importedAssessmentId = job.importedAssessmentId;
            page.rows.push_back(std::move(row));
        }
        co_return page;
    }

    engine::Future<std::vector<ImportSubItem>> loadSubItems(std::shared_ptr<vondi::IntegrationsService> service,
                                                            std::string itemId,
                                                            std::optional<std::string> instance) override {
        std::vector<vondi::PrimeEcoImportEstimate> estimates = co_await service->primeEcoJobEstimates(itemId, instance);
        std::vector<ImportSubItem> items;
        for (const auto& estimate : estimates) {
            items.push_back({estimate.id,
                             joined({estimate.label, estimate.estimateStatus, estimate.locked ? "Locked" : "",
                                     twoDecimals(estimate.totalIncludingTax),
                                     estimate.importedAssessmentId ? "Imported" : ""}),
                             estimate.isDefault});
        }
        co_return items;
    }

    std::int64_t requests(std::int64_t count, bool attachments) const override {
        return count * (attachments ? 4 : 3);
    }
    double minutes(std::int64_t count, bool attachments) const override {
        return static_cast<double>(requests(count, attachments)) / 40.0;
    }

    engine::Future<std::string> start(std::shared_ptr<vondi::IntegrationsService> service, vondi::Json defaults,
                                      vondi::AssessmentType category, vondi::IntegrationImportExisting existing,
                                      bool attachments, std::optional<std::string> instance,
                                      ImportPickerSelection selection) override {
        vondi::PrimeEcoImportSelection wire;
        if (selection.allMatching) {
            wire = vondi::PrimeEcoImportSelection::all(filter_, selection.excluded);
        } else {
            std::vector<vondi::PrimeEcoImportJobChoice> jobs;
            for (const auto& id : selectedIds(selection)) {
                vondi::PrimeEcoImportJobChoice choice{.jobId = id};
                if (auto it = selection.choices.find(id); it != selection.choices.end()) choice.estimateIds = it->second;
                jobs.push_back(std::move(choice));
            }
            wire = vondi::PrimeEcoImportSelection::explicitJobs(std::move(jobs));
        }
        return service->startPrimeEcoImport(std::move(defaults), category, existing, attachments, instance,
                                            std::move(wire));
    }

};

}  // namespace

ImportPickerPage fergusPickerPage(const vondi::FergusImportJobPage& reply) {
    ImportPickerPage page;
    page.total = reply.matchingTotal;
    page.totalExact = reply.matchingTotalExact;
    // A page that says more but gives no cursor ends the list.
    page.hasMore = reply.hasMore && reply.nextCursor.has_value();
    page.nextCursor = reply.nextCursor;
    for (const vondi::FergusImportJob& job : reply.jobs) {
        ImportPickerRow row;
        row.id = std::to_string(job.id);
        row.boxLabel = "Select job " + job.jobNo;
        row.title = joined({job.jobNo, job.description});
        row.lines.push_back(joined({job.customerFullName, job.siteAddress, job.status,
                                    job.onHold ? "On hold" : "", job.archived ? "Archived" : ""}));
        if (job.activeQuote) {
            row.lines.push_back(joined(
                {job.activeQuote->label(), job.activeQuote->total ? twoDecimals(*job.activeQuote->total) : ""}));
            row.fallbackSubItem = std::to_string(job.activeQuote->id);
        } else {
            row.lines.push_back("No quote");
        }
        row.importedAssessmentId = job.importedAssessmentId;
        page.rows.push_back(std::move(row));
    }
    return page;
}

std::unique_ptr<ImportPickerMember> fergusImportMember() { return std::make_unique<FergusMember>(); }
std::unique_ptr<ImportPickerMember> dizaredezedImportMember() { return std::make_unique<DizaredezedMember>(); }
std::unique_ptr<ImportPickerMember> primeEcoImportMember() { return std::make_unique<PrimeEcoMember>(); }

}  // namespace quillory
