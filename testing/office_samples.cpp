#include "testing/office_samples.h"

#include "testing/media_samples.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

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

std::string zipped(const ZipEntries& entries, int level) {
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
        if (index >= 0) {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     static_cast<zip_uint32_t>(level));
        }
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

std::string zipOf(const ZipEntries& entries, int level) {
    // Every fake service a process starts packs the same samples again; deflating
    // them was a large share of its start.
    std::string key = std::to_string(level) + ':';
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
    std::string out = zipped(entries, level);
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

namespace {

// A small fixed generator, so the document is the same on every machine and library.
class Seeded {
public:
    explicit Seeded(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int between(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1)); }
    bool chance(int percent) { return between(1, 100) <= percent; }
    std::string hex(int digits) {
        static const char* kDigits = "0123456789ABCDEF";
        std::string out;
        std::uint64_t bits = next();
        for (int i = 0; i < digits; ++i, bits >>= 4) out += kDigits[bits & 15];
        return out;
    }

private:
    std::uint64_t state_;
};

// Words by rough frequency, the commonest first, as a schedule of works reads.
constexpr const char* kWords[] = {
    "the", "of", "and", "to", "a", "in", "is", "be", "for", "shall", "with", "on", "as", "or", "by", "that", "are",
    "at", "all", "from", "it", "this", "not", "an", "which", "works", "any", "contractor", "where", "other", "will",
    "been", "each", "has", "have", "their", "such", "into", "they", "its", "must", "may", "than", "before", "after",
    "these", "within", "between", "under", "over", "up", "out", "more", "only", "also", "site", "following", "there",
    "should", "required", "provide", "new", "existing", "including", "accordance", "approved", "materials", "wall",
    "floor", "walls", "floors", "roof", "ceiling", "ceilings", "door", "doors", "window", "windows", "finish",
    "finishes", "board", "boards", "timber", "steel", "concrete", "brick", "block", "blocks", "mortar", "plaster",
    "render", "screed", "insulation", "membrane", "joist", "joists", "stud", "studs", "frame", "frames", "fixing",
    "fixings", "screws", "bolts", "anchors", "sealant", "primer", "paint", "coat", "coats", "surface", "surfaces",
    "edge", "edges", "joint", "joints", "level", "levels", "line", "lines", "opening", "openings", "lintel",
    "lintels", "beam", "beams", "column", "columns", "slab", "slabs", "foundation", "foundations", "drainage",
    "pipework", "services", "electrical", "mechanical", "ventilation", "heating", "water", "supply", "installation",
    "installed", "install", "fixed", "laid", "cut", "fitted", "sealed", "cleaned", "protected", "tested", "inspected",
    "measured", "recorded", "submitted", "agreed", "instructed", "described", "shown", "drawings", "drawing",
    "schedule", "schedules", "clause", "section", "item", "items", "quantity", "quantities", "rate", "rates",
    "price", "prices", "cost", "costs", "allowance", "allowances", "provisional", "sum", "sums", "variation",
    "variations", "employer", "architect", "engineer", "surveyor", "manufacturer", "manufacturer's", "supplier",
    "subcontractor", "labour", "plant", "equipment", "temporary", "permanent", "adjacent", "adjoining", "external",
    "internal", "upper", "lower", "ground", "first", "second", "third", "storey", "building", "buildings", "area",
    "areas", "zone", "zones", "room", "rooms", "corridor", "stair", "stairs", "landing", "lobby", "kitchen",
    "bathroom", "plant room", "make", "making", "good", "damage", "damaged", "defects", "defective", "remove",
    "removed", "removal", "dispose", "disposal", "waste", "debris", "dust", "noise", "safety", "health",
    "protection", "access", "scaffold", "scaffolding", "hoarding", "programme", "period", "periods", "week",
    "weeks", "day", "days", "month", "months", "completion", "practical", "sectional", "handover", "certificate",
    "payment", "payments", "retention", "account", "final", "interim", "valuation", "valuations", "notice",
    "notices", "written", "writing", "prior", "commencement", "possession", "delay", "delays", "extension",
    "time", "loss", "expense", "insurance", "liability", "standard", "standards", "british", "european",
    "regulations", "building regulations", "fire", "resistance", "rated", "acoustic", "thermal", "moisture",
    "vapour", "control", "layer", "layers", "thickness", "width", "height", "length", "depth", "centres",
    "minimum", "maximum", "nominal", "overall", "total", "per", "metre", "square", "cubic", "linear", "number",
    "numbers", "sample", "samples", "mock-up", "colour", "colours", "texture", "quality", "workmanship",
    "tolerance", "tolerances", "straight", "plumb", "true", "flush", "smooth", "even", "clean", "dry", "sound",
    "free", "loose", "firm", "rigid", "continuous", "uniform", "consistent", "suitable", "appropriate",
    "necessary", "sufficient", "adequate", "reasonable", "practicable", "ensure", "ensuring", "maintain",
    "maintained", "keep", "kept", "allow", "allowing", "allowed", "include", "included", "exclude", "excluded",
    "complete", "completed", "carry", "carried", "execute", "executed", "perform", "performed", "comply",
    "complying", "compliance", "obtain", "obtained", "give", "given", "take", "taken", "use", "used", "using",
    "place", "placed", "set", "setting", "out", "fix", "prepare", "prepared", "preparation", "apply", "applied",
    "application", "dressed", "jointed", "pointed", "bedded", "packed", "wedged", "levelled", "trimmed",
    "notched", "drilled", "plugged", "screwed", "nailed", "glued", "bonded", "taped", "filled", "sanded",
    "decorated", "painted", "stained", "varnished", "polished", "glazed", "hung", "ironmongery", "hinges",
    "locks", "handles", "closers", "seals", "architraves", "skirtings", "sills", "reveals", "soffits", "fascias",
    "gutters", "downpipes", "flashings", "tiles", "tiling", "slates", "battens", "felt", "underlay", "carpet",
    "vinyl", "laminate", "parquet", "stone", "granite", "limestone", "marble", "glass", "aluminium", "copper",
    "lead", "zinc", "galvanised", "stainless", "softwood", "hardwood", "plywood", "chipboard", "MDF",
    "plasterboard", "gypsum", "cement", "lime", "sand", "aggregate", "reinforcement", "mesh", "bars", "formwork",
    "curing", "weather", "rain", "frost", "temperature", "conditions", "programme", "sequence", "stage", "stages",
    "phase", "phases", "meeting", "meetings", "report", "reports", "record", "records", "photographs", "survey",
    "surveys", "condition", "dilapidations", "party", "neighbours", "public", "highway", "traffic", "deliveries",
    "storage", "stored", "compound", "welfare", "facilities", "cleaning", "lighting", "power", "signage",
};

class Prose {
public:
    explicit Prose(Seeded& random) : random_(random) {
        double total = 0;
        for (std::size_t i = 0; i < std::size(kWords); ++i) {
            total += 1.0 / (static_cast<double>(i) + 2.7);
            cumulative_.push_back(total);
        }
    }

    // Zipf-like: the commonest words come most often, as in running text.
    std::string word() {
        const double at = static_cast<double>(random_.next() % 1'000'000) / 1'000'000.0 * cumulative_.back();
        const auto found = std::lower_bound(cumulative_.begin(), cumulative_.end(), at);
        return kWords[std::min<std::size_t>(static_cast<std::size_t>(found - cumulative_.begin()), std::size(kWords) - 1)];
    }

    // One sentence of words, now and then a measure or a comma, capitalised and closed.
    std::vector<std::string> sentence() {
        std::vector<std::string> out;
        const int length = random_.between(7, 26);
        for (int i = 0; i < length; ++i) {
            std::string w = random_.chance(4) ? std::to_string(random_.between(2, 600)) + (random_.chance(50) ? " mm" : " m")
                                              : word();
            if (i > 3 && i + 2 < length && random_.chance(8)) w += ",";
            out.push_back(std::move(w));
        }
        out.front()[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out.front()[0])));
        out.back() += random_.chance(6) ? ";" : ".";
        return out;
    }

    std::string text(int sentences) {
        std::string out;
        for (int s = 0; s < sentences; ++s) {
            for (const auto& w : sentence()) out += (out.empty() ? "" : " ") + w;
        }
        return out;
    }

