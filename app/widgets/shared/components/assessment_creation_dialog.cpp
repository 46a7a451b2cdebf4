#include "app/widgets/shared/components/assessment_creation_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/properties_providers.h"
#include "app/widgets/shared/assessment_creation_service.h"
#include "app/widgets/shared/client_pricing_controller.h"
#include "app/services/providers/company_providers.h"
#include "app/widgets/shared/components/assessment_defaults_rules.h"
#include "app/widgets/shared/components/assessment_details_rules.h"
#include "app/widgets/shared/components/assessment_details_section.h"
#include "app/widgets/shared/components/assessment_team_rules.h"
#include "app/widgets/shared/components/assessment_team_section.h"
#include "app/widgets/shared/components/assessment_type_section.h"
#include "app/widgets/shared/components/client_pricing_section.h"
#include "app/widgets/shared/components/details_mode_toggle.h"
#include "app/widgets/shared/components/inspection_attach_section.h"
#include "engine/async/task_scope.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/address.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/default_configs.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/api/assessments_api.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/countries.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/percent.h"
#include "vondi_common/utils/units.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/crm/finance_contact_picker_field.h"
#include "vondi_common/widgets/date_picker_dialog.h"
#include "vondi_common/widgets/locale_settings_fields.h"
#include "vondi_common/widgets/plain_label.h"
#include "vondi_common/widgets/tax_settings_fields.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textbuffer.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace quillory {

namespace {

using vondi::AssessmentPtr;
using vondi::Json;

constexpr int kMaxWidth = 900;
constexpr int kMaxHeight = 1000;
constexpr int kInset = 16;

std::string textOf(const Glib::RefPtr<Gtk::EntryBuffer>& buffer) { return buffer->get_text(); }

std::string dateText(const vondi::DateTime& date) { return inspectionDateText(date); }

// The day typed as "M/D/YYYY" at the time of day of shown; shown itself while
// the text is what it showed; none when the text is no such day.
std::optional<vondi::DateTime> typedDate(const std::string& text, const vondi::DateTime& shown) {
    if (text == dateText(shown)) return shown;
    int month = 0;
    int day = 0;
    int year = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), " %4d/%2d/%4d %c", &month, &day, &year, &end) != 3) return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 9999) return std::nullopt;
    const vondi::DateTime local = shown.toLocal();
    const vondi::DateTime typed = vondi::DateTime::local(year, month, day, local.hour(), local.minute(), local.second());
    // 31/2 rolls over into March: no such day.
    if (typed.month() != month || typed.day() != day) return std::nullopt;
    return typed;
}

Gtk::Label& heading(Gtk::Box& into, const std::string& text, const char* name) {
    Gtk::Label* label = vondi::plainLabel(text, name);
    label->set_halign(Gtk::ALIGN_START);
    vondi::setOwnStylesheet(*label, "assessment-dialog-heading",
                            "label { font-weight: 600; color: @theme_selected_bg_color; }");
    into.pack_start(*label, false, false);
    return *label;
}

// A section's header: its icon and title in the primary colour.
Gtk::Label& sectionHeading(Gtk::Box& into, const char* iconName, const std::string& text, const char* name) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(iconName, 20)));
    vondi::setOwnStylesheet(*icon, "assessment-dialog-heading-icon", "* { color: @theme_selected_bg_color; }");
    row->pack_start(*icon, false, false);
    Gtk::Label& label = heading(*row, text, name);
    into.pack_start(*row, false, false);
    return label;
}

Gtk::Entry& entry(Gtk::Box& into, const Glib::RefPtr<Gtk::EntryBuffer>& buffer, const char* name,
                  const std::string& hint) {
    auto* field = Gtk::manage(new Gtk::Entry(buffer));
    field->set_name(name);
    field->set_placeholder_text(hint);
    into.pack_start(*field, false, false);
    return *field;
}

}  // namespace

engine::Future<AssessmentPtr> AssessmentCreationDialog::show(Gtk::Widget& context, engine::Ref ref,
                                                             AssessmentCreationContext creationContext,
                                                             AssessmentPtr existing,
                                                             std::function<void(AssessmentPtr)> onCompleted,
                                                             bool barrierDismissible) {
    using Complete = std::function<void(std::optional<AssessmentPtr>)>;
    const int width = static_cast<int>(BuildContextExtensions::screenWidth(context));
    const Gtk::Widget* top = context.get_toplevel();
    const int height = top ? top->get_allocated_height() : kMaxHeight;
    const bool narrow = BuildContextExtensions::isMobile(width);
    AssessmentCreationDialog* dialog = nullptr;
    auto answer = vondi::showOverlayDialog<AssessmentPtr>(
        context,
        [&](Complete complete) -> Gtk::Widget* {
            Options options{std::move(creationContext), std::move(onCompleted), std::move(existing)};
            dialog = Gtk::manage(new AssessmentCreationDialog(
                ref, std::move(options), width, height, [complete](AssessmentPtr result) {
                    if (result) {
                        complete(result);
                    } else {
                        complete(std::nullopt);
                    }
                }));
            dialog->show_all();
            return dialog;
        },
        {.barrierDismissible = barrierDismissible, .name = "assessment_creation_dialog_overlay"});
    // A page fills the layer instead of sitting centred on it.
    if (dialog && narrow && !answer.isDone()) {
        if (Gtk::Widget* holder = dialog->get_parent()) {
            holder->set_halign(Gtk::ALIGN_FILL);
            holder->set_valign(Gtk::ALIGN_FILL);
        }
    }
    auto result = co_await answer;
    co_return result.value_or(nullptr);
}

