// The contractor dialogs and the attachment picker over a loopback backend,
// saved as PNG files in OUTPUT_DIR: add_contacts.png (100 CRM contacts),
// add_no_match.png (a search without matches), add_submitting.png (the batch
// held), add_mailbox.png (all added, the mailbox prompt), add_outcomes.png (a
// mixed reply and a failed invitation), edit_error.png (a refused save),
// picker_selection.png (600 photos and 150 files, some chosen),
// picker_empty.png and picker_failed.png.
//   quote_dialogs_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/quotes/add_contractor_dialog.h"
#include "app/screens/quotes/edit_contractor_dialog.h"
#include "app/screens/quotes/quote_attachment_picker_dialog.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// Drives the contractor dialogs and the attachment picker through a scripted session against
// canned HTTP replies. main registers the routes, starts the session, nests this plain backdrop
// screen inside the overlay and toast layers, and hands a list of steps to demo::runSteps. The
// steps share the window, the backend and two futures by reference. Each one works on the dialog
// that earlier steps left open, so their order matters. Batch invitations stay unanswered until a
// step releases them, which lets the submitting state be captured.
class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12) {
        set_name("demo-screen");
        set_border_width(24);
        auto* title = Gtk::manage(new Gtk::Label());
        title->set_markup("<big><b>Roof and gutter repairs</b></big>\nQuote request on 14 Elm Street storm damage");
        title->set_xalign(0);
        pack_start(*title, false, false);
    }
};

// Pads to three digits, so 7 gives "007", 42 gives "042" and 600 stays as it is. The steps spell
// out ids in this form, such as ct-004, so a change of width here must be made there too.
std::string padded(int n) { return (n < 10 ? "00" : n < 100 ? "0" : "") + std::to_string(n); }

// Derives every field from the index, so each run gives the same contacts. For i = 14 the name is
// "Eve Plumbing 15", there is no email because 14 % 3 is 2, the company is "Plumbing Co 8" and the
// tags are "glazing" and "insurance panel".
Json contacts() {
    const std::vector<std::string> first = {"Ann", "Bob", "Cat", "Dan", "Eve", "Finn", "Gus", "Hana", "Ivo", "Jo"};
    const std::vector<std::string> trade = {"Roofing", "Plumbing", "Electrical", "Builders", "Glazing"};
    const std::vector<std::vector<std::string>> tags = {{"roofing", "preferred"}, {"plumbing"}, {"hvac"}, {}, {"glazing", "insurance panel"}};
    Json items = Json::array();
    for (int i = 0; i < 100; ++i) {
        // First name and trade repeat after 50 contacts, so the number keeps names apart: "Ann
        // Roofing 1" and "Ann Roofing 51".
        const std::string name = first[i % first.size()] + " " + trade[(i / 10) % trade.size()] + " " + std::to_string(i + 1);
        Json c = Json::object({{"uid", "ct-" + padded(i)}, {"displayName", name}, {"stage", "LEAD"},
                               {"status", "NEW"}, {"createdAt", "2026-01-05T09:00:00Z"},
                               {"updatedAt", "2026-02-05T09:00:00Z"}});
        // Email and company are left out as keys when they don't apply, whereas tags is always
        // present, if need be as an empty array.
        if (i % 3 != 2) c["email"] = "office" + std::to_string(i + 1) + "@trades.example";
        if (i % 2 == 0) c["companyName"] = trade[(i / 10) % trade.size()] + " Co " + std::to_string(i / 2 + 1);
        Json t = Json::array();
        for (const auto& tag : tags[i % tags.size()]) t.push_back(tag);
        c["tags"] = t;
        items.push_back(c);
    }
    // The total equals both the limit and the number of items, so this one page is the complete
    // list.
    return Json::object({{"items", items}, {"total", 100}, {"offset", 0}, {"limit", 100}});
}

