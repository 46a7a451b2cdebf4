/*
 * Turns the bytes of CSV, XLSX, XLS and DOCX files into plain tables and blocks that a viewer can
 * draw, throwing OfficeReadError for input it cannot read or that passes a size cap. The two zip
 * formats go through ZipArchive, which lists the entries and inflates one at a time through a
 * Stream, and then through pugixml by local element names. The spreadsheet readers fill a
 * SheetTable cell by cell and end with trim. The DOCX side first collects what its paragraphs
 * refer to (relationships, numbering, theme) in a context, then walks the body. DocxReader does
 * that walk in two steps, readFirstPage and then readRest, so a first page can be shown before the
 * whole body is parsed.
 */
#include "vondi_common/widgets/files/office/office_readers.h"

#include <freexl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>

namespace vondi {

namespace {

// SheetTable::cell returns a reference, so what it gives for a position outside the table has to
// be an object that outlives the call.
const std::string kEmpty;

// Bytes that are no valid UTF-8 become U+FFFD, NUL bytes among them, so building the string from
// the C pointer does not cut the text short. GLib allocates the result, hence the g_free.
std::string validUtf8(std::string_view bytes) {
    gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

// The text as it is when it is valid already (most cells), without a copy.
std::string validatedUtf8(std::string&& text) {
    // The explicit length makes GLib refuse an embedded NUL as well, so such text takes the
    // repairing path below.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::move(text);
    return validUtf8(std::string_view(text));
}

// Dividing the cap instead of multiplying rows by columns keeps huge numbers from overflowing.
// With 1048576 rows the quotient 10000000 / 1048576 is 9, so 9 columns pass and 10 throw. Zero
// rows pass with any column count, which also avoids the division by zero.
void checkSheetSize(std::uint64_t rows, std::uint64_t columns) {
    if (rows != 0 && columns > kMaxSheetCells / rows) throw OfficeReadError("Sheet exceeds 10000000 cells");
}

// Puts text at a zero-based position and grows the table to reach it; rows in between stay empty
// and other rows keep their own width. A second text for the same position replaces the first.
void setCell(SheetTable& sheet, std::size_t row, std::size_t column, std::string text) {
    // Has to come before the resizes: a single cell far down and far right would otherwise
    // allocate everything up to it before the cap is noticed.
    checkSheetSize(row + 1, column + 1);
    if (sheet.rows.size() <= row) sheet.rows.resize(row + 1);
    auto& cells = sheet.rows[row];
    // Rows are mostly as wide as the widest so far: one allocation each rather than a doubling series.
    if (cells.capacity() == 0) cells.reserve(std::max(sheet.columnCount, column + 1));
    if (cells.size() <= column) cells.resize(column + 1);
    cells[column] = std::move(text);
    sheet.columnCount = std::max(sheet.columnCount, column + 1);
}

// Trailing rows and cells that hold nothing are dropped.
void trim(SheetTable& sheet) {
    // Cells go first, since a row counts as filled below only if something is left in it. A sheet
    // of two rows ",," becomes two empty rows, which stay, with columnCount 0.
    for (auto& row : sheet.rows) {
        while (!row.empty() && row.back().empty()) row.pop_back();
    }
    // Rows that are all empty stay: such a sheet shows nothing, one without rows says so.
    const bool anyFilled = std::any_of(sheet.rows.begin(), sheet.rows.end(), [](const auto& row) { return !row.empty(); });
    while (anyFilled && sheet.rows.back().empty()) sheet.rows.pop_back();
    // Computed anew because the widest row may just have lost its trailing cells. Rows remain of
    // unequal length, which SheetTable::cell allows for.
    sheet.columnCount = 0;
    for (const auto& row : sheet.rows) sheet.columnCount = std::max(sheet.columnCount, row.size());
}

// A part parsed in its own text, which it keeps: a sheet's tens of megabytes
// are not copied again for the parser. Made in place and never moved, as the
// document points into the text.
struct XmlPart : pugi::xml_document {
    // The text is moved into the member before the parse, so the tree points into memory this
    // object owns. Parsing in place writes into that buffer, so it no longer holds the original
    // XML afterwards. Empty input fails here too, as it has no document element.
    XmlPart(std::string bytes, const char* what) : text(std::move(bytes)) {
        const auto result = load_buffer_inplace(text.data(), text.size(), pugi::parse_default);
        if (!result) throw OfficeReadError(std::string("Malformed ") + what + ": " + result.description());
    }
    // A copied or moved std::string may keep its characters at another address, above all a short
    // one, and the nodes would still point to the old place.
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;
    std::string text;
};

// Works although XmlPart cannot be copied or moved: the returned temporary is built directly in
// the caller's variable. Keep it a single return expression; a named local would not compile.
XmlPart parseXml(std::string text, const char* what) { return XmlPart(std::move(text), what); }

// Local name without its namespace prefix.
std::string_view local(const pugi::xml_node& node) {
    std::string_view name = node.name();
    // "w:p" gives "p" and a name without a colon is returned whole, so documents may bind any
    // prefix to a namespace. The view points into the document and lasts no longer than it does.
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Finds the first direct child element with this local name. With no match it gives a null node,
// on which pugixml lookups give null again, so calls can be nested without a check at each step.
pugi::xml_node child(const pugi::xml_node& node, std::string_view name) {
    for (auto c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && local(c) == name) return c;
    }
    return {};
}

// The same lookup for attributes: "id" finds "r:id" but not "sheetId", as the whole local name has
// to match. A missing attribute reads as an empty string through value().
pugi::xml_attribute attribute(const pugi::xml_node& node, std::string_view name) {
    for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
        std::string_view n = a.name();
        const auto colon = n.find(':');
        if ((colon == std::string_view::npos ? n : n.substr(colon + 1)) == name) return a;
    }
    return {};
}

// Every text of "t" elements below node, in order (runs of rich text, no phonetic runs).
void collectText(const pugi::xml_node& node, std::string& out) {
    for (auto c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const auto name = local(c);
        // A "t" adds its text and is not descended into. Two runs holding "Ab" and "c" give "Abc",
        // with nothing put between them.
        if (name == "t") {
            out += c.text().get();
        } else if (name != "rPh") {
            // Other elements, such as the run around a "t", are only containers to look through;
            // skipping "rPh" keeps the reading aid out of the cell's text.
            collectText(c, out);
        }
    }
}

// "B12" as (row 11, column 1); none when it is no cell reference.
std::optional<std::pair<std::size_t, std::size_t>> cellReference(std::string_view ref) {
    std::size_t i = 0;
    std::uint64_t column = 0;
    while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) {
        // Letters are digits of base 26 running from 1 to 26, with no zero: "AA" is 1 * 26 + 1 =
        // 27, so column 26 counted from zero, and "XFD" is 16384, the last one let through.
        column = column * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        // Tested inside the loop, so a long run of letters stops here before the number can
        // overflow; the row check below does the same for digits.
        if (column > 16384) return std::nullopt;
        ++i;
    }
    std::uint64_t row = 0;
    const std::size_t digits = i;
    while (i < ref.size() && std::isdigit(static_cast<unsigned char>(ref[i]))) {
        row = row * 10 + (ref[i] - '0');
        if (row > 1048576) return std::nullopt;
        ++i;
    }
    // Both halves must be there and nothing may follow: "B", "12", "B0" and "B12x" are all
    // refused.
    if (column == 0 || row == 0 || i == digits || i != ref.size()) return std::nullopt;
    return std::make_pair(static_cast<std::size_t>(row - 1), static_cast<std::size_t>(column - 1));
}

// A part's path from its relationship target, relative to the folder of the part that names it.
std::string resolveTarget(const std::string& base, std::string target) {
    // A leading slash means the path starts at the archive's root, so the base folder is ignored.
    // Entry names carry no leading slash, hence substr(1).
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::vector<std::string> parts;
    auto split = [&parts](const std::string& path) {
        std::size_t start = 0;
        while (start <= path.size()) {
            const auto slash = path.find('/', start);
            const std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (piece == "..") {
                // A ".." at the root has nothing to remove and is dropped, so the result cannot
                // climb out of the archive.
                if (!parts.empty()) parts.pop_back();
            } else if (!piece.empty() && piece != ".") {
                parts.push_back(piece);
            }
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
    };
    // The base goes first so that ".." in the target can take its folders away: "xl" with
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and "word" with "../media/a.png"
    // gives "media/a.png".
    split(base);
    split(target);
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// Maps relationship ids to entry names that can be passed to ZipArchive::has and read. A missing
// relationships part gives an empty map, so each later lookup simply finds nothing; for a repeated
// id the last target wins. The targets are not checked against the archive, which is left to the
// callers.
std::map<std::string, std::string> relationships(const ZipArchive& zip, const std::string& relsPath,
                                                 const std::string& baseFolder) {
    std::map<std::string, std::string> out;
    if (!zip.has(relsPath)) return out;
    const auto doc = parseXml(zip.read(relsPath), "relationships");
    for (auto rel = child(doc.document_element(), "Relationship"); rel; rel = rel.next_sibling()) {
        if (local(rel) != "Relationship") continue;
        out[rel.attribute("Id").value()] = resolveTarget(baseFolder, rel.attribute("Target").value());
    }
    return out;
}

}  // namespace

// Rows are of unequal length after trim, so a column below columnCount can still lie past the end
// of its row. Such positions read as empty text. The reference lasts until the table changes.
const std::string& SheetTable::cell(std::size_t row, std::size_t column) const {
    if (row >= rows.size() || column >= rows[row].size()) return kEmpty;
    return rows[row][column];
}

std::vector<std::string> Workbook::sheetNames() const {
    std::vector<std::string> names;
    for (const auto& sheet : sheets) names.push_back(sheet.name);
    return names;
}

// Reads one sheet in a single pass with two flags: quoted is true between quotes, and fieldStarted
// tells an opening quote from one inside a field. The line a,"b ""x"", c" gives the two fields a
// and b "x", c. Commas, quotes and line ends are ASCII and cannot occur inside a multi-byte UTF-8
// character, so scanning byte by byte is enough.
Workbook readCsv(std::string_view bytes, std::string sheetName) {
    // The byte order mark would otherwise become part of the first cell, and a quote right after
    // it would not count as opening one.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // Valid bytes are read where they lie; only a file with bad bytes is copied, repaired.
    std::string repaired;
    if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) repaired = validUtf8(bytes);
    // An empty repaired string means that no repair was needed: repairing puts replacement
    // characters in, so it cannot yield an empty string. Both possible sources outlive this view.
    const std::string_view text = repaired.empty() ? bytes : std::string_view(repaired);
    SheetTable sheet{.name = std::move(sheetName)};
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, fieldStarted = false;
    std::uint64_t cells = 0;
    // Closes the field and gets the flags ready for the next. Empty fields count towards the cap
    // too, so a file of nothing but commas is also bounded.
    auto endField = [&] {
        row.push_back(std::move(field));
        // A moved-from string has an unspecified value, so it is cleared before it is used again;
        // endRow does the same with the row.
        field.clear();
        fieldStarted = false;
        if (++cells > kMaxSheetCells) throw OfficeReadError("Sheet exceeds 10000000 cells");
    };
    // The last field of a line has no comma after it, so it is closed here. A blank line therefore
    // becomes a row of one empty cell, which trim later shortens to an empty row.
    auto endRow = [&] {
        endField();
        sheet.columnCount = std::max(sheet.columnCount, row.size());
        sheet.rows.push_back(std::move(row));
        row.clear();
        row.reserve(sheet.columnCount);
    };
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // Two quotes in a row inside a quoted field stand for one; the extra ++i steps
                // over the second. A single quote ends the quoted part, and text up to the next
                // comma is still added to the same field, so "ab"cd reads as abcd.
                if (i + 1 < size && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Up to the next quote in one piece.
                std::size_t end = text.find('"', i);
                if (end == std::string_view::npos) end = size;
                field.append(text.data() + i, end - i);
                // The loop's ++i then lands on the quote itself, or on the end of the text when
                // the field is never closed; in that case the field keeps everything up to there,
                // line ends included.
                i = end - 1;
            }
        } else if (c == '"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\r' || c == '\n') {
            // A carriage return followed by a line feed is one line end; without the skip, each
            // such line would be followed by a blank row.
            if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
            endRow();
        } else {
            // Up to the next separator, line end or quote in one piece.
            std::size_t end = i + 1;
            // The character at i is taken without a test, which is how a quote in the middle of a
            // field gets in as text: 5" pipe is read as 5, then as " pipe.
            while (end < size) {
                const char d = text[end];
                if (d == ',' || d == '\r' || d == '\n' || d == '"') break;
                ++end;
            }
            field.append(text.data() + i, end - i);
            fieldStarted = true;
            i = end - 1;
        }
    }
    // Handles a last line without a line end. After a final line end nothing is pending and no
    // extra row appears, while "a," still gets its empty second field because the row holds "a"
    // already.
    if (fieldStarted || !field.empty() || !row.empty()) endRow();
    trim(sheet);
    Workbook book;
    book.sheets.push_back(std::move(sheet));
    return book;
}

