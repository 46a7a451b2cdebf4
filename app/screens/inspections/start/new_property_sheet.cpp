/*
 * Builds the form for a new property and carries one creation from its texts to an id. The form
 * and the sheet share text buffers, so texts() can take a snapshot at any moment without knowing
 * the entry widgets. create() starts runCreate(), which checks the texts, locks the sheet through
 * setBusy(), waits for the notifier and then either shows an error or calls finish_ with the id.
 * showNewPropertySheet() hosts the sheet and turns every way of closing it without a property into
 * none.
 */
#include "app/screens/inspections/start/new_property_sheet.h"

#include "app/screens/inspections/start/start_rules.h"
#include "app/screens/properties/components/address_text_field.h"
#include "app/services/providers/properties_providers.h"
#include "app/widgets/shared/assessment_form.h"
#include "app/widgets/shared/components/inline_property_section.h"
#include "engine/async/task_scope.h"
#include "engine/ui/bottom_sheet.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

namespace quillory {

// Builds all widgets once; later calls only change their text, visibility or sensitivity. The
// widgets are managed, so their containers own them and the member pointers merely borrow them.
NewPropertySheet::NewPropertySheet(engine::Ref ref, std::function<void(std::string)> finish,
                                   std::function<void()> onCancel)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12), finish_(std::move(finish)), onCancel_(std::move(onCancel)) {
    set_name("new_property_sheet");
    set_border_width(16);
    // A box takes no focus by default, and setBusy() depends on grab_focus() working on the sheet
    // itself.
    set_can_focus(true);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_use_markup(false);
    title->set_text("New property");
    title->set_name("new_property_title");
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    vondi::setOwnStylesheet(*title, "new-property-title", "label { font-size: 1.25em; font-weight: 600; }");
    header->pack_start(*title, true, true);
    cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel_->set_name("new_property_cancel");
    cancel_->set_relief(Gtk::RELIEF_NONE);
    cancel_->signal_clicked().connect([this] {
        if (!busy_ && onCancel_) onCancel_();
    });
    createButton_ = Gtk::make_managed<Gtk::Button>("Create property");
    createButton_->set_name("new_property_create");
    createButton_->get_style_context()->add_class("suggested-action");
    createButton_->signal_clicked().connect([this] { create(); });
    // pack_end() fills from the end inwards, so the create button packed first sits outermost and
    // "Cancel" comes before it.
    header->pack_end(*createButton_, false, false);
    header->pack_end(*cancel_, false, false);
    pack_start(*header, false, false);

    busyBar_ = Gtk::make_managed<Gtk::ProgressBar>();
    busyBar_->set_name("new_property_busy");
    // Keeps a show_all() on the sheet from revealing the bar; only setBusy() decides when it is
    // visible. The error label is handled the same way by setError().
    busyBar_->set_no_show_all(true);
    pack_start(*busyBar_, false, false);

    errorLabel_ = Gtk::make_managed<Gtk::Label>();
    errorLabel_->set_name("new_property_error");
    errorLabel_->set_use_markup(false);
    errorLabel_->set_xalign(0);
    errorLabel_->set_line_wrap(true);
    // With wrapping on, a tiny natural width lets a long error break into lines at the sheet's
    // width instead of widening the sheet.
    errorLabel_->set_max_width_chars(1);
    errorLabel_->set_no_show_all(true);
    vondi::applyThemeRole(GTK_WIDGET(errorLabel_->gobj()), vondi::ThemeRole::error);
    pack_start(*errorLabel_, false, false);

    // The section edits the same buffers that texts() reads, so nothing has to be copied back
    // before creating. The property type has no buffer and therefore comes back through a
    // callback.
    auto* section = Gtk::make_managed<InlinePropertySection>(
        this->ref(),
        InlinePropertySection::Controllers{.name = name_, .address = address_, .owner = owner_,
                                           .squareMeter = squareMeter_, .bedrooms = bedrooms_,
                                           .bathrooms = bathrooms_, .yearBuilt = yearBuilt_,
                                           .roomHeight = roomHeight_},
        propertyType_, [this](vondi::PropertyType type) { propertyType_ = type; },
        [this](const std::optional<vondi::Address>& address) { onAddressSelected(address); });
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("new_property_form");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Lets the scroller ask for the form's full height; without it the scroller would settle for
    // its small minimum even when there is room.
    scroller->set_propagate_natural_height(true);
    scroller->add(*section);
    // The scroller is kept as the form's handle: making it insensitive disables every field inside
    // it at once.
    form_ = scroller;
    pack_start(*scroller, true, true);
}

NewPropertySheet::~NewPropertySheet() = default;

void NewPropertySheet::onMount() {}

PropertyFieldTexts NewPropertySheet::texts() const {
    return PropertyFieldTexts{.name = name_->get_text(), .address = address_->get_text(), .owner = owner_->get_text(),
                              .squareMeter = squareMeter_->get_text(), .bedrooms = bedrooms_->get_text(),
                              .bathrooms = bathrooms_->get_text(), .yearBuilt = yearBuilt_->get_text(),
                              .roomHeight = roomHeight_->get_text()};
}

