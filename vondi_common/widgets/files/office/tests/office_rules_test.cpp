// The display-free rules of the office previews: the viewer list, the names
// viewers are asked under, where a viewer frame may go, and embedded fonts.
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/files/office/docx_font_loader.h"
#include "vondi_common/widgets/files/office/office_readers.h"
#include "vondi_common/widgets/files/office/office_viewers.h"
#include "vondi_common/widgets/files/office/tests/office_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace vondi;

// Eleven entries go in and three come out: the first, the fifth and the ninth. An entry that is
// not an object, lacks a member, names an unknown provider or has an address without a scheme is
// dropped on its own and leaves its neighbours in place. Provider names match exactly, so
// "microsoft" and "Microsoft" are both unknown.
TEST(OfficeViewerList, ReadsKnownProvidersInOrder) {
    const Json reply = Json::parse(R"([
        {"provider": "m365", "url": "https://view.officeapps.live.com/op/view.aspx?src=a"},
        {"provider": "microsoft", "url": "https://view.officeapps.live.com/b"},
        {"provider": "Microsoft", "url": "https://view.officeapps.live.com/c"},
        {"provider": "google", "url": "docs.google.com/viewer?url=x"},
        {"provider": "google", "url": "https://docs.google.com/gview?url=y"},
        "not an object", 7, null,
        {"provider": "m365", "url": "https://view.officeapps.live.com/op/view.aspx?src=a"},
        {"provider": "google"},
        {"url": "https://docs.google.com/z"}
    ])");
    const auto viewers = OfficeViewer::listFromJson(reply);
    ASSERT_EQ(viewers.size(), 3u) << "only m365 names Microsoft; addresses need a scheme; duplicates stay";
    EXPECT_EQ(viewers[0].provider, OfficeViewerProvider::microsoft);
    EXPECT_EQ(viewers[0].label(), "Microsoft");
    EXPECT_EQ(viewers[1].provider, OfficeViewerProvider::google);
    EXPECT_EQ(viewers[1].url, "https://docs.google.com/gview?url=y");
    EXPECT_EQ(viewers[2].url, viewers[0].url);

    // A reply that parses but is not an array counts as no viewers and does not throw, even an
    // object that holds a list inside it.
    for (const char* notAList : {R"({"viewers": []})", "null", R"("m365")", "3"}) {
        EXPECT_TRUE(OfficeViewer::listFromJson(Json::parse(notAList)).empty()) << notAList;
    }
    // A member of another kind fails the whole list, even after good entries.
    for (const char* bad : {R"([{"provider": "m365", "url": "https://a.test/"}, {"provider": "m365", "url": 5}])",
                            R"([{"provider": ["m365"], "url": "https://a.test/"}])",
                            R"([{"provider": "google", "url": {"href": "https://a.test/"}}])"}) {
        // A missing member only drops its entry, but a member that is present with the wrong kind
        // throws. A caller therefore needs a path for the exception as well as one for the empty
        // list.
        EXPECT_THROW(OfficeViewer::listFromJson(Json::parse(bad)), TypeError) << bad;
    }
}

// The name is trimmed, then the type's extension is added unless the name already ends in it,
// whatever the case. The whole extension is compared: " Plan.xls " sent as xlsx loses its spaces
// and becomes "Plan.xls.xlsx", because ".xls" is not ".xlsx", and "Old.docx" sent as doc gets
// ".doc" after it.
TEST(OfficeViewerList, FileNamesTakeTheTypesExtension) {
    const struct {
        const char* name;
        SupportedFileType type;
        const char* sent;
    } cases[] = {
        {"Quote.DOCX", SupportedFileType::docx, "Quote.DOCX"},
        {"Quote", SupportedFileType::docx, "Quote.docx"},
        {" Plan.xls ", SupportedFileType::xlsx, "Plan.xls.xlsx"},
        {"Old.doc", SupportedFileType::doc, "Old.doc"},
        {"Old.docx", SupportedFileType::doc, "Old.docx.doc"},
    };
    for (const auto& c : cases) EXPECT_EQ(officeViewerFilename(c.name, c.type), c.sent) << c.name;
}