AssessmentCreationDialog::AssessmentCreationDialog(engine::Ref ref, Options options, int windowWidth,
                                                   int windowHeight, Close close)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      options_(std::move(options)),
      narrow_(BuildContextExtensions::isMobile(windowWidth)),
      close_(std::move(close)),
      dateInspected_(vondi::DateTime::now()),
      name_(Gtk::EntryBuffer::create()),
      weather_(Gtk::EntryBuffer::create()),
      dateText_(Gtk::EntryBuffer::create()),
      taxName_(Gtk::EntryBuffer::create()),
      taxRate_(Gtk::EntryBuffer::create()) {
    set_name("assessment_creation_dialog");
    for (int i = 0; i < 8; ++i) propertyBuffers_.push_back(Gtk::EntryBuffer::create());
    propertyBuffers_[7]->set_text("2.4");
    inspectionIds_ = options_.creationContext.inspectionRecordIds();
    if (editing()) {
        const auto& assessment = *options_.editingAssessment;
        clientPricing_ = std::make_shared<ClientPricingController>(assessment.client, assessment.priceLists);
        for (const auto& role : assessment.userRoles) {
            if (role && role->user) knownRoleHolders_.insert(role->user->id);
        }
    } else {
        clientPricing_ = std::make_shared<ClientPricingController>();
    }
    description_ = Gtk::TextBuffer::create();

    if (editing()) {
        initializeFromEditingAssessment();
    } else {
        initializeFromContext();
    }
    dateText_->set_text(dateText(dateInspected_));

    if (narrow_) {
        set_hexpand(true);
        set_vexpand(true);
        set_halign(Gtk::ALIGN_FILL);
        set_valign(Gtk::ALIGN_FILL);
        vondi::setOwnStylesheet(*this, "assessment-creation-page",
                                "box#assessment_creation_dialog { background-color: @theme_base_color; }");
    } else {
        set_halign(Gtk::ALIGN_CENTER);
        set_valign(Gtk::ALIGN_CENTER);
        set_margin_top(kInset);
        set_margin_bottom(kInset);
        set_margin_start(kInset);
        set_margin_end(kInset);
        vondi::setOwnStylesheet(*this, "assessment-creation-card",
                                "box#assessment_creation_dialog { background-color: @theme_base_color;"
                                " border-radius: 16px; box-shadow: 0 3px 6px rgba(0,0,0,0.23); }");
    }
    pack_start(buildHeader(narrow_), false, false);
    errorBanner_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    errorBanner_->set_name("assessment_creation_error");
    errorBanner_->set_margin_start(16);
    errorBanner_->set_margin_end(16);
    errorBanner_->set_no_show_all(true);
    auto* alert = Gtk::manage(new Gtk::Image());
    alert->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_BUTTON);
    alert->show();
    error_ = vondi::plainLabel("", "assessment_creation_error_text");
    error_->set_line_wrap(true);
    // Wraps inside the card rather than widening it.
    error_->set_max_width_chars(60);
    error_->set_xalign(0);
    error_->set_halign(Gtk::ALIGN_START);
    error_->show();
    errorBanner_->pack_start(*alert, false, false);
    errorBanner_->pack_start(*error_, true, true);
    vondi::setOwnStylesheet(*errorBanner_, "assessment-creation-error",
                            "box { background-color: alpha(@error_color, 0.12); border-radius: 8px; padding: 12px; }"
                            " label, image { color: @error_color; }");
    pack_start(*errorBanner_, false, false);

    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_name("assessment_creation_form");
    scroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->set_propagate_natural_height(true);
    if (!narrow_) {
        // At most 900 × 1000, 16 from the window's edges; the header and the
        // action bar take about 160 of the height.
        scroll->set_size_request(std::min(kMaxWidth, windowWidth - 2 * kInset), -1);
        scroll->set_max_content_height(std::max(200, std::min(kMaxHeight, windowHeight - 2 * kInset) - 160));
    }
    scroll->add(buildForm());
    pack_start(*scroll, true, true);
    pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    pack_start(buildActions(), false, false);
    refresh();

    auto touchedTax = [this] {
        if (quiet_) return;
        taxTouched_ = true;
        setError(std::nullopt);
    };
    taxName_->signal_inserted_text().connect([touchedTax](guint, const gchar*, guint) { touchedTax(); });
    taxName_->signal_deleted_text().connect([touchedTax](guint, guint) { touchedTax(); });
    taxRate_->signal_inserted_text().connect([touchedTax](guint, const gchar*, guint) { touchedTax(); });
    taxRate_->signal_deleted_text().connect([touchedTax](guint, guint) { touchedTax(); });
}

