#include "app/screens/dashboard/widgets/job_import_picker.h"

#include "app/core/build_context_extensions.h"
#include "app/services/providers/integration_import_run_provider.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

namespace quillory {

bool ImportPickerSelection::isSelected(const std::string& id) const {
    if (allMatching) return std::find(excluded.begin(), excluded.end(), id) == excluded.end();
    return std::find(selected.begin(), selected.end(), id) != selected.end();
}

std::int64_t ImportPickerSelection::count(std::int64_t total) const {
    if (!allMatching) return static_cast<std::int64_t>(selected.size());
    return std::clamp<std::int64_t>(total - static_cast<std::int64_t>(excluded.size()), 0, total);
}

engine::Future<std::vector<ImportSubItem>> ImportPickerMember::loadSubItems(std::shared_ptr<vondi::IntegrationsService>,
                                                                            std::string, std::optional<std::string>) {
    return engine::makeReadyFuture(std::vector<ImportSubItem>{});
}

std::string importEstimateText(double minutes) {
    const auto m = static_cast<std::int64_t>(std::ceil(minutes));
    return m > 1 ? "About " + std::to_string(m) + " minutes" : "About a minute";
}

namespace {

std::string failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const vondi::ApiError& api) {
        return api.message();
    } catch (...) {
        return vondi::errorText(std::current_exception());
    }
}

void logImport(const std::string& message, vondi::Severity severity, vondi::Json properties = vondi::Json::object()) {
    vondi::AppLoggingService::instance().trackTrace(message, properties, severity);
}

// One sheet on the screen, parsed once: a sheet per label costs more than the row.
void styleAs(Gtk::Widget& widget, const char* styleClass) {
    static const bool installed = [] {
        auto sheet = Gtk::CssProvider::create();
        sheet->load_from_data(".import-muted { font-size: 12px; } .import-row-title { font-size: 15px; }");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), sheet,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        return true;
    }();
    (void)installed;
    widget.get_style_context()->add_class(styleClass);
}

Gtk::Label* mutedLabel(const std::string& text, const std::string& name) {
    auto* label = vondi::plainLabel(text, name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    vondi::applyThemeRole(GTK_WIDGET(label->gobj()), vondi::ThemeRole::onSurfaceVariant);
    styleAs(*label, "import-muted");
    return label;
}

Gtk::Widget* divider() {
    auto* line = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    line->show();
    return line;
}

void removeChildren(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) {
        box.remove(*child);
        delete child;
    }
}

// What a start came to; a started run is followed whether or not the dialog is still open.
struct StartOutcome {
    std::string runId;
    bool alreadyRunning = false;
    std::string failure;
};

engine::Future<StartOutcome> startAndFollow(engine::Future<std::string> call,
                                            std::shared_ptr<ActiveIntegrationImportRuns> runs, std::string key,
                                            std::string displayName) {
    StartOutcome outcome;
    try {
        outcome.runId = co_await call;
        logImport(displayName + " import started", vondi::Severity::information,
                  vondi::Json::object({{"runId", outcome.runId}}));
    } catch (const vondi::IntegrationImportActiveException& active) {
        outcome.runId = active.runId();
        outcome.alreadyRunning = true;
    } catch (...) {
        outcome.failure = failureText(std::current_exception());
    }
    if (!outcome.alreadyRunning && !outcome.runId.empty() && runs) runs->follow(key, outcome.runId);
    co_return outcome;
}

}  // namespace

// ---- segments, existing-record choice, status filter ----

ImportSegments::ImportSegments(const std::string& key, const std::vector<std::string>& labels, int initial,
                               std::function<void(int)> changed)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), active_(initial) {
    get_style_context()->add_class("linked");
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* button = Gtk::manage(new Gtk::ToggleButton(labels[i]));
        button->set_name(key + "-" + std::to_string(i));
        button->set_active(static_cast<int>(i) == initial);
        button->signal_toggled().connect([this, i, changed] {
            if (syncing_) return;
            syncing_ = true;
            active_ = static_cast<int>(i);
            for (std::size_t j = 0; j < buttons_.size(); ++j) buttons_[j]->set_active(j == i);
            syncing_ = false;
            if (changed) changed(active_);
        });
        buttons_.push_back(button);
        pack_start(*button, false, false);
    }
    show_all();
}

