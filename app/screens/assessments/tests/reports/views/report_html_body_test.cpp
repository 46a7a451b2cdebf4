#include "app/screens/assessments/reports/agent_editable_html_body.h"
#include "app/screens/assessments/reports/report_html_body.h"
#include "app/screens/assessments/tests/reports/views/reports_fixture.h"
#include "app/services/providers/report_chat_adapter.h"
#include "app/services/providers/report_edit_scope.h"
#include "app/services/providers/report_signals.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include <gtest/gtest.h>

namespace assessment_reports_testing {
namespace {

using quillory::PinnedReportEdit;
using quillory::ReportAnchoredEdit;

// A valid payload of the HTML as one block (none when it is blank).
Json payloadJson(const std::string& html) {
    if (html.find_first_not_of(" \n\t") != std::string::npos) return quillory::render_testing::reportPayloadJson({html});
    Json json = quillory::render_testing::reportPayloadJson({});
    json["html"] = html;
    json["bodySha256"] = quillory::renderPayloadDigest(html);
    return json;
}

Reply payload(const std::string& html, Json extra = Json::object()) {
    Json body = payloadJson(html);
    for (const auto& [key, value] : extra.items()) body[std::string(key)] = value;
    return Reply::json(200, body);
}

vondi::ReportPtr report(const std::string& id, std::optional<std::string> name = std::nullopt,
                        const std::string& assessmentId = "a1") {
    auto r = std::make_shared<vondi::Report>(id);
    r->name = std::move(name);
    if (!assessmentId.empty()) r->assessment = std::make_shared<vondi::Assessment>(assessmentId);
    return r;
}

ReportAnchoredEdit edit(const std::string& instruction, const std::string& passage = "") {
    return {.instruction = instruction, .anchor = "b-2", .selectedPassage = passage, .reportUid = "r1", .blockId = "b-2"};
}

class HtmlBodyTest : public ReportsViewsTest {
protected:
    int chatOpened = 0;
    quillory::ReportHtmlBody* body = nullptr;

