// The rate library, user files, dashboard, company, site-visit, report,
// template, sharing and snippet clients: every operation's request, and
// what their replies decode to.
#include "app/services/api/dashboard_api.h"
#include "app/services/api/file_process_service.h"
#include "app/services/api/inspection_api.h"
#include "app/services/api/records_share_api.h"
#include "app/services/api/report_snippets_api.h"
#include "app/services/api/report_templates_api.h"
#include "app/services/api/reports_api.h"
#include "app/services/api/tests/api_table.h"
#include "app/services/api/tests/client_test_helpers.h"
#include "app/services/api/user_files_api.h"
#include "app/services/report_renderer/tests/payload_fixtures.h"

#include "testing/loop.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/report.h"
#include "vondi_common/settings/api/company_account_api.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::api_testing;
using testing_support::runUntilComplete;
using vondi::Json;

namespace {

// The rows pass the raw kNastyId to the clients and expect this form in the path. An id that
// reached the URL without escaping would therefore not match the row's .path.
const std::string kSeg = kNastySegment;
// kReport, kVisit and kRecord are built from kSeg during static initialisation, which runs from
// top to bottom within a source file. Keep kSeg above them, or they would read a string that has
// not been constructed yet.
const std::string kReport = "/go-api/reports/" + kSeg;
const std::string kVisit = "/go-api/inspections/" + kSeg;
const std::string kRecord = "/go-api/records/" + kSeg;
// The entry's captureKey "k1" is the same key that the two file_entry rows send, and the first of
// them expects the entry with id "e1" back. Change the key or the id here and those rows have to
// change with it.
const char* kRecordReply = R"({"id":"r1","entries":[{"id":"e1","captureKey":"k1"}]})";
// A small report that satisfies the many rows whose reply is decoded but not looked at. Those rows
// check the outgoing request and that decoding this reply does not fail.
const char* kReportReply = R"({"id":"rep1","contentFormat":"HTML"})";
// One bare role object, the answer to adding or updating a single report role. List endpoints wrap
// the same object in "userRoles", so the two constants are not interchangeable.
const char* kRoleReply = R"({"id":"ur1","role":"VIEWER"})";
// The list form, shared by company members, site-visit shares and report user roles. It holds
// exactly one role, which is why the member row expects a size of 1.
const char* kRolesReply = R"({"userRoles":[{"id":"ur1","role":"VIEWER"}]})";
const char* kTemplateReply = R"({"id":"t1","name":"Roof"})";

// Builds the entry that the entry actions refer to. The updatedAt value decides the shape of the
// request: with std::nullopt the body has no expectedEntryUpdatedAt key at all, and with "t1" it
// carries "expectedEntryUpdatedAt":"t1".
vondi::RecordEntry entryWith(std::optional<std::string> updatedAt) {
    vondi::RecordEntry entry;
    // The slash is deliberate test data for the body. Entry ids travel as JSON values, so "e/1"
    // has to arrive unchanged and must not be percent-encoded as the ids in paths are.
    entry.id = "e/1";
    entry.updatedAt = std::move(updatedAt);
    return entry;
}

// Fills in the fields that the bare and the full template have in common. Metadata, brandLogoId
// and contentBindings keep their defaults here, because the template rows check how create and
// update treat them when nobody has set them.
ReportTemplateFields templateFields() {
    ReportTemplateFields f;
    f.name = "Roof";
    f.title = "Roof report";
    f.description = "d";
    // The sections are JSON text held in a string, not a JSON value. They are sent as a quoted
    // string, so the expected bodies show the inner quotes escaped: "[{\"key\":\"a\"}]".
    f.sections = R"([{"key":"a"}])";
    f.styleGuide = "# Guide";
    f.renderTemplate = "classic";
    f.renderTheme = "{}";
    // An empty layout is still sent. The create and update bodies both expect "renderLayout":"",
    // so skipping empty strings wholesale when building the body would break them.
    f.renderLayout = "";
    return f;
}

// Adds nothing to ApiTableTest. It exists so that the tests below are grouped and can be filtered
// under one suite name.
class ReportSiteVisitClients : public ApiTableTest {};

// A row pairs the request that is expected (method, path, query, body, label) with the call that
// should produce it, and .reply is the canned answer the client has to decode. Rows with
// .callWithEmptyId also supply the same call with an empty id. Checks on decoded values sit inside
// .call, since the type of the result differs from client to client.
TEST_F(ReportSiteVisitClients, RateLibraryFilesDashboardAndCompanyRequests) {
    // Designated initialisers must follow the order in which the members are declared, so a new
    // row has to keep the sequence operation, method, path, query, body, label, reply, call,
    // callWithEmptyId, leaving out what it does not need. The lambdas that use co_await capture
    // nothing: captures live in the lambda object, not in the coroutine frame, and could be gone
    // when the coroutine resumes.
    runRows({
        {.operation = "user products, defaults",
         .method = "GET",
         .path = "/go-api/user-products",
         .query = {{"offset", "100"}, {"limit", "50"}, {"sort_by", "name"}, {"sort_dir", "asc"}},
         .label = "getUserProducts",
         .reply = jsonText(R"({"products":[{"id":"p1"}],"total":7})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The limit is the first argument and the offset the second, although the offset
             // comes first in the query: (50, 100) gives offset=100 and limit=50. The empty search
             // must add no "q" parameter, and the sort falls back to name, ascending.
             auto page = co_await FileProcessService(http).getUserProducts(50, 100, {.search = ""});
             // The total is the server's own count and is independent of the page. The reply
             // carries one product but reports 7, so a client that counted the products instead
             // would return 1 and fail.
             EXPECT_EQ(page.total, 7);
             EXPECT_EQ(page.products.size(), 1u);
         }},
        {.operation = "user products, every filter",
         .method = "GET",
         .path = "/go-api/user-products",
         .query = {{"offset", "0"}, {"limit", "1"}, {"sort_by", "price"}, {"sort_dir", "desc"}, {"q", "tile & co"},
                   {"supplier", "S/1"}, {"priceList", "pl?1"}},
         .label = "getUserProducts",
         .call = [](const Http& http) {
             // The values contain "&", "/" and "?", which would split or cut the query if they
             // were not escaped. sortAsc = false turns into sort_dir=desc. The client is a
             // temporary that is destroyed when this lambda returns, so whatever work is left in
             // the returned future must not depend on that object.
             return ignoreValue(FileProcessService(http).getUserProducts(
                 1, 0, {.sortBy = "price", .sortAsc = false, .search = "tile & co", .supplier = "S/1",
                        .priceList = "pl?1"}));
         }},
        {.operation = "user product create",
         .method = "POST",
         .path = "/go-api/user-products",
         .body = R"({"name":"Tile"})",
         .label = "createUserProduct",
         .reply = Reply::empty(201),
         .call = [](const Http& http) { return FileProcessService(http).createUserProduct(Json{{"name", "Tile"}}); }},
        {.operation = "user product update",
         .method = "PUT",
         .path = "/go-api/user-products/" + kSeg,
         .body = R"({"price":2.5})",
         .label = "updateUserProduct",
         .call = [](const Http& http) { return FileProcessService(http).updateUserProduct(kNastyId, Json{{"price", 2.5}}); },
         .callWithEmptyId = [](const Http& http) { return FileProcessService(http).updateUserProduct("", Json::object()); }},
        {.operation = "user product delete",
         .method = "DELETE",
         .path = "/go-api/user-products/" + kSeg,
         .label = "deleteUserProduct",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return FileProcessService(http).deleteUserProduct(kNastyId); },
         .callWithEmptyId = [](const Http& http) { return FileProcessService(http).deleteUserProduct(""); }},
        {.operation = "user products delete all",
         .method = "DELETE",
         .path = "/go-api/user-products",
         .body = R"({"all":true})",
         .label = "deleteAllUserProducts",
         .reply = jsonText(R"({"deleted":12})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The returned number comes from "deleted" in the reply. The {"all":true} body is
             // what sets this request apart, as its path is the plain collection with no id.
             EXPECT_EQ(co_await FileProcessService(http).deleteAllUserProducts(), 12);
         }},
        {.operation = "supplier summary",
         .method = "GET",
         .path = "/go-api/user-products/supplier-summary",
         .label = "getUserProductSupplierSummary",
         .call = [](const Http& http) { return ignoreValue(FileProcessService(http).getSupplierSummary()); }},
        {.operation = "rate book template",
         .method = "GET",
         .path = "/go-api/file/rate-book-template",
         .label = "downloadRateBookTemplate",
         .reply = Reply::text(200, std::string("PK\0\x03\xff", 5), "application/octet-stream"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The download is binary. The reply is built with an explicit length of 5, since a
             // string made from the bare literal would stop at the NUL after "PK". The result has
             // to keep that NUL and carry the last byte as 0xff, which fails if the bytes are
             // treated as text anywhere on the way.
             auto bytes = co_await FileProcessService(http).downloadRateBookTemplate();
             EXPECT_EQ(bytes, (vondi::Bytes{'P', 'K', 0, 3, 0xff}));
         }},
        {.operation = "user file rename",
         .method = "PATCH",
         .path = "/go-api/user/files/" + kSeg,
         .body = "{\"name\":\"Plan \u00fc.pdf\"}",
         .label = "updateUserFileName",
         .reply = jsonText(R"({"name":"Plan.pdf"})"),
         .call = [](const Http& http) -> engine::Future<void> {
             EXPECT_EQ(co_await UserFilesApi(http).updateName(kNastyId, "Plan \u00fc.pdf"), "Plan.pdf");
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(UserFilesApi(http).updateName("", "x")); }},
        {.operation = "dashboard analytics",
         .method = "GET",
         .path = "/go-api/dashboard/analytics",
         .label = "dashboardAnalytics",
         .call = [](const Http& http) { return ignoreValue(DashboardApi(http).getAnalytics()); }},
        {.operation = "damage type distribution",
         .method = "GET",
         .path = "/go-api/dashboard/damage-type-distribution",
         .label = "dashboardDamageTypeDistribution",
         .reply = jsonText(R"({"distribution":{"Water":60,"Fire":null}})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // A null share decodes to 0.0 and keeps its key, so "Fire" stays in the result
             // instead of being dropped or failing the whole reply. The result is a std::map, so
             // the order of the keys in the reply plays no part in the comparison.
             auto shares = co_await DashboardApi(http).getDamageTypeDistribution();
             EXPECT_EQ(shares, (std::map<std::string, double>{{"Fire", 0.0}, {"Water", 60.0}}));
         }},
        {.operation = "company members (product)",
         .method = "GET",
         .path = "/go-api/companies/" + kSeg + "/members",
         .label = "listCompanyMembers",
         .reply = jsonText(kRolesReply),
         .call = [](const Http& http) -> engine::Future<void> {
             // The parentheses around co_await are needed: member access binds tighter, so without
             // them .size() would be called on the future. The product client here and the
             // settings client in the next row must produce the same path and label.
             EXPECT_EQ((co_await CompanyDataApi(http).listCompanyMembers(kNastyId)).size(), 1u);
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(CompanyDataApi(http).listCompanyMembers("")); }},
        {.operation = "company members (settings)",
         .method = "GET",
         .path = "/go-api/companies/" + kSeg + "/members",
         .label = "listCompanyMembers",
         .call = [](const Http& http) { return ignoreValue(vondi::CompanyAccountApi(http).listCompanyMembers(kNastyId)); },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(vondi::CompanyAccountApi(http).listCompanyMembers("")); }},
        {.operation = "current user companies",
         .method = "GET",
         .path = "/go-api/companies",
         .label = "listCurrentUserCompanies",
         .reply = jsonText(R"({"userRoles":[{"id":"ur1","role":"OWNER"},3]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The reply mixes a role object with the bare number 3. Items that are not objects
             // are skipped without failing the list, which leaves one role from two items.
             EXPECT_EQ((co_await vondi::CompanyAccountApi(http).listCurrentUserCompanies()).size(), 1u);
         }},
    });
    // The product query keeps its order on the wire.
    runUntilComplete(FileProcessService(http).getUserProducts(50, 100, {.supplier = "S"}));
    // The rows give the query as separate pairs, whereas this compares the raw string, so it also
    // pins the position of each parameter. The supplier follows the four parameters that are sent
    // even without filters, and the search that was not set leaves no empty "q=" behind.
    EXPECT_EQ(lastRequest().rawQuery, "offset=100&limit=50&sort_by=name&sort_dir=asc&supplier=S");
}