IntegrationImportExistingChoice::IntegrationImportExistingChoice(const std::string& noun,
                                                                 const std::string& displayName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
    set_name("integration-import-existing");
    static const vondi::IntegrationImportExisting values[] = {vondi::IntegrationImportExisting::update,
                                                              vondi::IntegrationImportExisting::skip,
                                                              vondi::IntegrationImportExisting::createNew};
    const std::vector<std::string> captions = {"Linked assessments are re-synced from " + displayName,
                                               "Linked assessments are left as they are",
                                               "Each gets a new assessment, which becomes the linked one"};
    auto* heading = vondi::plainLabel("Already-linked " + noun, "integration-import-existing-title");
    heading->set_xalign(0);
    pack_start(*heading, false, false);
    caption_ = mutedLabel(captions[0], "integration-import-existing-caption");
    auto* segments = Gtk::manage(new ImportSegments("integration-import-existing", {"Update", "Skip", "New assessment"},
                                                    0, [this, captions](int index) {
                                                        value_ = values[index];
                                                        caption_->set_text(captions[index]);
                                                    }));
    segments->set_halign(Gtk::ALIGN_START);
    pack_start(*segments, false, false);
    pack_start(*caption_, false, false);
    show_all();
}

ImportStatusFilter::ImportStatusFilter(std::function<void(const std::vector<std::string>&)> changed)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), changed_(std::move(changed)) {
    set_name("import-status-filter");
    button_ = Gtk::manage(new Gtk::MenuButton());
    button_->set_name("import-status-button");
    popover_ = Gtk::manage(new Gtk::Popover(*button_));
    menu_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    menu_->set_name("import-status-menu");
    menu_->set_border_width(6);
    popover_->add(*menu_);
    button_->set_popover(*popover_);
    pack_start(*button_, false, false);
    show_all();
    refresh();
}

void ImportStatusFilter::setOptions(std::vector<Option> options) {
    options_ = std::move(options);
    refresh();
}

void ImportStatusFilter::setChosen(std::vector<std::string> chosen) {
    chosen_ = std::move(chosen);
    refresh();
}

void ImportStatusFilter::refreshButton() {
    button_->set_label(chosen_.empty() ? "Any status" : "Status (" + std::to_string(chosen_.size()) + ")");
    button_->set_sensitive(!options_.empty());
    if (any_) any_->set_sensitive(!chosen_.empty());
}

void ImportStatusFilter::refresh() {
    removeChildren(*menu_);
    checks_.clear();
    auto* any = Gtk::manage(new Gtk::ModelButton());
    any_ = any;
    any->property_text() = "Any status";
    any->set_name("import-status-any");
    any->signal_clicked().connect([this] {
        chosen_.clear();
        // In place: the pressed entry stays while its handler runs.
        syncing_ = true;
        for (Gtk::CheckButton* check : checks_) check->set_active(false);
        syncing_ = false;
        refreshButton();
        if (changed_) changed_(chosen_);
    });
    menu_->pack_start(*any, false, false);
    menu_->pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    for (const Option& option : options_) {
        auto* check = Gtk::manage(new Gtk::CheckButton(option.label));
        check->set_name("import-status-option-" + option.value);
        if (!option.hint.empty()) check->set_tooltip_text(option.hint);
        check->set_active(std::find(chosen_.begin(), chosen_.end(), option.value) != chosen_.end());
        const std::string value = option.value;
        checks_.push_back(check);
        check->signal_toggled().connect([this, value] {
            if (syncing_) return;
            std::vector<std::string> next = chosen_;
            auto it = std::find(next.begin(), next.end(), value);
            if (it == next.end()) next.push_back(value);
            else next.erase(it);
            chosen_ = next;
            // The menu stays open: only the button and "Any status" follow.
            refreshButton();
            if (changed_) changed_(chosen_);
        });
        menu_->pack_start(*check, false, false);
    }
    menu_->show_all();
    refreshButton();
}

// ---- the picker ----

struct JobImportPicker::RowWidgets {
    Gtk::ListBoxRow* row = nullptr;
    Gtk::CheckButton* box = nullptr;
    Gtk::Button* panelButton = nullptr;
    Gtk::Box* panelBox = nullptr;
};