    quillory::ReportHtmlBody* placeBody(vondi::ReportPtr r, bool withOpenChat = false) {
        std::function<void()> openChat;
        if (withOpenChat) openChat = [this] { ++chatOpened; };
        body = onHost(Gtk::manage(new quillory::ReportHtmlBody(root->ref(), std::move(r), openChat)));
        return body;
    }
    std::vector<LoggedRequest> payloadLoads(const std::string& id = "r1") const {
        return backend.requestsTo("GET", "/go-api/reports/" + id + "/render-payload");
    }
    quillory::DocumentCanvasStandIn* canvas(const std::string& id = "r1") {
        return dynamic_cast<quillory::DocumentCanvasStandIn*>(find("report_html_canvas_" + id));
    }
    PinnedReportEdit pinned(const std::string& id = "r1") {
        return container->read(quillory::reportEditScopeProvider(id));
    }
    void bump(const std::string& id = "r1") {
        container->read(quillory::reportCanvasRefreshProvider(id).notifier())->update([](const int& n) { return n + 1; });
    }
    std::vector<LoggedRequest> sent() const {
        std::vector<LoggedRequest> out;
        for (const auto& request : backend.requests()) {
            if (request.method == "POST" && request.path.ends_with("/messages")) out.push_back(request);
        }
        return out;
    }
};

TEST_F(HtmlBodyTest, SettingsGivenToTheGenericBody) {
    const auto settings = quillory::ReportHtmlBody::settingsFor(report("r1"), nullptr);
    const struct {
        const char* what;
        std::string got;
        const char* expected;
    } cases[] = {
        {"document id", settings.documentId, "r1"},
        {"session key", settings.sessionKey, "report:r1"},
        {"subtype", settings.messageSubtype, "report_anchored_edit"},
        {"send failure", settings.sendFailureText, "Could not send the report edit."},
        {"log label", settings.logLabel, "ReportHtmlBody"},
        {"loading key", settings.loadingKey, "report_html_loading"},
        {"error key", settings.errorKey, "report_html_error"},
        {"renderer key", settings.rendererKey, "report_html_canvas_r1"},
        {"first load", settings.firstLoadFailureText, "Could not load this report."},
        {"refresh", settings.refreshFailureText, "Could not refresh this report."},
        {"renderer start", settings.rendererStartFailureText, "Could not start report preview."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(settings.refreshCounter, &quillory::reportCanvasRefreshProvider);
    EXPECT_EQ(settings.editScope, &quillory::reportEditScopeProvider);
    EXPECT_TRUE(settings.acceptsAdapter(*settings.makeAdapter()));
    EXPECT_EQ(settings.makeAdapter()->sessionKey(), "report:r1");

    // The prompt labels the report by its trimmed name.
    const auto named = quillory::ReportHtmlBody::settingsFor(report("r1", " Q1 "), nullptr);
    EXPECT_EQ(named.buildPrompt(edit("Shorten.")),
              "Anchored edit on report \"Q1\" (r1). The user pointed at the pinned block \"b-2\" \u2014 read that "
              "anchor first, then apply this instruction inside it and nowhere else: Shorten.");
}

TEST_F(HtmlBodyTest, ProgrammeStaleBannerOnlyForTheValueTrue) {
    startRouted();
    const struct {
        const char* label;
        Json value;
        bool banner;
    } cases[] = {
        {"true", Json(true), true},
        {"false", Json(false), false},
        {"the text", Json("true"), false},
        {"missing", Json(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Json json = payloadJson("<p>x</p>");
        if (!c.value.is_null()) json["programmeStale"] = c.value;
        if (c.value.is_string()) {
            // Refused before any view sees it.
            EXPECT_THROW(quillory::ReportRenderPayload::fromJson(json), vondi::FormatException);
            continue;
        }
        const auto p = quillory::ReportRenderPayload::fromJson(json);
        Gtk::Widget* banner = quillory::buildProgrammeStaleBanner(*screen, &p);
        EXPECT_EQ(banner != nullptr, c.banner);
        if (!banner) continue;
        EXPECT_EQ(banner->get_name(), "report_programme_stale_banner");
        EXPECT_NE(testing_support::findLabelByText(*banner, "Programme changed since this report was generated \u2014 "
                                                            "refresh it with embed_programme."),
                  nullptr);
        delete banner;
    }
    EXPECT_EQ(quillory::buildProgrammeStaleBanner(*screen, nullptr), nullptr);

    // On screen, above the canvas.
    payloadReplies["r1"] = payload("<p>x</p>", Json::object({{"programmeStale", true}}));
    placeBody(report("r1"));
    ASSERT_TRUE(pumpUntil([&] { return canvas() != nullptr; }));
    EXPECT_NE(find("report_programme_stale_banner"), nullptr);
}

TEST_F(HtmlBodyTest, BlankHtmlShowsTheEmptyStateWithOpenChatOnlyWhenGiven) {
    payloadReplies["r1"] = payload(" \n\t ");
    startRouted();
    for (bool withOpenChat : {false, true}) {
        SCOPED_TRACE(withOpenChat);
        if (body) host->remove(*body);
        placeBody(report("r1"), withOpenChat);
        ASSERT_TRUE(pumpUntil([&] { return find("report_html_empty") != nullptr; }));
        EXPECT_EQ(text("report_html_empty_text"), "This report is empty.");
        EXPECT_EQ(canvas(), nullptr);
        EXPECT_EQ(find("report_html_open_chat") != nullptr, withOpenChat);
    }
    tap("report_html_open_chat");
    EXPECT_EQ(chatOpened, 1);
}

TEST_F(HtmlBodyTest, FirstLoadFailureRetriesWithTheSpinner) {
    payloadReplies["r1"] = Reply::json(422, Json::object({{"error", "broken"}}));
    startRouted();
    placeBody(report("r1"));
    ASSERT_TRUE(pumpUntil([&] { return find("report_html_error") != nullptr; }));
    EXPECT_EQ(text("document_error_text"), "Could not load this report.");
    // A reply that breaks the payload's rules fails the same way.
    payloadReplies["r1"] = Reply::json(200, Json::object({{"script", "x"}}));
    tap("document_retry");
    ASSERT_TRUE(pumpUntil([&] { return payloadLoads().size() == 2 && find("report_html_error") != nullptr; }));

    payloadReplies["r1"] = Reply::never();
    tap("document_retry");
    EXPECT_NE(find("report_html_loading"), nullptr);
    EXPECT_EQ(find("report_html_error"), nullptr);
    backend.releasePending(payload("<p>x</p>"));
    ASSERT_TRUE(pumpUntil([&] { return canvas() != nullptr; }));
    EXPECT_TRUE(canvas()->started());
}

TEST_F(HtmlBodyTest, RefreshesKeepTheReportAndOnlyTheNewestReplyCounts) {
    payloadReplies["r1"] = payload("<p>one</p>");
    startRouted();
    placeBody(report("r1"));
    ASSERT_TRUE(pumpUntil([&] { return canvas() != nullptr; }));

    // A failing refresh: the report stays, with the refresh banner.
    payloadReplies["r1"] = Reply::json(422, Json::object({{"error", "broken"}}));
    bump();
    EXPECT_EQ(find("report_html_loading"), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return find("document_refresh_error") != nullptr; }));
    EXPECT_NE(canvas(), nullptr);
    EXPECT_EQ(text("document_refresh_error_text"), "Could not refresh this report.");
    EXPECT_EQ(find("document_refresh_retry")->get_tooltip_text(), "Retry document refresh");
    payloadReplies["r1"] = payload("<p>two</p>");
    tap("document_refresh_retry");
    ASSERT_TRUE(pumpUntil([&] { return find("document_refresh_error") == nullptr && payloadLoads().size() == 3; }));

    // Two bumps: the older reply, arriving last, is dropped.
    payloadReplies["r1"] = Reply::never();
    bump();
    ASSERT_TRUE(pumpUntil([&] { return payloadLoads().size() == 4; }));
    bump();
    ASSERT_TRUE(pumpUntil([&] { return payloadLoads().size() == 5; }));
    EXPECT_EQ(find("report_html_loading"), nullptr);
    ASSERT_TRUE(backend.releaseOldestPending(
        [](const LoggedRequest& r) { return r.path.ends_with("render-payload"); }, payload("<p>old</p>")));
    ASSERT_TRUE(backend.releaseOldestPending([](const LoggedRequest& r) { return r.path.ends_with("render-payload"); },
                                             Reply::json(422, Json::object({{"error", "newest failed"}}))));
    settle();
    // The newest failed: the banner shows although the older one succeeded after it was asked.
    ASSERT_TRUE(pumpUntil([&] { return find("document_refresh_error") != nullptr; }));
}

TEST_F(HtmlBodyTest, ARendererThatCannotStartSaysSo) {
    extraOverrides.push_back(quillory::documentCanvasStartsProvider.overrideWithValue(false));
    payloadReplies["r1"] = payload("<p>x</p>");
    startRouted();
    placeBody(report("r1"));
    ASSERT_TRUE(pumpUntil([&] { return canvas() != nullptr; }));
    EXPECT_FALSE(canvas()->started());
    EXPECT_EQ(text("document_canvas_failed"), "Could not start report preview.");
}

TEST_F(HtmlBodyTest, AnAnchoredEditIsPinnedAndSentToTheReportSession) {
    payloadReplies["r1"] = payload("<p>x</p>");
    startRouted();
    // Another kind of adapter under the key is replaced.
    struct OtherAdapter : vondi::ChatDomainAdapter {
        std::string sessionKey() const override { return "report:r1"; }
        vondi::ChatSessionParams sessionParams() const override { return {}; }
    };
    container->read(vondi::chatAdapterRegistryProvider)->registerAdapter("report:r1", std::make_shared<OtherAdapter>());
    placeBody(report("r1", "Roof"), true);
    ASSERT_TRUE(pumpUntil([&] { return canvas() != nullptr; }));
    canvas()->raiseAnchoredEdit(edit("Shorten this.", " the old roof "));
    ASSERT_NE(pinned(), nullptr);
    EXPECT_EQ(pinned()->instruction, "Shorten this.");
    EXPECT_EQ(chatOpened, 1);
    EXPECT_NE(dynamic_cast<quillory::ReportChatAdapter*>(
                  container->read(vondi::chatAdapterRegistryProvider)->maybeAdapterFor("report:r1").get()),
              nullptr);
    ASSERT_TRUE(pumpUntil([&] { return sent().size() == 1; }));
    const Json sentBody = Json::parse(sent()[0].body);
    EXPECT_EQ(sentBody.value("content", ""),
              "Anchored edit on report \"Roof\" (r1). The user pointed at the pinned block \"b-2\" \u2014 read that "
              "anchor first, then apply this instruction inside it and nowhere else: Shorten this. Inside that block "
              "the user selected this exact passage \u2014 confine the change to it: \"the old roof\".");
    EXPECT_NE(sent()[0].body.find("report_anchored_edit"), std::string::npos);
    const Json* metadata = sentBody.findMember("metadata");
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->value("report_id", ""), "r1");
    EXPECT_EQ(metadata->value("assessment_id", ""), "a1");
    EXPECT_NE(metadata->findMember("tool_constraints"), nullptr);

    // The prompt shows in the report chat as the user's message.
    auto session = container->read(vondi::goAgentSessionControllerProvider("report:r1").notifier());
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& message : *session->currentMessages()) {
            if (message.role == "user" && message.content == sentBody.value("content", "")) return true;
        }
        return false;
    }));
    EXPECT_TRUE(toasts().empty());
    EXPECT_NE(pinned(), nullptr);

    // The body gone: the pin goes too.
    host->remove(*body);
    settle();
    EXPECT_EQ(pinned(), nullptr);
}

