/*
 * Generates one job-sized set of records from loop indexes alone, so that each build gives the
 * same ids, names and figures. Line items, photos and marks refer to one another by ids that are
 * put together separately at both ends, so the id formulas and the counts have to change together.
 * The records go into an estate first; the drawing of bytes then looks the two large assessments
 * up in it and shares the work among threads, while the storage is filled from the calling thread.
 * The chat is separate and goes straight into a store.
 */
#include "testing/fake_estate_large.h"

#include "testing/fake_cloud_storage.h"
#include "testing/fake_estate.h"
#include "testing/fake_store.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

namespace testing_support {

using vondi::Json;

namespace {

// Multiplied by kItemsPerGroup this gives the 10,000 priced items. mark() wraps its link at the
// same product, so a mark keeps naming an item that exists when either count changes.
constexpr int kGroups = 500;
constexpr int kItemsPerGroup = 20;
constexpr int kPhotos = 300;
// Must not be less than largeFirstPageMarks: drawing() subtracts that from it in unsigned
// arithmetic.
constexpr std::size_t kMarks = 5000;
constexpr int kChatTurns = 1000;
// Every second reply ran a tool: 500 tool entries over 1,000 replies.
constexpr int kToolEvery = 2;

// Lists are indexed modulo their length, so entries can be added freely. With ten rooms the
// quotient is the level: group index 23 becomes "Bedroom 1, level 3".
const char* const kRooms[] = {"Kitchen", "Hallway", "Living room", "Bedroom 1", "Bedroom 2", "Bathroom",
                              "Stairwell", "Plant room", "Lobby", "Roof"};
const char* const kWorks[] = {"Strip and replace plasterboard", "Dry and treat the wall", "Refix skirting",
                              "Replace vinyl flooring", "Repaint ceiling", "Renew insulation", "Replace door lining",
                              "Make good the plaster"};
const char* const kKinds[] = {"MATERIALS", "LABOUR", "SUBCONTRACT", "PLANT"};
const char* const kUnits[] = {"m2", "m", "item", "hr"};
const std::uint32_t kColours[] = {0xFF1E88E5, 0xFFE53935, 0xFF43A047, 0xFFFB8C00, 0xFF8E24AA, 0xFF00897B};
const char* const kLayers[] = {"Floor areas", "Walls", "Ceilings", "Openings"};

// Takes a zero-based index and gives a one-based id. Items and photos both use it, which keeps
// their links matching.
std::string photoId(int n) { return "ph-lg-" + std::to_string(n + 1); }

// The prefix keeps the two assessments' ids apart, and must be the one given to drawing(), whose
// marks build the same "li-<prefix>-<n>" ids.
std::vector<EstateLineItem> lineItems(const std::string& prefix, bool withPhotos) {
    std::vector<EstateLineItem> groups;
    groups.reserve(kGroups);
    for (int g = 0; g < kGroups; ++g) {
        const char* room = kRooms[g % std::size(kRooms)];
        EstateLineItem group{.id = "li-" + prefix + "-g" + std::to_string(g + 1),
                             .name = std::string(room) + ", level " + std::to_string(g / std::size(kRooms) + 1)};
        group.children.reserve(kItemsPerGroup);
        for (int i = 0; i < kItemsPerGroup; ++i) {
            // Runs on across groups, so ids stay unique. Group index 2 with item index 3 gives 43:
            // id ending in 44, quantity 1 + 43 % 23 = 21, unit price 8.5 + 43 = 51.5.
            const int n = g * kItemsPerGroup + i;
            EstateLineItem item{.id = "li-" + prefix + "-" + std::to_string(n + 1),
                                .name = std::string(kWorks[n % std::size(kWorks)]) + " " + std::to_string(i + 1),
                                .costType = kKinds[n % std::size(kKinds)],
                                .quantity = 1.0 + n % 23,
                                .unit = kUnits[n % std::size(kUnits)],
                                .unitPrice = 8.5 + n % 61};
            // The photo the damage was seen in.
            if (withPhotos) item.fields = Json::object({{"assessmentImage", Json::object({{"id", photoId(g % kPhotos)}})}});
            group.children.push_back(std::move(item));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<EstatePhoto> photos() {
    std::vector<EstatePhoto> out;
    out.reserve(kPhotos);
    for (int n = 0; n < kPhotos; ++n) {
        const char* room = kRooms[n % std::size(kRooms)];
        out.push_back({.id = photoId(n),
                       .name = std::string(room) + " " + std::to_string(n / std::size(kRooms) + 1),
                       .location = room,
                       .description = "Water damage, photo " + std::to_string(n + 1),
                       .colour = kColours[n % std::size(kColours)]});
    }
    return out;
}

// Rectangles on a grid of the sheet, a row at a time, so labels rarely sit on one another.
EstateMark mark(const std::string& prefix, std::size_t n, std::size_t onPage, std::size_t columns) {
    // The sheet less a 5% margin each side, split into columns: 50 columns give 0.018, 8 give
    // 0.1125. Rows lie 0.7 of a cell apart and boxes take 0.8 by 0.5 of one, so neighbours leave a
    // gap. The first page's 50 rows end near 0.68 of the height.
    const double cell = 0.9 / static_cast<double>(columns);
    const double left = 0.05 + cell * static_cast<double>(onPage % columns);
    const double top = 0.05 + cell * 0.7 * static_cast<double>(onPage / columns);
    // Uses the number within the whole drawing; onPage restarts on each page and serves for the
    // placing only.
    const std::string id = prefix + "-mk-" + std::to_string(n + 1);
    return {.id = id,
            .label = std::string(kRooms[n % std::size(kRooms)]) + " " + std::to_string(n + 1),
            .left = left,
            .top = top,
            .right = left + cell * 0.8,
            .bottom = top + cell * 0.5,
            .colour = kColours[n % std::size(kColours)],
            .value = 1.0 + static_cast<double>(n % 97) / 4,
            .layer = kLayers[n % std::size(kLayers)],
            .lineItemIds = {"li-" + prefix + "-" + std::to_string(n % (kGroups * kItemsPerGroup) + 1)}};
}

EstateDrawing drawing(const std::string& prefix) {
    // Plain sheets, as the estate's other drawings: busy ones would take seconds to make at each start.
    EstateDrawing out{.id = prefix + "-dwg-set", .name = "Harbour Towers drawing set.pdf"};
    out.pages.reserve(largeDrawingPages);
    // Counts on over the pages, so no two marks of the drawing share an id or a line item.
    std::size_t next = 0;
    for (std::size_t p = 0; p < largeDrawingPages; ++p) {
        EstateDrawingPage page{.id = prefix + "-pg-" + std::to_string(p + 1),
                               .title = "A-" + std::to_string(200 + p) + " Level " + std::to_string(p + 1) + " plan",
                               .marks = {}};
        // The remaining 2,500 marks over 59 pages are 42 each with 22 left over, so pages 2 to 23
        // carry 43. The p == 0 case below also keeps p - 1 from wrapping round.
        const std::size_t rest = kMarks - largeFirstPageMarks;
        const std::size_t count = p == 0 ? largeFirstPageMarks
                                         : rest / (largeDrawingPages - 1) + (p - 1 < rest % (largeDrawingPages - 1) ? 1 : 0);
        const std::size_t columns = p == 0 ? 50 : 8;
        page.marks.reserve(count);
        for (std::size_t i = 0; i < count; ++i) page.marks.push_back(mark(prefix, next++, i, columns));
        out.pages.push_back(std::move(page));
    }
    return out;
}

}  // namespace

// Both calls take "lg", which is what makes the marks' line item ids exist in this assessment.
EstateAssessment largeAssessment() {
    EstateAssessment assessment{.id = largeAssessmentId,
                                .name = "Harbour Towers flood damage",
                                .category = "DAMAGEASSESSMENT",
                                .description = "Water damage through all ten floors after the riser burst.",
                                .address = "1 Harbour Towers, Leeds LS1 4AP",
                                .ageDays = 1};
    assessment.lineItems = lineItems("lg", true);
    assessment.photos = photos();
    assessment.drawings.push_back(drawing("lg"));
    return assessment;
}

EstateAssessment largeTenderAssessment() {
    EstateAssessment assessment{.id = largeTenderId,
                                .name = "Harbour Towers reinstatement tender",
                                .category = "TENDERASSESSMENT",
                                .description = "Tender for reinstating all ten floors after the flood.",
                                .address = "1 Harbour Towers, Leeds LS1 4AP",
                                .ageDays = 1};
    assessment.lineItems = lineItems("lgt", false);
    assessment.drawings.push_back(drawing("lgt"));
    return assessment;
}

void addLargeEstate(FakeEstate& estate) {
    // Reserving may move the existing assessments, so references into the vector from before this
    // call no longer hold.
    estate.assessments.reserve(estate.assessments.size() + 2 + largeDashboardAssessments);
    estate.assessments.push_back(largeAssessment());
    estate.assessments.push_back(largeTenderAssessment());
    static const char* const kinds[] = {"DAMAGEASSESSMENT", "BASICASSESSMENT", "TENDERASSESSMENT"};
    static const char* const statuses[] = {"DRAFT", "IN_PROGRESS", "SUCCEEDED", "PUBLISHED", "ARCHIVED"};
    static const char* const streets[] = {"Quay Street", "Mill Lane", "Park Road", "Station Approach", "Church Walk"};
    for (std::size_t i = 0; i < largeDashboardAssessments; ++i) {
        const std::string n = std::to_string(i + 1);
        const char* street = streets[i % std::size(streets)];
        // Index 6 gives "Mill Lane 7", a DAMAGEASSESSMENT, IN_PROGRESS, ten days old. Ages start
        // at four days, which leaves the two large assessments, one day old, the newer ones.
        estate.assessments.push_back({.id = "asm-lg-" + n,
                                      .name = std::string(street) + " " + n,
                                      .category = kinds[i % std::size(kinds)],
                                      .status = statuses[i % std::size(statuses)],
                                      .address = n + " " + street + ", Leeds LS7 3QH",
                                      .ageDays = static_cast<int>(4 + i % 365)});
    }
}

void putLargeEstateBytes(const FakeEstate& estate, FakeStorage& storage) {
    // Without the large assessment there is nothing to draw, so addLargeEstate has to have run on
    // this estate first.
    const EstateAssessment* large = estate.find(largeAssessmentId);
    if (!large) return;
    // The tender's drawing draws the same sheets: its keys take the same bytes.
    const EstateAssessment* tender = estate.find(largeTenderId);
    // One picture to draw and the keys that take it. Its bytes are written by the one worker that
    // claims the job.
    struct Job {
        std::vector<std::string> keys;
        std::function<std::string()> make;
        const char* contentType;
        std::string bytes;
    };
    std::vector<Job> jobs;
    // Pairs drawings and pages by index, so the tender's drawing needs the same pages as the
    // damage job's. A missing tender just means one key.
    const auto keys = [&](auto key, std::size_t drawing, std::size_t page) {
        std::vector<std::string> out{key(*large, large->drawings[drawing], page)};
        if (tender && drawing < tender->drawings.size()) out.push_back(key(*tender, tender->drawings[drawing], page));
        return out;
    };
    // The drawing first: it is the longest to make.
    for (std::size_t d = 0; d < large->drawings.size(); ++d) {
        // The jobs capture references into the estate, which must stay unchanged until the threads
        // are joined.
        const EstateDrawing& drawing = large->drawings[d];
        jobs.push_back({keys([](const auto& a, const auto& dr, std::size_t) { return FakeEstate::drawingKey(a, dr); }, d, 0),
                        [&drawing] { return drawingPdf(drawing); }, "application/pdf", {}});
        for (std::size_t p = 0; p < drawing.pages.size(); ++p) {
            const EstateDrawingPage& page = drawing.pages[p];
            jobs.push_back({keys([](const auto& a, const auto& dr, std::size_t i) { return FakeEstate::pageImageKey(a, dr.pages[i]); },
                                 d, p),
                            [&drawing, &page] { return drawingPagePng(drawing, page); }, "image/png", {}});
        }
    }
    for (const EstatePhoto& photo : large->photos) {
        jobs.push_back({{FakeEstate::photoKey(*large, photo)}, [&photo] { return photoPng(photo); }, "image/png", {}});
    }
    // Hands each job index to exactly one thread. The jobs vector no longer grows from here on, so
    // workers write to their own elements without a lock.
    std::atomic<std::size_t> next{0};
    // hardware_concurrency may report 0, which the clamp raises to one thread.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (std::size_t i; (i = next++) < jobs.size();) jobs[i].bytes = jobs[i].make();
        });
    }
    // Joining makes the workers' bytes visible here; reading them earlier would be a data race.
    for (std::thread& thread : pool) thread.join();
    for (const Job& job : jobs) {
        for (const std::string& key : job.keys) storage.putObject(estate.bucket, key, job.bytes, job.contentType);
    }
}

std::vector<Json> largeChatTranscript() {
    std::vector<Json> messages;
    messages.reserve(2 * kChatTurns);
    std::int64_t sequence = 0;
    // Numbers and stamps each message in the order added. The creation time is the same for all,
    // so only the sequence tells them apart.
    auto add = [&](Json message) {
        ++sequence;
        char order[16];
        // Twelve padded digits make text order equal number order: 42 becomes "000000000042",
        // which fits the 16-byte buffer.
        std::snprintf(order, sizeof order, "%012lld", static_cast<long long>(sequence));
        message["id"] = "msg-lg-" + std::to_string(sequence);
        message["sequence"] = sequence;
        message["timeline_order"] = std::string(order);
        message["created_at"] = "2026-12-19T09:00:00Z";
        messages.push_back(std::move(message));
    };
    for (int t = 0; t < kChatTurns; ++t) {
        const std::string room = std::string(kRooms[t % std::size(kRooms)]) + " on level " + std::to_string(t % 10 + 1);
        add(Json::object({{"role", "user"}, {"content", "What does the " + room + " need?"}}));
        const std::string reply = "The " + room + " has **water damage** to the lower plaster and the skirting; "
                                  "strip back to 600 mm, dry the wall and make good.";
        Json answer = Json::object({{"role", "assistant"}, {"content", reply}});
        // Even turns carry the tool entry. The reply is sent both as content and as the text part
        // after it.
        if (t % kToolEvery == 0) {
            const std::string call = "call-lg-" + std::to_string(t + 1);
            Json parts = Json::array();
            parts.push_back(Json::object({{"id", call + "-tool"},
                                          {"type", "tool"},
                                          {"status", "completed"},
                                          {"metadata", Json::object({{"duration_ms", 400 + t % 900}})},
                                          {"tool", Json::object({{"tool_call_id", call},
                                                                 {"name", t % 4 == 0 ? "read" : "bash"},
                                                                 {"output", "ok"}})}}));
            parts.push_back(Json::object({{"id", call + "-text"}, {"type", "text"}, {"text", reply}}));
            answer["parts"] = std::move(parts);
        }
        add(std::move(answer));
    }
    return messages;
}

void seedLargeChat(FakeStore& store) {
    const std::string id = "sess-large";
    // A session already held is left as it is, with whatever it has gained since it was seeded.
    if (store.get("agent-session", id)) return;
    // The body the damage page's chat creates its session with, less "skip_worker_ready".
    store.put({.kind = "agent-session",
               .id = id,
               .body = Json::object({{"agent_type", "build"},
                                     {"create", Json::object({{"agent_type", "build"}, {"assessment_uid", largeAssessmentId}})},
                                     {"gone", false},
                                     {"transcript", Json(largeChatTranscript())}})});
}

}  // namespace testing_support
