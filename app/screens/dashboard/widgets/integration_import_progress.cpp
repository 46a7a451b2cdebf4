#include "app/screens/dashboard/widgets/integration_import_progress.h"

#include "app/core/build_context_extensions.h"
#include "app/services/providers/integration_import_run_provider.h"
#include "engine/router/location.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace quillory {

namespace {

constexpr int kImportRowHeight = 56;
constexpr auto kPulsePeriod = std::chrono::milliseconds(120);

enum ImportRowIcon { importedIcon, updatedIcon, failedIcon, skippedIcon };
constexpr const char* kImportRowIconNames[] = {"check", "refresh", "error_outline", "arrow_forward"};
constexpr const char* kImportRowIconKeys[] = {"imported", "updated", "failed", "skipped"};

struct ImportRunRow {
    std::string key;
    std::string title;
    std::string subtitle;
    ImportRowIcon icon = skippedIcon;
    // Empty for a row without "Open".
    std::string assessmentId;

    bool operator==(const ImportRunRow&) const = default;
};

ImportRowIcon iconOfOutcome(const std::string& outcome) {
    if (outcome == "imported") return importedIcon;
    if (outcome == "updated") return updatedIcon;
    if (outcome == "failed") return failedIcon;
    return skippedIcon;
}

const char* subtitleOfOutcome(ImportRowIcon icon) {
    switch (icon) {
        case importedIcon: return "New assessment";
        case updatedIcon: return "Updated assessment";
        case failedIcon: return "Failed partway; assessment may be incomplete";
        case skippedIcon: break;
    }
    return "Skipped; already linked to this assessment";
}

std::vector<ImportRunRow> importRunRows(const vondi::IntegrationImportRun& run) {
    std::vector<ImportRunRow> rows;
    rows.reserve(run.results.size() + run.failures.size());
    for (const auto& result : run.results) {
        ImportRunRow row;
        row.key = "import-result-" + result.itemId + "-" + result.assessmentId;
        row.title = result.itemLabel.empty() ? result.itemId : result.itemLabel;
        row.icon = iconOfOutcome(result.outcome);
        row.subtitle = subtitleOfOutcome(row.icon);
        row.assessmentId = result.assessmentId;
        rows.push_back(std::move(row));
    }
    std::size_t index = 0;
    for (const auto& failure : run.failures) {
        ImportRunRow row;
        row.key = "import-failure-" + failure.itemId + "-" + std::to_string(index++);
        row.title = failure.itemLabel.empty() ? failure.itemId : failure.itemLabel;
        if (!failure.attachment.empty()) row.title += " · " + failure.attachment;
        row.subtitle = failure.error;
        row.icon = failedIcon;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The one assessment every result names, or "" when they name none or several.
std::string onlyAssessmentOf(const vondi::IntegrationImportRun& run) {
    std::string only;
    for (const auto& result : run.results) {
        if (result.assessmentId.empty()) continue;
        if (only.empty()) {
            only = result.assessmentId;
        } else if (only != result.assessmentId) {
            return "";
        }
    }
    return only;
}

void setTextIfChanged(Gtk::Label& label, const std::string& text) {
    if (label.get_text() != text) label.set_text(text);
}

Gtk::Button* outlinedButton(const std::string& label, const std::string& name) {
    auto* button = Gtk::manage(new Gtk::Button(label));
    button->set_name(name);
    button->get_style_context()->add_class("outlined");
    return button;
}

}  // namespace

// A list that builds rows only for what is in view: a fixed row height, a
// pool of row widgets moved and rebound as the list scrolls or changes.
class ImportRunRowsList : public Gtk::ScrolledWindow {
public:
    explicit ImportRunRowsList(std::function<void(const std::string&)> open) : open_(std::move(open)) {
        set_name("import_progress_rows");
        set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        set_min_content_height(240);
        set_vexpand(true);
        layout_.set_name("import_progress_rows_layout");
        add(layout_);
        layout_.show();
        get_vadjustment()->signal_value_changed().connect([this] { bind(); });
        layout_.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
            if (allocation.get_width() == width_ && allocation.get_height() == height_) return;
            width_ = allocation.get_width();
            height_ = allocation.get_height();
            Glib::signal_idle().connect_once(sigc::track_obj([this] { bind(); }, *this));
        });
    }

    void setRows(std::vector<ImportRunRow> rows) {
        rows_ = std::move(rows);
        bind();
    }
    std::size_t rowCount() const { return rows_.size(); }

private:
    struct Slot {
        Gtk::Box* box = nullptr;
        Gtk::Stack* icon = nullptr;
        Gtk::Label* title = nullptr;
        Gtk::Label* subtitle = nullptr;
        Gtk::Button* open = nullptr;
        int colour = -1;
        std::size_t index = 0;
    };

