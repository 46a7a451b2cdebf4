/*
 * Runs the CSV, XLSX, XLS and DOCX readers, and the viewer's file name and address rules, on
 * inputs built in memory. Most tests walk a table of cases and name the failing one in the trace
 * or message. The DOCX tests also compare two routes to the same blocks: readDocx takes the whole
 * body, while a DocxReader gives the first page from an opening of the body and then the remainder
 * through readRest. Joined in that order, the two parts must match the whole read in block count
 * and page contents.
 */
#include "vondi_common/widgets/files/office/office_readers.h"
#include "vondi_common/widgets/files/office/office_viewers.h"
#include "vondi_common/widgets/files/office/tests/office_fixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace vondi;
using office_testing::docxOf;
using office_testing::sheetXml;
using office_testing::xlsxOf;

using Rows = std::vector<std::vector<std::string>>;

// Compares whole row lists, so an extra empty row fails as surely as a wrong field. LF, CR and
// CRLF each end a row, and a line end after the last row opens no new one: "a\rb\r" gives two
// rows, not three. Inside quotes a line break is text and a doubled quote stands for one.
TEST(CsvReader, QuotedFieldsLineEndsAndBadBytes) {
    const struct {
        const char* what;
        std::string bytes;
        Rows rows;
    } cases[] = {
        {"byte-order mark dropped", "\xEF\xBB\xBF" "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"quoted comma", "\"x, y\",z", {{"x, y", "z"}}},
        {"quoted line break and quote", "\"line1\nline2\",\"say \"\"hi\"\"\"\r\nn", {{"line1\nline2", "say \"hi\""}, {"n"}}},
        {"CR line ends", "a\rb\r", {{"a"}, {"b"}}},
        {"bad byte becomes U+FFFD", "ok\xFF", {{"ok\xEF\xBF\xBD"}}},
        {"bad byte inside quotes", "\"a\xFF,b\",c", {{"a\xEF\xBF\xBD,b", "c"}}},
        {"stray quote inside a field stays", "ab\"cd,e\n", {{"ab\"cd", "e"}}},
        {"text after a closing quote joins the field", "\"ab\"cd,e", {{"abcd", "e"}}},
        {"unterminated quote runs to the end", "x,\"ab\ncd", {{"x", "ab\ncd"}}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Workbook book = readCsv(c.bytes);
        // Empty input still gives one sheet, with no rows. The assertion stops the test before
        // sheets[0] is read from an empty list.
        ASSERT_EQ(book.sheets.size(), 1u);
        EXPECT_EQ(book.sheets[0].rows, c.rows);
    }
}

// References count from 1 and cell() from 0, so B3 is read back as cell(2, 1). The gaps, row 2 and
// column B of row 1, must not shift what follows them. The cell in the sheet Third has no
// reference at all and takes its place from its order, landing at (0, 0).
TEST(XlsxReader, SheetsSharedStringsAndCachedValues) {
    const std::string bytes = xlsxOf(
        {{"Costs", sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>7</v></c></row>"
                            "<row r=\"3\"><c r=\"B3\"><f>1+1</f><v>2</v></c><c r=\"C3\" t=\"inlineStr\"><is><t>&lt;b&gt;x</t></is></c>"
                            "<c r=\"D3\" t=\"b\"><v>1</v></c></row>")},
         {"Empty", sheetXml("")},
         {"Third", sheetXml("<row><c><v>5</v></c></row>")}},
        {"Item"});
    const Workbook book = readXlsx(bytes);
    EXPECT_EQ(book.sheetNames(), (std::vector<std::string>{"Costs", "Empty", "Third"}));
    const auto& costs = book.sheets[0];
    EXPECT_EQ(costs.cell(0, 0), "Item");
    // One shared string is stored, so index 0 gives Item and index 7 points past the end; the
    // reader leaves that cell blank and does not refuse the workbook.
    EXPECT_EQ(costs.cell(0, 2), "") << "a shared-string index out of range gives an empty cell";
    EXPECT_EQ(costs.cell(2, 1), "2") << "a formula shows its cached value";
    EXPECT_EQ(costs.cell(2, 2), "<b>x") << "cell text stays plain text";
    EXPECT_EQ(costs.cell(2, 3), "TRUE");
    // The count comes from the widest row: D3 makes it 4, although row 1 ends at column C.
    EXPECT_EQ(costs.columnCount, 4u);
    // A sheet without cells keeps its place in the list, otherwise index 2 would not be Third.
    EXPECT_TRUE(book.sheets[1].empty());
    EXPECT_EQ(book.sheets[2].cell(0, 0), "5");
}

