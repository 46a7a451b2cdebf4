/*
 * Builds XLSX and DOCX packages in memory by wrapping the caller's XML fragments in a fixed
 * envelope and packing the parts with zipOf. Output of sheetXml is meant for the second element of
 * a sheet pair in xlsxOf, while docxOf takes body markup directly. Fragments are joined without
 * escaping, so a caller can plant broken markup or bad bytes, and must write entities such as &lt;
 * itself.
 */
#pragma once

// Small office files written at run time: zip archives of the parts a
// reader needs.

#include "testing/office_samples.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace office_testing {

using Entries = testing_support::ZipEntries;
using testing_support::zipOf;

// Takes row elements as raw XML; an empty string gives a worksheet with no rows.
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
    // The number ties three places together: for the first sheet, i = 0 gives rId1 in the
    // workbook, rId1 in the relationships and the part sheet1.xml. If one differs, the sheet name
    // no longer leads to its XML.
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
        // A string's position here is the index that a cell of type s carries in its value,
        // counted from 0.
        for (const auto& s : shared) sst += "<si><t>" + s + "</t></si>";
        entries.emplace_back("xl/sharedStrings.xml", sst + "</sst>");
    }
    return zipOf(entries);
}

// Names in extra are full archive paths, while a relationship target is relative to word/: the
// part word/media/image1.png is targeted as media/image1.png.
inline std::string docxOf(const std::string& body, const Entries& extra = {}, const std::string& rels = "") {
    Entries entries{{"word/document.xml",
                     "<?xml version=\"1.0\"?><w:document "
                     "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                     "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><w:body>" +
                         body + "</w:body></w:document>"}};
    // Without relationships the part is left out altogether, so plain bodies also test a document
    // that lacks it.
    if (!rels.empty()) {
        entries.emplace_back("word/_rels/document.xml.rels",
                             "<?xml version=\"1.0\"?><Relationships "
                             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                                 rels + "</Relationships>");
    }
    for (const auto& e : extra) entries.push_back(e);
    return zipOf(entries);
}

using testing_support::obfuscatedFont;
using testing_support::renamedFont;

inline std::string docxWithFont(const std::string& family, const std::string& storedFont, const std::string& guid,
                                const std::string& text = "Hamburgefonstiv") {
    return testing_support::docxWithEmbeddedFont(family, storedFont, guid, text);
}

}  // namespace office_testing