private:
    Seeded& random_;
    std::vector<double> cumulative_;
};

constexpr const char* kWordNamespaces =
    "xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:w10=\"urn:schemas-microsoft-com:office:word\" "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
    "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
    "xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\" "
    "xmlns:wpi=\"http://schemas.microsoft.com/office/word/2010/wordprocessingInk\" "
    "xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" mc:Ignorable=\"w14 w15 wp14\"";

// Writes the body as a word processor does: revision ids on paragraphs and runs, every run's
// properties in full, proofing marks splitting runs, bookmarks on headings, the last rendered
// page break where a page ended.
class WordBody {
public:
    explicit WordBody(Seeded& random) : random_(random), prose_(random) {
        for (int i = 0; i < 60; ++i) rsids_.push_back("00" + random_.hex(6));
    }

    const std::vector<std::string>& rsids() const { return rsids_; }
    std::string take() { return std::move(xml_); }
    int words() const { return words_; }

    void heading(int level, const std::string& text) {
        const std::string mark = "_Toc" + std::to_string(100000000 + random_.between(0, 89999999));
        open(level == 0 ? "Title" : "Heading" + std::to_string(level), "<w:spacing w:before=\"240\" w:after=\"120\"/>");
        xml_ += "<w:bookmarkStart w:id=\"" + std::to_string(bookmarks_) + "\" w:name=\"" + mark + "\"/>";
        run(text, level == 0 ? "56" : level == 1 ? "32" : "26", "");
        xml_ += "<w:bookmarkEnd w:id=\"" + std::to_string(bookmarks_++) + "\"/></w:p>";
    }

