#pragma once

// The dialog that creates an assessment, or edits one. Below 768 px of
// window width it fills the window as a page with a top bar; otherwise it is
// a card at most 900 × 1000 over a barrier. Nothing typed is lost on a
// failure: the form stays as it was with the error in a banner, and an
// assessment the server created is kept ("Finish" retries what followed).
//
// Named "assessment_creation_dialog": "assessment_creation_title",
// "assessment_creation_subtitle", "assessment_creation_close", the banner
// "assessment_creation_error", "assessment_name", the type choices
// "assessment_type_<name>", "assessment_description", "assessment_date_inspected",
// "assessment_weather", "assessment_details", "assessment_creation_cancel",
// "assessment_creation_submit" (its label "assessment_creation_submit_label",
// spinner "assessment_creation_submit_spinner"); the sections
// "assessment_team_section" and, on create, "inspection_attach_section".

#include "app/widgets/shared/assessment_creation_context.h"
#include "app/widgets/shared/assessment_form.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/address.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
class Spinner;
class TextBuffer;
class Widget;
}  // namespace Gtk

namespace quillory {

class AssessmentDetailsSection;
class AssessmentTeamSection;
class AssessmentTypeSection;
class ClientPricingController;
class ClientPricingSection;
class DetailsModeToggle;
class InspectionAttachSection;
struct InspectionSummary;

class AssessmentCreationDialog : public engine::ui::View<Gtk::Box> {
public:
    struct Options {
        AssessmentCreationContext creationContext = AssessmentCreationContext::standalone();
        // Called before every close that carries a result, with that assessment.
        std::function<void(vondi::AssessmentPtr)> onCompleted{};
        vondi::AssessmentPtr editingAssessment{};
    };
    using Close = std::function<void(vondi::AssessmentPtr)>;

    // The created or saved assessment, or null when closed without one.
    // With existing it is the edit form. Without barrierDismissible a tap
    // outside leaves it open.
    static engine::Future<vondi::AssessmentPtr> show(Gtk::Widget& context, engine::Ref ref,
                                                     AssessmentCreationContext creationContext,
                                                     vondi::AssessmentPtr existing = nullptr,
                                                     std::function<void(vondi::AssessmentPtr)> onCompleted = {},
                                                     bool barrierDismissible = true);

    // close(null) closes without a result. Below 768 of window width it is a page.
    AssessmentCreationDialog(engine::Ref ref, Options options, int windowWidth, int windowHeight, Close close);
    ~AssessmentCreationDialog() override;