TEST_F(HtmlBodyTest, AFailedSendReleasesOnlyItsOwnPin) {
    payloadReplies["r1"] = payload("<p>x</p>");
    startRouted();
    placeBody(report("r1"));
    ASSERT_TRUE(pumpUntil([&] { return canvas() != nullptr; }));

    agent->addFault({.route = testing_support::AgentRoute::sendMessage, .kind = testing_support::AgentFault::Kind::status,
                     .status = 400, .body = "refused"});
    canvas()->raiseAnchoredEdit(edit("First."));
    ASSERT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Could not send the report edit."}));
    EXPECT_EQ(pinned(), nullptr);
    EXPECT_TRUE(logged("error", "ReportHtmlBody: prompt dispatch failed: "));
    const auto registered = container->read(vondi::chatAdapterRegistryProvider)->maybeAdapterFor("report:r1");

    // The first send held, a second edit pinned meanwhile, then the first fails.
    agent->addFault({.route = testing_support::AgentRoute::sendMessage, .kind = testing_support::AgentFault::Kind::hold});
    canvas()->raiseAnchoredEdit(edit("Second."));
    ASSERT_TRUE(pumpUntil([&] { return agent->heldCount() == 1; }));
    canvas()->raiseAnchoredEdit(edit("Third."));
    const PinnedReportEdit third = pinned();
    ASSERT_EQ(third->instruction, "Third.");
    ASSERT_TRUE(backend.releaseOldestPending([](const LoggedRequest& r) { return r.path.ends_with("/messages"); },
                                             Reply::json(400, Json::object({{"error", "refused"}}))));
    ASSERT_TRUE(pumpUntil([&] { return toasts().size() == 2; }));
    EXPECT_EQ(pinned(), third);
    // The report adapter registered by the first edit served the later ones.
    EXPECT_EQ(container->read(vondi::chatAdapterRegistryProvider)->maybeAdapterFor("report:r1"), registered);
}