    void paragraph(int sentences) {
        open("", "<w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/><w:jc w:val=\"both\"/>");
        runs(sentences);
        xml_ += "</w:p>";
    }

    void listItem(int numId, int level) {
        open("ListParagraph", "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" +
                                  std::to_string(numId) + "\"/></w:numPr><w:spacing w:after=\"60\"/>"
                                  "<w:ind w:hanging=\"360\"/>");
        runs(1);
        xml_ += "</w:p>";
    }

    void pageBreak() {
        open("", "");
        xml_ += "<w:r><w:br w:type=\"page\"/></w:r></w:p>";
    }

    void table(int rows, int columns) {
        const int width = 9026 / columns;
        xml_ += "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
                "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"1\" w:lastColumn=\"0\" "
                "w:noHBand=\"0\" w:noVBand=\"1\"/></w:tblPr><w:tblGrid>";
        for (int c = 0; c < columns; ++c) xml_ += "<w:gridCol w:w=\"" + std::to_string(width) + "\"/>";
        xml_ += "</w:tblGrid>";
        static const char* heads[] = {"Item", "Description", "Quantity", "Unit", "Rate", "Amount"};
        for (int r = 0; r < rows; ++r) {
            xml_ += "<w:tr w:rsidR=\"" + rsid() + "\" w:rsidTr=\"" + rsid() + "\">" +
                    (r == 0 ? "<w:trPr><w:tblHeader/></w:trPr>" : "");
            for (int c = 0; c < columns; ++c) {
                xml_ += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) + "\" w:type=\"dxa\"/>" +
                        (r == 0 ? "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D9E2F3\"/>" : "") + "</w:tcPr>";
                open("", "<w:spacing w:after=\"0\"/>");
                std::string text = r == 0 ? heads[c % 6]
                                 : c == 0 ? std::to_string(r) + "." + std::to_string(random_.between(1, 9))
                                 : c == 1 ? prose_.text(1).substr(0, 40)
                                          : std::to_string(random_.between(1, 900)) + "." + std::to_string(random_.between(10, 99));
                run(text, "20", r == 0 ? "<w:b/><w:bCs/>" : "");
                xml_ += "</w:p></w:tc>";
            }
            xml_ += "</w:tr>";
        }
        xml_ += "</w:tbl>";
    }

    void picture(const std::string& id, int width, int height) {
        const std::string cx = std::to_string(width * 9525), cy = std::to_string(height * 9525);
        const std::string number = std::to_string(++pictures_);
        open("", "<w:jc w:val=\"center\"/>");
        xml_ += "<w:r w:rsidRPr=\"" + rsid() + "\"><w:rPr><w:noProof/></w:rPr><w:drawing><wp:inline distT=\"0\" "
                "distB=\"0\" distL=\"0\" distR=\"0\" wp14:anchorId=\"" + random_.hex(8) + "\" wp14:editId=\"" +
                random_.hex(8) + "\"><wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/><wp:effectExtent l=\"0\" t=\"0\" "
                "r=\"0\" b=\"0\"/><wp:docPr id=\"" + number + "\" name=\"Picture " + number + "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/>"
                "</wp:cNvGraphicFramePr><a:graphic><a:graphicData "
                "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr><pic:cNvPr "
                "id=\"0\" name=\"site-photo.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + id +
                "\"><a:extLst><a:ext uri=\"{28A0092B-C50C-407E-A947-70E740481C1C}\"/></a:extLst></a:blip><a:stretch>"
                "<a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx +
                "\" cy=\"" + cy + "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
    }

    // The next run of text will carry the mark of a page Word ended there.
    void pageEnded() { pageEnded_ = true; }