    bool editing() const { return options_.editingAssessment != nullptr; }
    bool submitting() const { return submitting_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const vondi::AssessmentPtr& createdAssessment() const { return createdAssessment_; }
    // The report metadata rows as their fields hold them.
    std::vector<MetadataFieldRow> metadataRows() const;
    void setMetadataRows(std::vector<MetadataFieldRow> rows);
    const vondi::PropertyPtr& selectedProperty() const { return selectedProperty_; }
    const vondi::DateTime& dateInspected() const { return dateInspected_; }
    const std::optional<std::string>& propertyCountry() const { return propertyCountry_; }
    // The users to give admin access once the assessment exists (on edit, once
    // it is saved), in order of choice.
    void setSelectedShareUsers(std::vector<vondi::UserPtr> users);
    const std::vector<vondi::UserPtr>& selectedShareUsers() const { return shareUsers_; }
    // The site visits to attach once the assessment exists, in order of choice.
    const std::vector<std::string>& inspectionIds() const { return inspectionIds_; }

private:
    void onMount() override;
    Gtk::Widget& buildHeader(bool narrow);
    Gtk::Widget& buildForm();
    Gtk::Widget& buildActions();
    void buildTaxFields();
    void refresh();
    void setError(std::optional<std::string> message);
    void finish(vondi::AssessmentPtr assessment);
    // Idle again with the failure in the banner.
    void stopWith(const std::string& prefix, const std::exception_ptr& failure);

    void initializeFromContext();
    void initializeFromEditingAssessment();
    void initializeLocaleSettings(std::optional<std::string> country, std::optional<std::string> currency,
                                  std::optional<std::string> currencySymbol, std::optional<std::string> unitSystem);
    void populatePropertyFields(const vondi::PropertyPtr& property);
    void handleAddressSelected(const std::optional<vondi::Address>& address);
    void onPropertySelected(vondi::PropertyPtr property);
    void toggleShareUser(const vondi::UserPtr& user, std::optional<bool> ticked);
    // The chosen site visits; with no property selected, the one they all lie on is picked.
    void onInspectionsChanged(std::vector<std::string> ids, const std::vector<InspectionSummary>& listed);
    // The picker on the date inspected; a pick replaces it, a dismissal changes nothing.
    engine::Future<void> pickDateInspected();
    // The newest run only: one that ends after a newer started, or after the close, changes nothing.
    engine::Future<void> loadTaxDefaults();
    // After a property or address pick, unless the user chose the country.
    void syncLocaleFromMappedCountry();
    void showLocale();
    std::string subtitle() const;

    void submit();
    engine::Future<void> createAssessment();
    engine::Future<void> finishCreatedAssessment();
    engine::Future<void> saveAssessmentEdits();
    engine::Future<void> attachInspections(vondi::AssessmentPtr assessment);
    engine::Future<void> shareCreatedAssessment(vondi::AssessmentPtr assessment);
    // Adds the roles given by an earlier save that assessment lacks.
    void keepAddedRoles(vondi::Assessment& assessment) const;
    engine::Future<vondi::PropertyPtr> propertyForCreate();
    // False once the dialog has closed: a late step then does nothing.
    bool open() const { return !closed_; }
    // True, with the reason in the banner, when the tax rate text is no rate.
    bool taxRateInvalid();
    // True, with the reason in the banner, when the date text is no day.
    bool dateInvalid();
    // True, with the message under the field, when a client name is typed but not picked.
    bool clientInvalid();
    AssessmentFormValues formValues() const;
    PropertyFieldTexts propertyTexts() const;
    std::string addressText() const;

    Options options_;
    bool narrow_;
    Close close_;
    bool closed_ = false;

    // The dialog's state.
    vondi::AssessmentType selectedType_ = vondi::AssessmentType::basicAssessment;
    vondi::PropertyPtr selectedProperty_;
    vondi::PropertyType propertyType_ = vondi::PropertyType::residential;
    std::optional<std::string> propertyCountry_;
    std::optional<vondi::Address> selectedAddress_;
    vondi::DateTime dateInspected_;
    bool showDetails_ = false;
    bool submitting_ = false;
    std::optional<std::string> errorMessage_;
    vondi::AssessmentPtr createdAssessment_;
    std::vector<MetadataFieldRow> metadataRows_;
    std::vector<vondi::UserPtr> shareUsers_;
    std::vector<std::string> inspectionIds_;
    // The roles this dialog gave: a later save's reply that lacks them shares no one twice.
    std::vector<vondi::UserRolePtr> addedRoles_;
    // Users known to hold a role whatever a reply lists: those given one here
    // and, on edit, those of the assessment as it was opened.
    std::set<std::string> knownRoleHolders_;
    std::shared_ptr<ClientPricingController> clientPricing_;
    LocaleChoice locale_;
    bool countryTouched_ = false;
    bool unitSystemTouched_ = false;
    bool currencyTouched_ = false;
    bool taxTouched_ = false;
    bool quiet_ = false;  // set while the program writes the texts
    bool pickingDate_ = false;
    unsigned taxDefaultsRequestId_ = 0;
    std::optional<std::string> defaultTaxName_;
    std::optional<double> defaultTaxRate_;
    // The property an earlier attempt created, with the fields it was made from.
    vondi::PropertyPtr createdProperty_;
    std::optional<std::pair<PropertyFieldTexts, std::string>> createdPropertyFrom_;

    Glib::RefPtr<Gtk::EntryBuffer> name_;
    Glib::RefPtr<Gtk::EntryBuffer> weather_;
    Glib::RefPtr<Gtk::EntryBuffer> dateText_;
    Glib::RefPtr<Gtk::EntryBuffer> taxName_;
    Glib::RefPtr<Gtk::EntryBuffer> taxRate_;
    std::vector<Glib::RefPtr<Gtk::EntryBuffer>> propertyBuffers_;  // the eight property texts

    Gtk::Label* error_ = nullptr;
    Gtk::Box* errorBanner_ = nullptr;
    Glib::RefPtr<Gtk::TextBuffer> description_;
    Gtk::Box* taxSlot_ = nullptr;
    Gtk::Box* localeSlot_ = nullptr;
    AssessmentDetailsSection* details_ = nullptr;
    AssessmentTypeSection* typeSection_ = nullptr;
    ClientPricingSection* pricing_ = nullptr;
    AssessmentTeamSection* team_ = nullptr;
    InspectionAttachSection* inspections_ = nullptr;
    DetailsModeToggle* toggle_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* submit_ = nullptr;
    Gtk::Label* submitLabel_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
};

}  // namespace quillory