struct JobImportPicker::Panel {
    bool open = false;
    bool loading = false;
    bool loaded = false;
    std::optional<std::string> error;
    std::vector<ImportSubItem> items;
    std::vector<std::pair<std::string, Gtk::ToggleButton*>> chips;
};

JobImportPicker::JobImportPicker(engine::Ref ref, std::unique_ptr<ImportPickerMember> member, ImportPickerHost host)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12), member_(std::move(member)), host_(std::move(host)) {
    const std::string& key = member_->key;
    set_name(key + "-import-picker");

    auto* title = vondi::plainLabel("Import from " + member_->displayName, key + "_import_dialog_title");
    title->set_xalign(0);
    vondi::setOwnStylesheet(*title, "import-dialog-title", "* { font-size: 20px; font-weight: bold; }");
    pack_start(*title, false, false);

    auto* options = Gtk::manage(new Gtk::FlowBox());
    options->set_selection_mode(Gtk::SELECTION_NONE);
    options->set_column_spacing(12);
    options->set_row_spacing(8);
    options->set_max_children_per_line(2);
    instanceBox_ = Gtk::manage(new Gtk::ComboBoxText());
    instanceBox_->set_name(key + "-import-instance");
    instanceBox_->set_no_show_all(true);
    instanceBox_->signal_changed().connect([this] {
        if (syncing_) return;
        const Glib::ustring id = instanceBox_->get_active_id();
        changeInstance(id.empty() ? std::nullopt : std::optional<std::string>(id));
    });
    options->add(*instanceBox_);
    auto* types = Gtk::manage(
        new ImportSegments("import-type", {"Rapid", "Damage & Maintenance", "Tender"}, 0, [this](int i) { type_ = i; }));
    options->add(*types);
    pack_start(*options, false, false);

    auto* filters = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    search_ = Gtk::manage(new Gtk::Entry());
    search_->set_name(key + "-import-search");
    search_->set_placeholder_text(member_->searchHint());
    search_->set_hexpand(true);
    search_->signal_changed().connect([this] {
        debounce_.start(engine::milliseconds(400), [this] { searchChanged(); });
    });
    filters->pack_start(*search_, true, true);
    filters->pack_start(*member_->statusControl([this] {
        search_->set_placeholder_text(member_->searchHint());
        reload();
    }),
                        false, false);
    pack_start(*filters, false, false);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    allBox_ = Gtk::manage(new Gtk::CheckButton());
    allBox_->set_name(key + "-import-select-all");
    allBox_->set_tooltip_text(member_->selectAllLabel);
    allBox_->signal_toggled().connect([this] {
        if (!syncing_) toggleAll();
    });
    header->pack_start(*allBox_, false, false);
    allLabel_ = vondi::plainLabel(member_->selectAllLabel, "import-select-label");
    allLabel_->set_xalign(0);
    allLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
    header->pack_start(*allLabel_, true, true);
    pack_start(*header, false, false);
    pack_start(*divider(), false, false);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("import-list-scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    list_ = Gtk::manage(new Gtk::ListBox());
    list_->set_name("import-list");
    list_->set_selection_mode(Gtk::SELECTION_NONE);
    list_->set_header_func([](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
        if (before && !row->get_header()) row->set_header(*Gtk::manage(new Gtk::Separator()));
    });
    content->pack_start(*list_, false, false);
    tail_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    tail_->set_name("import-list-tail");
    tail_->set_border_width(12);
    content->pack_start(*tail_, false, false);
    scroller->add(*content);
    scroller_ = scroller;
    scroller->get_vadjustment()->signal_value_changed().connect([this] { loadMoreInView(); });
    pack_start(*scroller, true, true);
    pack_start(*divider(), false, false);

    auto* attachmentsRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* attachmentsText = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* attachmentsLabel = vondi::plainLabel(member_->attachmentsLabel, "import-attachments-label");
    attachmentsLabel->set_xalign(0);
    attachmentsText->pack_start(*attachmentsLabel, false, false);
    if (!member_->attachmentsCaption.empty())
        attachmentsText->pack_start(*mutedLabel(member_->attachmentsCaption, "import-attachments-caption"), false,
                                    false);
    attachmentsRow->pack_start(*attachmentsText, true, true);
    attachments_ = Gtk::manage(new Gtk::Switch());
    attachments_->set_name("import-attachments");
    attachments_->set_valign(Gtk::ALIGN_CENTER);
    // Attachments come along unless the user turns them off.
    attachments_->set_active(true);
    attachments_->property_active().signal_changed().connect([this] { refreshFooter(); });
    attachmentsRow->pack_start(*attachments_, false, false);
    pack_start(*attachmentsRow, false, false);

    existing_ = Gtk::manage(new IntegrationImportExistingChoice(member_->existingNoun, member_->displayName));
    pack_start(*existing_, false, false);

    warning_ = vondi::plainLabel(
        "Prime limits how many requests an account makes a day, so this import stops part way. Import the same jobs "
        "again tomorrow with already-imported jobs skipped to finish it.",
        "import-request-warning");
    warning_->set_xalign(0);
    warning_->set_line_wrap(true);
    warning_->set_no_show_all(true);
    styleAs(*warning_, "import-muted");
    vondi::applyThemeRole(GTK_WIDGET(warning_->gobj()), vondi::ThemeRole::error);
    pack_start(*warning_, false, false);

    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    summary_ = vondi::plainLabel("", "import-footer-summary");
    summary_->set_xalign(0);
    summary_->set_line_wrap(true);
    footer->pack_start(*summary_, true, true);
    auto* close = Gtk::manage(new Gtk::Button("Close"));
    close->set_name(key + "_import_dialog_close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->signal_clicked().connect([this] {
        if (host_.close) host_.close();
    });
    footer->pack_start(*close, false, false);
    import_ = Gtk::manage(new Gtk::Button());
    import_->set_name("import-start");
    import_->get_style_context()->add_class("suggested-action");
    auto* importContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    importSpinner_ = Gtk::manage(new Gtk::Spinner());
    importSpinner_->set_no_show_all(true);
    importContent->pack_start(*importSpinner_, false, false);
    importContent->pack_start(*Gtk::manage(new Gtk::Label("Import")), false, false);
    import_->add(*importContent);
    import_->signal_clicked().connect([this] { pressStart(); });
    footer->pack_start(*import_, false, false);
    pack_start(*footer, false, false);

    show_all();
    refreshSelection();
}