// Maps names to libzip indexes once, so has and opening an entry need no search through the
// archive.
struct ZipArchive::State {
    struct Entry {
        zip_uint64_t index;
        // As the archive declares it, under the entry cap; the bytes may differ.
        zip_uint64_t size;
    };
    zip_t* archive = nullptr;
    std::map<std::string, Entry> entries;
};

// Opens the archive and checks the declared sizes of its entries before anything is inflated.
// Where this throws, the destructor does not run, so each path closes or frees by hand what it has
// opened.
ZipArchive::ZipArchive(std::string_view bytes) : state_(std::make_unique<State>()) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads from these bytes later as well, so they
    // must outlive the archive and every stream opened on it.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw OfficeReadError("Not a zip archive");
    }
    state_->archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!state_->archive) {
        // Only a successful open hands the source over to the archive; after a failed one it is
        // still ours to free.
        zip_source_free(source);
        // libzip's own text for bytes that are no archive says just that: not twice.
        const bool noArchive = zip_error_code_zip(&error) == ZIP_ER_NOZIP;
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw OfficeReadError(noArchive ? std::string("Not a zip archive") : "Not a zip archive: " + text);
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(state_->archive, 0);
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(state_->archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) continue;
        // An entry without a known name or size is left out of the map, so for has and read it
        // does not exist.
        if (!(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE)) continue;
        if (stat.size > kMaxArchiveEntryBytes) {
            zip_close(state_->archive);
            state_->archive = nullptr;
            throw OfficeReadError("Archive entry exceeds 256 MiB");
        }
        total += stat.size;
        // Tested after each addition of at most one entry's cap, so the sum cannot wrap around.
        if (total > kMaxArchiveTotalBytes) {
            zip_close(state_->archive);
            state_->archive = nullptr;
            throw OfficeReadError("Archive exceeds 1 GiB uncompressed");
        }
        // The key is a copy of the name. If two entries share a name, the later index replaces the
        // earlier one.
        state_->entries[stat.name] = {static_cast<zip_uint64_t>(i), stat.size};
    }
}

