/*
 * Builds JSON that satisfies the payload factories, so a test can start from a valid payload and
 * spoil one thing. Blocks are joined into one HTML text, whose digest goes into the header; the
 * same blocks yield the anchors through LineCounter, which walks the joined text once. Header,
 * offsets and digests agree only as long as they come from the same block list, so a test that
 * later edits the HTML has to work out the digest and anchors again.
 */
#pragma once

// Valid render payloads for tests: the HTML is the blocks joined, each block
// gets its anchor with the byte range, lines and digest worked out.

#include "app/services/report_renderer/render_payloads.h"
#include "vondi_common/utils/json.h"

#include <string>
#include <vector>

namespace quillory::render_testing {

// Line breaks counted up to ever later offsets: CR LF, a lone CR and a lone LF each count once.
class LineCounter {
public:
    // Keeps a reference, so the text must outlive the counter.
    explicit LineCounter(const std::string& bytes) : bytes_(bytes) {}
    // Offsets must not decrease between calls, because the scan resumes where it stopped and never
    // goes back. The result is the 1-based line at that offset: for "a\r\nb", offset 1 gives 1,
    // and offsets 2 and 3 both give 2, since the LF after a CR adds nothing.
    std::size_t lineAt(std::size_t offset) {
        for (; pos_ < offset && pos_ < bytes_.size(); ++pos_) {
            const char c = bytes_[pos_];
            if (c == '\r' || (c == '\n' && (pos_ == 0 || bytes_[pos_ - 1] != '\r'))) ++line_;
        }
        return line_;
    }

private:
    const std::string& bytes_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

// The anchors "block-1", "block-2"... of blocks laid end to end.
inline vondi::Json anchorsFor(const std::vector<std::string>& blocks) {
    std::string html;
    for (const auto& block : blocks) html += block;
    LineCounter lines(html);
    vondi::Json anchors = vondi::Json::array();
    std::size_t at = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // The end byte is exclusive and doubles as the next start: "<h1>A</h1>\n" and "<p>B</p>"
        // give 0 to 11 and 11 to 19.
        const std::size_t end = at + blocks[i].size();
        const auto startLine = static_cast<std::int64_t>(lines.lineAt(at));
        const auto endLine = static_cast<std::int64_t>(lines.lineAt(end));
        anchors.push_back(vondi::Json::object({{"anchor", "block-" + std::to_string(i + 1)},
                                               {"index", static_cast<std::int64_t>(i)},
                                               {"startByte", static_cast<std::int64_t>(at)},
                                               {"endByte", static_cast<std::int64_t>(end)},
                                               {"startLine", startLine},
                                               {"endLine", endLine},
                                               {"blockSha256", renderPayloadDigest(blocks[i])}}));
        at = end;
    }
    return anchors;
}

// Must join in the same order as anchorsFor, or the byte ranges would point into other text.
inline std::string joined(const std::vector<std::string>& blocks) {
    std::string html;
    for (const auto& block : blocks) html += block;
    return html;
}

inline vondi::Json reportPayloadJson(const std::vector<std::string>& blocks = {"<p>Report</p>"},
                                     const std::string& reportUid = "0xa1") {
    const std::string html = joined(blocks);
    vondi::Json json = vondi::Json::object({{"reportUid", reportUid},
                                            {"assessmentUid", "0xb2"},
                                            {"markdown", ""},
                                            {"contentFormat", "HTML"},
                                            {"bodySha256", renderPayloadDigest(html)},
                                            {"defaultTemplate", "classic"},
                                            {"html", html}});
    // With no blocks the key is left out rather than set to an empty list, and the digest is that
    // of the empty text.
    if (!blocks.empty()) json["anchors"] = anchorsFor(blocks);
    return json;
}

// Both uids are equal because an assessment summary has to name its own assessment.
inline vondi::Json summaryPayloadJson(const std::vector<std::string>& blocks = {"<p>Summary</p>"},
                                      bool editable = true) {
    const std::string html = joined(blocks);
    vondi::Json json = vondi::Json::object({{"documentUid", "0xb2"},
                                            {"documentKind", "assessment-summary"},
                                            {"assessmentUid", "0xb2"},
                                            {"html", html},
                                            {"contentFormat", "HTML"},
                                            {"bodySha256", renderPayloadDigest(html)}});
    // The two edit keys go in together or not at all; one without the other is refused.
    if (editable) {
        json["editKind"] = "assessment-summary";
        json["anchors"] = anchorsFor(blocks);
    }
    return json;
}

inline vondi::Json templatePayloadJson(const std::vector<std::string>& blocks = {"<h1>Template</h1>"},
                                       bool editable = true) {
    const std::string html = joined(blocks);
    vondi::Json json = vondi::Json::object({{"documentUid", "0xc3"},
                                            {"documentKind", "report-template"},
                                            {"html", html},
                                            {"contentFormat", "HTML"},
                                            {"bodySha256", renderPayloadDigest(html)}});
    if (editable) {
        json["editKind"] = "report-template";
        json["anchors"] = anchorsFor(blocks);
    }
    return json;
}

// These five keys are the exact set this kind accepts.
inline vondi::Json calibrationPayloadJson(const std::string& html = "<p>Calibration</p>") {
    return vondi::Json::object({{"documentUid", "0xd4"},
                                {"documentKind", "calibration-report"},
                                {"html", html},
                                {"contentFormat", "HTML"},
                                {"bodySha256", renderPayloadDigest(html)}});
}

}  // namespace quillory::render_testing
