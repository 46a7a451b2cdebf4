#include "testing/office_samples.h"

#include "testing/media_samples.h"

#include <zip.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

namespace testing_support {

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string columnName(std::size_t index) {
    std::string out;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) out.insert(out.begin(), char('A' + (n - 1) % 26));
    return out;
}

bool numeric(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

}  // namespace

namespace {

std::string zipped(const ZipEntries& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip");
    zip_source_keep(source);
    for (const auto& [name, data] : entries) {
        auto* copy = static_cast<char*>(std::malloc(data.size() + 1));
        std::memcpy(copy, data.data(), data.size());
        zip_source_t* part = zip_source_buffer(archive, copy, data.size(), 1);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), part, ZIP_FL_OVERWRITE);
        // The fastest deflate: samples are packed at every process's start, and size is no matter.
        if (index >= 0) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    }
    zip_close(archive);
    zip_source_open(source);
    zip_source_seek(source, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source);
    zip_source_seek(source, 0, SEEK_SET);
    std::string out(static_cast<std::size_t>(size), '\0');
    zip_source_read(source, out.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(source);
    zip_source_free(source);
    zip_error_fini(&error);
    return out;
}

}  // namespace

std::string zipOf(const ZipEntries& entries) {
    // Every fake service a process starts packs the same samples again; deflating
    // them was a large share of its start.
    std::string key;
    for (const auto& [name, data] : entries) {
        key += std::to_string(name.size()) + ':' + name + std::to_string(data.size()) + ':';
        key += data;
    }
    static std::mutex mutex;
    static std::map<std::string, std::string> packed;
    {
        std::lock_guard lock(mutex);
        if (auto found = packed.find(key); found != packed.end()) return found->second;
    }
    std::string out = zipped(entries);
    std::lock_guard lock(mutex);
    packed.emplace(std::move(key), out);
    return out;
}


std::vector<std::vector<std::string>> generatedRows(int rows, int columns) {
    std::vector<std::vector<std::string>> out;
    out.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < columns; ++c) {
            row.push_back(c % 2 == 0 ? "R" + std::to_string(r + 1) + "C" + std::to_string(c + 1)
                                     : std::to_string((r + 1) * (c + 1)) + ".5");
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::string sampleXlsx(const std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>>& sheets) {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    std::string book = "<?xml version=\"1.0\"?><workbook xmlns=\"" + ns +
                       "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    std::string rels = "<?xml version=\"1.0\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::vector<std::string> shared;
    ZipEntries entries;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        book += "<sheet name=\"" + escaped(sheets[i].first) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".xml\" Type=\"worksheet\"/>";
        std::string xml = "<?xml version=\"1.0\"?><worksheet xmlns=\"" + ns + "\"><sheetData>";
        const auto& rows = sheets[i].second;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            xml += "<row r=\"" + std::to_string(r + 1) + "\">";
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                const std::string ref = columnName(c) + std::to_string(r + 1);
                const std::string& text = rows[r][c];
                if (text.empty()) continue;
                if (numeric(text)) {
                    xml += "<c r=\"" + ref + "\"><v>" + text + "</v></c>";
                } else {
                    xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(shared.size()) + "</v></c>";
                    shared.push_back(text);
                }
            }
            xml += "</row>";
        }
        xml += "</sheetData></worksheet>";
        entries.emplace_back("xl/worksheets/sheet" + n + ".xml", std::move(xml));
    }
    entries.emplace_back("xl/workbook.xml", book + "</sheets></workbook>");
    entries.emplace_back("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
    std::string sst = "<?xml version=\"1.0\"?><sst xmlns=\"" + ns + "\">";
    for (const auto& s : shared) sst += "<si><t>" + escaped(s) + "</t></si>";
    entries.emplace_back("xl/sharedStrings.xml", sst + "</sst>");
    return zipOf(entries);
}