ZipArchive::~ZipArchive() {
    // Discards instead of closing, as the archive was opened only for reading and there is nothing
    // to write back.
    if (state_->archive) zip_discard(state_->archive);
}

bool ZipArchive::has(const std::string& name) const { return state_->entries.count(name) != 0; }

// The limit is one byte above the cap on purpose. With the cap itself, reading would stop exactly
// there and cut off a larger entry unnoticed; the extra byte takes consumed_ past the cap, and
// readInto throws.
std::string ZipArchive::read(const std::string& name) const { return read(name, kMaxArchiveEntryBytes + 1); }

// Gives at most limit bytes from the start of the entry and less if it ends sooner. Each call
// opens the entry afresh, so nothing carries over from an earlier read.
std::string ZipArchive::read(const std::string& name, std::size_t limit) const {
    Stream stream(*this, name);
    std::string out;
    stream.readInto(out, limit);
    return out;
}

struct ZipArchive::Stream::File {
    zip_file_t* file = nullptr;
    // As the archive declares it, under the entry cap.
    std::size_t declared = 0;
    // Closes the entry, which has to happen while the archive is still open: a Stream must be gone
    // before its ZipArchive.
    ~File() {
        if (file) zip_fclose(file);
    }
};

// Opens an entry for reading in portions. A name that is not in the map and an entry that libzip
// cannot open both throw, so a constructed stream has an open file.
ZipArchive::Stream::Stream(const ZipArchive& zip, const std::string& name) : file_(std::make_unique<File>()), name_(name) {
    const auto it = zip.state_->entries.find(name);
    if (it == zip.state_->entries.end()) throw OfficeReadError("Missing archive entry " + name);
    file_->file = zip_fopen_index(zip.state_->archive, it->second.index, 0);
    if (!file_->file) throw OfficeReadError("Unreadable archive entry " + name);
    file_->declared = static_cast<std::size_t>(it->second.size);
}

ZipArchive::Stream::~Stream() = default;

// Appends up to the given number of bytes to out and remembers the position, so the next call goes
// on where this one stopped. ended_ is set only by a read that returns nothing: after a call that
// took exactly the last byte, the stream does not yet count as ended.
void ZipArchive::Stream::readInto(std::string& out, std::size_t bytes) {
    // Room for what it declares, so a large part is not copied at every doubling.
    if (consumed_ < file_->declared) out.reserve(out.size() + std::min(bytes, file_->declared - consumed_));
    std::size_t left = bytes;
    while (left > 0 && !ended_) {
        zip_int64_t n = 0;
        if (consumed_ < file_->declared) {
            // An entry declared as 150000 bytes and read whole comes in pieces of 65536, 65536 and
            // 18928, followed by one small read that finds the end.
            const std::size_t piece = std::min({left, file_->declared - consumed_, std::size_t{65536}});
            const std::size_t at = out.size();
            out.resize(at + piece);
            n = zip_fread(file_->file, out.data() + at, piece);
            // Cuts off the part that the read did not fill. A failed read returns a negative
            // number, which counts as 0 here and throws below.
            out.resize(at + static_cast<std::size_t>(std::max<zip_int64_t>(n, 0)));
        } else {
            // What it declares is in: a small read finds the end, or bytes it did not declare.
            char more[4096];
            n = zip_fread(file_->file, more, std::min(left, sizeof more));
            if (n > 0) out.append(more, static_cast<std::size_t>(n));
        }
        if (n < 0) throw OfficeReadError("Corrupt archive entry " + name_);
        if (n == 0) ended_ = true;
        consumed_ += static_cast<std::size_t>(n);
        left -= static_cast<std::size_t>(n);
        // The declared size may lie; the cap holds for what inflates.
        if (consumed_ > kMaxArchiveEntryBytes) throw OfficeReadError("Archive entry exceeds 256 MiB");
    }
}