private:
    std::string rsid() { return rsids_[static_cast<std::size_t>(random_.between(0, static_cast<int>(rsids_.size()) - 1))]; }

    void open(const std::string& style, const std::string& props) {
        const std::string r = rsid();
        xml_ += "<w:p w14:paraId=\"" + random_.hex(8) + "\" w14:textId=\"77777777\" w:rsidR=\"" + r +
                "\" w:rsidRDefault=\"" + r + "\" w:rsidP=\"" + rsid() + "\"><w:pPr>" +
                (style.empty() ? "" : "<w:pStyle w:val=\"" + style + "\"/>") + props +
                "<w:rPr><w:lang w:val=\"en-GB\"/></w:rPr></w:pPr>";
    }

    void run(const std::string& text, const std::string& size, const std::string& look) {
        xml_ += "<w:r w:rsidRPr=\"" + rsid() + "\"><w:rPr>" + look +
                "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\"/><w:sz w:val=\"" + size +
                "\"/><w:szCs w:val=\"" + size + "\"/><w:lang w:val=\"en-GB\"/></w:rPr>";
        if (pageEnded_) {
            xml_ += "<w:lastRenderedPageBreak/>";
            pageEnded_ = false;
        }
        xml_ += "<w:t xml:space=\"preserve\">" + escaped(text) + "</w:t></w:r>";
    }

    // The paragraph's words cut into runs where an edit, a proofing mark or a change of look fell.
    void runs(int sentences) {
        std::string pending;
        auto flush = [&] {
            if (!pending.empty()) run(pending, "22", "");
            pending.clear();
        };
        bool first = true;
        for (int s = 0; s < sentences; ++s) {
            for (const auto& w : prose_.sentence()) {
                ++words_;
                if (!std::exchange(first, false)) pending += ' ';
                if (random_.chance(3)) {
                    flush();
                    xml_ += "<w:proofErr w:type=\"spellStart\"/>";
                    run(w, "22", "");
                    xml_ += "<w:proofErr w:type=\"spellEnd\"/>";
                } else if (random_.chance(2)) {
                    flush();
                    run(w, "22", random_.chance(50) ? "<w:b/><w:bCs/>" : "<w:i/><w:iCs/>");
                } else {
                    if (random_.chance(6)) flush();
                    pending += w;
                }
            }
        }
        flush();
    }

    Seeded& random_;
    Prose prose_;
    std::vector<std::string> rsids_;
    std::string xml_;
    int bookmarks_ = 0;
    int pictures_ = 0;
    int words_ = 0;
    bool pageEnded_ = false;
};

}  // namespace

