// Page thumbnails: first page at 48 dpi as PNG, and nothing (with an error
// record) for documents that cannot give one.
#include "app/services/pdf_page_service.h"

#include "vondi_common/logging/app_logging_service.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace quillory;
using vondi::Json;

namespace pdf_page_service_test {

// A well-formed PDF with one page per media box (none for an empty list).
std::vector<std::uint8_t> pdfWithPages(const std::vector<std::string>& mediaBoxes) {
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (std::size_t i = 0; i < mediaBoxes.size(); ++i) kids += std::to_string(i + 3) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(mediaBoxes.size()) + " >>");
    for (const std::string& box : mediaBoxes) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Resources << >> >>");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return {pdf.begin(), pdf.end()};
}

std::pair<int, int> pngSize(const std::vector<std::uint8_t>& png) {
    auto be32 = [&](std::size_t at) {
        return static_cast<int>(png.at(at) << 24 | png.at(at + 1) << 16 | png.at(at + 2) << 8 | png.at(at + 3));
    };
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    return {be32(16), be32(20)};
}

class PdfPageServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previous;

    void SetUp() override {
        previous = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
    }
    void TearDown() override { vondi::AppLoggingService::replaceInstanceForTesting(previous); }

    std::vector<Json> errors() const {
        std::vector<Json> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("level", "") == "error") out.push_back(record);
        }
        return out;
    }
};

TEST_F(PdfPageServiceTest, RendersTheFirstPageAtFortyEightDpi) {
    PdfPageService service;
    auto result = service.renderPage(PdfDocumentRef::fromBytes(pdfWithPages({"0 0 612 792", "0 0 100 100"}), "a.pdf"));
    ASSERT_TRUE(result);
    EXPECT_EQ(pngSize(result->bytes), std::make_pair(408, 528));
    EXPECT_EQ(result->width, 408);
    EXPECT_TRUE(errors().empty());

    // The same from a file on disk, bytes only.
    gchar* dir = g_dir_make_tmp("pdf-page-XXXXXX", nullptr);
    ASSERT_TRUE(dir);
    const std::string path = std::string(dir) + "/a0.pdf";
    const auto a0 = pdfWithPages({"0 0 2384 3370"});
    ASSERT_TRUE(g_file_set_contents(path.c_str(), reinterpret_cast<const char*>(a0.data()),
                                    static_cast<gssize>(a0.size()), nullptr));
    auto bytes = service.renderPageToImage(PdfDocumentRef::fromFile(path));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(pngSize(*bytes), std::make_pair(1589, 2247)) << "an A0 sheet stays under the limit";
    g_remove(path.c_str());
    g_rmdir(dir);
    g_free(dir);
}

TEST_F(PdfPageServiceTest, DocumentsWithoutAPictureGiveNothingAfterAnErrorRecord) {
    PdfPageService service;
    EXPECT_FALSE(service.renderPage(PdfDocumentRef::fromBytes(pdfWithPages({}), "empty.pdf")));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].value("message", ""), "Invalid page number 1 for PDF with 0 pages");

    const struct {
        const char* source;
        std::vector<std::uint8_t> bytes;
    } failures[] = {
        {"huge.pdf", pdfWithPages({"0 0 14400000 14400000"})},
        {"corrupt.pdf", {'%', 'P', 'D', 'F', '-', 'x', 0, 1, 2}},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.source);
        const std::size_t before = errors().size();
        EXPECT_FALSE(service.renderPageToImage(PdfDocumentRef::fromBytes(f.bytes, f.source)));
        ASSERT_EQ(errors().size(), before + 1);
        const Json record = errors().back();
        EXPECT_EQ(record.value("message", "").rfind("Error rendering PDF page 1: ", 0), 0u) << record.dump();
        EXPECT_EQ(record.value("pdfSource", ""), f.source);
        EXPECT_EQ(record.value("pageNumber", ""), "1");
        EXPECT_EQ(record.value("dpi", ""), "48");
    }
}

}  // namespace pdf_page_service_test