// Reads the shared strings first, as cells refer to them by position, then the relationships,
// which lead from each sheet in the workbook part to its worksheet. Each worksheet's tree is
// dropped before the next one is parsed.
Workbook readXlsx(std::string_view bytes) {
    const ZipArchive zip(bytes);
    std::vector<std::string> shared;
    if (zip.has("xl/sharedStrings.xml")) {
        const auto doc = parseXml(zip.read("xl/sharedStrings.xml"), "shared strings");
        for (auto si = doc.document_element().first_child(); si; si = si.next_sibling()) {
            // Each "si" gets a place in the list even when its text is empty, since a cell names
            // its string by counting them; leaving one out would shift all that follow.
            if (si.type() != pugi::node_element || local(si) != "si") continue;
            std::string text;
            collectText(si, text);
            // Checked once here, not at every cell that uses it.
            shared.push_back(validatedUtf8(std::move(text)));
        }
    }
    const auto rels = relationships(zip, "xl/_rels/workbook.xml.rels", "xl");
    const auto workbook = parseXml(zip.read("xl/workbook.xml"), "workbook");
    Workbook book;
    const auto sheets = child(workbook.document_element(), "sheets");
    std::uint64_t cells = 0;
    for (auto entry = sheets.first_child(); entry; entry = entry.next_sibling()) {
        if (entry.type() != pugi::node_element || local(entry) != "sheet") continue;
        SheetTable table{.name = entry.attribute("name").value()};
        // The lookup by local name finds the relationship id under any prefix. It is what links
        // the sheet to its part; the sheet's own number is not used.
        const auto target = rels.find(attribute(entry, "id").value());
        if (target == rels.end() || !zip.has(target->second)) {
            // A sheet without a readable target still gets an empty table, so its name and its
            // place in the list are kept.
            book.sheets.push_back(std::move(table));
            continue;
        }
        const auto doc = parseXml(zip.read(target->second), "worksheet");
        const auto data = child(doc.document_element(), "sheetData");
        std::size_t nextRow = 0;
        for (auto row = data.first_child(); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element || local(row) != "row") continue;
            // Without an "r" attribute the row follows the one before it. With one, it may leave a
            // gap: after row 2, r="5" gives index 4, and the rows between stay empty.
            std::size_t rowIndex = nextRow;
            if (auto r = row.attribute("r")) {
                const long long n = std::atoll(r.value());
                // atoll gives 0 for text that is no number, so this refuses that as well. The
                // upper bound keeps the resize below from following an arbitrary number.
                if (n < 1 || n > 1048576) throw OfficeReadError("Bad row number");
                rowIndex = static_cast<std::size_t>(n - 1);
            }
            nextRow = rowIndex + 1;
            // A row without cells still counts: a sheet of only such rows shows nothing rather than "empty".
            if (table.rows.size() <= rowIndex) table.rows.resize(rowIndex + 1);
            std::size_t nextColumn = 0;
            for (auto c = row.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element || local(c) != "c") continue;
                std::size_t column = nextColumn;
                if (auto r = c.attribute("r")) {
                    const auto at = cellReference(r.value());
                    if (!at) throw OfficeReadError("Bad cell reference");
                    // Only the column of the reference counts; the row comes from the enclosing
                    // element. "C5" inside row 2 lands at row index 1, column 2.
                    column = at->second;
                }
                // Moved on before the empty cells are skipped, so a cell without a reference still
                // lands one column after its predecessor, even when that one held nothing.
                nextColumn = column + 1;
                const std::string_view type = c.attribute("t").value();
                std::string text;
                if (type == "inlineStr") {
                    collectText(child(c, "is"), text);
                    text = validatedUtf8(std::move(text));
                } else {
                    const char* value = child(c, "v").text().get();
                    if (type == "s") {
                        // A missing value becomes -1 and, like an index past the list, leaves the
                        // text empty, so the cell is skipped below.
                        const long long index = *value ? std::atoll(value) : -1;
                        if (index >= 0 && static_cast<std::size_t>(index) < shared.size()) text = shared[index];
                    } else if (type == "b") {
                        const std::string_view flag = value;
                        // A flag other than 1 or 0 is shown as it is written.
                        text = flag == "1" ? "TRUE" : flag == "0" ? "FALSE" : validUtf8(flag);
                    } else {
                        // All other types come here, numbers and the stored results of formulas
                        // included. No cell style is read, so a number shows with the digits
                        // stored in the file.
                        text = validatedUtf8(std::string(value));
                    }
                }
                if (text.empty()) continue;
                // Counts the filled cells of all sheets together, while setCell limits the area a
                // single sheet spans. Both are needed: many modest sheets could pass the one, and
                // one far-off cell the other.
                if (++cells > kMaxSheetCells) throw OfficeReadError("Sheet exceeds 10000000 cells");
                setCell(table, rowIndex, column, std::move(text));
            }
        }
        trim(table);
        book.sheets.push_back(std::move(table));
    }
    // Also reached when the workbook part has no "sheets" element, as the loop then runs over a
    // null node.
    if (book.sheets.empty()) throw OfficeReadError("The workbook has no sheets");
    return book;
}

// Writes the bytes to a private temporary file, opens that with freexl and copies each sheet's
// filled cells. The order of the two guards matters: closer is declared after cleanup and so
// destroyed first, which closes the workbook before its file is removed.
Workbook readXls(std::string_view bytes) {
    // freexl reads only files: the bytes go under a fixed name in a directory only we can enter.
    GError* error = nullptr;
    gchar* dir = g_dir_make_tmp("quillory-xls-XXXXXX", &error);
    if (!dir) {
        const std::string text = error ? error->message : "no temporary directory";
        if (error) g_error_free(error);
        throw OfficeReadError("Could not stage the workbook: " + text);
    }
    g_chmod(dir, 0700);
    const std::string path = std::string(dir) + "/workbook.xls";
    // Removes the file and then the directory, which has to be empty by then, on every way out,
    // the throws below included. It is set up before the file is written, so a failed write is
    // cleaned up too.
    struct Cleanup {
        std::string path;
        gchar* dir;
        ~Cleanup() {
            g_remove(path.c_str());
            g_rmdir(dir);
            g_free(dir);
        }
    } cleanup{path, dir};
    {
        // The inner block closes the stream, and so flushes it, before freexl opens the file by
        // its path.
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw OfficeReadError("Could not stage the workbook");
    }
    const void* handle = nullptr;
    if (freexl_open(path.c_str(), &handle) != FREEXL_OK) {
        // A failed open can still leave a handle behind, and Closer does not exist yet at this
        // point.
        if (handle) freexl_close(handle);
        throw OfficeReadError("Not an Excel 97-2003 workbook");
    }
    struct Closer {
        const void* handle;
        ~Closer() { freexl_close(handle); }
    } closer{handle};
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        throw OfficeReadError("Unreadable workbook");
    }
    Workbook book;
    std::uint64_t cells = 0;
    for (unsigned short index = 0; index < count; ++index) {
        SheetTable table;
        const char* name = nullptr;
        // A sheet whose name cannot be read stays in the list with an empty name.
        if (freexl_get_worksheet_name(handle, index, &name) == FREEXL_OK && name) table.name = validUtf8(name);
        // The dimension and cell calls below take no sheet argument; they answer for the sheet
        // selected here.
        if (freexl_select_active_worksheet(handle, index) != FREEXL_OK) throw OfficeReadError("Unreadable sheet");
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) throw OfficeReadError("Unreadable sheet");
        // The loops visit each position of the declared area, filled or not, so the area is
        // limited before the walk starts.
        checkSheetSize(rows, columns);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                // A single unreadable cell is left empty; it does not fail the sheet.
                if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) continue;
                std::string text;
                switch (value.type) {
                    case FREEXL_CELL_INT: text = std::to_string(value.value.int_value); break;
                    case FREEXL_CELL_DOUBLE: {
                        char buffer[64];
                        // Fifteen significant digits hide the rounding noise of binary fractions:
                        // 0.1 + 0.2 prints as 0.3, and 3.0 as 3.
                        std::snprintf(buffer, sizeof buffer, "%.15g", value.value.double_value);
                        text = buffer;
                        break;
                    }
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                    // freexl hands dates and times over as text already formatted, so they are
                    // read like strings.
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        if (value.value.text_value) text = validUtf8(value.value.text_value);
                        break;
                    // Null cells and types not listed leave the text empty and are skipped below.
                    default: break;
                }
                if (text.empty()) continue;
                if (++cells > kMaxSheetCells) throw OfficeReadError("Sheet exceeds 10000000 cells");
                setCell(table, r, c, std::move(text));
            }
        }
        trim(table);
        book.sheets.push_back(std::move(table));
    }
    if (book.sheets.empty()) throw OfficeReadError("The workbook has no sheets");
    return book;
}