// A navigation with neither a link nor a gesture stays in the frame whatever its address. With one
// of them, it stays when the host is a viewer's or when the address is empty, about, blob or data.
// Hosts match without regard to case, as a whole name or after a dot: "docs.google.com" passes,
// while "notgoogle.com" and "google.com.evil.example" do not.
TEST(OfficeViewerNavigation, OnlyLinksAndGesturesLeaveTheFrame) {
    const struct {
        const char* url;
        bool link;
        bool gesture;
        bool keep;
    } cases[] = {
        {"https://outside.example/page", true, false, false},
        {"https://outside.example/page", false, true, false},
        {"https://outside.example/page", false, false, true},  // a redirect or the viewer's script
        {"mailto:someone@example.com", true, true, false},
        {"mailto:someone@example.com", false, false, true},
        {"https://view.officeapps.live.com/op/view.aspx", true, true, true},
        {"https://word-edit.officeapps.live.com/x", true, false, true},
        {"https://docs.google.com/viewer", true, false, true},
        {"https://lh3.googleusercontent.com/a", true, false, true},
        {"https://GOOGLE.com/", true, false, true},
        {"https://notgoogle.com/", true, false, false},
        {"https://google.com.evil.example/", true, false, false},
        {"http://docs.google.com/", true, false, true},
        {"about:blank", true, true, true},
        {"blob:https://docs.google.com/123", true, false, true},
        {"data:text/plain,hi", true, false, true},
        {"", true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(officeViewerKeepsNavigation(c.url, c.link, c.gesture), c.keep)
            << c.url << " link=" << c.link << " gesture=" << c.gesture;
    }
    // The same address is asked before and after its host is registered, so the change in the
    // answer can come only from the extra list. The host is registered without a port and still
    // matches an address that has one.
    EXPECT_FALSE(officeViewerKeepsNavigation("http://127.0.0.1:9/viewer", true, true));
    setExtraOfficeViewerHostsForTesting({"127.0.0.1"});
    EXPECT_TRUE(officeViewerKeepsNavigation("http://127.0.0.1:9/viewer", true, true));
    // The extra hosts outlive this test because they are set through a free function, so they are
    // cleared here; otherwise later tests in the process would accept the loopback host too.
    setExtraOfficeViewerHostsForTesting({});
}

TEST(DocxFonts, KeysDeobfuscationAndTheFontCheck) {
    const std::string guid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    // The key is the GUID's sixteen hex pairs read from the end: the last pair, F0, becomes byte 0
    // and the first pair, 0F, becomes byte 15.
    const auto key = docxFontKey(guid);
    ASSERT_TRUE(key);
    // The last hex pair is the first key byte.
    EXPECT_EQ((*key)[0], 0xF0);
    EXPECT_EQ((*key)[15], 0x0F);
    EXPECT_EQ(docxFontKey("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"), key) << "braces are optional";
    // In order: nothing at all, braces alone, thirty digits in place of thirty-two, a letter that
    // is not hex, and the right number of digits and dashes with the dashes in the wrong places.
    // Counting digits alone would let the last one through.
    for (const char* bad : {"", "{}", "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1}", "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1FG}",
                            "{0F1E2D3C4B5A-6978-8796-A5B4C3D2E1F0-}"}) {
        EXPECT_FALSE(docxFontKey(bad)) << bad;
    }

    // The length is given because the text starts with a zero byte and would otherwise end there.
    // The result is 56 bytes: a header that announces one table, then filler, with room for the
    // 12-byte header and one 16-byte table record.
    std::string font("\x00\x01\x00\x00\x00\x01", 6);
    font += std::string(10, '\0') + std::string(40, 'x');
    const std::string stored = office_testing::obfuscatedFont(font, guid);
    EXPECT_NE(stored.substr(0, 32), font.substr(0, 32));
    EXPECT_EQ(stored.substr(32), font.substr(32)) << "only the first 32 bytes are obfuscated";
    EXPECT_EQ(deobfuscateDocxFont(stored, guid), font);
    // With 31 bytes the masked part is incomplete, so there is no result at all rather than a
    // partly restored font.
    EXPECT_FALSE(deobfuscateDocxFont(stored.substr(0, 31), guid));
    EXPECT_FALSE(deobfuscateDocxFont(stored, "not a guid"));

    EXPECT_EQ(sfntFontExtension(font), ".ttf");
    std::string otf = font;
    otf.replace(0, 4, "OTTO");
    EXPECT_EQ(sfntFontExtension(otf), ".otf");
    std::string woff = font;
    woff.replace(0, 4, "wOFF");
    EXPECT_FALSE(sfntFontExtension(woff)) << "TrueType and OpenType only";
    std::string noTables = font;
    noTables[5] = '\0';
    EXPECT_FALSE(sfntFontExtension(noTables));
    std::string tooManyTables = font;
    // Bytes 4 and 5 hold the table count, high byte first, so this makes it 0x7F01, or 32513
    // tables. Their directory would need 12 + 32513 * 16 = 520220 bytes, and the font has 56.
    tooManyTables[4] = '\x7F';
    EXPECT_FALSE(sfntFontExtension(tooManyTables)) << "the table directory must fit";
    // One byte over the cap with a header that passes above, so the size alone is what turns it
    // away.
    std::string huge(kMaxEmbeddedFontBytes + 1, '\0');
    huge.replace(0, 6, font.substr(0, 6));
    EXPECT_FALSE(sfntFontExtension(huge)) << "above the size cap";
}

TEST(DocxFonts, TheReaderFindsEmbeddedFontsThemeAndRunFaces) {
    const std::string guid = "{11111111-2222-3333-4444-555555555555}";
    const auto document = readDocx(office_testing::docxWithFont("Some Face", "stored bytes", guid));
    ASSERT_EQ(document.fonts.size(), 1u);
    EXPECT_EQ(document.fonts[0].family, "Some Face");
    EXPECT_EQ(document.fonts[0].style, "regular");
    EXPECT_EQ(document.fonts[0].fontKey, guid);
    // The reader hands the font over as the archive holds it, with its key beside it; undoing the
    // mask is left to the code that registers the font.
    EXPECT_EQ(*document.fonts[0].data, "stored bytes");
    EXPECT_EQ(document.theme.majorFont, "Major Face");
    EXPECT_EQ(document.bodyFont, "Minor Face") << "without document defaults the theme's minor font";
    ASSERT_FALSE(document.blocks.empty());
    ASSERT_FALSE(document.blocks[0].runs.empty());
    EXPECT_EQ(document.blocks[0].runs[0].font, "Some Face");
}

// The column count comes from the longest row, not the first: two cells, then five, give five.
// Reading a cell the short row does not have yields an empty text.
TEST(SpreadsheetRows, CsvIsOneSheetAndEmptyRowsStay) {
    const auto csv = readCsv("a,b\r\n1,2,3,4,5\r\n");
    ASSERT_EQ(csv.sheets.size(), 1u);
    EXPECT_EQ(csv.sheets[0].name, "Sheet 1");
    EXPECT_EQ(csv.sheets[0].columnCount, 5u);
    EXPECT_EQ(csv.sheets[0].cell(0, 4), "") << "a short row reads as padded";

    // A sheet is empty when it has no rows, which differs from having no columns: "Blank" has two
    // rows and a column count of 0, and "None" has no rows.
    const auto blank = readXlsx(office_testing::xlsxOf({{"Blank", office_testing::sheetXml("<row r=\"1\"/><row r=\"2\"/>")},
                                                        {"None", office_testing::sheetXml("")}}));
    ASSERT_EQ(blank.sheets.size(), 2u);
    EXPECT_FALSE(blank.sheets[0].empty()) << "rows without cells are rows";
    EXPECT_EQ(blank.sheets[0].columnCount, 0u);
    EXPECT_TRUE(blank.sheets[1].empty());
}

}  // namespace
