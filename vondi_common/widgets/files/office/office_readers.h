#pragma once

// Readers of spreadsheets (CSV, XLSX, XLS) and word-processing documents
// (DOCX) into plain models, free of any widget: they run on a worker, and
// the fuzz target and the benches call them as they are. Archives are
// untrusted: entries, totals and sheets above the caps are refused.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

inline constexpr std::uint64_t kMaxArchiveEntryBytes = 256ull << 20;
inline constexpr std::uint64_t kMaxArchiveTotalBytes = 1ull << 30;
inline constexpr std::uint64_t kMaxSheetCells = 10'000'000;

class OfficeReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SheetTable {
    std::string name;
    // Rows of cell texts; a row holds cells up to its last filled one.
    std::vector<std::vector<std::string>> rows;
    std::size_t columnCount = 0;

    // No rows at all; rows that hold no cells are not empty, they show nothing.
    bool empty() const { return rows.empty(); }
    // "" outside the filled cells.
    const std::string& cell(std::size_t row, std::size_t column) const;
};

struct Workbook {
    std::vector<SheetTable> sheets;
    std::vector<std::string> sheetNames() const;
};

// Quoted fields ("" for a quote, commas and line breaks inside), CRLF, LF or
// CR line ends, a leading byte-order mark dropped, malformed UTF-8 as U+FFFD.
Workbook readCsv(std::string_view bytes, std::string sheetName = "Sheet 1");
// Shared strings, inline strings and formulas' cached values, as plain text;
// a shared-string index out of range gives an empty cell.
Workbook readXlsx(std::string_view bytes);
// Through freexl, from a file in a private directory removed after reading.
Workbook readXls(std::string_view bytes);

// The entries of a zip archive, each read whole under the caps.
class ZipArchive {
public:
    explicit ZipArchive(std::string_view bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool has(const std::string& name) const;
    // Throws OfficeReadError when missing.
    std::string read(const std::string& name) const;
    // Up to limit bytes from the entry's start; whole when it is no longer.
    std::string read(const std::string& name, std::size_t limit) const;

    // An entry inflated a piece at a time, each piece going on where the last ended, under the
    // entry cap. It reads from the archive, which must outlive it.
    class Stream {
    public:
        // Throws OfficeReadError when missing.
        Stream(const ZipArchive& zip, const std::string& name);
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        // Appends up to bytes more of the entry to out.
        void readInto(std::string& out, std::size_t bytes);
        // The entry's end has been reached (its check passed).
        bool ended() const { return ended_; }
        // Bytes inflated so far.
        std::size_t consumed() const { return consumed_; }

    private:
        struct File;
        std::unique_ptr<File> file_;
        std::string name_;
        std::size_t consumed_ = 0;
        bool ended_ = false;
    };

private:
    struct State;
    std::unique_ptr<State> state_;
};

struct DocxRun {
    std::string text;
    // The run's own font family; empty for the document's.
    std::string font;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
};

struct DocxBlock;

struct DocxTableCell {
    std::vector<DocxBlock> blocks;
};

struct DocxBlock {
    enum class Kind { paragraph, heading, listItem, table, image, pageBreak };
    Kind kind = Kind::paragraph;
    // Heading 1-6; list nesting from 0.
    int level = 0;
    bool numbered = false;
    std::vector<DocxRun> runs;
    std::vector<std::vector<DocxTableCell>> rows;
    // PNG or JPEG bytes of an embedded picture.
    std::shared_ptr<const std::string> image;

    std::string plainText() const;
};

// A font the document carries, as stored: obfuscated with its key.
struct DocxEmbeddedFont {
    std::string family;
    // "regular", "bold", "italic" or "boldItalic".
    std::string style;
    // The "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" the bytes are obfuscated with.
    std::string fontKey;
    std::shared_ptr<const std::string> data;
};

// The document's theme fonts: headings in the major, body text in the minor.
struct DocxTheme {
    std::string majorFont;
    std::string minorFont;
};

struct DocxDocument {
    std::vector<DocxBlock> blocks;
    DocxTheme theme;
    // The body text's family: the document defaults', else the theme's minor font.
    std::string bodyFont;
    std::vector<DocxEmbeddedFont> fonts;
    // The blocks split into pages: at page breaks, and every kMaxBlocksPerPage otherwise.
    std::vector<std::vector<const DocxBlock*>> pages() const;
    static constexpr std::size_t kMaxBlocksPerPage = 40;
};

// Embedded fonts are read as stored; docx_font_loader registers them.
inline constexpr std::size_t kMaxEmbeddedFonts = 32;
DocxDocument readDocx(std::string_view bytes);

// The body's XML inflated for a short first page; grown while the page is not whole.
inline constexpr std::size_t kDocxOpeningBytes = 16 << 10;

// A document read in two steps, so its first page can show while the rest is
// read. It reads from the bytes it is given, which must outlive it.
class DocxReader {
public:
    // The archive's parts; throws OfficeReadError. With openingBytes the body's
    // XML is inflated that much at first and, each time it does not yet hold the
    // whole first page, grown to what the blocks read so far say the page takes
    // (two to eight times as much); the rest is inflated after it,
    // going on where the first page's read stopped. Without, the body is read whole.
    explicit DocxReader(std::string_view bytes, std::size_t openingBytes = 0);
    ~DocxReader();
    DocxReader(const DocxReader&) = delete;
    DocxReader& operator=(const DocxReader&) = delete;

    // The document with its blocks up to the end of its first page (a few of
    // the next page's may come with them), or all of them when complete().
    DocxDocument readFirstPage();
    bool complete() const;
    // The blocks after those read so far, in order.
    std::vector<DocxBlock> readRest();

private:
    struct State;
    // Inflates what is left of the body and parses it whole.
    void parseWhole();
    // Whether the body's XML inflated so far holds the whole first page.
    bool readFirstPageFromOpening(DocxDocument& document);
    std::unique_ptr<State> state_;
};

}  // namespace vondi