AssessmentCreationDialog::~AssessmentCreationDialog() = default;

void AssessmentCreationDialog::onMount() {
    // Held while the dialog is open, so each load reads the same company.
    listen(companyProvider, [](const engine::AsyncValue<vondi::UserPtr>&) {});
    spawn(loadTaxDefaults());
}

Gtk::Widget& AssessmentCreationDialog::buildHeader(bool narrow) {
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    header->set_name("assessment_creation_header");
    header->set_margin_top(16);
    header->set_margin_bottom(12);
    header->set_margin_start(16);
    header->set_margin_end(16);
    const std::string title = editing() ? "Edit Assessment" : "Create New Assessment";
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_name("assessment_creation_close");
    close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    close->set_relief(Gtk::RELIEF_NONE);
    close->signal_clicked().connect([this] { finish(nullptr); });
    auto* titles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    Gtk::Label* titleLabel = vondi::plainLabel(title, "assessment_creation_title");
    titleLabel->set_halign(Gtk::ALIGN_START);
    vondi::setOwnStylesheet(*titleLabel, "assessment-creation-title", "label { font-size: 20px; font-weight: 600; }");
    titles->pack_start(*titleLabel, false, false);
    if (narrow) {
        // A page: the close button leads the top bar.
        header->pack_start(*close, false, false);
        header->pack_start(*titles, true, true);
        return *header;
    }
    close->set_tooltip_text("Close");
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_name("assessment_creation_icon");
    icon->set_from_icon_name(editing() ? "document-edit-symbolic" : "list-add-symbolic", Gtk::ICON_SIZE_DND);
    Gtk::Label* subtitleLabel = vondi::plainLabel(subtitle(), "assessment_creation_subtitle");
    subtitleLabel->set_halign(Gtk::ALIGN_START);
    subtitleLabel->set_line_wrap(true);
    subtitleLabel->get_style_context()->add_class("dim-label");
    titles->pack_start(*subtitleLabel, false, false);
    header->pack_start(*icon, false, false);
    header->pack_start(*titles, true, true);
    header->pack_end(*close, false, false);
    return *header;
}

std::string AssessmentCreationDialog::subtitle() const {
    if (editing()) {
        const auto& name = options_.editingAssessment->name;
        return "Update property and report details for " + (name && !name->empty() ? *name : "this assessment");
    }
    const auto& context = options_.creationContext;
    switch (context.creationType()) {
        case AssessmentCreationType::property: {
            const auto& property = context.property();
            return "For " + (property && property->name ? *property->name : std::string("Property"));
        }
        case AssessmentCreationType::event: {
            const auto& event = context.event();
            return "For " + (event && event->name ? *event->name : std::string("Event"));
        }
        case AssessmentCreationType::standalone:
            break;
    }
    return "Select a property to assess";
}

