// Writes the seed corpus of the PDF open fuzz target: the drawings the fake
// estate serves (the busy A1 sheets kept small), each cut short, and
// hand-made damaged files (broken cross-references, impossible page boxes,
// a page tree that loops, lying lengths and counts, deep nesting).
//
//   pdf_seeds DIRECTORY
#include "testing/drawing_sheets.h"
#include "testing/fake_estate.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A one-page PDF from its objects ("1 0 obj ... endobj" bodies in order),
// with a cross-reference table whose offsets are right.
std::string pdfOf(const std::vector<std::string>& objects, const std::string& trailerExtra = {}) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + trailerExtra + " >>\n";
    out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string stream(const std::string& body, const std::string& lengthText = {}) {
    return "<< /Length " + (lengthText.empty() ? std::to_string(body.size()) : lengthText) + " >>\nstream\n" + body +
           "\nendstream";
}

std::vector<std::string> page(const std::string& pageExtra, const std::string& content = "0 0 1 rg 10 10 80 80 re f") {
    return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R " + pageExtra + " /Contents 4 0 R >>", stream(content)};
}

void write(const fs::path& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pdf_seeds DIRECTORY\n");
        return 2;
    }
    const fs::path dir = argv[1];
    fs::create_directories(dir);

    // The estate's drawings, and the busy sheets with a tenth of their work.
    std::vector<std::pair<std::string, std::string>> drawings;
    const auto estate = testing_support::FakeEstate::seeded();
    for (const auto& assessment : estate.assessments) {
        for (const auto& drawing : assessment.drawings) {
            if (drawing.busySheets) continue;
            std::string bytes = testing_support::drawingPdf(drawing);
            const bool seen = std::any_of(drawings.begin(), drawings.end(), [&](const auto& d) { return d.second == bytes; });
            if (!seen) drawings.emplace_back("estate_" + drawing.id, std::move(bytes));
        }
    }
    drawings.emplace_back("busy_sheets", testing_support::drawingSheetsPdf(
                                             {.sheets = 2, .lineSegments = 400, .hatchedRegions = 8, .textRuns = 40}));
    for (const auto& [name, bytes] : drawings) {
        write(dir, name + ".pdf", bytes);
        write(dir, name + "_cut.pdf", bytes.substr(0, bytes.size() / 2));
    }

    const std::string box = "/MediaBox [0 0 200 100]";
    write(dir, "plain.pdf", pdfOf(page(box)));
    std::string wrongXref = pdfOf(page(box));
    wrongXref.replace(wrongXref.find("0000000015"), 10, "0000009999");
    write(dir, "wrong_xref_offset.pdf", wrongXref);
    std::string noTrailer = pdfOf(page(box));
    write(dir, "no_xref.pdf", noTrailer.substr(0, noTrailer.find("xref")));
    write(dir, "huge_box.pdf", pdfOf(page("/MediaBox [0 0 1e9 1e9]")));
    write(dir, "empty_box.pdf", pdfOf(page("/MediaBox [0 0 0 0]")));
    write(dir, "inverted_box.pdf", pdfOf(page("/MediaBox [300 200 -100 -50] /Rotate 90 /UserUnit 1000")));
    write(dir, "box_of_text.pdf", pdfOf(page("/MediaBox [(a) /b null true]")));
    write(dir, "looping_tree.pdf",
          pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                 "<< /Type /Page /Parent 2 0 R " + box + " /Contents 4 0 R >>", stream("1 0 0 rg 0 0 50 50 re f")}));
    write(dir, "lying_count.pdf",
          pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1000000 >>",
                 "<< /Type /Page /Parent 2 0 R " + box + " /Contents 4 0 R >>", stream("0 g 0 0 20 20 re f")}));
    std::vector<std::string> longer = page(box);
    longer[3] = stream("0 1 0 rg 5 5 90 90 re f", "99999999");
    write(dir, "lying_length.pdf", pdfOf(longer));
    write(dir, "deep_nesting.pdf",
          pdfOf(page(box + " /Deep " + std::string(2000, '[') + std::string(2000, ']'))));
    write(dir, "bogus_encryption.pdf", pdfOf(page(box), " /Encrypt << /Filter /Standard /V 9 /R 9 >>"));
    write(dir, "many_operators.pdf", pdfOf(page(box, [] {
              std::string ops;
              for (int i = 0; i < 2000; ++i) ops += std::to_string(i % 200) + " " + std::to_string(i % 100) + " m 1 1 l S\n";
              return ops;
          }())));
    write(dir, "not_a_pdf.pdf", "%PDF-1.4\nthis is where the objects would have been\n%%EOF\n");
    std::printf("wrote %zu drawings and their cut copies, and 15 hand-made files, to %s\n", drawings.size(),
                dir.c_str());
    return 0;
}