// Stores the pick first, because its country has no text field and is needed again in runCreate().
// The rule then gets a snapshot of the texts and returns a full set, which is compared with the
// old one field by field.
void NewPropertySheet::onAddressSelected(const std::optional<vondi::Address>& address) {
    selected_ = address;
    const PropertyFieldTexts before = texts();
    const PropertyFieldTexts after = newPropertyTextsAfterPick(before, address);
    // Only changed texts are written: an untouched field keeps its cursor.
    if (after.roomHeight != before.roomHeight) roomHeight_->set_text(after.roomHeight);
    if (after.yearBuilt != before.yearBuilt) yearBuilt_->set_text(after.yearBuilt);
    if (after.name != before.name) name_->set_text(after.name);
}

void NewPropertySheet::setBusy(bool busy) {
    busy_ = busy;
    // The pressed button and the fields turn insensitive: the sheet keeps the focus, so Escape still closes it.
    if (busy) {
        // get_toplevel() returns the topmost widget even when that is no window; the cast then
        // gives null and the focus step is skipped. This must run before the widgets turn
        // insensitive below, and focus outside the sheet is left where it is.
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        Gtk::Widget* focus = window ? window->get_focus() : nullptr;
        if (focus && focus->is_ancestor(*this)) grab_focus();
    }
    cancel_->set_sensitive(!busy);
    createButton_->set_sensitive(!busy);
    busyBar_->set_visible(busy);
    // One pulse switches the bar to activity mode, so it shows a block rather than an empty
    // zero-percent bar.
    if (busy) busyBar_->pulse();
    form_->set_sensitive(!busy);
}

// None clears the text and hides the label, so an old error leaves no gap. error_ stays readable
// through error().
void NewPropertySheet::setError(std::optional<std::string> error) {
    error_ = std::move(error);
    errorLabel_->set_text(error_.value_or(""));
    errorLabel_->set_visible(error_.has_value());
}

// The button is insensitive while busy, but this method is public, so the check is what keeps a
// second creation from starting alongside the first.
void NewPropertySheet::create() {
    if (busy_) return;
    spawn(runCreate());
}

engine::Future<void> NewPropertySheet::runCreate() {
    // Checked before setBusy(), so a rejected form stays editable and keeps its focus; only the
    // message appears.
    std::optional<NewProperty> property = newPropertyArguments(texts(), propertyType_, selected_);
    if (!property) {
        setError(std::string(kNewPropertyNeedsNameOrAddress));
        co_return;
    }
    setBusy(true);
    setError(std::nullopt);
    std::optional<std::string> id;
    // Carries the exception out of the catch block, so that success and failure share the one
    // setBusy(false) below.
    std::exception_ptr failure;
    try {
        auto notifier = read(propertiesProvider.notifier());
        // A sheet closed meanwhile leaves the creation and the list's reload to finish.
        vondi::PropertyPtr created = co_await engine::outlivingTheCaller(notifier->addProperty(std::move(*property)));
        // A missing property or an empty id has to count as a failure here: an empty string passed
        // to finish_ would be read as "Cancel" by showNewPropertySheet().
        if (!created || created->id.empty()) throw std::runtime_error(kNewPropertyNotReturned);
        id = created->id;
    } catch (...) {
        failure = std::current_exception();
    }
    // Only reached while the sheet is shown: the view's task ends with it.
    setBusy(false);
    // The form is usable again at this point with its texts untouched, so the user can correct
    // them and press the button once more.
    if (failure) {
        const std::string text = vondi::withoutExceptionPrefix(vondi::errorText(failure));
        vondi::logWarning("Inspection start could not create a property: " + text);
        setError("Could not create property: " + text);
        co_return;
    }
    // id is set whenever failure is empty, since each path without an id threw above. Closing
    // comes last, after the last use of the sheet's members.
    if (finish_) finish_(*id);
}

engine::Future<std::optional<std::string>> showNewPropertySheet(Gtk::Widget& context, engine::Ref ref) {
    auto build = [ref](std::function<void(std::string)> finish) -> Gtk::Widget* {
        // "Cancel" closes through the same finish with no id, which the opener reads as none.
        return Gtk::make_managed<NewPropertySheet>(ref, finish, [finish] { finish(std::string()); });
    };
    std::optional<std::string> id = co_await engine::ui::showModalBottomSheet<std::string>(
        context, build, {.name = "new-property-bottom-sheet", .showDragHandle = true, .maxHeightFraction = 0.9});
    // An id such as "p7" is passed on, "" from "Cancel" becomes none, and a sheet dismissed
    // without calling finish is already none.
    if (id && id->empty()) co_return std::nullopt;
    co_return id;
}

}  // namespace quillory