TEST_F(HtmlBodyTest, AnotherReportClearsThePinAndLoadsWithTheSpinner) {
    payloadReplies["r1"] = payload("<p>x</p>");
    payloadReplies["r2"] = Reply::never();
    startRouted();
    placeBody(report("r1"));
    ASSERT_TRUE(pumpUntil([&] { return canvas() != nullptr; }));
    container->read(quillory::reportEditScopeProvider("r1").notifier())->update([](const PinnedReportEdit&) {
        return std::make_shared<const ReportAnchoredEdit>(edit("Pinned."));
    });
    body->setReport(report("r2"));
    settle();
    EXPECT_EQ(body->get_name(), "report_html_body_r2");
    EXPECT_EQ(pinned("r1"), nullptr);
    EXPECT_NE(find("report_html_loading"), nullptr);
    EXPECT_EQ(payloadLoads("r2").size(), 1u);
    // The new report's counter reloads it; the old one's no longer does.
    backend.releasePending(payload("<p>two</p>"));
    ASSERT_TRUE(pumpUntil([&] { return canvas("r2") != nullptr; }));
    bump("r1");
    settle();
    EXPECT_EQ(payloadLoads("r1").size(), 1u);
}

TEST_F(HtmlBodyTest, TheReportAdapterCarriesThePinAndRedrawsAfterReportTools) {
    startRouted();
    quillory::ReportChatAdapter adapter("r1", report("r1"));
    EXPECT_EQ(adapter.sessionParams().reportUid, std::optional<std::string>("r1"));
    container->read(quillory::reportEditScopeProvider("r1").notifier())->update([](const PinnedReportEdit&) {
        return std::make_shared<const ReportAnchoredEdit>(edit("Pinned."));
    });
    const auto metadata = adapter.buildMessageMetadata(root->ref(), {.attachmentUids = {"f1"}});
    ASSERT_TRUE(metadata.has_value());
    std::vector<std::string> keys;
    for (const auto& [key, value] : metadata->items()) keys.push_back(std::string(key));
    EXPECT_EQ(keys, (std::vector<std::string>{"report_id", "assessment_id", "tool_constraints", "attachment_uids"}));

    const int version = container->read(quillory::reportsVersionProvider);
    auto content = [](const char* target) {
        return Json::object({{"content", std::string("{\"target\":\"") + target + "\"}"}});
    };
    const struct {
        const char* tool;
        Json data;
        int refreshes;
        bool pinKept;
    } cases[] = {
        {"read_report", Json::object(), 0, true},
        {"edit_document", content("report_template"), 1, true},
        {"update_report", Json::object(), 2, true},
        {"edit_document", content("report"), 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        adapter.onToolCompleted(root->ref(), c.tool, c.data);
        settle();
        EXPECT_EQ(container->read(quillory::reportCanvasRefreshProvider("r1")), c.refreshes);
        EXPECT_EQ(pinned() != nullptr, c.pinKept);
    }
    EXPECT_EQ(container->read(quillory::reportsVersionProvider), version + 3);
    EXPECT_EQ(listings().size(), 3u);
}

}  // namespace
}  // namespace assessment_reports_testing