JobImportPicker::~JobImportPicker() = default;

void JobImportPicker::onMount() {
    // The enabled instances once: the default-flagged one, else the first.
    const std::vector<vondi::IntegrationPtr> instances = read(enabledIntegrationInstancesProvider(member_->key));
    vondi::IntegrationPtr chosen;
    for (const auto& instance : instances) {
        if (instance->isDefault()) {
            chosen = instance;
            break;
        }
    }
    if (!chosen && !instances.empty()) chosen = instances.front();
    if (chosen) instance_ = chosen->instanceId();
    if (instances.size() > 1) {
        syncing_ = true;
        for (const auto& instance : instances) instanceBox_->append(instance->instanceId(), instance->displayName());
        if (instance_) instanceBox_->set_active_id(*instance_);
        syncing_ = false;
        instanceBox_->show();
    }
    reload();
}

void JobImportPicker::changeInstance(const std::optional<std::string>& instance) {
    if (!instance || instance == instance_) return;
    instance_ = instance;
    member_->clearInstanceData();
    // Prime's hint follows its status ids, which went with the instance.
    search_->set_placeholder_text(member_->searchHint());
    panels_.clear();
    reload();
}

void JobImportPicker::reload() {
    ++generation_;
    rows_.clear();
    rowWidgets_.clear();
    panels_.clear();
    removeChildren(*list_);
    hasMore_ = false;
    error_.reset();
    total_ = 0;
    totalExact_ = true;
    cursor_.reset();
    selection_ = {};
    // The cleared selection shows at once: the new first page may be slow or fail.
    refreshHeader();
    refreshFooter();
    spawn(loadPage(generation_));
}

void JobImportPicker::loadMore() {
    if (loading_ || !hasMore_) return;
    spawn(loadPage(generation_));
}