Gtk::Widget& AssessmentCreationDialog::buildForm() {
    auto* form = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    form->set_margin_start(16);
    form->set_margin_end(16);
    form->set_margin_top(8);
    form->set_margin_bottom(16);

    sectionHeading(*form, "edit", "Assessment Name", "assessment_name_heading");
    entry(*form, name_, "assessment_name", "Enter a name for this assessment");

    sectionHeading(*form, "assignment", "What type of assessment would you like to create?", "assessment_type_heading");
    typeSection_ = Gtk::manage(new AssessmentTypeSection(selectedType_, [this](vondi::AssessmentType type) {
        selectedType_ = type;
        refresh();
    }));
    form->pack_start(*typeSection_, false, false);

    team_ = Gtk::manage(new AssessmentTeamSection(ref(), shareUsers_, [this](const vondi::UserPtr& user, bool ticked) {
        toggleShareUser(user, ticked);
    }));
    form->pack_start(*team_, false, false);
    if (!editing()) {
        // Every visit of the user: there is no assessment yet whose visits to leave out.
        InspectionAttachSection::Options visits;
        visits.chosen = inspectionIds_;
        visits.onChanged = [this](std::vector<std::string> ids, const std::vector<InspectionSummary>& listed) {
            onInspectionsChanged(std::move(ids), listed);
        };
        visits.enabled = !submitting_;
        inspections_ = Gtk::manage(new InspectionAttachSection(ref(), std::move(visits)));
        form->pack_start(*inspections_, false, false);
    }

    sectionHeading(*form, "public", "Locale Settings", "assessment_locale_heading");
    localeSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    vondi::LocaleSettingsFields::Settings locale;
    if (locale_.country) locale.country = vondi::Country::fromString(*locale_.country);
    locale.unitSystem = locale_.unitSystem.value_or("metric");
    if (locale_.currency) locale.currency = vondi::Currency::fromString(*locale_.currency);
    locale.onCountryChanged = [this](vondi::Country country) {
        locale_.country = std::string(country.code());
        countryTouched_ = true;
        if (!unitSystemTouched_) {
            locale_.unitSystem = vondi::unitSystemForCountry(locale_.country);
            showLocale();
        }
        setError(std::nullopt);
        spawn(loadTaxDefaults());
    };
    locale.onUnitSystemChanged = [this](const std::string& system) {
        if (system.empty()) return;
        locale_.unitSystem = system;
        unitSystemTouched_ = true;
        setError(std::nullopt);
    };
    locale.onCurrencyChanged = [this](vondi::Currency currency) {
        locale_.currency = std::string(currency.code());
        locale_.currencySymbol = std::string(currency.symbol());
        currencyTouched_ = true;
        setError(std::nullopt);
    };
    localeSlot_->pack_start(*Gtk::manage(new vondi::LocaleSettingsFields(std::move(locale))), false, false);
    form->pack_start(*localeSlot_, false, false);

    sectionHeading(*form, "payments", "Tax Settings", "assessment_tax_heading");
    taxSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    buildTaxFields();
    form->pack_start(*taxSlot_, false, false);

    heading(*form, "Client & pricing", "assessment_client_heading");
    pricing_ = Gtk::manage(new ClientPricingSection(ref(), clientPricing_, dateInspected_, editing(), true));
    form->pack_start(*pricing_, false, false);

    toggle_ = Gtk::manage(new DetailsModeToggle(
        ref(), showDetails_,
        [this] {
            showDetails_ = !showDetails_;
            refresh();
        },
        "Hide Details", "Fill Details"));
    form->pack_start(*toggle_, false, false);

    AssessmentDetailsSection::Options details;
    details.controllers = {propertyBuffers_[0], propertyBuffers_[1], propertyBuffers_[2], propertyBuffers_[3],
                           propertyBuffers_[4], propertyBuffers_[5], propertyBuffers_[6], propertyBuffers_[7]};
    details.description = description_;
    details.dateText = dateText_;
    details.weather = weather_;
    details.propertyType = propertyType_;
    details.shown = showDetails_;
    // Every edit is opened with a standalone context.
    details.propertyDropdown = options_.creationContext.creationType() == AssessmentCreationType::standalone;
    details.metadata = editing();
    details.metadataRows = metadataRows_;
    details.selectedProperty = selectedProperty_;
    details.onPropertySelected = [this](vondi::PropertyPtr property) { onPropertySelected(std::move(property)); };
    details.onPropertyTypeChanged = [this](vondi::PropertyType type) { propertyType_ = type; };
    details.onAddressSelected = [this](const std::optional<vondi::Address>& address) { handleAddressSelected(address); };
    details.onDateTapped = [this] {
        if (!pickingDate_) spawn(pickDateInspected());
    };
    details_ = Gtk::manage(new AssessmentDetailsSection(ref(), std::move(details)));
    form->pack_start(*details_, false, false);
    return *form;
}

void AssessmentCreationDialog::buildTaxFields() {
    // The old fields go once the new ones are in: a slot empty for a moment
    // would shorten the form and scroll it away from where the user works.
    const std::vector<Gtk::Widget*> old = taxSlot_->get_children();
    vondi::TaxSettingsFields::Settings tax;
    tax.taxName = taxName_;
    tax.taxRatePercent = taxRate_;
    tax.defaultTaxName = defaultTaxName_;
    tax.defaultTaxRate = defaultTaxRate_;
    tax.helperText = "Stored on this assessment and used instead of later changes to company or personal tax settings.";
    auto* fields = new vondi::TaxSettingsFields(std::move(tax));
    taxSlot_->pack_start(*fields, false, false);
    fields->show_all();
    for (Gtk::Widget* child : old) {
        taxSlot_->remove(*child);
        delete child;
    }
}

Gtk::Widget& AssessmentCreationDialog::buildActions() {
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bar->set_name("assessment_creation_actions");
    bar->set_margin_top(12);
    bar->set_margin_bottom(12);
    bar->set_margin_start(16);
    bar->set_margin_end(16);
    submit_ = Gtk::manage(new Gtk::Button());
    submit_->set_name("assessment_creation_submit");
    auto* inside = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("assessment_creation_submit_spinner");
    spinner_->set_no_show_all(true);
    submitLabel_ = vondi::plainLabel("", "assessment_creation_submit_label");
    inside->pack_start(*spinner_, false, false);
    inside->pack_start(*submitLabel_, false, false);
    submit_->add(*inside);
    submit_->get_style_context()->add_class("suggested-action");
    submit_->signal_clicked().connect([this] { submit(); });
    cancel_ = Gtk::manage(new Gtk::Button("Cancel"));
    cancel_->set_name("assessment_creation_cancel");
    cancel_->signal_clicked().connect([this] { finish(nullptr); });
    bar->pack_end(*submit_, false, false);
    bar->pack_end(*cancel_, false, false);
    return *bar;
}