// The labels expected of this client are the method followed by the escaped path, not a fixed
// operation name, so a change to a path has to be made in .label as well. Many operations share
// the single address kVisit + "/actions", and only "action" in the body tells them apart there,
// which makes the body the important part of those rows.
TEST_F(ReportSiteVisitClients, SiteVisitRequests) {
    // The prefix makes this id differ from kNastyId, so a client that swapped the visit id and the
    // role id would build a path that does not match. nastySegment("ur-") is the matching escaped
    // form in the expected paths.
    const std::string roleId = nastyId("ur-");
    // The lambdas that need roleId capture it by value, so they hold their own copy. They are
    // plain functions that return a future, not coroutines, so the copy is read while the lambda
    // is still running.
    runRows({
        {.operation = "list",
         .method = "GET",
         .path = "/go-api/inspections",
         .query = {{"scope", "all"}},
         .label = "GET /go-api/inspections",
         .reply = jsonText(R"({"records":[{"id":"v1"}]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // Called without arguments, list still sends scope=all. An id passed to it becomes an
             // additional "notOn" parameter, as the next row shows, and does not replace the
             // scope. The visits are unwrapped from "records".
             EXPECT_EQ((co_await InspectionApi(http).list()).size(), 1u);
         }},
        {.operation = "list not on",
         .method = "GET",
         .path = "/go-api/inspections",
         .query = {{"scope", "all"}, {"notOn", kNastyId}},
         .label = "GET /go-api/inspections",
         .call = [](const Http& http) { return ignoreValue(InspectionApi(http).list(kNastyId)); }},
        {.operation = "list for assessment",
         .method = "GET",
         .path = "/go-api/assessments/" + kSeg + "/inspections",
         .label = "GET /go-api/assessments/" + kSeg + "/inspections",
         .call = [](const Http& http) { return ignoreValue(InspectionApi(http).listForAssessment(kNastyId)); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(InspectionApi(http).listForAssessment("")); }},
        {.operation = "get by id",
         .method = "GET",
         .path = kVisit,
         .label = "GET " + kVisit,
         .reply = jsonText(kRecordReply),
         .call = [](const Http& http) { return ignoreValue(InspectionApi(http).getById(kNastyId)); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(InspectionApi(http).getById("")); }},
        {.operation = "for assessment",
         .method = "GET",
         .path = "/go-api/assessments/" + kSeg + "/inspection",
         .label = "GET /go-api/assessments/" + kSeg + "/inspection",
         .reply = jsonText(kRecordReply),
         .call = [](const Http& http) -> engine::Future<void> {
             // Only the presence of a visit is checked here. The record's content matters in the
             // file_entry rows, which use the same reply.
             EXPECT_TRUE(co_await InspectionApi(http).forAssessment(kNastyId));
         }},
        {.operation = "start",
         .method = "POST",
         .path = "/go-api/assessments/" + kSeg + "/inspection",
         .body = R"({"startKey":"s1","briefing":""})",
         .label = "POST /go-api/assessments/" + kSeg + "/inspection",
         .reply = jsonText(kRecordReply),
         .call = [](const Http& http) {
             // The caller's JSON is sent as the body unchanged. The empty briefing must survive as
             // "briefing":"" and not be dropped as if it had not been given.
             return ignoreValue(InspectionApi(http).start(kNastyId, Json{{"startKey", "s1"}, {"briefing", ""}}));
         }},
        {.operation = "start standalone",
         .method = "POST",
         .path = "/go-api/inspections",
         .body = R"({"startKey":"s2"})",
         .label = "POST /go-api/inspections",
         .reply = jsonText(kRecordReply),
         .call = [](const Http& http) { return ignoreValue(InspectionApi(http).startStandalone(Json{{"startKey", "s2"}})); }},
        {.operation = "file_entry, the example",
         .method = "POST",
         .path = kVisit + "/actions",
         .body = R"({"action":"file_entry","sectionId":"s1","entry":{"captureKey":"k1","kind":"PHOTO","images":[{"id":"a"},{"id":"b"}]}})",
         .label = "POST " + kVisit + "/actions",
         .reply = jsonText(kRecordReply),
         .call = [](const Http& http) -> engine::Future<void> {
             // The input is flat and the request is nested. sectionId moves up beside "action",
             // imageIds ["a","b"] becomes images [{"id":"a"},{"id":"b"}], and captureKey and kind
             // go into "entry". The order of the images is kept.
             const Json fields = Json::parse(R"({"captureKey":"k1","sectionId":"s1","imageIds":["a","b"],"kind":"PHOTO"})");
             // The server answers with the whole record, yet the caller gets a single entry. For
             // this call that is the entry whose captureKey is the "k1" just sent, with the id
             // "e1".
             auto entry = co_await InspectionApi(http).fileCaptured(kNastyId, fields);
             EXPECT_EQ(entry.id, "e1");
         }},
        {.operation = "file_entry, no section, null images",
         .method = "POST",
         .path = kVisit + "/actions",
         .body = R"({"action":"file_entry","entry":{"captureKey":"k1","label":"Wall"}})",
         .label = "POST " + kVisit + "/actions",
         .reply = jsonText(kRecordReply),
         .call = [](const Http& http) {
             // Null imageIds count as no images: the entry has neither "images" nor "imageIds",
             // not an empty list. Without a sectionId the key is absent from the body instead of
             // being sent as null. Other fields, such as the label, pass through into "entry".
             return ignoreValue(InspectionApi(http).fileCaptured(
                 kNastyId, Json::parse(R"({"captureKey":"k1","imageIds":null,"label":"Wall"})")));
         }},
        {.operation = "entry action without updatedAt",
         .method = "POST",
         .path = kVisit + "/actions",
         .body = R"({"action":"restore_entry","entryId":"e/1"})",
         .label = "POST " + kVisit + "/actions",
         .reply = jsonText(kRecordReply),
         .call = [](const Http& http) {
             // An entry that has no updatedAt sends no expectedEntryUpdatedAt. The key is left out
             // altogether, so the body holds just the action and the entry id.
             return ignoreValue(InspectionApi(http).entryAction(kNastyId, "restore_entry", entryWith(std::nullopt)));
         }},
        {.operation = "entry action with updatedAt and extras",
         .method = "POST",
         .path = kVisit + "/actions",
         .body = R"({"action":"mark_not_done","entryId":"e/1","expectedEntryUpdatedAt":"2025-03-01T10:00:00.123456Z","reason":"No access"})",
         .label = "POST " + kVisit + "/actions",
         .reply = jsonText(kRecordReply),
         .call = [](const Http& http) {
             // The extra fields are merged into the top level of the body, beside entryId, and not
             // nested under a key of their own. The timestamp is passed on as the text it came in,
             // with all six fractional digits; parsing and formatting it again could lose some and
             // change the value.
             return ignoreValue(InspectionApi(http).entryAction(kNastyId, "mark_not_done",
                                                                entryWith("2025-03-01T10:00:00.123456Z"),
                                                                Json{{"reason", "No access"}}));
         }},
        {.operation = "update entry",
         .method = "POST",
         .path = kVisit + "/actions",
         .body = R"({"action":"update_entry","entryId":"e/1","expectedEntryUpdatedAt":"t1","fields":["text","status"],"entry":{"text":"Damp","status":"DONE"}})",
         .label = "POST " + kVisit + "/actions",
         .reply = jsonText(kRecordReply),
         .call = [](const Http& http) {
             // "fields" lists the keys of the change and "entry" holds the change itself. The list
             // follows the order in which the keys were given, text before status; a JSON type
             // that sorts its keys would produce status first and fail the row.
             return ignoreValue(InspectionApi(http).updateEntry(kNastyId, entryWith("t1"),
                                                                Json{{"text", "Damp"}, {"status", "DONE"}}));
         }},
        {.operation = "abandon audio",
         .method = "POST",
         .path = kVisit + "/actions",
         .body = R"({"action":"abandon_audio","entryId":"e1"})",
         .label = "POST " + kVisit + "/actions",
         .reply = jsonText(kRecordReply),
         .call = [](const Http& http) { return InspectionApi(http).abandonAudio("e1", std::nullopt, kNastyId); }},
        {.operation = "export record",
         .method = "POST",
         .path = kVisit + "/actions",
         .body = R"({"action":"export_record"})",
         .label = "POST " + kVisit + "/actions",
         .reply = jsonText(R"({"reportId":"rp","recordId":"rc","pdfPath":"p.pdf"})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The export reply has its own shape with three ids and paths, unlike the other
             // actions, which answer with the record. The check on pdfPath shows that this shape
             // is what gets decoded.
             auto exported = co_await InspectionApi(http).exportRecord(kNastyId);
             EXPECT_EQ(exported.pdfPath, "p.pdf");
         }},
        {.operation = "attach",
         .method = "POST",
         .path = "/go-api/assessments/" + kSeg + "/inspections/attach",
         .body = R"({"recordIds":["v1","v2"]})",
         .label = "POST /go-api/assessments/" + kSeg + "/inspections/attach",
         .call = [](const Http& http) { return ignoreValue(InspectionApi(http).attach(kNastyId, {"v1", "v2"})); }},
        {.operation = "attach moving, confirmed",
         .method = "POST",
         .path = "/go-api/assessments/" + kSeg + "/inspections/attach",
         .body = R"({"recordIds":["v1"],"moveFrom":"a0","confirmCitedLineItems":true})",
         .label = "POST /go-api/assessments/" + kSeg + "/inspections/attach",
         .call = [](const Http& http) { return ignoreValue(InspectionApi(http).attach(kNastyId, {"v1"}, "a0", true)); }},
        {.operation = "detach",
         .method = "POST",
         .path = kVisit + "/detach",
         .body = R"({"assessmentId":"a1"})",
         .label = "POST " + kVisit + "/detach",
         .reply = jsonText(R"({"record":{"id":"r1"}})"),
         .call = [](const Http& http) { return ignoreValue(InspectionApi(http).detach(kNastyId, "a1", false)); }},
        {.operation = "detach confirmed",
         .method = "POST",
         .path = kVisit + "/detach",
         .body = R"({"assessmentId":"a1","confirmCitedLineItems":true})",
         .label = "POST " + kVisit + "/detach",
         .reply = jsonText(R"({"record":{"id":"r1"}})"),
         .call = [](const Http& http) { return ignoreValue(InspectionApi(http).detach(kNastyId, "a1", true)); }},
        {.operation = "shares",
         .method = "GET",
         .path = kVisit + "/user-roles",
         .label = "GET " + kVisit + "/user-roles",
         .reply = jsonText(kRolesReply),
         .call = [](const Http& http) { return ignoreValue(InspectionApi(http).shares(kNastyId)); }},
        {.operation = "add share",
         .method = "POST",
         .path = kVisit + "/user-roles",
         .body = R"({"userId":"u1","role":"EDITOR"})",
         .label = "POST " + kVisit + "/user-roles",
         .call = [](const Http& http) {
             // The role is passed as an enum and written as the upper-case "EDITOR". The user is a
             // flat "userId" here, whereas adding a role to a report nests it as
             // "user":{"id":...}, so the two bodies cannot be built by the same code as they
             // stand.
             return ignoreValue(InspectionApi(http).addShare(kNastyId, "u1", vondi::Role::editor));
         }},
        {.operation = "update share",
         .method = "PATCH",
         .path = kVisit + "/user-roles/" + nastySegment("ur-"),
         .body = R"({"role":"VIEWER"})",
         .label = "PATCH " + kVisit + "/user-roles/" + nastySegment("ur-"),
         .call = [roleId](const Http& http) {
             // Both ids go into the path, the visit first and the role second, each escaped as its
             // own segment. The body carries nothing but the new role.
             return ignoreValue(InspectionApi(http).updateShare(kNastyId, roleId, vondi::Role::viewer));
         }},
        {.operation = "remove share",
         .method = "DELETE",
         .path = kVisit + "/user-roles/" + nastySegment("ur-"),
         .label = "DELETE " + kVisit + "/user-roles/" + nastySegment("ur-"),
         .call = [roleId](const Http& http) { return ignoreValue(InspectionApi(http).removeShare(kNastyId, roleId)); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(InspectionApi(http).removeShare(kNastyId, "")); }},
        {.operation = "saved sections",
         .method = "GET",
         .path = "/go-api/inspection/saved-sections",
         .label = "GET /go-api/inspection/saved-sections",
         .reply = jsonText(R"({"sections":[{"id":"s1","title":"Kitchen","items":["Floor"],"sensitive":"yes"}]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // "sensitive" arrives as the string "yes" in this reply. Only a real boolean may
             // switch the flag on, so the section is kept and the flag reads false.
             auto sections = co_await InspectionApi(http).savedSections();
             // The checks in these coroutines are EXPECT and not ASSERT, because a failing ASSERT
             // expands to a plain return statement, which a coroutine may not contain. Execution
             // therefore goes on after a failure.
             EXPECT_EQ(sections.size(), 1u);
             // The empty() test guards the index, since a wrong size above does not stop the
             // lambda. With no sections this line passes, and the size check is the one that
             // reports the problem.
             EXPECT_FALSE(!sections.empty() && sections[0].sensitive);
         }},
        {.operation = "update saved",
         .method = "PATCH",
         .path = "/go-api/inspection/saved-sections/" + kSeg,
         .body = R"({"removed":true})",
         .label = "PATCH /go-api/inspection/saved-sections/" + kSeg,
         .call = [](const Http& http) { return InspectionApi(http).updateSaved(kNastyId, Json{{"removed", true}}); }},
        {.operation = "suggestions",
         .method = "POST",
         .path = kVisit + "/suggestions",
         .body = "{}",
         .label = "POST " + kVisit + "/suggestions",
         .reply = jsonText(R"({"suggestions":[{"title":"Roof"}]})"),
         .call = [](const Http& http) { return ignoreValue(InspectionApi(http).suggestions(kNastyId)); }},
        {.operation = "room gaps",
         .method = "POST",
         .path = kVisit + "/sections/" + nastySegment("s-") + "/gaps",
         .body = "{}",
         .label = "POST " + kVisit + "/sections/" + nastySegment("s-") + "/gaps",
         .reply = jsonText(R"({"items":[{"kind":"reading","label":"Moisture"}]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The section id has its own prefix so that it cannot be mistaken for the visit id in
             // the path. Neither id is repeated in the body, but an empty JSON object is still
             // sent with the POST.
             auto gaps = co_await InspectionApi(http).roomGaps(kNastyId, nastyId("s-"));
             EXPECT_EQ(gaps.size(), 1u);
             // The reply has no "unit", which must decode to an empty string. If the list were
             // empty, the "?" would be compared with "" and fail, so a missing gap cannot pass for
             // a missing unit.
             EXPECT_EQ(gaps.empty() ? "?" : gaps[0].unit, "");
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(InspectionApi(http).roomGaps(kNastyId, "")); }},
        {.operation = "retry transcript",
         .method = "POST",
         .path = "/go-api/records/summarize",
         .body = R"({"s3_bucket":"b1","s3_key_audio":"k/1.m4a","inspection_record_uid":"v1","record_entry_uid":"e1"})",
         .label = "POST /go-api/records/summarize",
         .call = [](const Http& http) {
             // Only the storage location of the note reaches the request: bucket "b1" and key
             // "k/1.m4a", with its slash left alone because it is a JSON value. The file id "f1"
             // and the object id "o1" must not appear in the body.
             vondi::AssessmentFile note("f1", std::nullopt, vondi::S3Object("o1", "b1", "k/1.m4a"));
             // The record id comes first and the entry id second, giving inspection_record_uid
             // "v1" and record_entry_uid "e1". The note is a local of this lambda, which returns
             // the future without awaiting it, so the client has to have taken what it needs from
             // the note by then.
             return InspectionApi(http).retryTranscript("v1", "e1", note);
         }},
    });
}

