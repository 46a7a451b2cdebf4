// Arbitrary bytes through the office readers: CSV, XLSX and DOCX (as they are,
// and packed as the one entry a reader looks for, so the XML parsers see them)
// and the XLS path through its private file. A reader may refuse its input
// only with OfficeReadError; what it reads stays within the sheet cap and
// every row within the sheet's column count; CSV is one sheet "Sheet 1"
// whose rows, written back with every field quoted and CR LF between
// records, read the same. The same bytes as JSON go through the hosted
// viewers' list (a TypeError is its only refusal; every viewer kept is
// https or loopback http) and, split into an address and two flags, through
// the frame's navigation rule. The same bytes as a CAD drawing
// reply go through the configuration builder: its keys come in the page's
// order, and the DXF address stays below "/go-api" on the REST base.
#include "app/screens/assessments/tender/widgets/viewers/cad_drawing_config.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/drawing_file_clients.h"
#include "fuzz/fuzz_guard.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/config/config.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/files/office/office_readers.h"
#include "vondi_common/widgets/files/office/office_viewers.h"

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using fuzzing::require;

namespace {

using Entries = std::vector<std::pair<std::string, std::string_view>>;

// A zip of entries, plus the workbook parts a sheet needs.
std::string packed(const Entries& entries, bool workbook) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(source);
        return {};
    }
    zip_source_keep(source);
    const auto add = [&](const std::string& entry, std::string_view data) {
        // libzip keeps no pointer to an empty buffer, so it would never free one.
        char* copy = nullptr;
        if (!data.empty()) {
            copy = static_cast<char*>(std::malloc(data.size()));
            std::memcpy(copy, data.data(), data.size());
        }
        zip_source_t* part = zip_source_buffer(archive, copy, data.size(), copy != nullptr);
        if (!part) {
            std::free(copy);
            return;
        }
        // A refused entry (a bad name) leaves its source with the caller.
        if (zip_file_add(archive, entry.c_str(), part, ZIP_FL_OVERWRITE) < 0) zip_source_free(part);
    };
    for (const auto& [name, bytes] : entries) add(name, bytes);
    if (workbook) {
        add("xl/workbook.xml",
            "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        add("xl/_rels/workbook.xml.rels",
            "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    }
    // An archive that cannot be written (an entry's name it refuses) is dropped whole.
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        zip_source_free(source);
        zip_error_fini(&error);
        return {};
    }
    std::string out;
    if (zip_source_open(source) == 0) {
        zip_source_seek(source, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(source);
        zip_source_seek(source, 0, SEEK_SET);
        out.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        if (!out.empty()) zip_source_read(source, out.data(), out.size());
        zip_source_close(source);
    }
    zip_source_free(source);
    zip_error_fini(&error);
    return out;
}

void checkWorkbook(const vondi::Workbook& book) {
    for (const auto& sheet : book.sheets) {
        std::uint64_t cells = 0;
        for (const auto& row : sheet.rows) {
            require(row.size() <= sheet.columnCount, "a row wider than its sheet", sheet.name);
            cells += row.size();
        }
        require(cells <= vondi::kMaxSheetCells, "a sheet above the cell cap", sheet.name);
        (void)sheet.cell(sheet.rows.size(), sheet.columnCount);
    }
    (void)book.sheetNames();
}

template <typename F>
void reading(const char* what, F&& read) {
    try {
        read();
    } catch (const vondi::OfficeReadError&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: unexpected %s\n", what, e.what());
        std::abort();
    }
}

void office(std::string_view bytes) {
    reading("csv", [&] {
        const auto book = vondi::readCsv(bytes);
        require(book.sheets.size() == 1, "a CSV file is one sheet", "");
        require(book.sheets[0].name == "Sheet 1", "a CSV sheet's name", book.sheets[0].name);
        checkWorkbook(book);
        // Written back as RFC 4180 (every field quoted, quotes doubled, CR LF), the rows read the same.
        std::string written;
        for (const auto& row : book.sheets[0].rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i) written += ',';
                written += '"';
                for (char c : row[i]) written += c == '"' ? std::string("\"\"") : std::string(1, c);
                written += '"';
            }
            written += "\r\n";
        }
        const auto again = vondi::readCsv(written);
        require(again.sheets[0].rows == book.sheets[0].rows, "CSV rows change when written back", written.substr(0, 200));
    });
    reading("xlsx", [&] { checkWorkbook(vondi::readXlsx(bytes)); });
    reading("xls", [&] { checkWorkbook(vondi::readXls(bytes)); });
    reading("docx", [&] {
        const auto document = vondi::readDocx(bytes);
        for (const auto& page : document.pages()) {
            require(page.size() <= vondi::DocxDocument::kMaxBlocksPerPage, "a page above its block count", "");
        }
    });
    // The XML readers behind the archive.
    reading("sheet xml", [&] { checkWorkbook(vondi::readXlsx(packed({{"xl/worksheets/sheet1.xml", bytes}}, true))); });
    reading("shared strings", [&] {
        constexpr std::string_view sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                           "<c r=\"C1\" t=\"s\"><v>7</v></c></row></sheetData></worksheet>";
        checkWorkbook(vondi::readXlsx(
            packed({{"xl/worksheets/sheet1.xml", sheet}, {"xl/sharedStrings.xml", bytes}}, true)));
    });
    reading("document xml", [&] {
        const std::string archive = packed({{"word/document.xml", bytes}}, false);
        // Read in two steps, the first page from an opening of the body's XML: the same first page and
        // blocks as read whole, and refused only where the whole read is.
        std::size_t blocks = 0;
        std::vector<std::string> firstPage;
        bool refused = false;
        const std::size_t opening = bytes.empty() ? 0 : 16 + static_cast<unsigned char>(bytes[0]) * 16;
        try {
            vondi::DocxReader reader(archive, opening);
            auto first = reader.readFirstPage();
            // pages() is a new list: kept whole, as the loop walks one of its pages.
            const auto pages = first.pages();
            for (const auto* block : pages.at(0)) firstPage.push_back(block->plainText());
            blocks = first.blocks.size() + reader.readRest().size();
        } catch (const vondi::OfficeReadError&) {
            refused = true;
        }
        bool wholeRefused = true;
        try {
            const auto document = vondi::readDocx(archive);
            wholeRefused = false;
            for (const auto& block : document.blocks) (void)block.plainText();
            if (!refused) {
                require(blocks == document.blocks.size(), "the two-step read's blocks differ", "");
                std::vector<std::string> page;
                const auto pages = document.pages();
                for (const auto* block : pages.at(0)) page.push_back(block->plainText());
                require(page == firstPage, "the two-step read's first page differs", "");
            }
        } catch (const vondi::OfficeReadError&) {
        }
        require(refused == wholeRefused, "the two-step read and the whole read disagree on refusing", "");
    });
}