    Slot makeSlot() {
        Slot slot;
        slot.box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        slot.icon = Gtk::manage(new Gtk::Stack());
        slot.icon->set_name("import-row-icon");
        for (int i = 0; i < 4; ++i) {
            auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(kImportRowIconNames[i], 22)));
            slot.icon->add(*glyph, kImportRowIconKeys[i]);
        }
        slot.icon->set_valign(Gtk::ALIGN_CENTER);
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        texts->set_valign(Gtk::ALIGN_CENTER);
        slot.title = vondi::plainLabel("", "import-row-title");
        slot.title->set_xalign(0);
        slot.title->set_ellipsize(Pango::ELLIPSIZE_END);
        slot.subtitle = vondi::plainLabel("", "import-row-subtitle");
        slot.subtitle->set_xalign(0);
        slot.subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
        vondi::setOwnStylesheet(*slot.subtitle, "import-row-subtitle", "* { font-size: 12px; }");
        vondi::applyThemeRole(GTK_WIDGET(slot.subtitle->gobj()), vondi::ThemeRole::onSurfaceVariant);
        texts->pack_start(*slot.title, false, false);
        texts->pack_start(*slot.subtitle, false, false);
        slot.open = Gtk::manage(new Gtk::Button());
        slot.open->set_name("import-row-open");
        slot.open->get_style_context()->add_class("flat");
        auto* openFace = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        openFace->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("open_in_new", 16))), false, false);
        openFace->pack_start(*Gtk::manage(new Gtk::Label("Open")), false, false);
        slot.open->add(*openFace);
        slot.open->set_valign(Gtk::ALIGN_CENTER);
        const std::size_t slotIndex = slots_.size();
        slot.open->signal_clicked().connect([this, slotIndex] {
            const std::size_t row = slots_[slotIndex].index;
            if (row < rows_.size() && !rows_[row].assessmentId.empty()) open_(rows_[row].assessmentId);
        });
        slot.box->pack_start(*slot.icon, false, false);
        slot.box->pack_start(*texts, true, true);
        slot.box->pack_end(*slot.open, false, false);
        slot.box->show_all();
        layout_.put(*slot.box, 0, 0);
        return slot;
    }

    void bindSlot(Slot& slot, std::size_t index) {
        const ImportRunRow& row = rows_[index];
        slot.index = index;
        if (slot.box->get_name() != row.key) slot.box->set_name(row.key);
        setTextIfChanged(*slot.title, row.title);
        setTextIfChanged(*slot.subtitle, row.subtitle);
        slot.icon->set_visible_child(kImportRowIconKeys[row.icon]);
        const int colour = row.icon == failedIcon ? 1 : 0;
        if (slot.colour != colour) {
            const auto role = colour ? vondi::ThemeRole::error : vondi::ThemeRole::primary;
            const auto other = colour ? vondi::ThemeRole::primary : vondi::ThemeRole::error;
            slot.icon->get_style_context()->remove_class(vondi::themeRoleClass(other));
            vondi::applyThemeRole(GTK_WIDGET(slot.icon->gobj()), role);
            slot.colour = colour;
        }
        slot.open->set_visible(!row.assessmentId.empty());
        slot.box->set_size_request(std::max(width_, 1), kImportRowHeight);
        layout_.move(*slot.box, 0, static_cast<int>(index) * kImportRowHeight);
        slot.box->show();
    }

    void bind() {
        const int total = static_cast<int>(rows_.size()) * kImportRowHeight;
        layout_.set_size(std::max(width_, 1), std::max(total, 1));
        const double top = get_vadjustment()->get_value();
        const int page = std::max(height_, get_min_content_height());
        const std::size_t first = static_cast<std::size_t>(std::max(0.0, top) / kImportRowHeight);
        const std::size_t wanted = static_cast<std::size_t>(page / kImportRowHeight) + 2;
        const std::size_t last = std::min(rows_.size(), first + wanted);
        while (slots_.size() < last - std::min(first, last)) slots_.push_back(makeSlot());
        std::size_t used = 0;
        for (std::size_t index = first; index < last; ++index) bindSlot(slots_[used++], index);
        for (; used < slots_.size(); ++used) slots_[used].box->hide();
    }

    std::function<void(const std::string&)> open_;
    Gtk::Layout layout_;
    std::vector<ImportRunRow> rows_;
    std::vector<Slot> slots_;
    int width_ = 0;
    int height_ = 0;
};