// Getting, updating and deleting one report are labelled with the method and path, while the other
// operations here have a fixed name. When adding a row, take the label from the client method
// instead of assuming one of the two styles.
TEST_F(ReportSiteVisitClients, ReportRequests) {
    const std::string roleId = nastyId("ur-");
    // The two role lists differ in their default page size when called without arguments: the
    // user's own roles ask for the first 20 and the team's for the first 100, both from offset 0.
    runRows({
        {.operation = "assessment reports",
         .method = "GET",
         .path = "/go-api/assessments/" + kSeg + "/reports",
         .label = "listAssessmentReports",
         .reply = jsonText(R"({"reports":[1,{"id":"rep1"}]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The list holds the number 1 ahead of a real report. The number has to be skipped
             // without ending the loop, since the valid item comes after it.
             EXPECT_EQ((co_await ReportsApi(http).listAssessmentReports(kNastyId)).size(), 1u);
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(ReportsApi(http).listAssessmentReports("")); }},
        {.operation = "own report roles",
         .method = "GET",
         .path = "/go-api/reports",
         .query = {{"first", "20"}, {"offset", "0"}},
         .label = "listCurrentUserReportRoles",
         .call = [](const Http& http) { return ignoreValue(ReportsApi(http).listCurrentUserReportRoles()); }},
        {.operation = "team report roles",
         .method = "GET",
         .path = "/go-api/reports/team",
         .query = {{"first", "100"}, {"offset", "0"}},
         .label = "listTeamReportRoles",
         .call = [](const Http& http) { return ignoreValue(ReportsApi(http).listTeamReportRoles()); }},
        {.operation = "get report",
         .method = "GET",
         .path = kReport,
         .label = "GET " + kReport,
         .reply = jsonText(kReportReply),
         .call = [](const Http& http) -> engine::Future<void> {
             // As with the visits, only the presence of a report is checked. The label contains
             // the escaped id, unlike those of the list operations above.
             EXPECT_TRUE(co_await ReportsApi(http).getReport(kNastyId));
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(ReportsApi(http).getReport("")); }},
        {.operation = "create report",
         .method = "POST",
         .path = "/go-api/reports",
         .body = R"({"name":"R"})",
         .label = "createReport",
         .reply = jsonText(kReportReply),
         .call = [](const Http& http) { return ignoreValue(ReportsApi(http).createReport(Json{{"name", "R"}})); }},
        {.operation = "create assessment report",
         .method = "POST",
         .path = "/go-api/assessments/" + kSeg + "/reports",
         .body = R"({"name":"R"})",
         .label = "createAssessmentReport",
         .reply = jsonText(kReportReply),
         .call = [](const Http& http) {
             // The optional second argument switches both the address and the label. With an
             // assessment id the report is posted under that assessment as createAssessmentReport;
             // without one it goes to /go-api/reports as createReport. The body is the same in
             // both cases.
             return ignoreValue(ReportsApi(http).createReport(Json{{"name", "R"}}, std::string(kNastyId)));
         }},
        {.operation = "update report",
         .method = "PATCH",
         .path = kReport,
         .body = R"({"name":"R2","brandLogoId":"bl1"})",
         .label = "PATCH " + kReport,
         .reply = jsonText(kReportReply),
         .call = [](const Http& http) {
             // The brand logo is a separate argument but ends up in the same object as the changed
             // fields: {"name":"R2"} and "bl1" become {"name":"R2","brandLogoId":"bl1"}.
             return ignoreValue(ReportsApi(http).updateReport(kNastyId, Json{{"name", "R2"}}, std::string("bl1")));
         }},
        {.operation = "delete report",
         .method = "DELETE",
         .path = kReport,
         .label = "DELETE " + kReport,
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return ReportsApi(http).deleteReport(kNastyId); },
         .callWithEmptyId = [](const Http& http) { return ReportsApi(http).deleteReport(""); }},
        {.operation = "rewrite format",
         .method = "POST",
         .path = kReport + "/rewrite-format",
         .body = R"({"targetFormat":"HTML","templateId":"t1","generationMarker":{"kind":"initial"}})",
         .label = "rewriteReportFormat",
         .reply = jsonText(kReportReply),
         .call = [](const Http& http) {
             // The format enum is written as "HTML", and the marker is nested unchanged under
             // "generationMarker".
             return ignoreValue(ReportsApi(http).rewriteFormat(kNastyId, vondi::ContentFormat::html, "t1",
                                                               Json{{"kind", "initial"}}));
         }},
        {.operation = "starting point, nothing",
         .method = "POST",
         .path = kReport + "/starting-point",
         .body = "{}",
         .label = "applyReportStartingPoint",
         .reply = jsonText(kReportReply),
         .call = [](const Http& http) { return ignoreValue(ReportsApi(http).applyStartingPoint(kNastyId)); }},
        {.operation = "starting point, everything",
         .method = "POST",
         .path = kReport + "/starting-point",
         .body = R"({"templateId":"t1","reportStyle":"brief","status":"DRAFT","metadata":{"a":1}})",
         .label = "applyReportStartingPoint",
         .reply = jsonText(kReportReply),
         .call = [](const Http& http) {
             // Only the options that are set appear in the body; the row above sets none and
             // expects "{}". The status enum becomes "DRAFT". The metadata is a real JSON object
             // here, in contrast to a template's metadata, which is sent as a string.
             return ignoreValue(ReportsApi(http).applyStartingPoint(
                 kNastyId, {.templateId = "t1", .reportStyle = "brief", .status = vondi::ProcessingStatus::draft,
                            .metadata = Json{{"a", 1}}}));
         }},
        {.operation = "pdf",
         .method = "GET",
         .path = kReport + "/pdf",
         .label = "downloadReportPdf",
         .reply = Reply::text(200, std::string("%PDF\0\x01", 6), "application/pdf").withHeader("x-report-file-name", " r.pdf "),
         .call = [](const Http& http) -> engine::Future<void> {
             // The file name is taken from the x-report-file-name header and trimmed, so " r.pdf "
             // gives "r.pdf". The body is not involved in choosing it.
             auto pdf = co_await ReportsApi(http).downloadReportPdf(kNastyId);
             EXPECT_EQ(pdf.fileName, "r.pdf");
             // Six bytes, including a NUL in fifth place. The explicit length in the reply and
             // this comparison together show that the PDF is not cut off at the NUL.
             EXPECT_EQ(pdf.bytes, (vondi::Bytes{'%', 'P', 'D', 'F', 0, 1}));
         }},
        {.operation = "render payload",
         .method = "GET",
         .path = kReport + "/render-payload",
         .label = "getHtmlReportRenderPayload",
         .reply = jsonText(render_testing::reportPayloadJson().dump()),
         .call = [](const Http& http) { return ignoreValue(ReportsApi(http).getHtmlRenderPayload(kNastyId)); }},
        {.operation = "public render payload",
         .method = "GET",
         .path = "/go-api/public/reports/" + kSeg + "/render-payload",
         .label = "getPublicReportRenderPayload",
         .reply = jsonText(render_testing::reportPayloadJson().dump()),
         .call = [](const Http& http) {
             // The surrounding spaces are trimmed before the id is escaped. If the order were
             // reversed, or the trimming left out, the segment would begin and end with an encoded
             // space and not equal kSeg.
             return ignoreValue(ReportsApi(http).getPublicRenderPayload(std::string(" ") + kNastyId + " "));
         }},
        {.operation = "report styles",
         .method = "GET",
         .path = "/go-api/reports/report-styles",
         .label = "listReportStyles",
         .reply = jsonText(R"({"styles":[{"id":"s1","sections":[{"key":"a"},2]},"x"]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // Items that are not objects are dropped at both levels. The styles are one object
             // and the string "x", leaving 1; that style's sections are one object and the number
             // 2, again leaving 1.
             auto styles = co_await ReportsApi(http).listReportStyles();
             EXPECT_EQ(styles.size(), 1u);
             // The 0u stands in when there are no styles, so the index is never out of range and
             // the comparison with 1 still fails as it should.
             EXPECT_EQ(styles.empty() ? 0u : styles[0].sections.size(), 1u);
         }},
        {.operation = "attach existing files",
         .method = "POST",
         .path = kReport + "/files/attach",
         .body = R"({"assessmentFileIds":["f1","f2"]})",
         .label = "attachExistingReportFiles",
         .call = [](const Http& http) { return ReportsApi(http).attachExistingFiles(kNastyId, {"f1", "f2"}); }},
        {.operation = "attach uploaded files",
         .method = "POST",
         .path = kReport + "/files",
         .body = R"({"files":[{"id":"f1"}],"images":[{"id":"i1"},{"id":"i2"}]})",
         .label = "attachReportFiles",
         .reply = jsonText(kReportReply),
         .call = [](const Http& http) {
             // The first list becomes "files" and the second "images", each id wrapped as
             // {"id":...}. Attaching existing files, in the row above, instead sends the ids as
             // plain strings under "assessmentFileIds" and to a different path.
             return ignoreValue(ReportsApi(http).attachUploadedFiles(kNastyId, {"f1"}, {"i1", "i2"}));
         }},
        {.operation = "detach file",
         .method = "DELETE",
         .path = kReport + "/files/" + nastySegment("f-"),
         .label = "detachReportFile",
         .reply = jsonText(kReportReply),
         .call = [](const Http& http) { return ignoreValue(ReportsApi(http).detachFile(kNastyId, nastyId("f-"))); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(ReportsApi(http).detachFile(kNastyId, "")); }},
        {.operation = "attach assessment",
         .method = "POST",
         .path = kReport + "/assessment",
         .body = R"({"assessment":{"id":"a1"}})",
         .label = "attachReportAssessment",
         .reply = jsonText(kReportReply),
         .call = [](const Http& http) { return ignoreValue(ReportsApi(http).attachReportAssessment(kNastyId, "a1")); }},
        {.operation = "detach assessment",
         .method = "DELETE",
         .path = kReport + "/assessment",
         .label = "detachReportAssessment",
         .reply = jsonText(kReportReply),
         .call = [](const Http& http) { return ignoreValue(ReportsApi(http).detachReportAssessment(kNastyId)); }},
        {.operation = "share link",
         .method = "POST",
         .path = kReport + "/share-link",
         .label = "createReportShareLink",
         .reply = jsonText(R"({"link":"https://x/s/1","shareRef":"r"})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The POST has no body to check. The link in the reply is handed on exactly as it was
             // received.
             EXPECT_EQ((co_await ReportsApi(http).createShareLink(kNastyId)).link, "https://x/s/1");
         }},
        {.operation = "public share link state",
         .method = "GET",
         .path = kReport + "/public-share-link",
         .label = "getPublicReportShareLink",
         .reply = jsonText(R"({"active":true,"link":"https://x/p/1","expiresAt":null})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // A null expiresAt must not make the reply undecodable. The same path serves reading,
             // creating and revoking the link, so the method alone separates this row from the
             // next two.
             auto state = co_await ReportsApi(http).getPublicShareLink(kNastyId);
             EXPECT_TRUE(state.active);
         }},
        {.operation = "public share link create",
         .method = "POST",
         .path = kReport + "/public-share-link",
         .label = "createPublicReportShareLink",
         .call = [](const Http& http) { return ignoreValue(ReportsApi(http).createPublicShareLink(kNastyId)); }},
        {.operation = "public share link revoke",
         .method = "DELETE",
         .path = kReport + "/public-share-link",
         .label = "revokePublicReportShareLink",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return ReportsApi(http).revokePublicShareLink(kNastyId); }},
        {.operation = "share by e-mail",
         .method = "POST",
         .path = kReport + "/share-email",
         .body = R"({"toEmail":"a@b.co","message":"See","mode":"RESTRICTED","role":"VIEWER"})",
         .label = "shareReportByEmail",
         .call = [](const Http& http) {
             // The caller gives no role, yet the body contains "role":"VIEWER", so the client
             // fills it in. The mode enum is written as "RESTRICTED".
             return ReportsApi(http).shareByEmail(kNastyId, "a@b.co", "See", ShareLinkMode::restricted);
         }},
        {.operation = "report user roles",
         .method = "GET",
         .path = kReport + "/user-roles",
         .label = "listReportUserRoles",
         .reply = jsonText(kRolesReply),
         .call = [](const Http& http) { return ignoreValue(ReportsApi(http).listReportUserRoles(kNastyId)); }},
        {.operation = "add report user role",
         .method = "POST",
         .path = kReport + "/user-roles",
         .body = R"({"user":{"id":"u1"},"role":"EDITOR"})",
         .label = "addReportUserRole",
         .reply = jsonText(kRoleReply),
         .call = [](const Http& http) { return ignoreValue(ReportsApi(http).addReportUserRole(kNastyId, "u1", "EDITOR")); }},
        {.operation = "update report user role",
         .method = "PATCH",
         .path = kReport + "/user-roles/" + nastySegment("ur-"),
         .body = R"({"role":"VIEWER"})",
         .label = "updateReportUserRole",
         .reply = jsonText(kRoleReply),
         .call = [roleId](const Http& http) {
             // This client takes the role as text and sends it as given, whereas the site-visit
             // client takes an enum. The escaped role id follows the report id in the path.
             return ignoreValue(ReportsApi(http).updateReportUserRole(kNastyId, roleId, "VIEWER"));
         }},
        {.operation = "delete report user role",
         .method = "DELETE",
         .path = kReport + "/user-roles/" + nastySegment("ur-"),
         .label = "deleteReportUserRole",
         .reply = Reply::empty(204),
         .call = [roleId](const Http& http) { return ReportsApi(http).deleteReportUserRole(kNastyId, roleId); },
         .callWithEmptyId = [](const Http& http) { return ReportsApi(http).deleteReportUserRole(kNastyId, ""); }},
    });
}

