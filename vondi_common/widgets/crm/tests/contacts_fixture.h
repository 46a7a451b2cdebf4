#pragma once

// A signed-in session in a shown window (toasts over an overlay layer) with
// a loopback backend serving the company's contacts: GET and POST
// /go-api/marketing/contacts. A created contact joins the list.

#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vondi::crm_testing {

using session_testing::LoggedRequest;
using session_testing::Reply;

class ContactsTest : public session_testing::SessionTest {
protected:
    Gtk::Window window;
    engine::ui::ToastLayer toasts;
    engine::ui::OverlayLayer layer;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<engine::ListenerScope> scope;

    // The page the GET answers; a created contact is appended.
    Json contacts = fiveContacts();
    // The status of the contacts GET and POST.
    int listStatus = 200;
    int createStatus = 200;
    // The POST is held until the test releases it.
    bool holdCreate = false;
    int createdCount = 0;

    static Json fiveContacts() {
        return Json::array({
            Json::object({{"uid", "c5"}, {"displayName", "Eve"}, {"email", "eve@zed-mail.test"}}),
            Json::object({{"uid", "c1"}, {"displayName", "Acme"}, {"companyName", "Acme Holdings"},
                          {"email", "info@acme.test"}, {"category", "CLIENT"}}),
            Json::object({{"uid", "c3"}, {"displayName", "Carl"}, {"legalName", "Carlsberg Trading Ltd"},
                          {"email", "carl@mail.test"}}),
            Json::object({{"uid", "c2"}, {"displayName", "Bea <b>Stone</b>"}, {"companyName", "Quarry Works"},
                          {"email", "bea@stone.test"}}),
            Json::object({{"uid", "c4"}, {"displayName", "  "}, {"companyName", "Delta Roofing"},
                          {"email", "ops@delta.test"}}),
        });
    }

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u1", "ann@example.com");
        backend.on("GET", "/go-api/marketing/contacts", [this](const LoggedRequest&) {
            if (listStatus != 200) return Reply::json(listStatus, Json::object({{"error", "contacts store down"}}));
            return Reply::json(200, Json::object({{"items", contacts}, {"total", contacts.size()}}));
        });
        backend.on("POST", "/go-api/marketing/contacts", [this](const LoggedRequest& request) {
            if (holdCreate) return Reply::never();
            return createReply(request);
        });
        signIn(account("cognito-ann", "ann@example.com"));
        scope = std::make_unique<engine::ListenerScope>(*container);
        layer.setContent(content);
        toasts.setMaxVisible(5);
        toasts.setContent(layer);
        window.set_default_size(900, 800);
        window.add(toasts);
        window.show_all();
        testing_support::pumpUntilIdle();
    }
    void TearDown() override {
        for (Gtk::Widget* child : content.get_children()) content.remove(*child);
        testing_support::pumpUntilIdle();
        scope.reset();
        SessionTest::TearDown();
    }

    // The reply to a create request as the backend gives it.
    Reply createReply(const LoggedRequest& request) {
        if (createStatus != 200) return Reply::json(createStatus, Json::object({{"error", "contact store full"}}));
        Json contact = Json::parse(request.body);
        contact["uid"] = "new-" + std::to_string(++createdCount);
        contact["stage"] = "LEAD";
        contact["status"] = "NEW";
        contact["createdAt"] = "2026-03-07T09:00:00Z";
        contact["updatedAt"] = "2026-03-07T09:00:00Z";
        contacts.push_back(contact);
        return Reply::json(201, Json::object({{"contact", contact}}));
    }

    template <typename W>
    W& add(W* widget) {
        content.pack_start(*Gtk::manage(widget), false, false);
        widget->show_all();
        testing_support::pumpUntilIdle();
        return *widget;
    }

    std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (Gtk::Widget* widget : testing_support::findAllByName(toasts, "toast-text")) {
            if (auto* label = dynamic_cast<Gtk::Label*>(widget)) texts.push_back(label->get_text());
        }
        return texts;
    }
    // Pumps until pred holds, moving virtual time to the next timer when
    // nothing else is ready (the client's retry back-offs).
    bool settleUntil(const std::function<bool()>& pred) {
        for (int i = 0; i < 400; ++i) {
            if (testing_support::pumpUntil(pred, std::chrono::milliseconds(20))) return true;
            if (!testing_support::loopHasReadyWork()) clock->advanceToNextTimer();
        }
        return pred();
    }
    std::size_t requestCount(const std::string& method, const std::string& path) const {
        return requests(method, path).size();
    }
};

}  // namespace vondi::crm_testing