namespace {

constexpr const char* kWordMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Styles as a word processor writes them: defaults, several hundred latent styles, the styles used.
std::string wordStyles() {
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:styles xmlns:w=\"") +
                      kWordMain + "\" xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><w:docDefaults>"
                      "<w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:eastAsiaTheme=\"minorHAnsi\" "
                      "w:hAnsiTheme=\"minorHAnsi\" w:cstheme=\"minorBidi\"/><w:kern w:val=\"2\"/><w:sz w:val=\"22\"/>"
                      "<w:szCs w:val=\"22\"/><w:lang w:val=\"en-GB\" w:eastAsia=\"en-US\" w:bidi=\"ar-SA\"/></w:rPr>"
                      "</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" "
                      "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults><w:latentStyles w:defLockedState=\"0\" "
                      "w:defUIPriority=\"99\" w:defSemiHidden=\"0\" w:defUnhideWhenUsed=\"0\" w:defQFormat=\"0\" "
                      "w:count=\"376\">";
    std::vector<std::string> names{"Normal", "Title", "Subtitle", "Caption", "Quote", "Intense Quote", "List Paragraph"};
    for (int i = 1; i <= 9; ++i) {
        for (const char* kind : {"heading ", "toc ", "index ", "List Bullet ", "List Number "}) {
            names.push_back(kind + std::to_string(i));
        }
    }
    for (const char* kind : {"Plain Table ", "Grid Table ", "List Table "}) {
        for (int i = 1; i <= 7; ++i) {
            names.push_back(kind + std::to_string(i));
            for (int accent = 1; accent <= 6; ++accent) {
                names.push_back(kind + std::to_string(i) + " Accent " + std::to_string(accent));
            }
        }
    }
    for (std::size_t i = 0; names.size() < 376; ++i) names.push_back("Light Shading Accent " + std::to_string(i));
    for (std::size_t i = 0; i < names.size(); ++i) {
        xml += "<w:lsdException w:name=\"" + names[i] + "\" w:uiPriority=\"" + std::to_string(i % 60) + "\"" +
               (i % 3 ? " w:semiHidden=\"1\" w:unhideWhenUsed=\"1\"" : " w:qFormat=\"1\"") + "/>";
    }
    xml += "</w:latentStyles><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
           "<w:qFormat/></w:style>";
    const struct {
        const char* id;
        const char* name;
        int size;
    } headings[] = {{"Title", "Title", 56}, {"Heading1", "heading 1", 32}, {"Heading2", "heading 2", 26},
                    {"Heading3", "heading 3", 24}};
    for (const auto& h : headings) {
        xml += std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + h.id + "\"><w:name w:val=\"" + h.name +
               "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:link w:val=\"" + h.id +
               "Char\"/><w:uiPriority w:val=\"9\"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/><w:spacing "
               "w:before=\"240\" w:after=\"0\"/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:rFonts "
               "w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" "
               "w:cstheme=\"majorBidi\"/><w:color w:val=\"2F5496\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/>"
               "<w:sz w:val=\"" + std::to_string(h.size) + "\"/><w:szCs w:val=\"" + std::to_string(h.size) +
               "\"/></w:rPr></w:style><w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"" + h.id +
               "Char\"><w:name w:val=\"" + h.name + " Char\"/><w:basedOn w:val=\"DefaultParagraphFont\"/><w:link "
               "w:val=\"" + h.id + "\"/><w:uiPriority w:val=\"9\"/><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" "
               "w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/><w:color "
               "w:val=\"2F5496\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/><w:sz w:val=\"" +
               std::to_string(h.size) + "\"/></w:rPr></w:style>";
    }
    xml += "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name w:val=\"Default "
           "Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/></w:style><w:style "
           "w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/><w:uiPriority "
           "w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar>"
           "<w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/>"
           "<w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style><w:style w:type=\"numbering\" "
           "w:default=\"1\" w:styleId=\"NoList\"><w:name w:val=\"No List\"/><w:uiPriority w:val=\"99\"/><w:semiHidden/>"
           "<w:unhideWhenUsed/></w:style><w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List "
           "Paragraph\"/><w:basedOn w:val=\"Normal\"/><w:uiPriority w:val=\"34\"/><w:qFormat/><w:pPr><w:ind "
           "w:left=\"720\"/><w:contextualSpacing/></w:pPr></w:style><w:style w:type=\"table\" w:styleId=\"TableGrid\">"
           "<w:name w:val=\"Table Grid\"/><w:basedOn w:val=\"TableNormal\"/><w:uiPriority w:val=\"39\"/><w:pPr><w:spacing "
           "w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:tblPr><w:tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        xml += std::string("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>";
    }
    return xml + "</w:tblBorders></w:tblPr></w:style></w:styles>";
}