// Create and update treat unset template fields differently, which is why the rows need both a
// bare and a full set of fields. Create leaves metadata, brandLogoId and contentBindings out when
// they are unset.
TEST_F(ReportSiteVisitClients, TemplateSharingAndSnippetRequests) {
    // Both variants start from the same fields, so any difference between the two create bodies
    // comes from the three assignments below. The lambdas capture copies of them.
    ReportTemplateFields bare = templateFields();
    ReportTemplateFields full = templateFields();
    // Metadata is JSON text in a string, like the sections, and appears in the body as "{\"a\":1}"
    // with its quotes escaped.
    full.metadata = R"({"a":1})";
    full.brandLogoId = "bl1";
    // The fourth member is empty and has no key in the expected binding, while the other four are
    // sent as slotKey, kind, resolutionMode and required. An empty value in that position is
    // therefore omitted, not sent as "".
    full.contentBindings = {ReportTemplateContentBinding{"intro", "COVER", "PINNED", "", true}};
    runRows({
        {.operation = "templates",
         .method = "GET",
         .path = "/go-api/report-templates",
         .label = "listReportTemplates",
         .reply = jsonText(R"({"templates":[{"id":"t1"},4]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // One template object and the number 4 come back, and only the object counts.
             EXPECT_EQ((co_await ReportTemplatesApi(http).listReportTemplates()).size(), 1u);
         }},
        {.operation = "render templates",
         .method = "GET",
         .path = "/go-api/reports/render-templates",
         .label = "listRenderTemplates",
         .reply = jsonText(R"({"renderTemplates":[{"id":"classic","label":"Classic"}]})"),
         .call = [](const Http& http) { return ignoreValue(ReportTemplatesApi(http).listRenderTemplates()); }},
        {.operation = "template get",
         .method = "GET",
         .path = "/go-api/report-templates/" + kSeg,
         .label = "getReportTemplate",
         .reply = jsonText(kTemplateReply),
         .call = [](const Http& http) { return ignoreValue(ReportTemplatesApi(http).getReportTemplate(kNastyId)); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(ReportTemplatesApi(http).getReportTemplate("")); }},
        {.operation = "template create, bare",
         .method = "POST",
         .path = "/go-api/report-templates",
         .body = R"({"name":"Roof","title":"Roof report","description":"d","body":"","contentFormat":"HTML",)"
                 R"("sections":"[{\"key\":\"a\"}]","styleGuide":"# Guide","renderTemplate":"classic","renderTheme":"{}","renderLayout":""})",
         .label = "createReportTemplate",
         .reply = jsonText(kTemplateReply),
         .call = [bare](const Http& http) { return ignoreValue(ReportTemplatesApi(http).createReportTemplate(bare)); }},
        {.operation = "template create, full",
         .method = "POST",
         .path = "/go-api/report-templates",
         .body = R"({"name":"Roof","title":"Roof report","description":"d","body":"","contentFormat":"HTML",)"
                 R"("sections":"[{\"key\":\"a\"}]","styleGuide":"# Guide","renderTemplate":"classic","renderTheme":"{}","renderLayout":"",)"
                 R"("metadata":"{\"a\":1}","brandLogoId":"bl1","contentBindings":[{"slotKey":"intro","kind":"COVER","resolutionMode":"PINNED","required":true}]})",
         .label = "createReportTemplate",
         .reply = jsonText(kTemplateReply),
         .call = [full](const Http& http) { return ignoreValue(ReportTemplatesApi(http).createReportTemplate(full)); }},
        {.operation = "template update, bare",
         .method = "PATCH",
         .path = "/go-api/report-templates/" + kSeg,
         .body = R"({"name":"Roof","title":"Roof report","description":"d","sections":"[{\"key\":\"a\"}]","styleGuide":"# Guide",)"
                 R"("renderTemplate":"classic","renderTheme":"{}","renderLayout":"","metadata":"","brandLogoId":"","reportSnippetIds":[],"contentBindings":[]})",
         .label = "updateReportTemplate",
         .reply = jsonText(kTemplateReply),
         .call = [bare](const Http& http) {
             // An update sends the unset fields explicitly: metadata and brandLogoId as "", and
             // reportSnippetIds and contentBindings as []. It also leaves out "body" and
             // "contentFormat", which create does send. Sharing one body builder between the two
             // without this distinction would break one of the rows.
             return ignoreValue(ReportTemplatesApi(http).updateReportTemplate(kNastyId, bare));
         }},
        {.operation = "template delete",
         .method = "DELETE",
         .path = "/go-api/report-templates/" + kSeg,
         .label = "deleteReportTemplate",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return ReportTemplatesApi(http).deleteReportTemplate(kNastyId); }},
        {.operation = "template payload",
         .method = "GET",
         .path = "/go-api/report-templates/" + kSeg + "/render-payload",
         .label = "getReportTemplateHtmlRenderPayload",
         .reply = jsonText(render_testing::templatePayloadJson().dump()),
         .call = [](const Http& http) { return ignoreValue(ReportTemplatesApi(http).getHtmlRenderPayload(kNastyId)); }},
        {.operation = "share view",
         .method = "GET",
         .path = kRecord + "/share-view",
         .label = "getRecordShareView",
         .reply = jsonText(R"({"id":"rec1"})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The id is wrapped in a space and a tab, so trimming has to cover other whitespace
             // as well as spaces, and has to happen before escaping.
             auto record = co_await PublicRecordsApi(http).getAuthenticatedRecord(std::string(" ") + kNastyId + "\t");
             // The reply has an id but no title. The decoded record then gets the fallback title
             // "Voice Recording" instead of an empty one.
             EXPECT_EQ(record.title, "Voice Recording");
         }},
        {.operation = "record share link",
         .method = "POST",
         .path = kRecord + "/share-link",
         .label = "createRecordShareLink",
         .call = [](const Http& http) -> engine::Future<void> {
             // This row supplies no link of its own in a reply, and the result must then be an
             // empty string, not an error.
             EXPECT_EQ((co_await RecordsShareApi(http).createShareLink(kNastyId)).link, "");
         }},
        {.operation = "record public link state",
         .method = "GET",
         .path = kRecord + "/public-share-link",
         .label = "getPublicRecordShareLink",
         .call = [](const Http& http) { return ignoreValue(RecordsShareApi(http).getPublicShareLink(kNastyId)); }},
        {.operation = "record public link create",
         .method = "POST",
         .path = kRecord + "/public-share-link",
         .label = "createPublicRecordShareLink",
         .call = [](const Http& http) { return ignoreValue(RecordsShareApi(http).createPublicShareLink(kNastyId)); }},
        {.operation = "record public link revoke",
         .method = "DELETE",
         .path = kRecord + "/public-share-link",
         .label = "revokePublicRecordShareLink",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return RecordsShareApi(http).revokePublicShareLink(kNastyId); },
         .callWithEmptyId = [](const Http& http) { return RecordsShareApi(http).revokePublicShareLink(""); }},
        {.operation = "record share by e-mail",
         .method = "POST",
         .path = kRecord + "/share-email",
         .body = R"({"toEmail":"a@b.co","message":"","mode":"PUBLIC","role":"VIEWER"})",
         .label = "shareRecordByEmail",
         .call = [](const Http& http) {
             // The enum value publicLink is written as "PUBLIC". The empty message is still sent
             // as "message":"", and the role is filled in by the client as it is for reports.
             return RecordsShareApi(http).shareByEmail(kNastyId, "a@b.co", "", ShareLinkMode::publicLink);
         }},
        {.operation = "speaker labels",
         .method = "PUT",
         .path = kRecord + "/speaker-labels",
         .body = R"({"speakerLabels":{"0":"Ann","2":"Bo"}})",
         .label = "updateRecordSpeakerLabels",
         .reply = jsonText(R"({"speakerLabels":{"x":"Ann","3":7}})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The integer keys are written as strings, so {2,"Bo"} and {0,"Ann"} become "2" and
             // "0" in one object. The map is ordered by speaker number, whatever order the caller
             // lists them in.
             auto held = co_await RecordsSpeakerLabelsApi(http).updateSpeakerLabels(kNastyId, {{2, "Bo"}, {0, "Ann"}});
             // The result is read from the reply, not from the labels that were sent, so "Bo"
             // under 2 is gone. The key "x" is not a number and its label lands under 0, while the
             // numeric value 7 is turned into the text "7".
             EXPECT_EQ(held, (std::map<std::int64_t, std::string>{{0, "Ann"}, {3, "7"}}));
         }},
        {.operation = "summary prompts",
         .method = "GET",
         .path = "/go-api/records/summary-prompts",
         .label = "listRecordSummaryPrompts",
         .reply = jsonText(R"({"prompts":[{"name":"brief"},"x"]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The prompt object is kept and the string "x" is skipped, leaving one.
             EXPECT_EQ((co_await RecordSummaryPromptsApi(http).listSummaryPrompts()).size(), 1u);
         }},
        {.operation = "snippets",
         .method = "GET",
         .path = "/go-api/report-snippets",
         .label = "listReportSnippets",
         .call = [](const Http& http) { return ignoreValue(ReportSnippetsApi(http).listReportSnippets()); }},
        {.operation = "snippet create",
         .method = "POST",
         .path = "/go-api/report-snippets",
         .body = R"({"name":"Intro","kind":"COVER LETTER","versionLabel":"v2","body":"Hi","contentFormat":"HTML","isDefault":true})",
         .label = "createReportSnippet",
         .reply = jsonText(R"({"id":"sn1"})"),
         .call = [](const Http& http) {
             // The kind is normalised before it is sent: the ends are trimmed, each inner run of
             // whitespace becomes one space, and the letters are upper-cased. "  cover \t\n letter
             // " therefore arrives as "COVER LETTER". The other texts go out as given.
             return ignoreValue(ReportSnippetsApi(http).createReportSnippet(
                 {"Intro", "  cover \t\n letter ", "v2", "Hi", vondi::ContentFormat::html, true}));
         }},
        {.operation = "snippet default",
         .method = "PATCH",
         .path = "/go-api/report-snippets/" + kSeg,
         .body = R"({"isDefault":true})",
         .label = "updateReportSnippet",
         .reply = jsonText(R"({"id":"sn1","isDefault":true})"),
         .call = [](const Http& http) { return ignoreValue(ReportSnippetsApi(http).updateReportSnippet(kNastyId)); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(ReportSnippetsApi(http).updateReportSnippet("")); }},
        {.operation = "snippet delete",
         .method = "DELETE",
         .path = "/go-api/report-snippets/" + kSeg,
         .label = "deleteReportSnippet",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return ReportSnippetsApi(http).deleteReportSnippet(kNastyId); }},
        {.operation = "library media",
         .method = "GET",
         .path = "/go-api/report-library-media",
         .label = "listReportLibraryMedia",
         .reply = Reply::empty(200),
         .call = [](const Http& http) -> engine::Future<void> {
             // A 200 with no body at all must decode to an empty list. Parsing the empty text as
             // JSON without checking for it first would be an error.
             EXPECT_TRUE((co_await ReportLibraryMediaApi(http).list()).empty());
         }},
        {.operation = "library media create without alt text",
         .method = "POST",
         .path = "/go-api/report-library-media",
         .body = R"({"name":"Logo","imageId":"s3-1"})",
         .label = "createReportLibraryMedia",
         .reply = jsonText(R"({"id":"m1","focalX":0.5})"),
         .call = [](const Http& http) { return ignoreValue(ReportLibraryMediaApi(http).create("Logo", "s3-1")); }},
        {.operation = "library media create with alt text",
         .method = "POST",
         .path = "/go-api/report-library-media",
         .body = R"({"name":"Logo","imageId":"s3-1","altText":"Our logo"})",
         .label = "createReportLibraryMedia",
         .reply = jsonText(R"({"id":"m1"})"),
         .call = [](const Http& http) {
             // The alt text is optional. Passing it adds "altText" to the body; the row above
             // leaves it out and expects no such key, not an empty one.
             return ignoreValue(ReportLibraryMediaApi(http).create("Logo", "s3-1", "Our logo"));
         }},
        {.operation = "library media delete",
         .method = "DELETE",
         .path = "/go-api/report-library-media/" + kSeg,
         .label = "deleteReportLibraryMedia",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return ReportLibraryMediaApi(http).del(kNastyId); },
         .callWithEmptyId = [](const Http& http) { return ReportLibraryMediaApi(http).del(""); }},
    });
}