engine::Future<void> JobImportPicker::loadPage(std::uint64_t generation) {
    loading_ = true;
    error_.reset();
    refreshTail();
    try {
        std::shared_ptr<vondi::IntegrationsService> service = co_await read(vondi::integrationsServiceProvider.future());
        ImportPickerPage page = co_await member_->loadPage(service, instance_, cursor_,
                                                          static_cast<std::int64_t>(rows_.size()));
        if (generation != generation_) co_return;
        appendPage(std::move(page));
    } catch (...) {
        if (generation != generation_) co_return;
        showLoadFailure(failureText(std::current_exception()));
    }
}

void JobImportPicker::appendPage(ImportPickerPage page) {
    if (rows_.empty()) {
        total_ = page.total;
        totalExact_ = page.totalExact;
    }
    if (!page.statusOptions.empty()) member_->takeStatusOptions(page.statusOptions);
    hasMore_ = page.hasMore;
    cursor_ = page.nextCursor;
    for (ImportPickerRow& item : page.rows) {
        auto widgets = std::make_unique<RowWidgets>();
        auto* row = Gtk::manage(new Gtk::ListBoxRow());
        row->set_name("import-row-" + item.id);
        row->set_activatable(false);
        auto* outer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        outer->set_border_width(8);
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        widgets->box = Gtk::manage(new Gtk::CheckButton());
        widgets->box->set_name("import-row-box");
        widgets->box->set_tooltip_text(item.boxLabel);
        widgets->box->set_valign(Gtk::ALIGN_START);
        // Paging keeps the selection: an all-matching one covers the new rows too.
        widgets->box->set_active(selection_.isSelected(item.id));
        const std::string id = item.id;
        widgets->box->signal_toggled().connect([this, id] {
            if (!syncing_) toggleRow(id);
        });
        line->pack_start(*widgets->box, false, false);
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        auto* title = vondi::plainLabel(item.title, "import-row-title");
        title->set_xalign(0);
        title->set_line_wrap(true);
        title->set_lines(2);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        styleAs(*title, "import-row-title");
        texts->pack_start(*title, false, false);
        for (std::size_t i = 0; i < item.lines.size() && i < 2; ++i) {
            if (item.lines[i].empty()) continue;
            auto* detail = mutedLabel(item.lines[i], "import-row-line");
            detail->set_ellipsize(Pango::ELLIPSIZE_END);
            texts->pack_start(*detail, false, false);
        }
        line->pack_start(*texts, true, true);
        if (item.importedAssessmentId) {
            auto* chip = Gtk::manage(new Gtk::Button("Imported"));
            chip->set_name("import-row-imported");
            chip->set_tooltip_text(member_->importedTooltip);
            chip->set_valign(Gtk::ALIGN_START);
            const std::string assessment = *item.importedAssessmentId;
            chip->signal_clicked().connect([this, assessment] {
                if (host_.openAssessment) host_.openAssessment(assessment);
            });
            line->pack_start(*chip, false, false);
        }
        if (!member_->subItemsNoun.empty()) {
            widgets->panelButton = Gtk::manage(new Gtk::Button());
            widgets->panelButton->set_name("import-row-panel");
            widgets->panelButton->set_image_from_icon_name("pan-down-symbolic");
            widgets->panelButton->set_relief(Gtk::RELIEF_NONE);
            widgets->panelButton->set_valign(Gtk::ALIGN_START);
            widgets->panelButton->set_tooltip_text(member_->panelOpenTooltip);
            widgets->panelButton->signal_clicked().connect([this, id] { togglePanel(id); });
            line->pack_start(*widgets->panelButton, false, false);
        }
        outer->pack_start(*line, false, false);
        widgets->panelBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        widgets->panelBox->set_name("import-row-sub-items");
        widgets->panelBox->set_margin_start(34);
        widgets->panelBox->set_no_show_all(true);
        outer->pack_start(*widgets->panelBox, false, false);
        row->add(*outer);
        row->show_all();
        list_->append(*row);
        widgets->row = row;
        rowWidgets_[item.id] = std::move(widgets);
        rows_.push_back(std::move(item));
    }
    loading_ = false;
    refreshHeader();
    refreshFooter();
    refreshTail();
}