std::string wordTheme() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a:theme "
                      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office Theme\">"
                      "<a:themeElements><a:clrScheme name=\"Office\"><a:dk1><a:sysClr val=\"windowText\" "
                      "lastClr=\"000000\"/></a:dk1><a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>";
    const char* colours[][2] = {{"dk2", "44546A"},     {"lt2", "E7E6E6"},     {"accent1", "4472C4"},
                                {"accent2", "ED7D31"}, {"accent3", "A5A5A5"}, {"accent4", "FFC000"},
                                {"accent5", "5B9BD5"}, {"accent6", "70AD47"}, {"hlink", "0563C1"},
                                {"folHlink", "954F72"}};
    for (const auto& c : colours) xml += std::string("<a:") + c[0] + "><a:srgbClr val=\"" + c[1] + "\"/></a:" + c[0] + ">";
    xml += "</a:clrScheme><a:fontScheme name=\"Office\">";
    const char* scripts[][2] = {{"Jpan", "Yu Gothic"},   {"Hang", "Malgun Gothic"}, {"Hans", "DengXian"},
                                {"Hant", "PMingLiU"},    {"Arab", "Times New Roman"}, {"Hebr", "Times New Roman"},
                                {"Thai", "Angsana New"}, {"Ethi", "Nyala"},         {"Beng", "Vrinda"},
                                {"Gujr", "Shruti"},      {"Khmr", "MoolBoran"},     {"Knda", "Tunga"},
                                {"Guru", "Raavi"},       {"Cans", "Euphemia"},      {"Cher", "Plantagenet Cherokee"},
                                {"Yiii", "Microsoft Yi Baiti"}, {"Tibt", "Microsoft Himalaya"}, {"Thaa", "MV Boli"},
                                {"Deva", "Mangal"},      {"Telu", "Gautami"},       {"Taml", "Latha"},
                                {"Syrc", "Estrangelo Edessa"}, {"Orya", "Kalinga"}, {"Mlym", "Kartika"},
                                {"Laoo", "DokChampa"},   {"Sinh", "Iskoola Pota"}, {"Mong", "Mongolian Baiti"},
                                {"Viet", "Times New Roman"}, {"Uigh", "Microsoft Uighur"}, {"Geor", "Sylfaen"}};
    for (const char* which : {"majorFont", "minorFont"}) {
        xml += std::string("<a:") + which + "><a:latin typeface=\"" +
               (which[1] == 'a' ? "Calibri Light" : "Calibri") +
               "\" panose=\"020F0302020204030204\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>";
        for (const auto& s : scripts) xml += std::string("<a:font script=\"") + s[0] + "\" typeface=\"" + s[1] + "\"/>";
        xml += std::string("</a:") + which + ">";
    }
    xml += "</a:fontScheme><a:fmtScheme name=\"Office\"><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/>"
           "</a:solidFill>";
    for (int i = 0; i < 2; ++i) {
        xml += "<a:gradFill rotWithShape=\"1\"><a:gsLst>";
        for (int stop : {0, 50000, 100000}) {
            xml += "<a:gs pos=\"" + std::to_string(stop) + "\"><a:schemeClr val=\"phClr\"><a:lumMod val=\"" +
                   std::to_string(110000 - stop / 10) + "\"/><a:satMod val=\"105000\"/><a:tint val=\"" +
                   std::to_string(67000 + stop / 5) + "\"/></a:schemeClr></a:gs>";
        }
        xml += "</a:gsLst><a:lin ang=\"5400000\" scaled=\"0\"/></a:gradFill>";
    }
    xml += "</a:fillStyleLst><a:lnStyleLst>";
    for (int w : {6350, 12700, 19050}) {
        xml += "<a:ln w=\"" + std::to_string(w) + "\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr "
               "val=\"phClr\"/></a:solidFill><a:prstDash val=\"solid\"/><a:miter lim=\"800000\"/></a:ln>";
    }
    return xml + "</a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle>"
                 "<a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst><a:outerShdw blurRad=\"57150\" "
                 "dist=\"19050\" dir=\"5400000\" algn=\"ctr\" rotWithShape=\"0\"><a:srgbClr val=\"000000\"><a:alpha "
                 "val=\"63000\"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle></a:effectStyleLst>"
                 "<a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:solidFill><a:schemeClr "
                 "val=\"phClr\"><a:tint val=\"95000\"/><a:satMod val=\"170000\"/></a:schemeClr></a:solidFill>"
                 "</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/>"
                 "</a:theme>";
}