void AssessmentCreationDialog::refresh() {
    if (errorMessage_) {
        error_->set_text(*errorMessage_);
        errorBanner_->show();
    } else {
        errorBanner_->hide();
    }
    if (typeSection_) typeSection_->setSelected(selectedType_);
    if (toggle_) toggle_->setShown(showDetails_);
    if (details_) details_->setShown(showDetails_);
    std::string label;
    if (editing()) {
        label = submitting_ ? "Saving..." : "Save Changes";
    } else if (createdAssessment_) {
        label = submitting_ ? "Sharing..." : "Finish";
    } else {
        label = submitting_ ? "Creating..." : "Create Assessment";
    }
    submitLabel_->set_text(label);
    spinner_->set_visible(submitting_);
    if (submitting_) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
    submit_->set_sensitive(!submitting_);
    cancel_->set_sensitive(!submitting_);
    if (pricing_) pricing_->setEnabled(!submitting_);
    if (inspections_) inspections_->setEnabled(!submitting_);
}

void AssessmentCreationDialog::setError(std::optional<std::string> message) {
    errorMessage_ = std::move(message);
    if (submitLabel_) refresh();
}

void AssessmentCreationDialog::stopWith(const std::string& prefix, const std::exception_ptr& failure) {
    submitting_ = false;
    setError(prefix + vondi::errorText(failure));
}

void AssessmentCreationDialog::finish(AssessmentPtr assessment) {
    if (closed_) return;
    closed_ = true;
    if (assessment && options_.onCompleted) options_.onCompleted(assessment);
    close_(std::move(assessment));
}

// --- initialisation ---