IntegrationImportProgress::IntegrationImportProgress(engine::Ref ref, std::string integrationId,
                                                     std::string displayName, std::string runId, std::string noun,
                                                     IntegrationImportProgressHost host)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12),
      integrationId_(std::move(integrationId)),
      displayName_(std::move(displayName)),
      runId_(std::move(runId)),
      noun_(std::move(noun)),
      host_(std::move(host)) {
    set_name("import_progress");

    auto* title = vondi::plainLabel("Importing from " + displayName_, "import_progress_title");
    title->set_xalign(0);
    vondi::setOwnStylesheet(*title, "import-progress-title", "* { font-size: 22px; }");
    pack_start(*title, false, false);

    error_ = vondi::plainLabel("", "import_progress_error");
    error_->set_xalign(0);
    error_->set_line_wrap(true);
    error_->set_max_width_chars(60);
    vondi::applyThemeRole(GTK_WIDGET(error_->gobj()), vondi::ThemeRole::error);
    pack_start(*error_, false, false);

    bar_ = Gtk::manage(new Gtk::ProgressBar());
    bar_->set_name("import_progress_bar");
    bar_->set_pulse_step(0.1);
    pack_start(*bar_, false, false);

    summary_ = vondi::plainLabel("", "import_progress_summary");
    summary_->set_xalign(0);
    vondi::setOwnStylesheet(*summary_, "import-progress-summary", "* { font-size: 16px; }");
    pack_start(*summary_, false, false);

    chips_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    chips_->set_name("import_progress_chips");
    const char* chipNames[] = {"import_progress_imported", "import_progress_updated", "import_progress_skipped",
                               "import_progress_failed"};
    for (int i = 0; i < 4; ++i) {
        chipLabels_[i] = vondi::plainLabel("", chipNames[i]);
        vondi::setOwnStylesheet(*chipLabels_[i], "import-progress-chip",
                                "* { padding: 4px 10px; border-radius: 8px; border: 1px solid alpha(currentColor, 0.4); }");
        vondi::applyThemeRole(GTK_WIDGET(chipLabels_[i]->gobj()), vondi::ThemeRole::onSurfaceVariant);
        chips_->pack_start(*chipLabels_[i], false, false);
    }
    pack_start(*chips_, false, false);

    lastError_ = vondi::plainLabel("", "import_progress_last_error");
    lastError_->set_xalign(0);
    lastError_->set_line_wrap(true);
    lastError_->set_max_width_chars(60);
    vondi::applyThemeRole(GTK_WIDGET(lastError_->gobj()), vondi::ThemeRole::error);
    pack_start(*lastError_, false, false);

    rows_ = Gtk::manage(new ImportRunRowsList([this](const std::string& id) { openAssessment(id); }));
    pack_start(*rows_, true, true);

    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    buttons->set_halign(Gtk::ALIGN_END);
    cancel_ = outlinedButton("Cancel import", "import_progress_cancel");
    importMore_ = outlinedButton("Import more", "import_progress_import_more");
    openOne_ = Gtk::manage(new Gtk::Button());
    openOne_->set_name("import-open-assessment");
    openOne_->get_style_context()->add_class("outlined");
    auto* openFace = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    openFace->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("open_in_new", 18))), false, false);
    openFace->pack_start(*Gtk::manage(new Gtk::Label("Open assessment")), false, false);
    openOne_->add(*openFace);
    close_ = Gtk::manage(new Gtk::Button("Close"));
    close_->set_name("import_progress_close");
    close_->get_style_context()->add_class("filled");
    for (Gtk::Button* button : {cancel_, importMore_, openOne_, close_}) buttons->pack_start(*button, false, false);
    pack_end(*buttons, false, false);

    show_all();
    showReading(engine::AsyncValue<vondi::IntegrationImportRun>::loading());
}

void IntegrationImportProgress::onMount() {
    // Listened to before the run, so that after a user switch the run is let go
    // before it would be read again, for the next user, who does not follow it.
    listen(activeIntegrationImportRunsProvider, [this](const std::map<std::string, std::string>& followed) {
        const auto it = followed.find(integrationId_);
        if (it == followed.end() || it->second != runId_) reading_.close();
    });
    reading_ = listen(integrationImportRunProvider(IntegrationImportRunKey{integrationId_, runId_}),
                      [this](const engine::AsyncValue<vondi::IntegrationImportRun>& reading) { showReading(reading); },
                      {.fireImmediately = true});
    cancel_->signal_clicked().connect([this] {
        if (cancelInFlight_ || (run_ && run_->cancelRequested)) return;
        spawn(cancel());
    });
    importMore_->signal_clicked().connect([this] {
        read(activeIntegrationImportRunsProvider.notifier())->clear(integrationId_);
    });
    openOne_->signal_clicked().connect([this] {
        if (!openableAssessment_.empty()) openAssessment(openableAssessment_);
    });
    close_->signal_clicked().connect([this] { hideOrClose(); });
}