// Bullets and decimal numbers, nine levels each.
std::string wordNumbering() {
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:numbering "
                                  "xmlns:w=\"") + kWordMain + "\">";
    for (int id = 0; id < 2; ++id) {
        xml += "<w:abstractNum w:abstractNumId=\"" + std::to_string(id) + "\"><w:multiLevelType w:val=\"hybridMultilevel\"/>";
        for (int level = 0; level < 9; ++level) {
            const std::string format = id == 0 ? "bullet" : level % 3 == 1 ? "lowerLetter" : level % 3 == 2 ? "lowerRoman" : "decimal";
            xml += "<w:lvl w:ilvl=\"" + std::to_string(level) + "\" w:tplc=\"08090001\"><w:start w:val=\"1\"/>"
                   "<w:numFmt w:val=\"" + format + "\"/><w:lvlText w:val=\"" +
                   (id == 0 ? std::string("\xEF\x82\xB7") : "%" + std::to_string(level + 1) + ".") +
                   "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" + std::to_string(720 * (level + 1)) +
                   "\" w:hanging=\"360\"/></w:pPr>" +
                   (id == 0 ? "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr>" : "") +
                   "</w:lvl>";
        }
        xml += "</w:abstractNum>";
    }
    return xml + "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId "
                 "w:val=\"1\"/></w:num></w:numbering>";
}

constexpr const char* kChapters[] = {
    "Preliminaries", "Demolition and alterations", "Groundworks", "Concrete frame", "Masonry and blockwork",
    "Roof coverings", "Windows and external doors", "Partitions and linings", "Internal doors and joinery",
    "Floor finishes", "Wall and ceiling finishes", "Decoration", "Sanitary installations", "Below-ground drainage",
    "Mechanical services", "Electrical services", "Fire protection", "External works", "Cleaning and handover",
    "Provisional sums",
};

}  // namespace