// --- DOCX ---

namespace {

// What the body readers share: lookups filled once by DocxReader's constructor, and a running
// count of pictures. The archive is held by reference and has to outlive it.
struct DocxContext {
    const ZipArchive& zip;
    std::map<std::string, std::string> rels;
    // numId → whether its first level counts (decimal and the like) rather than bullets.
    std::map<std::string, bool> numbered;
    DocxTheme theme;
    // Pictures taken so far, at most 200 for the document. Whoever reads the same body content
    // again must set it back to 0 first, or those pictures count twice.
    std::size_t images = 0;
};

// Reads a switch whose mere presence means on: no element is off, an element without a value is
// on, and "0", "false" or "none" turn it off. Underline works the same way, where a value such as
// "single" counts as on.
bool onOff(const pugi::xml_node& property) {
    if (!property) return false;
    const std::string_view value = attribute(property, "val").value();
    return value.empty() || (value != "0" && value != "false" && value != "none");
}

// rFonts: an explicit ASCII face, else the theme font it names.
std::string runFont(const pugi::xml_node& fonts, const DocxTheme& theme) {
    if (!fonts) return {};
    if (const std::string ascii = attribute(fonts, "ascii").value(); !ascii.empty()) return ascii;
    const std::string_view themed = attribute(fonts, "asciiTheme").value();
    // Only the start of the name is compared, so "minorHAnsi" and "minorBidi" both give the minor
    // font. A run that names neither kind gets an empty font name.
    if (themed.rfind("major", 0) == 0) return theme.majorFont;
    if (themed.rfind("minor", 0) == 0) return theme.minorFont;
    return {};
}

// Finds the heading and body typefaces of the theme. A relationship pointing into a theme folder
// replaces the usual path; without such a part both names stay empty.
DocxTheme readTheme(const ZipArchive& zip, const std::map<std::string, std::string>& rels) {
    DocxTheme theme;
    std::string path = "word/theme/theme1.xml";
    for (const auto& [id, target] : rels) {
        if (target.find("theme/") != std::string::npos) path = target;
    }
    if (!zip.has(path)) return theme;
    const auto doc = parseXml(zip.read(path), "theme");
    // An explicit stack looks for the two elements at any depth without recursion. It holds only
    // handles into doc, so doc has to stay alive for the whole loop.
    std::vector<pugi::xml_node> stack{doc.document_element()};
    while (!stack.empty()) {
        const auto n = stack.back();
        stack.pop_back();
        const auto name = local(n);
        if (name == "majorFont" || name == "minorFont") {
            const std::string face = child(n, "latin").attribute("typeface").value();
            (name == "majorFont" ? theme.majorFont : theme.minorFont) = face;
            continue;
        }
        for (auto c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element) stack.push_back(c);
        }
    }
    return theme;
}

// Takes the font from the document's default run properties, and the theme's minor font if they
// name none. The result is empty when neither is there.
std::string defaultBodyFont(const ZipArchive& zip, const DocxTheme& theme) {
    if (zip.has("word/styles.xml")) {
        const auto doc = parseXml(zip.read("word/styles.xml"), "styles");
        const auto defaults = child(child(child(doc.document_element(), "docDefaults"), "rPrDefault"), "rPr");
        if (std::string face = runFont(child(defaults, "rFonts"), theme); !face.empty()) return face;
    }
    return theme.minorFont;
}

// Collects the font files packed into the document, up to kMaxEmbeddedFonts. The font table has
// its own relationships part, so its ids cannot be looked up in those of the document.
std::vector<DocxEmbeddedFont> embeddedFonts(const ZipArchive& zip) {
    std::vector<DocxEmbeddedFont> out;
    if (!zip.has("word/fontTable.xml")) return out;
    const auto rels = relationships(zip, "word/_rels/fontTable.xml.rels", "word");
    const auto doc = parseXml(zip.read("word/fontTable.xml"), "font table");
    for (auto font = doc.document_element().first_child(); font; font = font.next_sibling()) {
        if (font.type() != pugi::node_element || local(font) != "font") continue;
        const std::string family = attribute(font, "name").value();
        if (family.empty()) continue;
        for (auto embed = font.first_child(); embed; embed = embed.next_sibling()) {
            const auto name = local(embed);
            // The rest of the element name is the style: "embedBoldItalic" gives "boldItalic". A
            // bare "embed" is refused, so style[0] below exists.
            if (name.rfind("embed", 0) != 0 || name.size() <= 5) continue;
            const auto target = rels.find(attribute(embed, "id").value());
            if (target == rels.end() || !zip.has(target->second)) continue;
            if (out.size() >= kMaxEmbeddedFonts) return out;
            std::string style(name.substr(5));
            style[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(style[0])));
            // The entry's bytes are passed on as they are stored, together with the key the table
            // gives for them; nothing is decoded here.
            out.push_back({.family = family,
                           .style = style,
                           .fontKey = attribute(embed, "fontKey").value(),
                           .data = std::make_shared<const std::string>(zip.read(target->second))});
        }
    }
    return out;
}