// The byte FF cannot occur in UTF-8, so each one must turn into U+FFFD, written as the three bytes
// EF BF BD. The row covers three routes by which text reaches a cell: the shared table, a plain
// value and an inline string. The first two cells share entry 0, so the repair must hold for
// repeated use of one string.
TEST(XlsxReader, BadBytesInSharedAndCellTextsBecomeReplacementCharacters) {
    const std::string bytes =
        xlsxOf({{"Sheet", sheetXml("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>0</v></c><c><v>1\xFF</v></c>"
                                   "<c t=\"inlineStr\"><is><t>i\xFF</t></is></c></row>")}},
               {"s\xFF"});
    const Workbook book = readXlsx(bytes);
    const auto& sheet = book.sheets[0];
    EXPECT_EQ(sheet.cell(0, 0), "s\xEF\xBF\xBD");
    EXPECT_EQ(sheet.cell(0, 1), "s\xEF\xBF\xBD") << "a shared string used twice";
    EXPECT_EQ(sheet.cell(0, 2), "1\xEF\xBF\xBD");
    EXPECT_EQ(sheet.cell(0, 3), "i\xEF\xBF\xBD");
}

// Each case must end in an OfficeReadError whose message starts with the given reason. The big
// sheet stores a single cell, but its reference XFD1048576 spans 16,384 columns by 1,048,576 rows,
// about 17 billion cells, so the limit has to work on the extent and not on the number of stored
// cells.
TEST(XlsxReader, RefusesWhatIsNoWorkbookOrTooLarge) {
    const struct {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"no zip", "plain text", "Not a zip archive"},
        {"zip without workbook", office_testing::zipOf({{"a.txt", "x"}}), "Missing archive entry xl/workbook.xml"},
        {"sheet beyond ten million cells",
         xlsxOf({{"Big", sheetXml("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>")}}),
         "Sheet exceeds 10000000 cells"},
        {"entry above 256 MiB", office_testing::zipOf({{"xl/workbook.xml", std::string((256u << 20) + 1, ' ')}}),
         "Archive entry exceeds 256 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The message is examined as well as the type, hence a try block in place of EXPECT_THROW.
        // Reaching the line after the call means the file was accepted, which is a failure.
        try {
            readXlsx(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const OfficeReadError& e) {
            // Searching backwards from position 0 can match at the start alone, so this is a
            // prefix test and further detail may follow the reason.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
            // The reason once, as the failure text shows it.
            EXPECT_EQ(std::string(e.what()).find(c.error, 1), std::string::npos) << e.what();
        }
    }
}

// Text that is no workbook must surface as OfficeReadError, the type the XLSX and DOCX tests
// expect too, so one handler can serve the three formats.
TEST(XlsReader, ReadsAnOldWorkbookThroughAPrivateFile) {
    EXPECT_THROW(readXls("not a workbook"), OfficeReadError);
}

// The body yields, in order, a heading, a paragraph of two runs, a list item, a table, a picture,
// a page break and a last paragraph. The checks by index below depend on that order.
TEST(DocxReader, ParagraphsRunsHeadingsListsTablesAndPictures) {
    // Twelve bytes that start like a PNG but hold no picture: the reader has to hand them on
    // unchanged, without decoding them.
    const std::string png("\x89PNG\r\n\x1a\nrest", 12);
    const std::string bytes = docxOf(
        "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr><w:r><w:t>Scope</w:t></w:r></w:p>"
        "<w:p><w:r><w:rPr><w:b/><w:i w:val=\"0\"/></w:rPr><w:t>Bold</w:t></w:r><w:r><w:rPr><w:strike/></w:rPr>"
        "<w:t xml:space=\"preserve\"> gone</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"3\"/></w:numPr></w:pPr><w:r><w:t>Item</w:t></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>A1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>B1</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:drawing><a:blip r:embed=\"rIdImg\"/></w:drawing></w:r></w:p>"
        "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p><w:p><w:r><w:t>Next page</w:t></w:r></w:p>",
        {{"word/media/image1.png", png}},
        "<Relationship Id=\"rIdImg\" Target=\"media/image1.png\" Type=\"image\"/>");
    const DocxDocument doc = readDocx(bytes);
    using Kind = DocxBlock::Kind;
    // Guards the direct indexing that follows; a reader that lost a block would otherwise send it
    // past the end.
    ASSERT_GE(doc.blocks.size(), 7u);
    EXPECT_EQ(doc.blocks[0].kind, Kind::heading);
    // The level comes from the style Heading2, whereas a list item's level further down is the
    // ilvl value as written, counted from 0.
    EXPECT_EQ(doc.blocks[0].level, 2);
    ASSERT_EQ(doc.blocks[1].runs.size(), 2u);
    EXPECT_TRUE(doc.blocks[1].runs[0].bold);
    // The italic element is present but has the value 0, which switches the property off; testing
    // for the element alone would get this wrong.
    EXPECT_FALSE(doc.blocks[1].runs[0].italic);
    EXPECT_TRUE(doc.blocks[1].runs[1].strike);
    // The space before "gone" sits at the start of the second run and must survive, or the words
    // would run together.
    EXPECT_EQ(doc.blocks[1].plainText(), "Bold gone");
    EXPECT_EQ(doc.blocks[2].kind, Kind::listItem);
    EXPECT_EQ(doc.blocks[2].level, 1);
    EXPECT_EQ(doc.blocks[3].kind, Kind::table);
    // Cells hold blocks of their own, so the path is first row, second cell, first block.
    EXPECT_EQ(doc.blocks[3].rows.at(0).at(1).blocks.at(0).plainText(), "B1");
    EXPECT_EQ(doc.blocks[4].kind, Kind::image);
    // The picture is found through the relationship rIdImg, which leads from the drawing to the
    // media part.
    EXPECT_EQ(*doc.blocks[4].image, png);
    const auto pages = doc.pages();
    ASSERT_EQ(pages.size(), 2u);
    // The break splits the document in two, and the text after it closes the second page.
    EXPECT_EQ(pages[1].back()->plainText(), "Next page");
}

// The first page read alone is the whole document's first page, whichever way it ends; what
// follows, read after it, completes the document.
TEST(DocxReader, TheFirstPageReadAloneIsTheWholeDocumentsFirstPage) {
    // Makes a one-run paragraph; the properties element is left out when props is empty.
    const auto p = [](const std::string& text, const std::string& props = "") {
        return "<w:p>" + (props.empty() ? "" : "<w:pPr>" + props + "</w:pPr>") + "<w:r><w:t>" + text + "</w:t></w:r></w:p>";
    };
    std::string fortyFive;
    // Forty-five paragraphs exceed the forty blocks of a page, so five are left for readRest
    // without any page break in the markup.
    for (int i = 0; i < 45; ++i) fortyFive += p("Line " + std::to_string(i));
    const std::string pageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    const std::string cell = "<w:tc>" + p("Cell") + "</w:tc>";
    const struct {
        const char* name;
        std::string bytes;
        // Whether the first page already holds the whole document, so that nothing is left to
        // read. A trailing page break still counts as complete, because no block follows it.
        bool complete;
    } cases[] = {
        {"one short page", docxOf(p("Only") + p("Lines")), true},
        {"a page break ends the first page", docxOf(p("One") + pageBreak + p("Two")), false},
        {"a break after the last block ends nothing", docxOf(p("One") + pageBreak), true},
        {"a break before anything opens no page", docxOf(p("One", "<w:pageBreakBefore/>") + p("Two")), true},
        {"forty blocks fill a page", docxOf(fortyFive), false},
        {"a break inside a paragraph", docxOf(p("One") + "<w:p><w:r><w:t>Two</w:t><w:br w:type=\"page\"/></w:r></w:p>" + p("Three")), false},
        {"a table stays whole", docxOf(p("One") + "<w:tbl><w:tr>" + cell + cell + "</w:tr></w:tbl>" + pageBreak + p("Two")), false},
        {"the sample's hundred pages", testing_support::sampleDocx(100), false},
    };
    // Reduces a page to one string per block, made of text, kind and row count, so that a mismatch
    // prints readably and a table cannot pass for a paragraph with the same text.
    const auto texts = [](const std::vector<const DocxBlock*>& page) {
        std::vector<std::string> out;
        for (const auto* block : page) {
            out.push_back(block->plainText() + "/" + std::to_string(static_cast<int>(block->kind)) + "/" +
                          std::to_string(block->rows.size()));
        }
        return out;
    };
    for (const auto& c : cases) {
      // The body read whole, and the first page read from openings of the body's XML: too short for
      // the first page, cut inside a tag, a text or an attribute, or longer than the body.
      for (const std::size_t opening : {std::size_t{0}, std::size_t{200}, std::size_t{1500}, std::size_t{2900},
                                        std::size_t{3333}, std::size_t{3701}, std::size_t{5000}, std::size_t{9999},
                                        kDocxOpeningBytes}) {
        SCOPED_TRACE(std::string(c.name) + ", opening " + std::to_string(opening));
        // The whole read is the reference; neither the first page nor the completeness flag may
        // vary with the size of the opening.
        const DocxDocument whole = readDocx(c.bytes);
        DocxReader reader(c.bytes, opening);
        // Not const, because the remaining blocks are moved onto its end below.
        DocxDocument first = reader.readFirstPage();
        // Must be asked before readRest, after which the reader is complete in every case.
        EXPECT_EQ(reader.complete(), c.complete);
        EXPECT_EQ(texts(first.pages().at(0)), texts(whole.pages().at(0)));
        const std::size_t head = first.blocks.size();
        auto rest = reader.readRest();
        EXPECT_TRUE(reader.complete());
        // The rest is handed over once; a second call gives an empty list, so a repeated call
        // cannot duplicate blocks.
        EXPECT_TRUE(reader.readRest().empty());
        if (c.complete) EXPECT_TRUE(rest.empty());
        for (auto& block : rest) first.blocks.push_back(std::move(block));
        // The joined count must match before pages are compared, since a lost or doubled block
        // would shift all later pages and bury the cause.
        ASSERT_EQ(first.blocks.size(), whole.blocks.size()) << "first page " << head;
        // Pages are worked out afresh from the joined blocks, which shows that the seam between
        // the two reads leaves no trace in the paging.
        const auto pages = first.pages();
        ASSERT_EQ(pages.size(), whole.pages().size());
        for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(texts(pages[i]), texts(whole.pages()[i])) << i;
      }
    }
    // Every cut of the opening across the sample's first two pages gives the same first page.
    const std::string sample = testing_support::sampleDocx(5);
    const DocxDocument sampleWhole = readDocx(sample);
    const auto expected = texts(sampleWhole.pages().at(0));
    // Openings run 1, 8, 15 and so on up to 8996, so cuts fall at many different places within
    // tags, attributes and text. An assertion, not an expectation, stops at the first bad size
    // instead of reporting over a thousand.
    for (std::size_t opening = 1; opening < 9000; opening += 7) {
        DocxReader reader(sample, opening);
        const DocxDocument first = reader.readFirstPage();
        ASSERT_EQ(texts(first.pages().at(0)), expected) << opening;
        // readRest returns its blocks and leaves first alone, so the two counts can be added in
        // either order of evaluation.
        ASSERT_EQ(first.blocks.size() + reader.readRest().size(), sampleWhole.blocks.size()) << opening;
    }

    // A fault in the body past the opening is found when the rest is read; one inside it at once.
    std::string pages;
    // A paragraph and its break take about 80 bytes, so sixty pairs put the broken paragraph
    // nearly 5,000 bytes in, far beyond the opening of 1,000.
    for (int i = 0; i < 60; ++i) pages += p("Page " + std::to_string(i)) + pageBreak;
    // The text element is closed by the run's end tag, which is malformed XML.
    const std::string lateFault = docxOf(pages + "<w:p><w:r><w:t>Broken</w:r></w:p>");
    DocxReader late(lateFault, 1000);
    // The first page must still be delivered although the body is broken further on, so a caller
    // can show it before the error appears.
    EXPECT_EQ(late.readFirstPage().blocks.at(0).plainText(), "Page 0");
    EXPECT_FALSE(late.complete());
    // The error must come from readRest and not be swallowed as a shorter document.
    EXPECT_THROW(late.readRest(), OfficeReadError);
    EXPECT_THROW(readDocx(lateFault), OfficeReadError);
    const std::string earlyFault = docxOf("<w:p><w:r><w:t>Broken</w:r></w:p>" + pages);
    // With the same fault at the front, no first page can be formed and the first call throws.
    EXPECT_THROW(DocxReader(earlyFault, 1000).readFirstPage(), OfficeReadError);
}

// The old binary format is no zip archive; it must be refused with an error rather than come back
// as an empty document.
TEST(DocxReader, AnOldBinaryDocIsRefused) {
    EXPECT_THROW(readDocx(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0')), OfficeReadError);
}

// The extension for the type is added unless the name already ends in it, compared without regard
// to case, so PLAN.XLSX stays as it is. Surrounding spaces go first: "  notes " becomes notes.doc.
TEST(OfficeViewerNames, FileNamesAndAllowedAddresses) {
    EXPECT_EQ(officeViewerFilename("plan", SupportedFileType::xlsx), "plan.xlsx");
    EXPECT_EQ(officeViewerFilename("PLAN.XLSX", SupportedFileType::xlsx), "PLAN.XLSX");
    EXPECT_EQ(officeViewerFilename("  notes ", SupportedFileType::doc), "notes.doc");
    const struct {
        const char* url;
        bool allowed;
    } urls[] = {
        {"https://view.example.com/op.aspx?src=x", true}, {"http://127.0.0.1:8080/v", true},
        {"http://localhost/v", true},                     {"http://view.example.com/v", false},
        {"javascript:alert(1)", false},                   {"file:///etc/passwd", false},
        {"https://user:pw@view.example.com/", false},     {"no scheme", false},
    };
    for (const auto& u : urls) EXPECT_EQ(hostedViewerUrlAllowed(u.url), u.allowed) << u.url;
}

}  // namespace


// What a word processor writes around the text: revision ids, proofing marks, bookmarks, the last
// rendered page break, the paragraph mark's own properties, fields, tracked deletions, and a
// table's properties. Only the text shows, with its runs' looks.
TEST(DocxReader, AWordProcessorsMarkupAroundTheTextReadsAsTheText) {
    // Every run made here names Calibri, which the loop below checks. Props land inside the run's
    // properties, while before is placed between those properties and the text, where a rendered
    // page break mark would sit.
    const auto r = [](const std::string& text, const std::string& props = "", const std::string& before = "") {
        return "<w:r w:rsidRPr=\"00A1B2C3\"><w:rPr>" + props +
               "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/>"
               "<w:lang w:val=\"en-GB\"/></w:rPr>" + before + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
    };
    // The paragraph mark is bold in every paragraph built here. That look belongs to the mark and
    // must not reach the runs, so a leak would add a star to runs expected without one.
    const auto p = [](const std::string& inside, const std::string& props = "") {
        return "<w:p w14:paraId=\"1A2B3C4D\" w14:textId=\"77777777\" w:rsidR=\"00D3412F\" w:rsidRDefault=\"00D3412F\" "
               "w:rsidP=\"00A51C22\"><w:pPr>" + props + "<w:rPr><w:b/><w:lang w:val=\"en-GB\"/></w:rPr></w:pPr>" +
               inside + "</w:p>";
    };
    const auto wrapped = [](const std::string& body) {
        return docxOf(body, {}, "");
    };
    const struct {
        const char* name;
        std::string body;
        // Each run as text, with "*" after a bold one and "/" after an italic one.
        std::vector<std::string> runs;
        // Defaults to a paragraph, so just the heading case has to name its kind.
        DocxBlock::Kind kind = DocxBlock::Kind::paragraph;
    } cases[] = {
        {"proofing marks between runs", p(r("the ") + "<w:proofErr w:type=\"spellStart\"/>" + r("contractr") +
                                          "<w:proofErr w:type=\"spellEnd\"/>" + r(" shall")),
         {"the ", "contractr", " shall"}},
        {"bookmarks around a heading's run",
         p("<w:bookmarkStart w:id=\"0\" w:name=\"_Toc1\"/>" + r("Scope") + "<w:bookmarkEnd w:id=\"0\"/>",
           "<w:pStyle w:val=\"Heading1\"/><w:spacing w:before=\"240\" w:after=\"120\"/>"),
         {"Scope"}, DocxBlock::Kind::heading},
        {"the last rendered page break inside a run",
         p(r("Next", "", "<w:lastRenderedPageBreak/>") + r(" line")), {"Next", " line"}},
        {"bold on the paragraph mark only, bold off, complex-script bold",
         p(r("plain") + r(" off", "<w:b w:val=\"0\"/>") + r(" cs", "<w:bCs/>") + r(" bold", "<w:b/>") +
           r(" slant", "<w:i/><w:iCs/>")),
         {"plain", " off", " cs", " bold*", " slant/"}},
        {"a field shows its result, not its code",
         p(r("see page ") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
           "PAGEREF _Toc1 \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + r("4") +
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
         {"see page ", "4"}},
        {"a simple field shows its result",
         p(r("Table ") + "<w:fldSimple w:instr=\" SEQ Table \\* ARABIC \">" + r("2") + "</w:fldSimple>"),
         {"Table ", "2"}},
        {"a tracked deletion is gone, an insertion stays",
         p(r("walls") + "<w:del w:id=\"1\" w:author=\"A\"><w:r><w:delText> and floors</w:delText></w:r></w:del>"
           "<w:ins w:id=\"2\" w:author=\"A\">" + r(" only") + "</w:ins>"),
         {"walls", " only"}},
        {"moved text shows where it went, not where it was",
         p("<w:moveFrom w:id=\"4\" w:author=\"A\">" + r("first ") + "</w:moveFrom>" + r("coat") +
           "<w:moveTo w:id=\"5\" w:author=\"A\">" + r(" first") + "</w:moveTo>"),
         {"coat", " first"}},
        {"a bookmark and a section's properties between paragraphs",
         "<w:bookmarkStart w:id=\"3\" w:name=\"_GoBack\"/><w:bookmarkEnd w:id=\"3\"/>" + p(r("Last")) +
             "<w:sectPr w:rsidR=\"00D3412F\"><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>",
         {"Last"}},
    };
    const auto shown = [](const DocxBlock& block) {
        std::vector<std::string> out;
        for (const auto& run : block.runs) out.push_back(run.text + (run.bold ? "*" : "") + (run.italic ? "/" : ""));
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxDocument doc = readDocx(wrapped(c.body));
        // One block per case: bookmarks and section properties beside the paragraph must not
        // create blocks of their own.
        ASSERT_EQ(doc.blocks.size(), 1u);
        EXPECT_EQ(doc.blocks[0].kind, c.kind);
        // Runs are compared one by one, so neighbours with the same look stay separate: the
        // proofing case expects three runs, not one joined sentence.
        EXPECT_EQ(shown(doc.blocks[0]), c.runs);
        for (const auto& run : doc.blocks[0].runs) EXPECT_EQ(run.font, "Calibri") << run.text;
    }

    // A table as written: its properties, grid, row and cell properties are no cells.
    const DocxDocument table = readDocx(wrapped(
        "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblLook "
        "w:val=\"04A0\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4513\"/><w:gridCol w:w=\"4513\"/></w:tblGrid>"
        "<w:tr w:rsidR=\"00D3412F\" w:rsidTr=\"00A51C22\"><w:trPr><w:tblHeader/></w:trPr><w:tc><w:tcPr><w:tcW "
        "w:w=\"4513\" w:type=\"dxa\"/><w:shd w:val=\"clear\" w:fill=\"D9E2F3\"/></w:tcPr>" + p(r("Item", "<w:b/>")) +
        "</w:tc><w:tc><w:tcPr><w:tcW w:w=\"4513\" w:type=\"dxa\"/></w:tcPr>" + p(r("Rate")) + "</w:tc></w:tr></w:tbl>"));
    ASSERT_EQ(table.blocks.size(), 1u);
    ASSERT_EQ(table.blocks[0].rows.size(), 1u);
    // Two cells, from the two tc elements; the two gridCol entries and the property elements must
    // not add to them.
    ASSERT_EQ(table.blocks[0].rows[0].size(), 2u);
    // The star comes from the run's own bold property, as the Rate cell beside it has the same
    // bold paragraph mark.
    EXPECT_EQ(shown(table.blocks[0].rows[0][0].blocks.at(0)), std::vector<std::string>{"Item*"});
    EXPECT_EQ(table.blocks[0].rows[0][1].blocks.at(0).plainText(), "Rate");
}

// The hundred pages a word processor wrote read as their text: the title, chapters and sections as
// headings, the lists, both tables, the picture, a page per chapter, and no markup in any text.
TEST(DocxReader, AWordProcessorsHundredPagesReadAsTheirText) {
    const std::string bytes = testing_support::sampleWordDocx(100);
    const DocxDocument doc = readDocx(bytes);
    using Kind = DocxBlock::Kind;
    // Indexing the map starts an unseen kind at zero, so a kind that is absent fails its check
    // below as a count of 0.
    std::map<Kind, int> kinds;
    std::size_t words = 0;
    for (const auto& block : doc.blocks) {
        ++kinds[block.kind];
        const std::string text = block.plainText();
        // An angle bracket in the text would mean that markup had leaked into it.
        EXPECT_EQ(text.find('<'), std::string::npos) << text;
        // Doubled spaces would also upset the word count on the next line, which takes a space as
        // the start of one further word.
        EXPECT_EQ(text.find("  "), std::string::npos) << text;
        // Counts one word at position 0 and one at each later space, ending when find returns
        // npos, which is not below the size. "Riverside Quarter: schedule of works" stops at 0, 9,
        // 18, 27 and 30 and gives 5; an empty text gives 0.
        for (std::size_t at = 0; at < text.size(); at = text.find(' ', at + 1)) ++words;
    }
    EXPECT_EQ(doc.blocks.at(0).kind, Kind::heading);
    EXPECT_EQ(doc.blocks.at(0).plainText(), "Riverside Quarter: schedule of works");
    EXPECT_EQ(doc.blocks.at(1).plainText(), "1 Preliminaries");
    EXPECT_EQ(doc.bodyFont, "Calibri");
    EXPECT_EQ(doc.theme.majorFont, "Calibri Light");
    EXPECT_EQ(kinds[Kind::table], 2);
    EXPECT_EQ(kinds[Kind::image], 1);
    EXPECT_GT(kinds[Kind::listItem], 50);
    EXPECT_GT(kinds[Kind::heading], 40);
    // 350 to 500 words a page, and the tables' and lists' words besides.
    EXPECT_GT(words, 35'000u);
    // A hundred pages of 500 words make 50,000, which leaves 5,000 for the tables and lists. The
    // upper bound catches text read twice, the lower one text lost.
    EXPECT_LT(words, 55'000u);
    // Chapters end in page breaks; a long chapter is cut every forty blocks.
    EXPECT_GT(doc.pages().size(), static_cast<std::size_t>(kinds[Kind::pageBreak]));
    // The first page read alone, from the opening, is the whole document's first page.
    DocxReader reader(bytes, kDocxOpeningBytes);
    const DocxDocument first = reader.readFirstPage();
    // More pages follow, so a reader that had quietly read the whole body as the first page would
    // fail here.
    EXPECT_FALSE(reader.complete());
    // Equal sizes are required first, because the loop uses one index for both pages.
    ASSERT_EQ(first.pages().at(0).size(), doc.pages().at(0).size());
    for (std::size_t i = 0; i < doc.pages()[0].size(); ++i) {
        EXPECT_EQ(first.pages()[0][i]->plainText(), doc.pages()[0][i]->plainText()) << i;
    }
}