std::string IntegrationImportProgress::summary(const vondi::IntegrationImportRun& run) const {
    const std::string counted = std::to_string(run.done) + " of " + std::to_string(run.total) + " " + noun_;
    if (run.status == "COMPLETED") return "Finished: " + counted;
    if (run.status == "CANCELLED") return "Cancelled after " + counted;
    if (run.status == "FAILED") return "Stopped after " + counted;
    if (run.total > 0) return counted;
    return "Finding " + noun_ + "…";
}

void IntegrationImportProgress::setIndeterminate(bool indeterminate) {
    auto style = bar_->get_style_context();
    if (!indeterminate) {
        pulsing_ = {};
        style->remove_class("indeterminate");
        return;
    }
    if (style->has_class("indeterminate")) return;
    style->add_class("indeterminate");
    bar_->pulse();
    pulsing_ = every(kPulsePeriod, [bar = bar_] { bar->pulse(); });
}

void IntegrationImportProgress::showReading(const engine::AsyncValue<vondi::IntegrationImportRun>& reading) {
    if (const auto* run = reading.valueOrNull()) {
        run_ = std::make_shared<const vondi::IntegrationImportRun>(*run);
    }
    updateStatus(reading);
    updateButtons();
}

void IntegrationImportProgress::updateStatus(const engine::AsyncValue<vondi::IntegrationImportRun>& reading) {
    const bool readError = !run_ && reading.hasError();
    error_->set_visible(readError);
    if (readError) setTextIfChanged(*error_, "Could not read the import: " + vondi::errorText(reading.error()));
    bar_->set_visible(!readError);
    summary_->set_visible(run_ != nullptr);
    chips_->set_visible(run_ != nullptr);
    lastError_->set_visible(run_ && run_->lastError.has_value());
    rows_->set_visible(run_ && (!run_->results.empty() || !run_->failures.empty()));
    if (!run_) {
        setIndeterminate(!readError);
        rows_->setRows({});
        return;
    }
    const auto& run = *run_;
    if (!run.isActive()) {
        setIndeterminate(false);
        bar_->set_fraction(1.0);
    } else if (run.total >= 1) {
        setIndeterminate(false);
        bar_->set_fraction(std::clamp(static_cast<double>(run.done) / static_cast<double>(run.total), 0.0, 1.0));
    } else {
        setIndeterminate(true);
    }
    setTextIfChanged(*summary_, summary(run));
    const std::int64_t counts[] = {run.imported, run.updated, run.skipped, run.failed};
    const char* words[] = {"Imported ", "Updated ", "Skipped ", "Failed "};
    for (int i = 0; i < 4; ++i) setTextIfChanged(*chipLabels_[i], words[i] + std::to_string(counts[i]));
    if (run.lastError) setTextIfChanged(*lastError_, *run.lastError);
    rows_->setRows(importRunRows(run));
}

void IntegrationImportProgress::updateButtons() {
    const bool active = run_ && run_->isActive();
    const bool ended = run_ && !run_->isActive();
    cancel_->set_visible(active);
    if (active) {
        cancel_->set_label(run_->cancelRequested ? "Cancelling…" : "Cancel import");
        cancel_->set_sensitive(!run_->cancelRequested && !cancelInFlight_);
    }
    importMore_->set_visible(ended);
    openableAssessment_ = ended ? onlyAssessmentOf(*run_) : std::string();
    openOne_->set_visible(!openableAssessment_.empty());
    close_->set_label(active ? "Hide" : "Close");
}

engine::Future<void> IntegrationImportProgress::cancel() {
    cancelInFlight_ = true;
    updateButtons();
    std::string failure;
    try {
        std::shared_ptr<vondi::IntegrationsService> service = co_await read(vondi::integrationsServiceProvider.future());
        co_await service->cancelIntegrationImport(integrationId_, runId_);
    } catch (const vondi::ApiError& error) {
        failure = error.message();
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    // Only runs while the view is shown: its task scope ends with it.
    if (!failure.empty()) BuildContextExtensions::showErrorToast(*this, failure);
    cancelInFlight_ = false;
    updateButtons();
}

void IntegrationImportProgress::hideOrClose() {
    auto close = host_.close;
    if (run_ && !run_->isActive()) read(activeIntegrationImportRunsProvider.notifier())->clear(integrationId_);
    if (close) close();
}

void openImportedAssessment(Gtk::Widget& from, const IntegrationImportProgressHost& host,
                            const std::string& assessmentId) {
    std::shared_ptr<engine::Router> router = host.router ? host.router() : nullptr;
    if (!router) router = engine::routerOf(from);
    const std::string location = "/assessments/" + engine::encodeComponent(assessmentId);
    auto close = host.close;
    if (close) close();
    if (router) router->go(location);
}

void IntegrationImportProgress::openAssessment(const std::string& assessmentId) {
    openImportedAssessment(*this, host_, assessmentId);
}

}  // namespace quillory