// Appends the paragraph's runs to block in document order and gathers pictures and page breaks
// aside, as those become blocks of their own. For wrapping elements it calls itself with the same
// outputs, so a link's text lands between its neighbours.
void readRuns(const pugi::xml_node& paragraph, DocxContext& context, DocxBlock& block,
              std::vector<DocxBlock>& images, bool& pageBreak) {
    for (auto node = paragraph.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        const auto name = local(node);
        // A simple field holds its result's runs, as a hyperlink holds its text's; moved text shows
        // where it went (its old place, moveFrom, is left out as a deletion is).
        if (name == "hyperlink" || name == "ins" || name == "moveTo" || name == "smartTag" || name == "sdt" ||
            name == "sdtContent" || name == "fldSimple") {
            readRuns(node, context, block, images, pageBreak);
            continue;
        }
        if (name != "r") continue;
        DocxRun run;
        // Only properties written on the run itself are read; without them the run keeps its
        // defaults and an empty font name.
        if (const auto props = child(node, "rPr")) {
            run.bold = onOff(child(props, "b"));
            run.italic = onOff(child(props, "i"));
            run.underline = onOff(child(props, "u"));
            run.strike = onOff(child(props, "strike")) || onOff(child(props, "dstrike"));
            run.font = runFont(child(props, "rFonts"), context.theme);
        }
        for (auto part = node.first_child(); part; part = part.next_sibling()) {
            if (part.type() != pugi::node_element) continue;
            const auto what = local(part);
            if (what == "t") {
                run.text += part.text().get();
            } else if (what == "tab") {
                run.text += '\t';
            } else if (what == "br" || what == "cr") {
                // Only a break of type "page" ends the page; a break of another type, or of none,
                // becomes a line feed in the text.
                if (std::string_view(attribute(part, "type").value()) == "page") {
                    pageBreak = true;
                } else {
                    run.text += '\n';
                }
            } else if (what == "drawing" || what == "pict") {
                // The picture's relationship id is on a blip (or an imagedata) somewhere below.
                std::vector<pugi::xml_node> stack{part};
                while (!stack.empty()) {
                    const auto n = stack.back();
                    stack.pop_back();
                    const auto kind = local(n);
                    if (kind == "blip" || kind == "imagedata") {
                        const auto id = kind == "blip" ? attribute(n, "embed") : attribute(n, "id");
                        const auto target = context.rels.find(id.value());
                        // An id without a target, a target missing from the archive or a picture
                        // beyond the 200th is passed over without an error, and the text around it
                        // is still read.
                        if (target != context.rels.end() && context.zip.has(target->second) && context.images < 200) {
                            auto bytes = std::make_shared<std::string>(context.zip.read(target->second));
                            // The format is told from the first bytes of the data and not from the
                            // file name. Pictures that are neither PNG nor JPEG yield no block and
                            // do not count towards the limit.
                            const bool png = bytes->rfind("\x89PNG", 0) == 0;
                            const bool jpeg = bytes->rfind("\xFF\xD8\xFF", 0) == 0;
                            if (png || jpeg) {
                                ++context.images;
                                DocxBlock image{.kind = DocxBlock::Kind::image};
                                image.image = std::move(bytes);
                                images.push_back(std::move(image));
                            }
                        }
                        // The search ends at the first picture element, whether or not it could be
                        // used, so one drawing gives at most one image.
                        break;
                    }
                    // Pushed from last to first, so they are popped in document order and the
                    // first picture is the one found.
                    for (auto c = n.last_child(); c; c = c.previous_sibling()) {
                        if (c.type() == pugi::node_element) stack.push_back(c);
                    }
                }
            }
        }
        // A run that held only a picture or a page break has no text and is dropped; readParagraph
        // relies on this to recognise a paragraph made of pictures alone.
        if (!run.text.empty()) block.runs.push_back(std::move(run));
    }
}

// Declared ahead because readTable and readBody call each other: a table cell holds body content,
// which can hold tables.
void readBody(const pugi::xml_node& body, DocxContext& context, std::vector<DocxBlock>& out, int depth);

// Turns one paragraph into up to four kinds of output, in this order: a page break before it, its
// text block, its pictures, and a page break after it. Pictures and breaks inside the text
// therefore move behind it.
void readParagraph(const pugi::xml_node& node, DocxContext& context, std::vector<DocxBlock>& out) {
    DocxBlock block;
    if (const auto props = child(node, "pPr")) {
        const std::string style = attribute(child(props, "pStyle"), "val").value();
        // Compared in lower case, so "Heading2" becomes "heading2": eight characters with the
        // digit at index 7, which gives level 2. A longer name such as "heading10" stays a plain
        // paragraph.
        std::string lower = style;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower == "title") {
            block.kind = DocxBlock::Kind::heading;
            block.level = 1;
        } else if (lower.rfind("heading", 0) == 0 && lower.size() == 8 && lower[7] >= '1' && lower[7] <= '6') {
            block.kind = DocxBlock::Kind::heading;
            block.level = lower[7] - '0';
        }
        if (const auto numbering = child(props, "numPr")) {
            const std::string numId = attribute(child(numbering, "numId"), "val").value();
            if (!numId.empty() && numId != "0") {
                // Numbering is looked at after the style and wins: a numbered heading becomes a
                // list item, and level changes from the heading's 1 to 6 to a depth of 0 to 8. A
                // numId of "0" means no list and leaves the heading alone.
                block.kind = DocxBlock::Kind::listItem;
                // A missing level reads as an empty string, which atoi makes 0, the outermost one.
                block.level = std::clamp(std::atoi(attribute(child(numbering, "ilvl"), "val").value()), 0, 8);
                const auto it = context.numbered.find(numId);
                // A numId that the numbering part does not define is shown with bullets.
                block.numbered = it != context.numbered.end() && it->second;
            }
        }
        if (onOff(child(props, "pageBreakBefore"))) out.push_back(DocxBlock{.kind = DocxBlock::Kind::pageBreak});
    }
    std::vector<DocxBlock> images;
    bool pageBreak = false;
    readRuns(node, context, block, images, pageBreak);
    // An empty paragraph is kept, as it is a blank line in the document; it is left out only where
    // pictures take its place.
    if (!block.runs.empty() || images.empty()) out.push_back(std::move(block));
    for (auto& image : images) out.push_back(std::move(image));
    if (pageBreak) out.push_back(DocxBlock{.kind = DocxBlock::Kind::pageBreak});
}