std::string sampleDocx(int pages) {
    auto paragraph = [](const std::string& text, const std::string& props = "", const std::string& run = "") {
        return "<w:p>" + (props.empty() ? "" : "<w:pPr>" + props + "</w:pPr>") + "<w:r>" +
               (run.empty() ? "" : "<w:rPr>" + run + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + escaped(text) +
               "</w:t></w:r></w:p>";
    };
    std::string body;
    for (int page = 0; page < pages; ++page) {
        if (page > 0) body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
        body += paragraph(pages > 1 ? "Section " + std::to_string(page + 1) : "Schedule of works",
                          "<w:pStyle w:val=\"Heading1\"/>");
        body += "<w:p><w:r><w:t xml:space=\"preserve\">Partitions are </w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
                "<w:t>70 mm metal stud</w:t></w:r><w:r><w:t xml:space=\"preserve\"> with </w:t></w:r><w:r><w:rPr><w:i/>"
                "</w:rPr><w:t>12.5 mm</w:t></w:r><w:r><w:t xml:space=\"preserve\"> board; the old </w:t></w:r><w:r>"
                "<w:rPr><w:strike/></w:rPr><w:t>timber</w:t></w:r><w:r><w:t xml:space=\"preserve\"> studs are </w:t>"
                "</w:r><w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:t>removed</w:t></w:r><w:r><w:t>.</w:t></w:r></w:p>";
        body += paragraph("Materials", "<w:pStyle w:val=\"Heading2\"/>");
        for (const char* item : {"Studs and tracks", "Plasterboard", "Acoustic insulation"}) {
            body += paragraph(item, "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>");
        }
        body += "<w:tbl>";
        const char* rows[][3] = {{"Item", "Quantity", "Unit"}, {"Partition", "42", "m2"}, {"Door set", "6", "nr"}};
        for (const auto& row : rows) {
            body += "<w:tr>";
            for (const char* cell : row) body += "<w:tc>" + paragraph(cell) + "</w:tc>";
            body += "</w:tr>";
        }
        body += "</w:tbl>";
        if (page == 0) body += "<w:p><w:r><w:drawing><a:blip r:embed=\"rIdImg\"/></w:drawing></w:r></w:p>";
        for (int i = 0; i < 12; ++i) {
            body += paragraph("Paragraph " + std::to_string(i + 1) +
                              ": the contractor allows for all labour, plant and materials to complete the works "
                              "described, including making good to adjoining finishes.");
        }
    }
    const std::string document =
        "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><w:body>" +
        body + "</w:body></w:document>";
    return zipOf({{"word/document.xml", document},
                  {"word/_rels/document.xml.rels",
                   "<?xml version=\"1.0\"?><Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rIdImg\" "
                   "Target=\"media/image1.png\" Type=\"image\"/></Relationships>"},
                  {"word/numbering.xml",
                   "<?xml version=\"1.0\"?><w:numbering "
                   "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:abstractNum "
                   "w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
                   "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>"},
                  {"word/media/image1.png", solidPicture(240, 120, "png", 0x4f7cacff)}});
}

std::string sampleBinaryDoc() {
    return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1024, '\0');
}

std::string sampleDxf() {
    return "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nWALLS\n10\n0\n20\n0\n11\n10\n21\n0\n0\nLINE\n8\nWALLS\n10\n10\n20\n0\n11\n10\n"
           "21\n8\n0\nENDSEC\n0\nEOF\n";
}

std::string sampleIfc() {
    return "ISO-10303-21;\nHEADER;\nFILE_NAME('riverside.ifc');\nENDSEC;\nDATA;\n#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,"
           "'Riverside',$,$,$,$,$,$);\nENDSEC;\nEND-ISO-10303-21;\n";
}

std::string renamedFont(const std::string& path, const std::string& from, const std::string& to) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto wide = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            out += '\0';
            out += c;
        }
        return out;
    };
    for (const auto& [a, b] : {std::pair{from, to}, std::pair{wide(from), wide(to)}}) {
        for (std::size_t at = font.find(a); at != std::string::npos; at = font.find(a, at + b.size())) {
            font.replace(at, a.size(), b);
        }
    }
    return font;
}

std::string obfuscatedFont(std::string font, const std::string& guid) {
    std::string hex;
    for (char c : guid) {
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    }
    for (std::size_t i = 0; i < 32 && i < font.size(); ++i) {
        const std::size_t at = 30 - 2 * (i % 16);
        font[i] = static_cast<char>(font[i] ^ std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return font;
}

std::string docxWithEmbeddedFont(const std::string& family, const std::string& storedFont, const std::string& guid,
                                 const std::string& text) {
    const std::string body = "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"" + family + "\"/></w:rPr><w:t>" + text +
                             "</w:t></w:r></w:p>";
    ZipEntries entries{
        {"word/fontTable.xml",
         "<?xml version=\"1.0\"?><w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:font w:name=\"" +
             family + "\"><w:embedRegular r:id=\"rIdF1\" w:fontKey=\"" + guid + "\"/></w:font></w:fonts>"},
        {"word/_rels/fontTable.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rIdF1\" Target=\"fonts/font1.odttf\" Type=\"font\"/></Relationships>"},
        {"word/fonts/font1.odttf", storedFont},
        {"word/theme/theme1.xml",
         "<?xml version=\"1.0\"?><a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:themeElements><a:fontScheme><a:majorFont><a:latin typeface=\"Major Face\"/></a:majorFont>"
         "<a:minorFont><a:latin typeface=\"Minor Face\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>"},
    };
    entries.emplace_back("word/document.xml",
                         "<?xml version=\"1.0\"?><w:document "
                         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                             body + "</w:body></w:document>");
    return zipOf(entries);
}

std::string sampleDocxWithEmbeddedFont() {
    const std::string font =
        renamedFont("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "DejaVu Serif", "Qvillo Serif");
    const std::string guid = "{6C3A1F0E-92B4-4D7A-8E15-3F0B2C9D7A41}";
    return docxWithEmbeddedFont("Qvillo Serif", obfuscatedFont(font, guid), guid,
                                "Finishes schedule: walls in two coats of emulsion over a mist coat; "
                                "ceilings in flat matt white. This text is set in the document's own embedded face.");
}

}  // namespace testing_support