void JobImportPicker::showLoadFailure(const std::string& message) {
    logImport(member_->logName + " failed to load: " + message, vondi::Severity::warning);
    error_ = message;
    loading_ = false;
    refreshTail();
}

Gtk::Widget* JobImportPicker::errorBlock(const std::string& message, bool withItems) {
    auto* block = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    block->set_name("import-list-error-block");
    auto* text = vondi::plainLabel(message, "import-list-error");
    text->set_line_wrap(true);
    vondi::applyThemeRole(GTK_WIDGET(text->gobj()), vondi::ThemeRole::error);
    block->pack_start(*text, false, false);
    auto* retry = Gtk::manage(new Gtk::Button("Retry"));
    retry->set_name("import-list-retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect([this, withItems] {
        if (withItems) {
            loadMore();
        } else {
            reload();
        }
    });
    block->pack_start(*retry, false, false);
    return block;
}

void JobImportPicker::refreshTail() {
    if (!tail_) return;
    removeChildren(*tail_);
    const bool withItems = !rows_.empty();
    if (withItems && !hasMore_ && !error_) {
        tail_->hide();
        return;
    }
    if (error_) {
        tail_->pack_start(*errorBlock(*error_, withItems), false, false);
    } else if (!withItems && !loading_) {
        auto* empty = mutedLabel(member_->emptyText, "import-list-empty");
        empty->set_halign(Gtk::ALIGN_CENTER);
        tail_->pack_start(*empty, false, false);
    } else {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("import-list-spinner");
        spinner->start();
        tail_->pack_start(*spinner, false, false);
        if (withItems && !loading_) {
            // More loads once the spinner row has been drawn in view.
            frame_ = afterFrame([this] { loadMoreInView(); });
        }
    }
    tail_->show_all();
}

void JobImportPicker::loadMoreInView() {
    if (loading_ || !hasMore_ || error_ || rows_.empty()) return;
    auto adjustment = scroller_->get_vadjustment();
    int x = 0;
    int y = 0;
    tail_->translate_coordinates(*tail_->get_parent(), 0, 0, x, y);
    if (y <= adjustment->get_value() + adjustment->get_page_size()) loadMore();
}

void JobImportPicker::refreshSelection() {
    syncing_ = true;
    for (auto& [id, widgets] : rowWidgets_) widgets->box->set_active(selection_.isSelected(id));
    syncing_ = false;
    refreshHeader();
    for (auto& [id, panel] : panels_) {
        if (panel->open) refreshPanel(id);
    }
    refreshFooter();
}

void JobImportPicker::refreshHeader() {
    syncing_ = true;
    const std::int64_t count = selection_.count(total_);
    const bool ticked = selection_.allMatching && selection_.excluded.empty();
    allBox_->set_sensitive(!rows_.empty());
    allBox_->set_active(ticked);
    allBox_->set_inconsistent(!ticked && count > 0);
    syncing_ = false;
    if (selection_.allMatching) {
        std::string text = member_->allMatchingLabel(total_, totalExact_) + " selected";
        if (!selection_.excluded.empty()) text += ", " + std::to_string(selection_.excluded.size()) + " excluded";
        allLabel_->set_text(text);
    } else {
        allLabel_->set_text(member_->selectAllLabel);
    }
}

void JobImportPicker::refreshFooter() {
    const std::int64_t count = selection_.count(total_);
    const bool attachments = attachments_->get_active();
    if (count == 0) {
        summary_->set_text("No " + member_->itemsNoun + " selected");
    } else {
        summary_->set_text(std::to_string(count) + " " + (count == 1 ? member_->itemWord : member_->itemsNoun) +
                           " selected · " + importEstimateText(member_->minutes(count, attachments)));
    }
    warning_->set_visible(member_->requests(count, attachments) > 4000);
    import_->set_sensitive(count > 0 && instance_ && !starting_);
    importSpinner_->set_visible(starting_);
    if (starting_) importSpinner_->start();
    else importSpinner_->stop();
}

void JobImportPicker::toggleRow(const std::string& id) {
    const bool wasSelected = selection_.isSelected(id);
    auto& ids = selection_.allMatching ? selection_.excluded : selection_.selected;
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) ids.push_back(id);
    else ids.erase(it);
    if (wasSelected) selection_.choices.erase(id);
    refreshSelection();
}