void readTable(const pugi::xml_node& node, DocxContext& context, std::vector<DocxBlock>& out, int depth) {
    DocxBlock table{.kind = DocxBlock::Kind::table};
    for (auto row = node.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element || local(row) != "tr") continue;
        std::vector<DocxTableCell> cells;
        for (auto cell = row.first_child(); cell; cell = cell.next_sibling()) {
            if (cell.type() != pugi::node_element || local(cell) != "tc") continue;
            DocxTableCell shown;
            // Each nested table adds one to the depth, and readBody stops above 8. A table in the
            // ninth level still gets its rows and cells, but the cells are empty.
            readBody(cell, context, shown.blocks, depth + 1);
            cells.push_back(std::move(shown));
        }
        table.rows.push_back(std::move(cells));
    }
    out.push_back(std::move(table));
}

// Handles one child of a body or cell; DocxReader calls it directly, to stop between children.
// Elements of other kinds are skipped.
void readBodyChild(const pugi::xml_node& node, DocxContext& context, std::vector<DocxBlock>& out, int depth) {
    if (node.type() != pugi::node_element) return;
    const auto name = local(node);
    if (name == "p") {
        readParagraph(node, context, out);
    } else if (name == "tbl") {
        readTable(node, context, out, depth);
    } else if (name == "sdt") {
        // A content control is only a wrapper, so what it holds goes into the same list at the
        // same depth.
        readBody(child(node, "sdtContent"), context, out, depth);
    }
}

void readBody(const pugi::xml_node& body, DocxContext& context, std::vector<DocxBlock>& out, int depth) {
    // Tables nest; deeper than this they are read no further.
    if (depth > 8) return;
    for (auto node = body.first_child(); node; node = node.next_sibling()) readBodyChild(node, context, out, depth);
}

// Resolves two steps: a "num" points to an "abstractNum", whose level 0 carries the format. If
// numId 3 points to abstract 1 and that one's first level is "decimal", the result holds 3 as
// true.
std::map<std::string, bool> numberingKinds(const ZipArchive& zip) {
    std::map<std::string, bool> out;
    if (!zip.has("word/numbering.xml")) return out;
    const auto doc = parseXml(zip.read("word/numbering.xml"), "numbering");
    std::map<std::string, bool> abstractNumbered;
    const auto root = doc.document_element();
    // A first pass over the definitions alone, so the second can resolve a "num" wherever it
    // stands in the part.
    for (auto n = root.first_child(); n; n = n.next_sibling()) {
        if (local(n) != "abstractNum") continue;
        bool counted = false;
        for (auto level = n.first_child(); level; level = level.next_sibling()) {
            if (local(level) != "lvl" || std::string_view(attribute(level, "ilvl").value()) != "0") continue;
            const std::string_view format = attribute(child(level, "numFmt"), "val").value();
            counted = !format.empty() && format != "bullet" && format != "none";
        }
        abstractNumbered[attribute(n, "abstractNumId").value()] = counted;
    }
    for (auto n = root.first_child(); n; n = n.next_sibling()) {
        if (local(n) != "num") continue;
        // An unknown abstract id makes operator[] insert false, so such a list has bullets.
        out[attribute(n, "numId").value()] = abstractNumbered[attribute(child(n, "abstractNumId"), "val").value()];
    }
    return out;
}

}  // namespace

// Joins the block's own runs without separators. Text in the cells of a table block is not
// included.
std::string DocxBlock::plainText() const {
    std::string out;
    for (const auto& run : runs) out += run.text;
    return out;
}

// Splits the blocks into pages at page breaks and after kMaxBlocksPerPage blocks. The breaks
// themselves are not in the result, and an empty document gives one empty page. The pointers lead
// into blocks, so they hold only until that vector changes. FirstPageWatch follows the same rule;
// change both together.
std::vector<std::vector<const DocxBlock*>> DocxDocument::pages() const {
    std::vector<std::vector<const DocxBlock*>> out(1);
    for (const auto& block : blocks) {
        if (block.kind == DocxBlock::Kind::pageBreak) {
            // Breaks at the start or several in a row do not make empty pages.
            if (!out.back().empty()) out.emplace_back();
            continue;
        }
        if (out.back().size() >= kMaxBlocksPerPage) out.emplace_back();
        out.back().push_back(&block);
    }
    // A break at the very end opens a page that gets nothing, which is taken away again.
    if (out.size() > 1 && out.back().empty()) out.pop_back();
    return out;
}

// Whether the blocks so far close the first page, by the rule pages() splits on.
class FirstPageWatch {
public:
    // Looks only at blocks added since the last call, so pass the same vector each time and only
    // append to it. A leading break leaves the page open, as in pages(). A full page closes only
    // when one more block arrives, which shows that a second page exists.
    bool closedBy(const std::vector<DocxBlock>& blocks) {
        for (; seen_ < blocks.size() && !closed_; ++seen_) {
            if (blocks[seen_].kind == DocxBlock::Kind::pageBreak) {
                closed_ = count_ > 0;
            } else if (count_ >= DocxDocument::kMaxBlocksPerPage) {
                closed_ = true;
            } else {
                ++count_;
            }
        }
        return closed_;
    }
    // The blocks the page holds so far.
    std::size_t counted() const { return count_; }

private:
    // Blocks already looked at, breaks included, while count_ leaves the breaks out.
    std::size_t seen_ = 0;
    std::size_t count_ = 0;
    bool closed_ = false;
};

struct DocxReader::State {
    State(std::string_view bytes, std::size_t openingBytes) : zip(bytes), context{.zip = zip}, openingBytes(openingBytes) {}
    // Members are built in this order and destroyed in reverse, and both matter: context binds a
    // reference to zip, and stream has to close its entry while the archive is still open.
    ZipArchive zip;
    DocxContext context;
    std::size_t openingBytes;
    // The body's XML as it inflates: what the first page was read from, then the whole.
    std::unique_ptr<ZipArchive::Stream> stream;
    std::string text;
    // The whole body once parsed; before, the first page came from a parse of its opening.
    std::unique_ptr<XmlPart> part;
    // The next of the body's children to read, or (before the whole body is parsed) how many
    // of them the first page took.
    pugi::xml_node next;
    // Counts all child nodes passed over, also those that gave no block, because parseWhole skips
    // by nodes and not by blocks.
    std::size_t taken = 0;
    // True when no child of the body is left to read; until then readRest has something to return.
    bool done = false;
};

namespace {

// For a fully parsed document, where a missing body is an error. The parse of an opening does not
// use it, since there the body may simply not have been reached.
pugi::xml_node bodyOf(const pugi::xml_document& document) {
    const auto body = child(document.document_element(), "body");
    if (!body) throw OfficeReadError("The document has no body");
    return body;
}

}  // namespace