std::string sampleWordDocx(int pages) {
    Seeded random(0x51DE5EEDull);
    Prose prose(random);
    WordBody body(random);
    const auto title = [&](int words) {
        std::string out;
        for (int i = 0; i < words; ++i) out += (out.empty() ? "" : " ") + prose.word();
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
        return out;
    };
    body.heading(0, "Riverside Quarter: schedule of works");
    int page = 0;
    for (int chapter = 1; page < pages; ++chapter) {
        const int chapterPages = std::min(chapter == 1 ? 3 : random.between(1, 4), pages - page);
        body.heading(1, std::to_string(chapter) + " " + kChapters[(chapter - 1) % std::size(kChapters)]);
        for (int p = 0; p < chapterPages; ++p, ++page) {
            const int start = body.words();
            const int target = random.between(350, 500);
            body.paragraph(random.between(2, 5));
            if (page == 0) body.picture("rId9", 480, 270);
            if (page == 1 || page == pages / 2) {
                body.paragraph(1);
                body.table(random.between(6, 9), 5);
            }
            if (random.chance(40)) body.heading(2, std::to_string(chapter) + "." + std::to_string(p + 1) + " " + title(3));
            if (page == 0 || random.chance(35)) {
                const int numId = random.between(1, 2);
                body.paragraph(1);
                for (int i = random.between(3, 6); i > 0; --i) body.listItem(numId, random.chance(20) ? 1 : 0);
            }
            while (body.words() - start < target) body.paragraph(random.between(2, 6));
            // Where this page ended when the document was last laid out.
            if (p + 1 < chapterPages) body.pageEnded();
        }
        if (page < pages) body.pageBreak();
    }
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document ") +
                      kWordNamespaces + "><w:body>" + body.take() +
                      "<w:sectPr w:rsidR=\"" + body.rsids().front() + "\"><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                      "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" "
                      "w:footer=\"708\" w:gutter=\"0\"/><w:cols w:space=\"708\"/><w:docGrid w:linePitch=\"360\"/>"
                      "</w:sectPr></w:body></w:document>";
    std::string settings = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:settings "
                                       "xmlns:w=\"") + kWordMain + "\"><w:zoom w:percent=\"100\"/><w:proofState "
                                       "w:spelling=\"clean\" w:grammar=\"clean\"/><w:defaultTabStop w:val=\"720\"/>"
                                       "<w:characterSpacingControl w:val=\"doNotCompress\"/><w:compat><w:compatSetting "
                                       "w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
                                       "w:val=\"15\"/></w:compat><w:rsids>";
    for (const auto& rsid : body.rsids()) settings += "<w:rsid w:val=\"" + rsid + "\"/>";
    settings += "</w:rsids><w:themeFontLang w:val=\"en-GB\"/><w:decimalSymbol w:val=\".\"/><w:listSeparator "
                "w:val=\",\"/></w:settings>";
    std::string fonts = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:fonts "
                                    "xmlns:w=\"") + kWordMain + "\">";
    for (const char* face : {"Calibri", "Times New Roman", "Symbol", "Calibri Light"}) {
        fonts += std::string("<w:font w:name=\"") + face + "\"><w:panose1 w:val=\"020F0502020204030204\"/><w:charset "
                 "w:val=\"00\"/><w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/><w:sig w:usb0=\"E4002EFF\" "
                 "w:usb1=\"C000247B\" w:usb2=\"00000009\" w:usb3=\"00000000\" w:csb0=\"000001FF\" w:csb1=\"00000000\"/>"
                 "</w:font>";
    }
    fonts += "</w:fonts>";
    const std::string rel = "<Relationship Id=\"";
    return zipOf(
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"png\" "
          "ContentType=\"image/png\"/><Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
          "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
         {"_rels/.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
          "Target=\"word/document.xml\"/></Relationships>"},
         {"word/document.xml", xml},
         {"word/_rels/document.xml.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rel +
              "rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
              "Target=\"settings.xml\"/>" + rel +
              "rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
              "Target=\"styles.xml\"/>" + rel +
              "rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
              "Target=\"numbering.xml\"/>" + rel +
              "rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
              "Target=\"media/image1.png\"/>" + rel +
              "rId10\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable\" "
              "Target=\"fontTable.xml\"/>" + rel +
              "rId11\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
              "Target=\"theme/theme1.xml\"/></Relationships>"},
         {"word/styles.xml", wordStyles()},
         {"word/settings.xml", settings},
         {"word/numbering.xml", wordNumbering()},
         {"word/fontTable.xml", fonts},
         {"word/theme/theme1.xml", wordTheme()},
         {"word/media/image1.png", solidPicture(480, 270, "png", 0x6a8caaff)},
         {"docProps/core.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<cp:coreProperties "
          "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Schedule of works</dc:title>"
          "<dc:creator>Site office</dc:creator></cp:coreProperties>"}},
        6);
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
