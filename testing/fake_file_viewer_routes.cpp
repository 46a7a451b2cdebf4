// The file viewers' replies for asm-tender's files: the DXF's CAD
// description (its rendition on this REST base), one BIM preview per
// direction with "top" failing (a segment in reach of a narrow pane), and the hosted office viewers: for each
// office file a loopback "file not found" page and one that shows it, a 413 for the old .doc.
#include "testing/fake_estate.h"
#include "testing/media_samples.h"
#include "testing/office_samples.h"

#include <glib.h>

namespace testing_support {

using vondi::Json;

// Registers the routes on the given backend and keeps no state of its own. The office viewer
// handler holds the backend by reference, because it asks for the base URL when a request arrives,
// so the backend must still exist whenever that route runs.
void addFileViewerRoutes(FakeBackend& backend) {
    backend.on("GET", "/go-api/assessment-files/:id/cad-drawing", [](const LoggedRequest& request) {
        const std::string id = request.params.at("id");
        // One id has a drawing and another id gets the 404. The dxf route below does not look at
        // its id, so this check is made here alone.
        if (id != "fl-te-dxf") return Reply::json(404, Json::object({{"message", "No drawing for this file"}}));
        const auto sheet = [](int page, const char* name) {
            return Json::object({{"page", page}, {"name", name}, {"centerX", 5}, {"centerY", 4},
                                 {"viewWidth", 12}, {"viewHeight", 10}});
        };
        // dxfPath leaves out the /go-api prefix of the route that serves it, so a client has to
        // put its REST base in front. dxfBytes is measured on the same sample that route sends,
        // which keeps the two in step.
        return Reply::json(200, Json::object({{"id", "cad-te-1"},
                                              {"name", "Second floor setting-out.dxf"},
                                              {"dxfPath", "/assessment-files/fl-te-dxf/cad-drawing/dxf"},
                                              {"dxfBytes", static_cast<std::int64_t>(sampleDxf().size())},
                                              {"sheets", Json::array({sheet(1, "Model"), sheet(2, "A1 Layout")})},
                                              {"layers", Json::array({Json::object({{"name", "WALLS"},
                                                                                    {"entityCount", 2},
                                                                                    {"plots", true},
                                                                                    {"colorIndex", 7},
                                                                                    {"locked", false}})})}}));
    });
    backend.on("GET", "/go-api/assessment-files/:id/cad-drawing/dxf", [](const LoggedRequest&) {
        return Reply::text(200, sampleDxf(), "application/dxf");
    });
    backend.on("GET", "/go-api/assessment-files/:id/bim-preview", [](const LoggedRequest& request) {
        // A request without a view counts as iso. A name that none of the tests below knows, iso
        // included, keeps the first colour.
        const std::string view = request.queryValue("view").value_or("iso");
        if (view == "top") return Reply::json(500, Json::object({{"message", "Render timed out after 120s"}}));
        std::uint32_t colour = 0x607d8bff;
        if (view == "west") colour = 0x8d6e63ff;
        if (view == "north") colour = 0x5c6bc0ff;
        if (view == "south") colour = 0x26a69aff;
        if (view == "east") colour = 0xffa726ff;
        return Reply::text(200, solidPicture(640, 400, "png", colour), "image/png");
    });
    backend.on("POST", "/go-api/s3-objects/office-viewer-urls", [&backend](const LoggedRequest& request) {
        const Json body = Json::parse(request.body);
        const std::string key = body.value("key", "");
        // The refusal hangs on the object key, not on the file name or a size: a key with
        // fl-te-old anywhere in it gets the 413.
        if (key.find("fl-te-old") != std::string::npos) {
            return Reply::json(413, Json::object({{"message", "File too large for the hosted viewers"}}));
        }
        // Escaped so that a name with a space or an ampersand stays one query value: "a & b.doc"
        // goes out as a%20%26%20b.doc. The escaped string is freed once the URL has copied it.
        gchar* name = g_uri_escape_string(body.value("filename", "").c_str(), nullptr, FALSE);
        const std::string page = backend.baseUrl() + "/fake-office-viewer?name=" + name + "&signature=fake-signed";
        g_free(name);
        // The first viewer cannot open the document (its "file not found" page), the second shows it.
        const std::string missing = backend.baseUrl() + "/fake-office-viewer/FileNotFound.aspx?signature=fake-signed";
        return Reply::json(200, Json::object({{"viewers", Json::array({Json::object({{"provider", "m365"}, {"url", missing}}),
                                                                       Json::object({{"provider", "google"}, {"url", page}})})}}));
    });
    // The status is 200 although the document is missing, so a caller has to tell by the address
    // or the text of the page.
    backend.on("GET", "/fake-office-viewer/FileNotFound.aspx", [](const LoggedRequest&) {
        return Reply::text(200, "<!doctype html><html><body><p>The file could not be found.</p></body></html>",
                           "text/html; charset=utf-8");
    });
    backend.on("GET", "/fake-office-viewer", [](const LoggedRequest& request) {
        std::string name = request.queryValue("name").value_or("");
        std::string shown;
        // The name goes into the page's markup, so characters that could open a tag or an entity
        // become underscores: "R<1>.docx" is shown as "R_1_.docx".
        for (char c : name) shown += (c == '<' || c == '>' || c == '&') ? '_' : c;
        return Reply::text(200,
                           "<!doctype html><html><body style=\"font-family:sans-serif;margin:0;background:#f3f2f1\">"
                           "<div style=\"background:#185abd;color:#fff;padding:10px 16px\">Hosted viewer</div>"
                           "<div style=\"margin:24px auto;width:70%;background:#fff;padding:32px;box-shadow:0 1px 4px "
                           "#0003\"><h2>" + shown + "</h2><p>Rendered by the hosted office viewer.</p></div></body></html>",
                           "text/html; charset=utf-8");
    });
}

}  // namespace testing_support
