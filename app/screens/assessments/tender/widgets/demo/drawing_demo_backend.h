// The loopback backend the drawing viewer's demos open their sheet from:
// a PDF of generated sheets behind a signed download link, page 1 saved at
// 1:100 on A1 with the given marks.
#pragma once

#include "testing/drawing_sheets.h"
#include "testing/fake_backend.h"
#include "testing/range_reply.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <string>

namespace demo {

// Two loopback servers work together: one answers the API calls, the other serves the PDF bytes
// from the link the first hands out. The route handlers capture this, so the object must stay
// where it was built and outlive every request.
struct DrawingDemoBackend {
    testing_support::FakeBackend store;
    testing_support::FakeBackend backend;
    std::string pdf;

    DrawingDemoBackend(int sheets, const vondi::Json& marks)
        : pdf(testing_support::drawingSheetsPdf({.sheets = sheets, .lineSegments = 400, .hatchedRegions = 6, .textRuns = 40})) {
        using testing_support::LoggedRequest;
        using testing_support::Reply;
        using vondi::Json;
        // Reads the PDF when a request comes, and passes the request on so that the reply can
        // cover just the range asked for.
        store.on("GET", "/blob/:key", [this](const LoggedRequest& request) { return testing_support::rangeReply(request, pdf); });
        // The link is put together per request from the store's base URL at that moment.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest&) {
            return Reply::json(200, Json{{"url", store.baseUrl() + "/blob/f1.pdf?X-Amz-Signature=s"}, {"expiresIn", 3600}});
        });
        // Names the page's uid and scale but holds only an empty result. The marks come from the
        // next route, which is looked up with that uid, so "p1" must be the same in both.
        backend.on("GET", "/go-api/assessment/a1/file/f1/page/1",
                   Reply::json(200, Json::object({{"page", Json::object({{"uid", "p1"},
                                                                         {"PDFPage.scaleDenominator", 100},
                                                                         {"PDFPage.paperFormat", "A1"},
                                                                         {"PDFPage.imageMeasurementResults",
                                                                          Json::array({Json::object()})}})}})));
        backend.on("GET", "/go-api/pdf-pages/p1",
                   Reply::json(200, Json::object({{"id", "p1"},
                                                  {"pageNumber", 1},
                                                  {"imageMeasurementResults",
                                                   Json::array({Json::object({{"id", "r1"}, {"annotations", marks}})})}})));
    }

    // The drawing as the viewer is given it.
    std::shared_ptr<vondi::AssessmentFile> file() const {
        // The id "f1" has to match the routes above, and the size is that of the PDF really
        // served.
        vondi::S3Object object("f1-object", "bucket", "f1.pdf");
        object.size = static_cast<std::int64_t>(pdf.size());
        return std::make_shared<vondi::AssessmentFile>("f1", "Ground floor plan.pdf", object);
    }
};

}  // namespace demo