void JobImportPicker::toggleAll() {
    const bool wasTicked = selection_.allMatching && selection_.excluded.empty();
    selection_ = {};
    selection_.allMatching = !wasTicked;
    refreshSelection();
}

void JobImportPicker::searchChanged() {
    if (member_->applySearch(search_->get_text())) reload();
}

void JobImportPicker::togglePanel(const std::string& id) {
    auto& panel = panels_[id];
    if (!panel) panel = std::make_unique<Panel>();
    panel->open = !panel->open;
    if (panel->open && !panel->loaded && !panel->loading) spawn(loadPanel(id, instance_));
    refreshPanel(id);
}

engine::Future<void> JobImportPicker::loadPanel(std::string id, std::optional<std::string> instance) {
    Panel* panel = panels_[id].get();
    panel->loading = true;
    panel->error.reset();
    refreshPanel(id);
    try {
        std::shared_ptr<vondi::IntegrationsService> service = co_await read(vondi::integrationsServiceProvider.future());
        std::vector<ImportSubItem> items = co_await member_->loadSubItems(service, id, instance);
        // A reply for another account's job is dropped: the cache was cleared with the instance.
        auto it = panels_.find(id);
        if (instance != instance_ || it == panels_.end()) co_return;
        it->second->items = std::move(items);
        it->second->loaded = true;
        it->second->loading = false;
    } catch (...) {
        const std::string message = failureText(std::current_exception());
        auto it = panels_.find(id);
        if (instance != instance_ || it == panels_.end()) co_return;
        logImport(member_->displayName + " import: " + member_->subItemsNoun + " of job " + id +
                      " failed to load: " + message,
                  vondi::Severity::warning);
        std::string noun = member_->subItemsNoun;
        if (!noun.empty()) noun[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(noun[0])));
        it->second->error = noun + " failed to load: " + message;
        it->second->loading = false;
    }
    refreshPanel(id);
}

std::vector<std::string> JobImportPicker::chosenSubItems(const std::string& id) const {
    if (auto it = selection_.choices.find(id); it != selection_.choices.end()) return it->second;
    std::vector<std::string> chosen;
    auto panel = panels_.find(id);
    if (panel != panels_.end()) {
        for (const ImportSubItem& item : panel->second->items) {
            if (!item.preferred) continue;
            chosen.push_back(item.id);
            if (!member_->multipleSubItems) break;
        }
    }
    if (chosen.empty() && !member_->multipleSubItems) {
        auto row = std::find_if(rows_.begin(), rows_.end(), [&](const ImportPickerRow& r) { return r.id == id; });
        if (row != rows_.end() && row->fallbackSubItem) chosen.push_back(*row->fallbackSubItem);
    }
    return chosen;
}

void JobImportPicker::chooseSubItem(const std::string& id, const std::string& subId) {
    std::vector<std::string> chosen = chosenSubItems(id);
    bool changed = true;
    if (!member_->multipleSubItems) {
        chosen = {subId};
    } else {
        auto it = std::find(chosen.begin(), chosen.end(), subId);
        if (it == chosen.end()) chosen.push_back(subId);
        else if (chosen.size() > 1) chosen.erase(it);
        else changed = false;  // the last one stays, and the defaults stay the backend's choice
    }
    if (changed) selection_.choices[id] = chosen;
    auto panel = panels_.find(id);
    if (panel == panels_.end()) return;
    syncing_ = true;
    for (auto& [subId, chip] : panel->second->chips)
        chip->set_active(std::find(chosen.begin(), chosen.end(), subId) != chosen.end());
    syncing_ = false;
}

