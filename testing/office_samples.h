#pragma once

// Office files drawn at run time for the fakes, the tests and the benches:
// zip archives of the parts a reader needs (XLSX, DOCX), an old binary
// .doc, a small DXF and an IFC text.

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Deflated at level 1 unless asked: samples are packed at every process's start, and size is no matter.
std::string zipOf(const ZipEntries& entries, int level = 1);

// A workbook of named sheets, each given as rows of cell texts (numbers stay numbers).
std::string sampleXlsx(const std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>>& sheets);
// rows x columns of generated cells ("R<row>C<col>" and numbers).
std::vector<std::vector<std::string>> generatedRows(int rows, int columns);
// A document with a heading, runs, a bullet list, a table and an embedded PNG; pages paragraphs on each page.
std::string sampleDocx(int pages = 1);
// A schedule of works as a word processor writes it, about 350 to 500 words of seeded prose a
// page: revision ids, each run's fonts, size and language, proofing marks and bookmarks, a title,
// headings, bullet and numbered lists, two tables and a picture, chapters ending in page breaks;
// the parts beside the body (styles, theme, numbering, settings) at their usual sizes; deflated at
// the usual level.
std::string sampleWordDocx(int pages = 100);
// A system font with its family renamed (every ASCII and UTF-16BE spelling,
// same length), a family fontconfig does not have; empty when the file is missing.
std::string renamedFont(const std::string& path, const std::string& from, const std::string& to);
// A font as a DOCX stores it: its first 32 bytes XORed with the key's bytes, last hex pair first.
std::string obfuscatedFont(std::string font, const std::string& guid);
// A DOCX whose paragraph is written in family, carried as an embedded (stored) font under guid.
std::string docxWithEmbeddedFont(const std::string& family, const std::string& storedFont, const std::string& guid,
                                 const std::string& text = "Hamburgefonstiv");
// A finishes schedule in "Qvillo Serif", DejaVu Serif renamed and embedded; sampleDocx() without the font file.
std::string sampleDocxWithEmbeddedFont();
// The signature of an old binary Word file and zeros: no zip.
std::string sampleBinaryDoc();
std::string sampleDxf();
std::string sampleIfc();

}  // namespace testing_support