// The public record's address is built from the REST base itself: a path
// prefix stays, the base's query and fragment go, and the token is one segment.
TEST_F(ReportSiteVisitClients, PublicRecordOnABaseWithAPathPrefix) {
    // The current settings are copied and only the REST address is changed, so that the other
    // deployment values stay as they were when the copy is put back.
    auto settings = vondi::Config::deploymentSettings();
    // Each part of this base tests one rule: the doubled slash must collapse, the trailing slash
    // must not produce another double one, and "?region=nz" and "#top" must go. What remains in
    // front of the client's own path is "/edge/v1".
    settings.prodRestUrl = backend.baseUrl() + "/edge//v1/?region=nz#top";
    // The settings have to be in place before getRecord is called, as its address is expected to
    // come from them. The setter is static, so the change is not confined to one client object.
    vondi::Config::setDeploymentSettings(settings);
    answerAll(jsonText(R"({"id":"rec1","speakerLabels":{"0":"Ann","x":"Bo","1":""}})"));
    // The spaces around the token are trimmed, and its "/" and "?" have to be escaped. Left as
    // they are, the slash would split the token into two segments and the question mark would
    // start a query.
    auto record = runUntilComplete(PublicRecordsApi(http).getRecord(" tok/en?x "));
    // The base contributes "/edge/v1", the client adds "/go-api/public/records/", and the trimmed
    // token "tok/en?x" becomes the single segment "tok%2Fen%3Fx".
    EXPECT_EQ(lastRequest().path, "/edge/v1/go-api/public/records/tok%2Fen%3Fx");
    // Two things could leave a query here, the base's region=nz and an unescaped "?" in the token.
    // An empty query rules out both.
    EXPECT_EQ(lastRequest().rawQuery, "");
    // The label is a fixed name, so the token from the address does not show up in it.
    EXPECT_EQ(labels().back(), "getPublicRecord");
    // One of the three labels survives: "0" is a valid number with a name, "x" adds nothing to the
    // result, and "1" is dropped because its name is empty.
    EXPECT_EQ(record.speakerLabels, (std::map<std::int64_t, std::string>{{0, "Ann"}}));
}

}  // namespace