// Reads the smaller parts that the body refers to and leaves the body itself to readFirstPage. The
// bytes are not copied and must outlive the reader.
DocxReader::DocxReader(std::string_view bytes, std::size_t openingBytes)
    : state_(std::make_unique<State>(bytes, openingBytes)) {
    auto& context = state_->context;
    context.rels = relationships(state_->zip, "word/_rels/document.xml.rels", "word");
    context.numbered = numberingKinds(state_->zip);
    context.theme = readTheme(state_->zip, context.rels);
    // Checked here so that an archive without a document part fails at construction and not at the
    // first read.
    if (!state_->zip.has("word/document.xml")) throw OfficeReadError("Missing archive entry word/document.xml");
}

DocxReader::~DocxReader() = default;

bool DocxReader::complete() const { return state_->done; }

// Inflates what is left of the body, parses all of it and sets next to the first child not yet
// read. It can follow an attempt on the opening: the stream goes on after the bytes already in
// text, so nothing is inflated twice.
void DocxReader::parseWhole() {
    auto& state = *state_;
    if (!state.stream) state.stream = std::make_unique<ZipArchive::Stream>(state.zip, "word/document.xml");
    // Past the cap it throws.
    state.stream->readInto(state.text, kMaxArchiveEntryBytes + 1);
    // The text moves into the part, which then owns the buffer that the nodes point to; state.text
    // is left empty.
    state.part = std::make_unique<XmlPart>(std::exchange(state.text, {}), "document");
    state.next = bodyOf(*state.part).first_child();
    // Steps over the children that the first page already took, so readRest does not return them
    // again.
    for (std::size_t i = 0; i < state.taken && state.next; ++i) state.next = state.next.next_sibling();
    state.done = !state.next;
}

// Tries to get the first page from the start of the body alone, with a larger piece each time
// round. False hands the work to parseWhole, with the stream and the text so far left in place for
// it; document is changed only on success.
bool DocxReader::readFirstPageFromOpening(DocxDocument& document) {
    auto& state = *state_;
    state.stream = std::make_unique<ZipArchive::Stream>(state.zip, "word/document.xml");
    // Each retry at least doubles want, so the loop ends with a closed page or with the whole body
    // in hand.
    for (std::size_t want = state.openingBytes;;) {
        if (state.text.size() < want) state.stream->readInto(state.text, want - state.text.size());
        // All of it is in hand: it is read whole.
        if (state.stream->ended()) return false;
        // Parsed from a copy that pugixml makes, unlike XmlPart: more bytes are appended to
        // state.text for the next attempt, and parseWhole needs it unaltered.
        pugi::xml_document partial;
        const auto result = partial.load_buffer(state.text.data(), state.text.size());
        // Cut short, the parse fails where the opening ends; a fault before that is the whole body's to report.
        if (result || result.offset + 64 < static_cast<std::ptrdiff_t>(state.text.size())) return false;
        // A piece that ends before the body begins is no error, so the lookup is followed by a
        // larger try and not by a throw.
        const auto body = child(partial.document_element(), "body");
        if (!body) {
            want *= 2;
            continue;
        }
        // The images an attempt read count again in the next.
        state.context.images = 0;
        std::vector<DocxBlock> blocks;
        FirstPageWatch watch;
        std::size_t taken = 0;
        // Only children followed by another are whole: the last may be cut off.
        for (auto node = body.first_child(); node && node.next_sibling() && !watch.closedBy(blocks);
             node = node.next_sibling()) {
            readBodyChild(node, state.context, blocks, 0);
            ++taken;
        }
        // The loop above may have run out of complete children without the page being closed; its
        // blocks are then thrown away and read again from a longer piece.
        if (!watch.closedBy(blocks)) {
            // Each attempt parses from the start again: the next opening is twice what the blocks read
            // so far say a whole page takes (a document's opening is denser in blocks than its prose:
            // a title, headings, short list items), between twice and eight times this one.
            const std::size_t perBlock = state.text.size() / std::max<std::size_t>(watch.counted(), 1);
            // Say want and the text are 65536 bytes, 10 blocks were counted and a page held 50:
            // 6553 bytes a block * 51 * 2 is 668406, which the upper bound cuts to 524288, eight
            // times this attempt.
            want = std::clamp(perBlock * (DocxDocument::kMaxBlocksPerPage + 1) * 2, want * 2, want * 8);
            continue;
        }
        // The last child read may have added blocks beyond the first page; they stay in, and taken
        // covers that child, so they are not read a second time.
        document.blocks = std::move(blocks);
        state.taken = taken;
        return true;
    }
}

// Call this before readRest. It returns the theme, the fonts and at least the blocks of the first
// page, more if the child that closes the page brings more. With openingBytes at 0 the body is
// parsed whole straight away.
DocxDocument DocxReader::readFirstPage() {
    DocxDocument document;
    document.theme = state_->context.theme;
    document.bodyFont = defaultBodyFont(state_->zip, state_->context.theme);
    document.fonts = embeddedFonts(state_->zip);
    if (state_->openingBytes > 0 && readFirstPageFromOpening(document)) return document;
    // The images a failed attempt read count again.
    state_->context.images = 0;
    parseWhole();
    FirstPageWatch watch;
    // One body child at a time (a table whole), until the first page is closed.
    while (state_->next && !watch.closedBy(document.blocks)) {
        const auto node = state_->next;
        // Advanced before the child is read, so when the loop stops, next is the first child that
        // readRest still has to read.
        state_->next = node.next_sibling();
        readBodyChild(node, state_->context, document.blocks, 0);
    }
    // A document of one page is used up here, so complete() is true without a call to readRest.
    state_->done = !state_->next;
    return document;
}

// Returns the blocks after those of readFirstPage, in document order, to be appended to them. It
// is empty when nothing is left, so a second call gives nothing.
std::vector<DocxBlock> DocxReader::readRest() {
    std::vector<DocxBlock> out;
    if (state_->done) return out;
    // There is no parsed body yet when the first page came from the opening; the whole is parsed
    // now and the children already taken are skipped.
    if (!state_->part) parseWhole();
    for (; state_->next; state_->next = state_->next.next_sibling()) {
        // The picture count goes on from the first page, so the limit of 200 holds for both steps
        // together.
        readBodyChild(state_->next, state_->context, out, 0);
    }
    state_->done = true;
    return out;
}

// Reads the whole document at once by running both steps and joining their blocks. The blocks own
// their text and share their picture data, so the result does not depend on the reader, which ends
// here.
DocxDocument readDocx(std::string_view bytes) {
    DocxReader reader(bytes);
    DocxDocument document = reader.readFirstPage();
    auto rest = reader.readRest();
    document.blocks.insert(document.blocks.end(), std::make_move_iterator(rest.begin()),
                           std::make_move_iterator(rest.end()));
    return document;
}

}  // namespace vondi
