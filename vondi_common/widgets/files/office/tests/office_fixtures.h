#pragma once

// Small office files written at run time: zip archives of the parts a
// reader needs.

#include "testing/office_samples.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace office_testing {

using Entries = testing_support::ZipEntries;
using testing_support::zipOf;

inline std::string sheetXml(const std::string& rows) {
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" + rows + "</sheetData></worksheet>";
}

// A workbook of the named sheets, each with its sheet XML, and the shared strings.
inline std::string xlsxOf(const std::vector<std::pair<std::string, std::string>>& sheets,
                          const std::vector<std::string>& shared = {}) {
    std::string book =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    std::string rels = "<?xml version=\"1.0\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    Entries entries;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        book += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".xml\" Type=\"ws\"/>";
        entries.emplace_back("xl/worksheets/sheet" + n + ".xml", sheets[i].second);
    }
    book += "</sheets></workbook>";
    rels += "</Relationships>";
    entries.emplace_back("xl/workbook.xml", book);
    entries.emplace_back("xl/_rels/workbook.xml.rels", rels);
    if (!shared.empty()) {
        std::string sst = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        for (const auto& s : shared) sst += "<si><t>" + s + "</t></si>";
        entries.emplace_back("xl/sharedStrings.xml", sst + "</sst>");
    }
    return zipOf(entries);
}

inline std::string docxOf(const std::string& body, const Entries& extra = {}, const std::string& rels = "") {
    Entries entries{{"word/document.xml",
                     "<?xml version=\"1.0\"?><w:document "
                     "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                     "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><w:body>" +
                         body + "</w:body></w:document>"}};
    if (!rels.empty()) {
        entries.emplace_back("word/_rels/document.xml.rels",
                             "<?xml version=\"1.0\"?><Relationships "
                             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                                 rels + "</Relationships>");
    }
    for (const auto& e : extra) entries.push_back(e);
    return zipOf(entries);
}

// A system font with its family renamed (every ASCII and UTF-16BE spelling,
// same length), so it is a family fontconfig does not have; empty when missing.
inline std::string renamedFont(const std::string& path, const std::string& from, const std::string& to) {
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

// A font as a DOCX stores it: its first 32 bytes XORed with the key's bytes, last hex pair first.
inline std::string obfuscatedFont(std::string font, const std::string& guid) {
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

// A DOCX whose one paragraph is written in family, carried as an embedded font under guid.
inline std::string docxWithFont(const std::string& family, const std::string& storedFont, const std::string& guid,
                                const std::string& text = "Hamburgefonstiv") {
    const std::string body = "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"" + family + "\"/></w:rPr><w:t>" + text +
                             "</w:t></w:r></w:p>";
    Entries extra{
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
    return docxOf(body, extra);
}

}  // namespace office_testing