void JobImportPicker::refreshPanel(const std::string& id) {
    auto widgets = rowWidgets_.find(id);
    auto panelIt = panels_.find(id);
    if (widgets == rowWidgets_.end() || panelIt == panels_.end()) return;
    Panel& panel = *panelIt->second;
    Gtk::Box& box = *widgets->second->panelBox;
    widgets->second->panelButton->set_tooltip_text(panel.open ? member_->panelCloseTooltip
                                                              : member_->panelOpenTooltip);
    widgets->second->panelButton->set_image_from_icon_name(panel.open ? "pan-up-symbolic" : "pan-down-symbolic");
    removeChildren(box);
    panel.chips.clear();
    box.set_visible(panel.open);
    if (!panel.open) return;
    if (panel.loading) {
        auto* bar = Gtk::manage(new Gtk::ProgressBar());
        bar->set_name("import-panel-loading");
        bar->pulse();
        box.pack_start(*bar, false, false);
    } else if (panel.error) {
        auto* error = vondi::plainLabel(*panel.error, "import-panel-error");
        error->set_xalign(0);
        error->set_line_wrap(true);
        styleAs(*error, "import-muted");
        vondi::applyThemeRole(GTK_WIDGET(error->gobj()), vondi::ThemeRole::error);
        box.pack_start(*error, false, false);
    } else if (panel.items.empty()) {
        box.pack_start(*mutedLabel(member_->panelEmptyText, "import-panel-empty"), false, false);
    } else {
        const bool enabled = selection_.isSelected(id) && !selection_.allMatching;
        const std::vector<std::string> chosen = chosenSubItems(id);
        auto* chips = Gtk::manage(new Gtk::FlowBox());
        chips->set_selection_mode(Gtk::SELECTION_NONE);
        chips->set_name("import-panel-chips");
        for (const ImportSubItem& item : panel.items) {
            auto* chip = Gtk::manage(new Gtk::ToggleButton(item.label));
            chip->set_name("import-sub-" + item.id);
            chip->set_active(std::find(chosen.begin(), chosen.end(), item.id) != chosen.end());
            chip->set_sensitive(enabled);
            const std::string subId = item.id;
            chip->signal_toggled().connect([this, id, subId] {
                if (!syncing_) chooseSubItem(id, subId);
            });
            panel.chips.emplace_back(item.id, chip);
            chips->add(*chip);
        }
        box.pack_start(*chips, false, false);
        const std::string hint = selection_.allMatching ? member_->hintAllMatching
                                 : enabled               ? member_->hintEnabled
                                                         : member_->hintDisabled;
        if (!hint.empty()) box.pack_start(*mutedLabel(hint, "import-panel-hint"), false, false);
    }
    // The box itself is shown only while open, so its children are shown one by one.
    for (Gtk::Widget* child : box.get_children()) child->show_all();
}

void JobImportPicker::pressStart() {
    if (starting_ || selection_.count(total_) == 0 || !instance_) return;
    starting_ = true;
    refreshFooter();
    spawn(start());
}

engine::Future<void> JobImportPicker::start() {
    StartOutcome outcome;
    std::shared_ptr<ActiveIntegrationImportRuns> runs;
    try {
        runs = read(activeIntegrationImportRunsProvider.notifier());
        std::shared_ptr<vondi::IntegrationsService> service = co_await read(vondi::integrationsServiceProvider.future());
        vondi::Json defaults = co_await read(importAssessmentDefaultsProvider.future());
        static const vondi::AssessmentType categories[] = {vondi::AssessmentType::basicAssessment,
                                                           vondi::AssessmentType::damageAssessment,
                                                           vondi::AssessmentType::tenderAssessment};
        ImportPickerSelection selection = selection_;
        // Only explicit sub-item choices go out.
        engine::Future<std::string> call =
            member_->start(service, std::move(defaults), categories[type_], existing_->value(),
                           attachments_->get_active(), instance_, std::move(selection));
        // Not tied to this view: a run started as the dialog closes is still followed.
        engine::Future<StartOutcome> followed =
            startAndFollow(std::move(call), runs, member_->key, member_->displayName);
        engine::unawaited(followed);
        outcome = co_await followed;
    } catch (...) {
        outcome.failure = failureText(std::current_exception());
    }
    if (outcome.alreadyRunning) {
        // Only an open dialog takes over the run already under way.
        BuildContextExtensions::showInfoToast(*this, "A " + member_->displayName +
                                                         " import is already running — showing its progress");
        if (runs) runs->follow(member_->key, outcome.runId);
    } else if (!outcome.failure.empty()) {
        BuildContextExtensions::showErrorToast(*this, outcome.failure);
    }
    starting_ = false;
    refreshFooter();
}

}  // namespace quillory
