// The texts of the waiting uploads, the chip's count and which section an
// upload belongs to.
#include "app/screens/inspections/uploads/inspection_waiting_uploads.h"

#include "vondi_common/models/inspection_record.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using vondi::Json;

// Checks the functions that turn a queued upload into row texts, chip and card counts and a
// section, using plain values with no widgets, files or providers. This helper builds an upload
// from the few fields those functions are tested on, and the defaults describe one that has
// neither been tried nor refused. The tests go through tables of cases, each naming its input and
// the exact result expected.
QueuedUpload upload(QueuedUploadKind kind, std::optional<std::string> label = std::nullopt, int attempts = 0,
                    std::optional<std::string> lastError = std::nullopt,
                    std::optional<std::string> rejection = std::nullopt) {
    QueuedUpload row;
    row.id = "u";
    row.kind = kind;
    row.label = std::move(label);
    row.attempts = attempts;
    row.lastError = std::move(lastError);
    row.rejection = std::move(rejection);
    return row;
}

TEST(WaitingUploadTexts, RowsSayWhatTheyAreAndWhyTheyWait) {
    struct Case {
        const char* what;
        QueuedUpload row;
        std::string title;
        std::string subtitle;
        bool error;
        bool saveAsRecord;
    };
    // The cases fix an order of precedence. A refusal wins over the last error: with "HTTP 404"
    // and "no such entry" both set, only the latter is shown. Without a refusal the number of
    // attempts decides, so one attempt with no stored error still reads "last try: failed". An
    // empty label counts as none.
    const std::vector<Case> cases = {
        {"photo with a label", upload(QueuedUploadKind::photo, "Cracked tile"), "Photo · Cracked tile",
         "Waiting to upload", false, false},
        {"note without a label", upload(QueuedUploadKind::note, ""), "Typed observation", "Waiting to upload", false,
         false},
        {"clip before any attempt", upload(QueuedUploadKind::recording), "Voice clip", "Waiting to upload", false, false},
        {"clip after a failed attempt", upload(QueuedUploadKind::recording, "walk.m4a", 2, "Network is unreachable"),
         "Voice clip · walk.m4a", "Waiting · last try: Network is unreachable", false, false},
        {"clip after an attempt that kept no error", upload(QueuedUploadKind::recording, std::nullopt, 1),
         "Voice clip", "Waiting · last try: failed", false, false},
        {"refused clip", upload(QueuedUploadKind::recording, std::nullopt, 1, "HTTP 404", "no such entry"),
         "Voice clip", "Not accepted: no such entry", true, true},
        {"refused photo", upload(QueuedUploadKind::photo, std::nullopt, 1, "HTTP 422", "too large"), "Photo",
         "Not accepted: too large", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(queuedUploadTitle(c.row), c.title);
        const QueuedUploadSubtitle subtitle = queuedUploadSubtitle(c.row);
        EXPECT_EQ(subtitle.text, c.subtitle);
        // Only a refusal is marked as an error; a failed attempt that will be repeated is not.
        EXPECT_EQ(subtitle.error, c.error);
        // Saving as a record needs both a voice clip and a refusal: the waiting clips and the
        // refused photo do not qualify.
        EXPECT_EQ(canSaveAsRecord(c.row), c.saveAsRecord);
    }
}

TEST(WaitingUploadTexts, ChipAndCardCounts) {
    const QueuedUpload waiting = upload(QueuedUploadKind::note);
    const QueuedUpload refused = upload(QueuedUploadKind::photo, std::nullopt, 1, "x", "refused");
    EXPECT_EQ(uploadsChipText({waiting, waiting, waiting}), "3 waiting to upload");
    // The refused upload is part of the total, so two waiting and one refused give 1 and 3, not 1
    // and 2.
    EXPECT_EQ(uploadsChipText({waiting, refused, waiting}), "1 need attention · 3 on this device");
    EXPECT_EQ(sectionWaitingText(1), "1 capture waiting to upload");
    EXPECT_EQ(sectionWaitingText(4), "4 captures waiting to upload");
    // The small chip shows the label alone, without the kind in front as in a row title, and falls
    // back to the kind when there is no label.
    EXPECT_EQ(previewChipText(upload(QueuedUploadKind::recording, "walk.m4a")), "walk.m4a");
    EXPECT_EQ(previewChipText(upload(QueuedUploadKind::note)), "Typed observation");
}

TEST(WaitingUploadSections, AnUploadFollowsItsEntrysCurrentSection) {
    // The deleted entry keeps its section id, so only its deletion date can keep its upload out of
    // s-1.
    const auto record = vondi::InspectionRecord::fromJson(Json::parse(R"({
        "id": "rec-1", "title": "Unit 4",
        "sections": [{"id": "s-1", "title": "Kitchen", "position": 0}, {"id": "s-2", "title": "Hall", "position": 1}],
        "entries": [{"id": "e-moved", "sectionId": "s-2"}, {"id": "e-unfiled"},
                    {"id": "e-gone", "sectionId": "s-1", "deletedAt": "2026-01-01T00:00:00Z"}]})"));
    struct Case {
        const char* what;
        std::optional<std::string> entryId;
        std::optional<std::string> sectionId;
        std::optional<std::string> shownIn;
    };
    // When an upload names an entry, that entry alone decides, and the upload's own section is not
    // a fallback even if the entry is missing, deleted or unfiled. The own section counts only
    // without an entry.
    const std::vector<Case> cases = {
        {"queued for an entry since moved", "e-moved", "s-1", "s-2"},
        {"an entry not in the record", "e-elsewhere", "s-1", std::nullopt},
        {"an entry deleted since", "e-gone", "s-1", std::nullopt},
        {"an entry with no section", "e-unfiled", "s-1", std::nullopt},
        {"no entry: its own section", std::nullopt, "s-1", "s-1"},
        {"no entry and no section", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QueuedUpload row = upload(QueuedUploadKind::photo);
        row.entryId = c.entryId;
        row.sectionId = c.sectionId;
        for (const std::string section : {"s-1", "s-2"}) {
            // An empty optional equals no string, so a case without a section expects false for
            // both. For the moved entry, s-1 must give false and s-2 true.
            EXPECT_EQ(uploadInSection(row, record, section), c.shownIn == section) << section;
        }
    }
}

}  // namespace
}  // namespace quillory