void AssessmentCreationDialog::initializeFromContext() {
    const auto& context = options_.creationContext;
    name_->set_text(context.defaultTitle());
    selectedType_ = vondi::AssessmentType::fromString(context.defaultCategory());
    if (context.creationType() == AssessmentCreationType::property) {
        selectedProperty_ = context.property();
        if (selectedProperty_ && name_->get_text().empty()) {
            name_->set_text(propertyAssessmentName(*selectedProperty_));
        }
    } else if (context.creationType() == AssessmentCreationType::event) {
        selectedProperty_ = context.event() ? context.event()->property : nullptr;
    }
    populatePropertyFields(selectedProperty_);
    initializeLocaleSettings(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

void AssessmentCreationDialog::initializeFromEditingAssessment() {
    const auto& assessment = *options_.editingAssessment;
    name_->set_text(assessment.name.value_or(""));
    description_->set_text(assessment.description.value_or(""));
    weather_->set_text(assessment.weather.value_or(""));
    taxName_->set_text(assessment.taxName.value_or(""));
    taxRate_->set_text(vondi::formatPercent(assessment.taxRate));
    dateInspected_ = assessment.dateInspected.value_or(vondi::DateTime::now());
    selectedType_ = vondi::AssessmentType::fromString(assessment.category);
    selectedProperty_ = assessment.property;
    showDetails_ = true;
    populatePropertyFields(selectedProperty_);
    std::optional<std::string> country = assessment.country;
    if (!country) country = propertyCountry_;
    if (!country) country = options_.creationContext.country();
    initializeLocaleSettings(country, assessment.currency, assessment.currencySymbol, assessment.unitSystem);
    MetadataRowsResult rows = metadataRowsFromText(assessment.metadata);
    if (rows.error) {
        vondi::logError("Failed to parse assessment metadata for " + assessment.id + ": " + *rows.error);
    }
    metadataRows_ = std::move(rows.rows);
}

void AssessmentCreationDialog::initializeLocaleSettings(std::optional<std::string> country,
                                                        std::optional<std::string> currency,
                                                        std::optional<std::string> currencySymbol,
                                                        std::optional<std::string> unitSystem) {
    const std::string code = country ? *country : options_.creationContext.country();
    const vondi::Country chosen = vondi::Country::fromString(code);
    locale_.country = std::string(chosen.code());
    const vondi::Currency money = vondi::Currency::fromString(currency.value_or("NZD"));
    locale_.currency = std::string(money.code());
    locale_.currencySymbol = currencySymbol ? *currencySymbol : std::string(money.symbol());
    locale_.unitSystem = vondi::resolveUnitSystem(locale_.country, unitSystem);
}

void AssessmentCreationDialog::populatePropertyFields(const vondi::PropertyPtr& property) {
    if (!property) return;
    const PropertyFieldTexts texts = PropertyFieldTexts::of(*property);
    const std::string* values[] = {&texts.name,     &texts.address,   &texts.owner,     &texts.squareMeter,
                                   &texts.bedrooms, &texts.bathrooms, &texts.yearBuilt, &texts.roomHeight};
    for (std::size_t i = 0; i < propertyBuffers_.size(); ++i) propertyBuffers_[i]->set_text(*values[i]);
    propertyType_ = property->propertyType;
    propertyCountry_ = property->country;
    if (details_) details_->setPropertyType(propertyType_);
}

void AssessmentCreationDialog::handleAddressSelected(const std::optional<vondi::Address>& address) {
    selectedAddress_ = address;
    const AddressPickChange change = addressPickChange(address, textOf(propertyBuffers_[0]));
    propertyCountry_ = change.propertyCountry;
    if (change.syncLocale) syncLocaleFromMappedCountry();
    if (change.roomHeightText) propertyBuffers_[7]->set_text(*change.roomHeightText);
    if (change.yearBuiltText) propertyBuffers_[6]->set_text(*change.yearBuiltText);
    if (change.propertyNameText) propertyBuffers_[0]->set_text(*change.propertyNameText);
    spawn(loadTaxDefaults());
}

void AssessmentCreationDialog::onPropertySelected(vondi::PropertyPtr property) {
    selectedProperty_ = std::move(property);
    populatePropertyFields(selectedProperty_);
    syncLocaleFromMappedCountry();
    if (selectedProperty_ && name_->get_text().empty()) name_->set_text(propertyAssessmentName(*selectedProperty_));
    if (details_) details_->setSelectedProperty(selectedProperty_);
    spawn(loadTaxDefaults());
}

void AssessmentCreationDialog::setSelectedShareUsers(std::vector<vondi::UserPtr> users) {
    shareUsers_ = std::move(users);
    if (team_) team_->setChosen(shareUsers_);
}

void AssessmentCreationDialog::toggleShareUser(const vondi::UserPtr& user, std::optional<bool> ticked) {
    quillory::toggleShareUser(shareUsers_, user, ticked);
}

void AssessmentCreationDialog::onInspectionsChanged(std::vector<std::string> ids,
                                                    const std::vector<InspectionSummary>& listed) {
    inspectionIds_ = std::move(ids);
    if (selectedProperty_) return;
    // What the list holds now; nothing while it loads.
    const auto& properties = read(propertiesProvider);
    if (vondi::PropertyPtr property =
            propertyForChosenInspections(false, inspectionIds_, listed, properties.valueOrNull())) {
        onPropertySelected(std::move(property));
    }
}

engine::Future<void> AssessmentCreationDialog::pickDateInspected() {
    pickingDate_ = true;
    const vondi::DatePickerRange range = inspectionDatePickerRange(dateInspected_, vondi::DateTime::now());
    const std::optional<vondi::DateTime> picked = co_await vondi::showDatePicker(*this, range, "assessment_date_picker");
    pickingDate_ = false;
    if (!picked || !open()) co_return;
    dateInspected_ = *picked;
    dateText_->set_text(dateText(dateInspected_));
    setError(std::nullopt);
}

std::vector<MetadataFieldRow> AssessmentCreationDialog::metadataRows() const {
    return details_ && editing() ? details_->metadataRows() : metadataRows_;
}

void AssessmentCreationDialog::setMetadataRows(std::vector<MetadataFieldRow> rows) {
    if (details_) details_->setMetadataRows(rows);
    metadataRows_ = std::move(rows);
}

void AssessmentCreationDialog::syncLocaleFromMappedCountry() {
    if (countryTouched_) return;
    std::string code = propertyCountry_.value_or(options_.creationContext.country());
    if (code.empty()) code = "NZ";
    locale_.country = std::string(vondi::Country::fromString(code).code());
    if (!unitSystemTouched_) locale_.unitSystem = vondi::unitSystemForCountry(locale_.country);
    showLocale();
}

void AssessmentCreationDialog::showLocale() {
    quiet_ = true;
    for (Gtk::Widget* child : localeSlot_->get_children()) {
        if (auto* fields = dynamic_cast<vondi::LocaleSettingsFields*>(child)) {
            fields->setValues(vondi::Country::fromString(locale_.country.value_or("NZ")),
                              locale_.unitSystem.value_or("metric"),
                              vondi::Currency::fromString(locale_.currency.value_or("NZD")));
        }
    }
    quiet_ = false;
}

engine::Future<void> AssessmentCreationDialog::loadTaxDefaults() {
    const unsigned run = ++taxDefaultsRequestId_;
    std::optional<TaxDefaultsSource> user;
    // Not waited for: while the sign-in loads there is no user.
    if (const vondi::UserPtr* signedIn = read(vondi::authControllerProvider).valueOrNull()) {
        if (*signedIn) user = taxDefaultsSourceOf(**signedIn);
    }
    std::optional<TaxDefaultsSource> company;
    try {
        vondi::UserPtr account = co_await read(companyProvider.future());
        if (account) company = taxDefaultsSourceOf(*account);
    } catch (...) {
        vondi::logWarning("Failed to load company tax defaults: " + vondi::errorText(std::current_exception()));
    }
    if (!open() || run != taxDefaultsRequestId_) co_return;
    const auto& context = options_.creationContext;
    const std::string lookup = taxDefaultsLookupCountry(propertyCountry_, company, user, context.userCountry(),
                                                        context.country(), countryTouched_, locale_.country);
    std::optional<TaxDefaultsSource> record;
    try {
        auto http = co_await read(vondi::httpClientProvider.future());
        if (auto configs = co_await vondi::DefaultConfigs::getByCountry(lookup, http)) {
            record = taxDefaultsSourceOf(*configs);
        }
    } catch (...) {
        vondi::logWarning("Failed to load assessment tax defaults for " + lookup + ": " +
                          vondi::errorText(std::current_exception()));
    }
    if (!open() || run != taxDefaultsRequestId_) co_return;
    const MergedTaxDefaults merged = mergeTaxDefaults(company, user, record, lookup);
    const TaxDefaultsChange change =
        taxDefaultsChange(merged, lookup, {countryTouched_, unitSystemTouched_, currencyTouched_, taxTouched_}, editing());
    defaultTaxName_ = change.defaultTaxName;
    defaultTaxRate_ = change.defaultTaxRate;
    if (change.country) locale_.country = change.country;
    if (change.unitSystem) locale_.unitSystem = change.unitSystem;
    if (change.currency) {
        locale_.currency = std::string(vondi::Currency::fromString(*change.currency).code());
        locale_.currencySymbol = change.currencySymbol;
    }
    quiet_ = true;
    if (change.taxNameText) taxName_->set_text(*change.taxNameText);
    if (change.taxRateText) taxRate_->set_text(*change.taxRateText);
    quiet_ = false;
    // Also after a picked address moved the country on edit: the fields show what is sent.
    showLocale();
    buildTaxFields();
}

// --- the form's values ---

PropertyFieldTexts AssessmentCreationDialog::propertyTexts() const {
    return {textOf(propertyBuffers_[0]), textOf(propertyBuffers_[1]), textOf(propertyBuffers_[2]),
            textOf(propertyBuffers_[3]), textOf(propertyBuffers_[4]), textOf(propertyBuffers_[5]),
            textOf(propertyBuffers_[6]), textOf(propertyBuffers_[7])};
}

std::string AssessmentCreationDialog::addressText() const {
    if (selectedAddress_ && selectedAddress_->fullAddress) return *selectedAddress_->fullAddress;
    return textOf(propertyBuffers_[1]);
}

AssessmentFormValues AssessmentCreationDialog::formValues() const {
    AssessmentFormValues values;
    values.name = textOf(name_);
    values.type = selectedType_;
    values.dateInspected = typedDate(textOf(dateText_), dateInspected_).value_or(dateInspected_);
    values.description = description_->get_text();
    values.weather = textOf(weather_);
    values.taxName = textOf(taxName_);
    values.taxRateText = textOf(taxRate_);
    values.locale = locale_;
    if (clientPricing_->client()) values.clientId = clientPricing_->client()->uid;
    values.priceListIds = clientPricing_->priceListIds();
    return values;
}

bool AssessmentCreationDialog::taxRateInvalid() {
    if (auto message = vondi::validatePercent(textOf(taxRate_))) {
        setError(*message);
        return true;
    }
    return false;
}

bool AssessmentCreationDialog::dateInvalid() {
    // Sending the day shown before would drop what was typed without a word.
    if (typedDate(textOf(dateText_), dateInspected_)) return false;
    setError("Date inspected must be a date written as M/D/YYYY");
    return true;
}

bool AssessmentCreationDialog::clientInvalid() {
    // A typed but unpicked client would be dropped silently: the field shows why instead.
    return pricing_ && pricing_->clientField().validate().has_value();
}

// --- the sequences ---

void AssessmentCreationDialog::submit() {
    if (submitting_ || closed_) return;
    if (editing()) {
        spawn(saveAssessmentEdits());
    } else if (createdAssessment_) {
        spawn(finishCreatedAssessment());
    } else {
        spawn(createAssessment());
    }
}

engine::Future<vondi::PropertyPtr> AssessmentCreationDialog::propertyForCreate() {
    if (selectedProperty_ || !showDetails_) co_return selectedProperty_;
    const PropertyFieldTexts texts = propertyTexts();
    const std::string address = addressText();
    if (texts.name.empty() && texts.address.empty()) co_return nullptr;
    // An earlier attempt made this very property: a retry must not make another.
    auto madeFrom = std::make_pair(texts, address + "|" + std::string(vondi::PropertyType(propertyType_).name()) + "|" +
                                              propertyCountry_.value_or(""));
    if (createdProperty_ && createdPropertyFrom_ == madeFrom) co_return createdProperty_;
    NewProperty property;
    property.address = address;
    property.country = propertyCountry_;
    if (!texts.name.empty()) property.name = texts.name;
    if (!texts.owner.empty()) property.owner = texts.owner;
    property.propertyType = propertyType_;
    property.roomHeight = numberOfText(texts.roomHeight);
    property.yearBuilt = integerOfText(texts.yearBuilt);
    property.squareMeter = numberOfText(texts.squareMeter);
    property.bedrooms = integerOfText(texts.bedrooms);
    property.bathrooms = integerOfText(texts.bathrooms);
    auto notifier = read(propertiesProvider.notifier());
    vondi::PropertyPtr created = co_await engine::outlivingTheCaller(notifier->addProperty(std::move(property)));
    // Without it the assessment would be made with none of the property typed in.
    if (!created) {
        throw vondi::ApiError("Property creation failed - no property returned", std::string("PROPERTY_CREATION_ERROR"));
    }
    createdProperty_ = created;
    createdPropertyFrom_ = std::move(madeFrom);
    co_return created;
}

engine::Future<void> AssessmentCreationDialog::createAssessment() {
    if (clientInvalid() || taxRateInvalid() || dateInvalid()) co_return;
    submitting_ = true;
    setError(std::nullopt);
    AssessmentPtr created;
    std::exception_ptr failure;
    try {
        vondi::PropertyPtr property = co_await propertyForCreate();
        if (!open()) co_return;
        const Json body = assessmentCreateBody(formValues());
        auto controller = read(assessmentControllerProvider.notifier());
        // A close meanwhile leaves the creation (and the lists' reload) to finish.
        created = co_await engine::outlivingTheCaller(controller->createAssessment(body, property));
        if (!open()) co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!open()) co_return;
    if (failure) {
        stopWith("Failed to create assessment: ", failure);
        co_return;
    }
    createdAssessment_ = created;
    try {
        co_await attachInspections(created);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!open()) co_return;
    if (failure) {
        stopWith("Assessment created, but the site visits could not be attached: ", failure);
        co_return;
    }
    try {
        co_await shareCreatedAssessment(created);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!open()) co_return;
    if (failure) {
        stopWith("Assessment created, but failed to share with selected users: ", failure);
        co_return;
    }
    finish(created);
}

engine::Future<void> AssessmentCreationDialog::finishCreatedAssessment() {
    AssessmentPtr created = createdAssessment_;
    if (shareUsers_.empty() && inspectionIds_.empty()) {
        finish(created);
        co_return;
    }
    submitting_ = true;
    setError(std::nullopt);
    std::exception_ptr failure;
    try {
        co_await attachInspections(created);
        if (!open()) co_return;
        co_await shareCreatedAssessment(created);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!open()) co_return;
    if (failure) {
        stopWith("Failed to finish the assessment: ", failure);
        co_return;
    }
    finish(created);
}

engine::Future<void> AssessmentCreationDialog::attachInspections(AssessmentPtr assessment) {
    if (inspectionIds_.empty()) co_return;
    auto api = co_await read(inspectionApiProvider.future());
    co_await engine::outlivingTheCaller(api->attach(assessment->id, inspectionIds_));
    ref().invalidate(inspectionListProvider);
}

engine::Future<void> AssessmentCreationDialog::shareCreatedAssessment(AssessmentPtr assessment) {
    std::set<std::string> holding = knownRoleHolders_;
    for (const auto& role : assessment->userRoles) {
        if (role && role->user) holding.insert(role->user->id);
    }
    // The rows stay usable meanwhile: the next user is looked up afresh after
    // each wait, so a tick or untick during the requests counts and no
    // iterator outlives a change of the choice.
    for (;;) {
        auto next = std::find_if(shareUsers_.begin(), shareUsers_.end(),
                                 [&](const vondi::UserPtr& user) { return user && !holding.count(user->id); });
        if (next == shareUsers_.end()) break;
        const std::string userId = (*next)->id;
        auto http = co_await read(vondi::httpClientProvider.future());
        vondi::UserRolePtr role = co_await engine::outlivingTheCaller(
            vondi::AssessmentsApi(http).addUserRole(assessment->id, vondi::Role::admin, userId));
        // A longer copy: whoever holds the old list keeps it as it was.
        if (role) {
            auto roles = assessment->userRoles;
            roles.push_back(role);
            assessment->userRoles = std::move(roles);
            addedRoles_.push_back(role);
        }
        holding.insert(userId);
        knownRoleHolders_.insert(userId);
        if (!open()) co_return;
    }
}

void AssessmentCreationDialog::keepAddedRoles(vondi::Assessment& assessment) const {
    std::set<std::string> holding;
    for (const auto& role : assessment.userRoles) {
        if (role && role->user) holding.insert(role->user->id);
    }
    std::vector<vondi::UserRolePtr> roles = assessment.userRoles;
    for (const auto& role : addedRoles_) {
        if (role && role->user && holding.insert(role->user->id).second) roles.push_back(role);
    }
    if (roles.size() != assessment.userRoles.size()) assessment.userRoles = std::move(roles);
}

engine::Future<void> AssessmentCreationDialog::saveAssessmentEdits() {
    if (clientInvalid() || taxRateInvalid() || dateInvalid()) co_return;
    submitting_ = true;
    setError(std::nullopt);
    const auto& editing = options_.editingAssessment;
    std::string propertyId;
    if (selectedProperty_) {
        propertyId = selectedProperty_->id;
    } else if (editing->property) {
        propertyId = editing->property->id;
    }
    const auto property =
        propertyUpdatePayload(propertyId, propertyTexts(), addressText(), propertyCountry_, propertyType_);
    const Json body = assessmentEditBody(formValues(), property, metadataRows());
    AssessmentPtr saved;
    std::exception_ptr failure;
    try {
        auto http = co_await read(vondi::httpClientProvider.future());
        if (!open()) co_return;
        saved = co_await engine::outlivingTheCaller(vondi::AssessmentsApi(http).update(editing->id, body));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!open()) co_return;
    if (failure) {
        stopWith("Failed to update assessment: ", failure);
        co_return;
    }
    AssessmentPtr result = saved ? saved : editing;
    // Ticks a save ignored would be lost: the users ticked here get their roles now.
    keepAddedRoles(*result);
    try {
        co_await shareCreatedAssessment(result);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!open()) co_return;
    if (failure) {
        stopWith("Failed to update assessment: ", failure);
        co_return;
    }
    finish(result);
}

}  // namespace quillory