void hostedViewers(std::string_view bytes) {
    vondi::Json json;
    try {
        json = vondi::Json::parse(bytes);
    } catch (const std::exception&) {
        json = vondi::Json(std::string(bytes));
    }
    try {
        for (const auto& viewer : vondi::OfficeViewer::listFromJson(json)) {
            require(vondi::hostedViewerUrlAllowed(viewer.url), "a viewer the client would not open", viewer.url);
            require(!viewer.label().empty(), "a viewer without its label", viewer.url);
        }
    } catch (const vondi::TypeError&) {
        // A member of another kind: the whole list is refused.
    }
    // The address, then two flags from the first byte.
    if (bytes.empty()) return;
    const bool link = (bytes[0] & 1) != 0, gesture = (bytes[0] & 2) != 0;
    const std::string_view url = bytes.substr(1);
    const bool keep = vondi::officeViewerKeepsNavigation(url, link, gesture);
    if (!link && !gesture) require(keep, "a redirect or a script navigation left the frame", std::string(url));
    if ((link || gesture) && (url.rfind("mailto:", 0) == 0 || url.rfind("MAILTO:", 0) == 0)) {
        require(!keep, "a mail link stayed in the frame", std::string(url));
    }
}

void cadReply(std::string_view bytes) {
    quillory::HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(bytes.data(), bytes.size());
    fuzzing::guarded("cad drawing", [&] {
        const auto drawing = quillory::CadDrawing::fromJson(quillory::replyObject(reply));
        std::string url;
        try {
            url = drawing.dxfUrl();
        } catch (const std::invalid_argument&) {
            // The viewer shows its failure view for a malformed escape.
            return;
        }
        const std::string base = vondi::Config::goRestUrl() + "/go-api";
        require(url.rfind(base, 0) == 0, "the DXF address leaves the REST base", url);
        require(url.find("/../") == std::string::npos && url.find("/./") == std::string::npos,
                "the DXF address climbs out", url);
        const vondi::Json config = quillory::cadDrawingConfig(drawing, "Bearer t", 1, quillory::CadPalette{});
        std::vector<std::string> keys;
        for (const auto& [key, value] : config.items()) keys.push_back(key);
        require(keys == std::vector<std::string>{"name", "dxfUrl", "dxfBytes", "authorization", "initialSheet", "sheets",
                                                 "layers", "theme"},
                "keys out of order", config.dump());
        require(config["sheets"].size() == drawing.sheets.size() && config["layers"].size() == drawing.layers.size(),
                "sheets or layers lost", "");
        (void)config.dump();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    office(bytes);
    hostedViewers(bytes);
    cadReply(bytes);
    return 0;
}
