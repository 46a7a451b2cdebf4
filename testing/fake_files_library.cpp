/*
 * Fills one assessment of a running service with generated files, writing the bytes to the storage
 * and a matching record to the store. A single loop derives everything from the file's index: the
 * remainder by ten picks the type, the quotient picks folder, picture and number, so names, keys
 * and tags come out the same in each run and just the timestamps move. Photos become "image"
 * records and leave the loop early; the other types become "file" records, with extra members for
 * PDFs and voice notes. The service's estate supplies the owner and the bucket.
 */
#include "testing/fake_files_library.h"

#include "testing/fake_service.h"
#include "testing/media_samples.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace testing_support {
namespace {

using vondi::Json;

constexpr const char* kLibraryAssessment = "asm-damage";
constexpr int kLibraryFiles = 300;

// Counts back from the system clock and prints UTC, as the Z at the end promises. File i is
// stamped i hours ago, so a higher index means an older file; the text takes 20 characters and
// fits the buffer.
std::string libraryIsoHoursAgo(int hours) {
    const std::time_t at = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() -
                                                                 std::chrono::hours(hours));
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// One row of the type table. photo decides which kind of record is written, voice changes the
// folder, the key and the extra members; no row sets both.
struct LibraryKind {
    const char* extension;
    const char* contentType;
    bool photo;
    bool voice;
};

}  // namespace

void stageDamageFileLibrary(FakeService& service) {
    FakeStore& store = service.store();
    // The marker for a library that is already there. It works because index 0 is a PDF and so is
    // stored under "file"; with a photo in the first row this lookup would miss and a second call
    // would write everything again.
    if (store.get("file", "lib-dm-1")) return;
    const FakeEstate& estate = service.estate();
    const std::string bucket = estate.bucket.empty() ? FakeService::bucket : estate.bucket;
    // The rows are picked by i % 10, so the table must keep ten of them. A type listed more often
    // is more common: three PDF rows give 90 of the 300 files.
    const LibraryKind kinds[] = {
        {"pdf", "application/pdf", false, false},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", false, false},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", false, false},
        {"csv", "text/csv", false, false},
        {"png", "image/png", true, false},
        {"pdf", "application/pdf", false, false},
        {"ogg", "audio/ogg", false, true},
        {"jpg", "image/jpeg", true, false},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", false, false},
        {"pdf", "application/pdf", false, false},
    };
    const char* folders[] = {"Drawings/Level 1", "Drawings/Level 2", "Drawings/Roof", "Reports/Insurer",
                             "Reports",          "Schedules/Rates",  "Schedules",     "Site photos/March"};
    // The empty last entry stands for no tag and is skipped where the tags are put together.
    const char* tags[] = {"structural", "fire", "finishes", "services", "roof", ""};
    const char* stems[] = {"Ground floor plan", "Ceiling repair", "Rates", "Measurements", "Bay roof", "Section A-A",
                           "Site visit",        "Gutter",         "Scope of works", "Elevation north"};
    const std::uint32_t colours[] = {0x8d6e63ff, 0x689f38ff, 0x1e88e5ff, 0xbcaaa4ff, 0xf4511eff};
    double order = 1000;
    for (int i = 0; i < kLibraryFiles; ++i) {
        const LibraryKind& kind = kinds[i % 10];
        const std::string id = "lib-dm-" + std::to_string(i + 1);
        // Ten files in a row share a folder, voice notes excepted. For i = 14 the type is png, the
        // folder is "Drawings/Level 2" and the name is "Bedroom ceiling 2.png", under the id
        // lib-dm-15.
        const std::string folder = kind.voice ? "Voice notes" : folders[(i / 10) % 8];
        const char* photoStems[] = {"Bay roof", "Bedroom ceiling", "Gutter", "Chimney stack", "Hall ceiling"};
        const std::string stem = kind.photo ? photoStems[(i / 10) % 5] : stems[i % 10];
        const std::string name = stem + " " + std::to_string(i / 10 + 1) + "." + kind.extension;
        const std::string key = kind.voice ? "assessments/" + std::string(kLibraryAssessment) + "/records/" + id + ".ogg"
                                           : "assessments/" + std::string(kLibraryAssessment) + "/library/" + id + "." +
                                                 kind.extension;
        // The size is computed from the index, not from the bytes stored below: file 11 (i = 10)
        // claims 2048 + 9770 = 11818.
        Json object = Json::object({{"id", id + "-object"}, {"key", key}, {"contentType", kind.contentType},
                                    {"bucket", bucket}, {"size", 2048 + 977 * i}});
        if (kind.photo) {
            // Photos carry their picture: the grid shows it.
            service.storage().putObject(bucket, key, solidPicture(96, 72, "png", colours[(i / 10) % 5]), "image/png");
            store.put({.kind = "image", .id = id, .owner = estate.userId, .parent = kLibraryAssessment,
                       .position = ++order,
                       .body = Json::object({{"id", id},
                                             {"name", name},
                                             {"location", folder},
                                             {"description", "Photo " + std::to_string(i + 1) + " of the storm damage"},
                                             {"image", object},
                                             {"isChecked", true},
                                             {"status", "SUCCEEDED"},
                                             {"createdAt", libraryIsoHoursAgo(i)},
                                             {"updatedAt", libraryIsoHoursAgo(i)}})});
            continue;
        }
        service.storage().putObject(bucket, key, "Library file " + std::to_string(i + 1), kind.contentType);
        Json body = Json::object({{"id", id},
                                  {"name", name},
                                  {"file", object},
                                  {"path", folder},
                                  {"isChecked", true},
                                  {"isProcessed", true},
                                  {"assessmentId", kLibraryAssessment},
                                  {"assessmentName", "14 Elm Street storm damage"},
                                  {"status", "SUCCEEDED"},
                                  {"createdAt", libraryIsoHoursAgo(i)},
                                  {"updatedAt", libraryIsoHoursAgo(i)}});
        Json fileTags = Json::array();
        if (*tags[i % 6]) fileTags.push_back(tags[i % 6]);
        // Added on top of the rotating tag: i = 0 has both "structural" and "insurer", while i = 5
        // has an empty list.
        if (i % 4 == 0) fileTags.push_back("insurer");
        body["tags"] = std::move(fileTags);
        if (std::string(kind.extension) == "pdf") {
            // Spread by index so that the counts differ between drawings: i = 10 gives two storey
            // plans, no section, one elevation and three pages.
            body["pageRoles"] = Json::object({{"storey_plan", 1 + i % 3}, {"section", i % 2}, {"elevation", 1}});
            body["totalPages"] = 2 + i % 3;
            // Its first sheet as the thumbnail.
            const std::string thumbKey = key + ".thumb.png";
            service.storage().putObject(bucket, thumbKey, solidPicture(120, 90, "png", 0xeceff1ff), "image/png");
            body["thumbnail"] = Json::object({{"id", id + "-thumb"}, {"key", thumbKey}, {"contentType", "image/png"},
                                              {"bucket", bucket}});
        }
        if (kind.voice) {
            body["durationSec"] = 30 + i;
            body["summary"] = "Notes spoken on site about the bay roof.";
        }
        store.put({.kind = "file", .id = id, .owner = estate.userId, .parent = kLibraryAssessment, .position = ++order,
                   .body = std::move(body)});
    }
}

}  // namespace testing_support