// Mixes complete and sparse entries by index. Photo img-017 has neither name nor location, since
// 17 % 7 is 3 and 17 % 4 is 1, while file-006 gets the path "/plans/level-2/Drawing 007.pdf".
Json manyFiles() {
    const std::vector<std::string> places = {"North elevation", "Roof, ridge line", "Gutter, east side", "Living room ceiling"};
    Json images = Json::array();
    for (int i = 0; i < 600; ++i) {
        Json image = Json::object({{"id", "img-" + padded(i)}});
        if (i % 7 != 3) image["name"] = "Photo " + padded(i + 1) + ".jpg";
        if (i % 4 != 1) image["location"] = places[i % places.size()];
        // The nested stored image has an id of its own; the steps select photos by the outer id,
        // such as img-000.
        image["image"] = Json::object({{"id", "s3-img-" + padded(i)}, {"bucket", "photos"}, {"key", "k" + padded(i)},
                                       {"contentType", "image/jpeg"}});
        images.push_back(image);
    }
    Json files = Json::array();
    for (int i = 0; i < 150; ++i) {
        Json file = Json::object({{"id", "file-" + padded(i)}, {"name", "Drawing " + padded(i + 1) + ".pdf"}});
        if (i % 3 == 0) file["path"] = "/plans/level-" + std::to_string(i % 4) + "/Drawing " + padded(i + 1) + ".pdf";
        files.push_back(file);
    }
    return Json::object({{"images", images}, {"files", files}});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.quotedialogsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);

    testing_support::FakeBackend backend;
    const Json contactPage = contacts();
    // The reply is fixed whatever the query, so the backend does no filtering for the search step.
    backend.on("GET", "/go-api/marketing/contacts", Reply::json(200, contactPage));
    backend.on("GET", "/go-api/marketing/contacts/:id", [](const LoggedRequest& r) {
        return Reply::json(404, Json::object({{"message", "contact " + r.params.at("id") + " not found"}}));
    });
    backend.on("GET", "/go-api/quote-requests/:id", Reply::json(404, Json::object({{"message", "not here"}})));
    backend.on("GET", "/go-api/assessments/:id/contractor-quotes",
               Reply::json(200, Json::object({{"contractorQuotes", Json::array()}})));
    // Leaves each batch request pending until a step calls releasePending with the results for
    // that round.
    backend.on("POST", "/go-api/quote-requests/:id/contractors/batch", Reply::never());
    // Every save of a contractor is refused with this message, which sets up the edit_error
    // picture.
    backend.on("PUT", "/go-api/contractor-quotes/:id/contractor",
               Reply::json(409, Json::object({{"message", "That email already belongs to an archived contact"}})));
    const Json files = manyFiles();
    // The assessment id picks the case: asm-empty gives empty lists, asm-failed a 403, and any
    // other id, such as asm-big, the full set.
    backend.on("GET", "/go-api/assessments/:id/files", [files](const LoggedRequest& r) {
        const std::string id = r.params.at("id");
        if (id == "asm-empty") return Reply::json(200, Json::object({{"images", Json::array()}, {"files", Json::array()}}));
        if (id == "asm-failed") return Reply::json(403, Json::object({{"message", "You cannot see this assessment's files"}}));
        return Reply::json(200, files);
    });
    // Declared after the backend, so it is also destroyed before it.
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("quote dialogs");
    window.set_default_size(1100, 800);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);
    window.show_all();

    // Searches the window's widgets afresh on each call, so a step finds only what is there when
    // it runs.
    const auto find = [&](const std::string& name) { return testing_support::findByName(window, name); };
    // Gives null when the name is missing or isn't an entry. The steps use the result directly, so
    // the dialog must already be open.
    const auto entry = [&](const std::string& name) { return dynamic_cast<Gtk::Entry*>(find(name)); };
    // Toggles rather than sets: ticking a contact or photo that is already chosen would clear it.
    // A missing name is ignored, as in press.
    const auto tick = [&](const std::string& name) {
        if (auto* check = dynamic_cast<Gtk::CheckButton*>(find(name))) check->set_active(!check->get_active());
    };
    const auto press = [&](const std::string& name) {
        if (auto* button = dynamic_cast<Gtk::Button*>(find(name))) button->clicked();
    };
    const auto openAdd = [&] {
        // The flow spans several later steps, so its future is let go here and the step can return
        // at once.
        engine::unawaited(quillory::showAddContractorFlow(*screen, screen->scopes().ref(), "asm-damage", "qr-roof"));
    };
    const auto batchReply = [](Json results) { return Reply::json(200, Json::object({{"results", results}})); };
    // Held in main's scope so that the futures outlive the steps that open the dialogs.
    engine::Future<std::optional<quillory::QuoteAttachmentSelection>> picked;
    engine::Future<std::optional<bool>> edited;

    std::vector<std::function<void()>> steps = {
        [&] { openAdd(); },
        [&] {
            tick("add-contractor-contact-ct-000");
            tick("add-contractor-contact-ct-004");
        },
        [&] { demo::snapshot(window, out + "/add_contacts.png"); },
        [&] { entry("add-contractor-search")->set_text("zinc roofing"); },
        [&] { demo::snapshot(window, out + "/add_no_match.png"); },
        [&] {
            // The search is cleared and a contact typed by hand joins ct-000 and ct-004, ticked
            // earlier. That makes three people in the batch, matching the three results released
            // below.
            entry("add-contractor-search")->set_text("");
            entry("add-contractor-manual-name")->set_text("Dana Fixit");
            entry("add-contractor-manual-email")->set_text("dana@fixit.example");
            press("add-contractor-submit-btn");
        },
        [&] { demo::snapshot(window, out + "/add_submitting.png"); },
        [&] {
            // All three results carry a quote id, so everyone was added; only the first reports an
            // email error, whose code says there is no address to send from.
            backend.releasePending(batchReply(Json::array(
                {Json::object({{"contactUID", "ct-000"}, {"contractorQuoteUID", "cq-a"}, {"emailError", ""
                                "Set up a mailbox to send invitations from."}, {"emailErrorCode", "no_send_from_address"}}),
                 Json::object({{"contactUID", "ct-004"}, {"contractorQuoteUID", "cq-b"}}),
                 Json::object({{"contactUID", "ct-new"}, {"contractorQuoteUID", "cq-c"}})})));
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/add_mailbox.png"); },
        [&] {
            // The mailbox prompt is dismissed before the add flow is opened a second time.
            press("send_from_setup_not_now");
            openAdd();
        },
        [&] {
            tick("add-contractor-contact-ct-001");
            tick("add-contractor-contact-ct-002");
            press("add-contractor-submit-btn");
        },
        [&] {
            // Two different failures: ct-001 has a quote id but its invitation email failed, while
            // ct-002 has only an error and no quote.
            backend.releasePending(batchReply(Json::array(
                {Json::object({{"contactUID", "ct-001"}, {"contractorQuoteUID", "cq-d"}, {"emailError", "SMTP server did not answer"},
                               {"emailErrorCode", "smtp_failed"}}),
                 Json::object({{"contactUID", "ct-002"}, {"error", "Already invited to this request"}})})));
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/add_outcomes.png"); },
        [&] {
            vondi::ContractorQuote quote("cq-harbour");
            quote.contractorName = "Harbour Roofing";
            quote.contractorEmail = "quotes@harbour.example";
            edited = quillory::EditContractorDialog::show(*screen, screen->scopes().ref(), "asm-damage", quote, "qr-roof");
        },
        [&] {
            // The changed address is sent by the PUT, which the backend answers with the 409.
            entry("edit-contractor-email")->set_text("ops@harbour.example");
            press("edit-contractor-submit-btn");
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/edit_error.png"); },
        [&] {
            press("edit-contractor-cancel");
            // Opens with earlier choices. The listing runs from file-000 to file-149, so file-gone
            // is a chosen id that the backend doesn't list.
            picked = quillory::QuoteAttachmentPickerDialog::show(*screen, screen->scopes().ref(), "asm-big",
                                                                {"file-001", "file-gone"}, {"img-000", "img-002"});
        },
        [&] {
            // Adds a third photo to the two chosen at opening, img-000 and img-002.
            tick("quote-attachment-image-img-001");
        },
        [&] { demo::snapshot(window, out + "/picker_selection.png"); },
        [&] {
            press("quote-attachment-cancel");
            picked = quillory::QuoteAttachmentPickerDialog::show(*screen, screen->scopes().ref(), "asm-empty", {}, {});
        },
        [&] { demo::snapshot(window, out + "/picker_empty.png"); },
        [&] {
            // This dialog is dismissed through its close button, where the previous one used
            // cancel. Since press ignores unknown names, a wrong name here would leave the old
            // dialog open.
            press("quote-attachment-close");
            picked = quillory::QuoteAttachmentPickerDialog::show(*screen, screen->scopes().ref(), "asm-failed", {"file-001"}, {});
        },
        [&] {},
        [&] {
            // The picture is taken before the window is hidden, while there is still something to
            // draw.
            demo::snapshot(window, out + "/picker_failed.png");
            window.hide();
        },
    };
    // The steps capture main's locals by reference, so they must all have run before main returns.
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    // Ends the session while the window and backend still exist, then returns the status kept from
    // the run.
    session.end();
    return status;
}
