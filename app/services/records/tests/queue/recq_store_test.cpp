/*
 * These tests pin the folder queue that keeps recordings until they are sent: each is an audio
 * file with a JSON sidecar of the same stem. A recording enters by move or copy after checks of
 * its size and names, later updates rewrite its sidecar, and a listing repairs what broken runs
 * left behind. The store fixture runs on a virtual clock, so the age limits can be met exactly.
 * Its step hook looks into the folder in the middle of an operation or makes a step fail. The last
 * tests need no folder and check sidecar parsing and file names alone.
 */
#include "app/services/records/pending_recording_store.h"
#include "app/services/records/queue_files.h"
#include "app/services/records/tests/queue/recq_test_support.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

using namespace quillory;
using namespace recq_testing;
using testing_support::failureText;
using testing_support::runUntilComplete;
using vondi::Json;

const QueueOwner ann{"ann-sub", "prod"};

// Gives each test an empty scratch area, captured log lines and a store on a queue folder inside
// it. The helpers wait for the store's futures, so test bodies read as plain calls.
class RecordingStore : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    ScratchFolder scratch;
    LogLines logs;
    std::string folder = scratch.path() + "/voice_records/pending";
    std::shared_ptr<PendingRecordingStore> store = std::make_shared<PendingRecordingStore>(folder);

    // The hook belongs to the process, and tests install lambdas that refer to their own locals.
    // Left in place, it would be called in the next test with dangling references.
    void TearDown() override { setQueueStepHook(nullptr); }

    std::string source(const std::string& name, std::size_t size, char seed = 'a') {
        const std::string path = scratch / name;
        writeFile(path, audioBytes(size, seed));
        return path;
    }
    std::optional<PendingRecording> enqueue(RecordingEnqueueRequest request) {
        return runUntilComplete(store->enqueue(std::move(request)));
    }
    std::vector<PendingRecording> list() { return runUntilComplete(store->list()); }
    std::vector<std::string> uuids() {
        std::vector<std::string> out;
        for (const auto& r : list()) out.push_back(r.uuid);
        return out;
    }
    std::string inFolder(const std::string& name) const { return folder + "/" + name; }
    // Places a file directly, bypassing the store, to set up states that enqueue would not make.
    // The age is set after writing, because writing renews the modification time.
    void put(const std::string& name, const std::string& bytes, std::int64_t ageSeconds = 0) {
        ensureQueueFolder(folder);
        writeFile(inFolder(name), bytes);
        ageFile(inFolder(name), ageSeconds);
    }
    // Builds a sidecar text by hand. The extra text goes in after the fixed members, so a key
    // repeated there comes last.
    static std::string sidecar(const std::string& uuid, const std::string& audio, std::int64_t createdAt = 1,
                               const std::string& extra = "") {
        return "{\"version\":1,\"uuid\":\"" + uuid + "\",\"audioFileName\":\"" + audio +
               "\",\"durationSec\":3,\"segments\":[],\"createdAtEpoch\":" + std::to_string(createdAt) +
               ",\"attempts\":0,\"lastAttemptEpoch\":0" + extra + "}";
    }
};

// Covers the size limit and the order of writing. A source of 99 bytes is declined and left where
// it is, while one of 100 bytes is taken.
TEST_F(RecordingStore, EnqueueMovesTheAudioInAfterItsSidecarAndKeepsBothPrivate) {
    const std::string small = source("small.m4a", 99);
    EXPECT_FALSE(enqueue({.uuid = "u0", .source = small, .owner = ann}).has_value());
    EXPECT_TRUE(exists(small));
    EXPECT_TRUE(logs.has("[PendingRecordings] enqueue skipped, source too small (99 bytes): " + small));
    EXPECT_FALSE(enqueue({.uuid = "u0", .source = scratch / "gone.m4a"}).has_value());
    EXPECT_TRUE(logs.has("[PendingRecordings] enqueue skipped, source missing: " + scratch / "gone.m4a"));

    std::vector<std::string> steps;
    // The hook runs inside the enqueue, so it sees the folder between two steps. A crash at this
    // point leaves a sidecar without audio and the source untouched, whereas audio arriving first
    // could be left without its owner and targets.
    setQueueStepHook([&](std::string_view step) {
        // The sidecar is complete before the audio arrives.
        if (step == "recording.enqueue.sidecar-written") {
            EXPECT_TRUE(exists(inFolder("u1.json")));
            EXPECT_FALSE(exists(inFolder("u1.m4a")));
        }
        steps.emplace_back(step);
        return 0;
    });
    const std::string path = source("take.m4a", 100);
    const auto queued = enqueue({.uuid = "u1",
                                 .source = path,
                                 .createdAtEpoch = 1700000000,
                                 .durationSec = 7,
                                 .segments = {Json{{"text", "hi"}, {"speaker", 1}}},
                                 .inspectionRecordUid = "rec-1",
                                 .newEntry = Json{{"captureKey", "ck-1"}, {"label", "Wall"}},
                                 .owner = ann});
    ASSERT_TRUE(queued.has_value());
    EXPECT_EQ(queued->audioFileName, "u1.m4a");
    // Without keepSource the audio is moved, so the caller's path is gone once the enqueue
    // succeeds.
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(readFile(inFolder("u1.m4a")), audioBytes(100));
    EXPECT_EQ(modeOf(inFolder("u1.m4a")), 0600u);
    EXPECT_EQ(modeOf(inFolder("u1.json")), 0600u);
    // The exact text is compared, key order included. Values that are not set, such as lastError,
    // are not written at all.
    EXPECT_EQ(readFile(inFolder("u1.json")),
              "{\"version\":1,\"uuid\":\"u1\",\"audioFileName\":\"u1.m4a\",\"durationSec\":7,"
              "\"segments\":[{\"text\":\"hi\",\"speaker\":1}],\"createdAtEpoch\":1700000000,\"attempts\":0,"
              "\"lastAttemptEpoch\":0,\"inspectionRecordUid\":\"rec-1\","
              "\"newEntry\":{\"captureKey\":\"ck-1\",\"label\":\"Wall\"},"
              "\"owner\":{\"userId\":\"ann-sub\",\"environment\":\"prod\"}}");
    EXPECT_TRUE(logs.has("[PendingRecordings] Quarantined u1.m4a (100 bytes, 7s, 1 segments)"));
    EXPECT_EQ(list(), std::vector<PendingRecording>{*queued});
    EXPECT_FALSE(exists(inFolder("u1.json.tmp")));
}

// A repeated enqueue is harmless: the uuid decides, not the source. The second file has other
// bytes and another length, and it is neither taken nor deleted.
TEST_F(RecordingStore, EnqueueingAnUuidAgainReturnsTheEntryAndOnlyAddsMissingTargets) {
    const auto first =
        enqueue({.uuid = "u1", .source = source("a.m4a", 200), .sourceName = "Kitchen.m4a", .owner = ann});
    ASSERT_TRUE(first);
    const std::string second = source("b.m4a", 300, 'b');
    EXPECT_EQ(enqueue({.uuid = "u1", .source = second, .owner = ann}), first);
    EXPECT_TRUE(logs.has("[PendingRecordings] enqueue no-op: u1 is already queued as u1.m4a"));
    EXPECT_TRUE(exists(second));

    // The entry had no inspection target yet, so this request fills it in. The audio stays that of
    // the first enqueue.
    const auto targeted = enqueue({.uuid = "u1", .source = second, .inspectionRecordUid = "rec-9", .owner = ann});
    ASSERT_TRUE(targeted);
    EXPECT_EQ(targeted->inspectionRecordUid, "rec-9");
    // The request that added the target gave no source name, and the entry no longer has one
    // afterwards.
    EXPECT_FALSE(targeted->sourceName.has_value());
    EXPECT_EQ(list(), std::vector<PendingRecording>{*targeted});
    // The targets stay once set.
    EXPECT_EQ(enqueue({.uuid = "u1", .source = second, .inspectionRecordUid = "rec-x"}), targeted);
    // After three more enqueues with a 300-byte source, the queue still holds the first 200 bytes.
    EXPECT_EQ(readFile(inFolder("u1.m4a")), audioBytes(200));
}

TEST_F(RecordingStore, SourceNamesGiveTheExtensionAndUnsafeOnesAreRefusedUntouched) {
    struct Case {
        std::string sourceName;
        std::string expected;  // the queued audio name, or "refused"
    };
    // The queued name is the uuid plus the source's extension in lower case, so "REC.WAV" becomes
    // "c0.wav". A name with only a leading dot or with no dot has no extension and gets ".m4a".
    // ".json" is refused because "c3.json" is the name of the sidecar itself.
    const std::vector<Case> cases{
        {"REC.WAV", "c0.wav"},
        {".hidden", "c1.m4a"},
        {"noext", "c2.m4a"},
        {"notes.JSON", "refused"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].sourceName);
        const std::string path = source(cases[i].sourceName, 150);
        // The store is called directly because the fixture's helper waits for a value, and here
        // the failure itself is examined.
        auto queued = store->enqueue({.uuid = "c" + std::to_string(i), .source = path, .owner = ann});
        if (cases[i].expected == "refused") {
            EXPECT_NE(failureText(queued).find("no recording"), std::string::npos);
            EXPECT_TRUE(exists(path));
            EXPECT_FALSE(exists(inFolder("c3.json.json")));
        } else {
            EXPECT_EQ(runUntilComplete(queued)->audioFileName, cases[i].expected);
        }
    }
    // The uuid becomes part of a file name. "../x" would put a sidecar next to the queue folder,
    // so such a uuid has to fail before anything is written, and the last check of this test looks
    // for that very file.
    for (const std::string uuid : {"../x", "a/b", "..", ""}) {
        EXPECT_NE(failureText(store->enqueue({.uuid = uuid, .source = source("ok.m4a", 150)})), "<no failure>");
    }
    EXPECT_EQ(uuids(), (std::vector<std::string>{"c0", "c1", "c2"}));
    EXPECT_FALSE(exists(scratch.path() + "/voice_records/x.json"));
}

// The source path is already the path the audio would be moved to. The store must notice this,
// since a copy onto itself followed by a delete would lose the recording.
TEST_F(RecordingStore, ASourceAlreadyInPlaceStaysAndOnlyTheSidecarIsWritten) {
    put("u5.aac", audioBytes(400));
    // Stray audio of this uuid is the entry: nothing is written for it.
    const auto stray = enqueue({.uuid = "u5", .source = inFolder("u5.aac")});
    ASSERT_TRUE(stray);
    EXPECT_FALSE(exists(inFolder("u5.json")));
    EXPECT_TRUE(logs.has("[PendingRecordings] enqueue no-op: u5 is already queued as u5.aac"));
    // Its owner arriving (a rescued draft) makes it theirs.
    const auto owned = enqueue({.uuid = "u5", .source = inFolder("u5.aac"), .owner = ann});
    // Now there is an owner to keep, which only a sidecar can hold. The audio stays untouched at
    // its place.
    EXPECT_EQ(owned->owner, ann);
    EXPECT_EQ(readFile(inFolder("u5.aac")), audioBytes(400));
    EXPECT_TRUE(exists(inFolder("u5.json")));
}

TEST_F(RecordingStore, CopiesGoThroughAPartFileAndAFailedRenameFallsBackToACopy) {
    // importFile keeps the picked file.
    const std::string picked = source("Voice memo.mp3", 5000);
    std::vector<std::string> steps;
    setQueueStepHook([&](std::string_view step) {
        // The copy is complete under its .part name before the final name exists. A reader of the
        // folder thus never meets a half-copied file with an audio name.
        if (step == "copy.part-complete") {
            EXPECT_TRUE(exists(inFolder("i1.mp3.part")));
            EXPECT_FALSE(exists(inFolder("i1.mp3")));
        }
        steps.emplace_back(step);
        return 0;
    });
    const auto imported = runUntilComplete(
        store->importFile({.createdAtEpoch = 5, .source = picked, .sourceName = "Voice memo.mp3", .uuid = "i1",
                           .owner = ann}));
    ASSERT_TRUE(imported);
    // An import request carries no duration, so it is stored as 0.
    EXPECT_EQ(imported->durationSec, 0);
    EXPECT_EQ(readFile(picked), audioBytes(5000));
    EXPECT_EQ(readFile(inFolder("i1.mp3")), audioBytes(5000));
    EXPECT_FALSE(exists(inFolder("i1.mp3.part")));

    // A rename that fails (another file system) copies, then deletes the source.
    setQueueStepHook([](std::string_view step) { return step == "recording.enqueue.rename" ? EXDEV : 0; });
    const std::string moved = source("take.aac", 3000, 'q');
    ASSERT_TRUE(enqueue({.uuid = "r1", .source = moved, .owner = ann}));
    // The text in brackets is the system's message for EXDEV, the error the hook returned for the
    // rename step.
    EXPECT_TRUE(logs.hasPrefix("[PendingRecordings] Rename failed (Invalid cross-device link); copying"));
    // The source is deleted here although it was copied, because the caller asked for a move.
    EXPECT_FALSE(exists(moved));
    EXPECT_EQ(readFile(inFolder("r1.aac")), audioBytes(3000, 'q'));
    EXPECT_FALSE(exists(inFolder("r1.aac.part")));
}

// One listing meets every state that a broken run or a stray file can leave. Files of 5 minutes
// count as old and those of 4 minutes as young, and audio under 100 bytes counts as empty. What
// cannot be explained is left alone, not deleted.
TEST_F(RecordingStore, ListingRepairsTheFolder) {
    const std::int64_t minute = 60;
    put("adopt.m4a", audioBytes(200), 10 * minute);                  // stray audio: adopted
    put("dup.wav", audioBytes(300));                                  // loses to the compressed one
    put("dup.m4a", audioBytes(300));
    put("dup.json", sidecar("dup", "dup.m4a", 2));
    put("orphan.json", sidecar("orphan", "orphan.m4a", 3));          // no audio: deleted
    put("young.json.tmp", "{", 4 * minute);                           // kept
    put("old.json.tmp", "{", 5 * minute);                             // deleted
    put("young.m4a.part", "xx", 4 * minute);                          // kept
    put("old.m4a.part", "xx", 5 * minute);                            // deleted
    // Small audio may still be growing, so it is only hidden at first. It is deleted once it has
    // reached the age limit.
    put("tiny.m4a", audioBytes(50), 1 * minute);                      // kept, not listed
    put("stale.m4a", audioBytes(50), 5 * minute);                     // deleted with its sidecar
    put("stale.json", sidecar("stale", "stale.m4a", 4));
    put("typed.m4a", audioBytes(120));                                // "attempts" as text: unreadable
    // The builder has already written "attempts":0, and this adds a second "attempts" as text. The
    // value of the wrong type makes the whole sidecar unreadable, but the audio is still listed.
    put("typed.json", sidecar("typed", "typed.m4a", 5, ",\"attempts\":\"3\""));
    put("escape.m4a", audioBytes(120));                               // a sidecar naming "../x"
    // A sidecar is not trusted with paths: the name has to be a plain one, or a delete or an
    // upload could reach outside the folder.
    put("escape.json", sidecar("escape", "../x", 6));
    put("huge.m4a", audioBytes(120));                                 // numbers beyond 64 bits read as 0
    // One number too large for 64 bits, one huge exponent and one far below the range. Unlike the
    // wrong type above they do not spoil the sidecar, so createdAtEpoch 7 still counts.
    put("huge.json", "{\"uuid\":\"huge\",\"audioFileName\":\"huge.m4a\",\"createdAtEpoch\":7,"
                     "\"attempts\":123456789012345678901234567890,\"lastAttemptEpoch\":1e300,"
                     "\"durationSec\":-99999999999999999999}");
    put("notes.txt", "hello");                                        // ignored
    put("\xfb\xfe.m4a", audioBytes(200));                            // not text: no sidecar can name it
    put("..m4a", audioBytes(200));                                    // its stem ".." names no recording

    const auto listed = list();
    std::vector<std::string> names;
    for (const auto& r : listed) names.push_back(r.uuid);
    // The list is ordered by creation time: dup has 2 and huge has 7 from their sidecars. The
    // other three take the time of their audio file, since they have no readable sidecar: adopt is
    // ten minutes old, and escape and typed are from now. The values 5 and 6 in the unreadable
    // sidecars play no part.
    EXPECT_EQ(names, (std::vector<std::string>{"dup", "huge", "adopt", "escape", "typed"})) << logs.all();

    const auto find = [&](const std::string& uuid) {
        for (const auto& r : listed) {
            if (r.uuid == uuid) return r;
        }
        // A uuid that is not listed yields an empty recording, so the checks below fail with a
        // message instead of ending the test program.
        return PendingRecording{};
    };
    EXPECT_EQ(find("adopt").createdAtEpoch, nowEpoch() - 10 * minute);
    // The file alone does not tell whose recording it is, so an adopted one has no owner until
    // somebody sends it.
    EXPECT_FALSE(find("adopt").owner.has_value());
    EXPECT_TRUE(exists(inFolder("adopt.json")));
    EXPECT_TRUE(logs.has("[PendingRecordings] Adopting pending audio with no matching sidecar: adopt.m4a"));
    EXPECT_EQ(find("dup").audioFileName, "dup.m4a");
    // The losing file is kept, because it may be a different recording under the same name.
    EXPECT_TRUE(exists(inFolder("dup.wav")));
    EXPECT_TRUE(
        logs.has("[PendingRecordings] Duplicate audio for dup: keeping compressed dup.m4a, leaving WAV dup.wav on disk"));
    EXPECT_EQ(find("typed").attempts, 0);
    EXPECT_TRUE(logs.hasPrefix("[PendingRecordings] Unreadable sidecar " + inFolder("typed.json")));
    EXPECT_EQ(find("escape").audioFileName, "escape.m4a");
    EXPECT_TRUE(logs.hasPrefix("[PendingRecordings] Unreadable sidecar " + inFolder("escape.json")));
    EXPECT_EQ(find("huge").attempts, 0);
    EXPECT_EQ(find("huge").lastAttemptEpoch, 0);
    EXPECT_EQ(find("huge").durationSec, 0);

    EXPECT_FALSE(exists(inFolder("orphan.json")));
    EXPECT_TRUE(exists(inFolder("young.json.tmp")));
    EXPECT_FALSE(exists(inFolder("old.json.tmp")));
    EXPECT_TRUE(exists(inFolder("young.m4a.part")));
    EXPECT_FALSE(exists(inFolder("old.m4a.part")));
    EXPECT_TRUE(exists(inFolder("tiny.m4a")));
    EXPECT_FALSE(exists(inFolder("stale.m4a")));
    EXPECT_FALSE(exists(inFolder("stale.json")));
    EXPECT_TRUE(logs.has("[PendingRecordings] Dropping empty pending audio " + inFolder("stale.m4a")));
    EXPECT_TRUE(exists(inFolder("notes.txt")));
    EXPECT_TRUE(exists(inFolder("\xfb\xfe.m4a")));
    EXPECT_TRUE(exists(inFolder("..m4a")));
    // This would be the sidecar for the stem "..", made of the two dots and ".json".
    EXPECT_FALSE(exists(inFolder("...json")));
    EXPECT_FALSE(exists(scratch.path() + "/voice_records/x"));

    // The tiny file is dropped once it is old enough.
    clock->advance(std::chrono::minutes(5));
    list();
    // The file was one minute old at the start and is six minutes old now, past the limit of five.
    EXPECT_FALSE(exists(inFolder("tiny.m4a")));
    // The count agrees with the five recordings listed above; hidden and ignored files are not
    // part of it.
    EXPECT_EQ(runUntilComplete(store->count()), 5u);
}

// Neither file is a WAV, so neither is preferred. Which one is seen first depends on the folder's
// order, so the expected log line stops before the name.
TEST_F(RecordingStore, DuplicatesOfOneKindKeepTheFirstSeen) {
    put("two.m4a", audioBytes(150));
    put("two.aac", audioBytes(150));
    const auto listed = list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(logs.hasPrefix("[PendingRecordings] Duplicate audio for two with the same extension; keeping "));
    EXPECT_TRUE(exists(inFolder("two.m4a")) && exists(inFolder("two.aac")));
}

// Follows one entry through failure, binding, refusal, release and removal. Each call gets the
// value the previous one returned, because an update writes the whole value it is given: passing
// an older copy would undo the changes made in between.
TEST_F(RecordingStore, UpdatesWriteTheCallersValueWhole) {
    const auto queued = *enqueue({.uuid = "u1",
                                  .source = source("a.m4a", 200),
                                  .inspectionRecordUid = "rec-1",
                                  .newEntry = Json{{"captureKey", "k"}},
                                  .sourceName = "a.m4a",
                                  .owner = ann});
    // Moves the clock away from the time of the enqueue, so the recorded time of the attempt must
    // come from the failure.
    clock->advance(std::chrono::seconds(42));
    const auto failed = runUntilComplete(store->recordFailure(queued, "offline"));
    EXPECT_EQ(failed.attempts, 1);
    EXPECT_EQ(failed.lastAttemptEpoch, nowEpoch());
    EXPECT_EQ(failed.lastError, "offline");
    const auto bound = runUntilComplete(store->bindEntry(failed, "entry-7"));
    EXPECT_EQ(bound.recordEntryUid, "entry-7");
    const auto refused = runUntilComplete(store->markRejected(bound, "HTTP 423: locked", "locked"));
    EXPECT_TRUE(refused.isRefused());
    // The refusal itself is not counted as another attempt; the 1 comes from the failure before
    // it.
    EXPECT_EQ(refused.attempts, 1);
    EXPECT_EQ(list(), std::vector<PendingRecording>{refused});
    EXPECT_EQ(runUntilComplete(store->count()), 1u);

    // With true the recording loses its inspection targets along with the attempts, the error and
    // the refusal, and so becomes a plain recording that can be sent afresh. Its source name and
    // owner stay.
    const auto plain = runUntilComplete(store->release(refused, true));
    EXPECT_FALSE(plain.hasTargets());
    EXPECT_EQ(plain.attempts, 0);
    EXPECT_FALSE(plain.lastError || plain.rejection || plain.rejectionReason);
    EXPECT_EQ(plain.sourceName, "a.m4a");
    EXPECT_EQ(plain.owner, ann);
    EXPECT_EQ(list(), std::vector<PendingRecording>{plain});

    runUntilComplete(store->remove(plain));
    EXPECT_TRUE(logs.has("[PendingRecordings] Removed u1.m4a"));
    EXPECT_TRUE(list().empty());
    EXPECT_FALSE(exists(inFolder("u1.m4a")) || exists(inFolder("u1.json")));
}

// Adoption leaves a recording without an owner, and the release is the point where it gets one.
// The second listing shows that the new owner is in the sidecar, not just in the returned value.
TEST_F(RecordingStore, AReleaseGivesAnOwnerlessRecordingToTheUserWhoSendsIt) {
    put("adopted.m4a", audioBytes(200));
    const auto adopted = list().at(0);
    EXPECT_FALSE(adopted.owner);
    const QueueOwner bob{"bob-sub", "prod"};
    EXPECT_EQ(runUntilComplete(store->release(adopted, false, bob)).owner, bob);
    EXPECT_EQ(list().at(0).owner, bob);
}

// Two locks on one folder serve different ends: the drain lock is tried and given up at once when
// taken, while store operations wait for theirs.
TEST_F(RecordingStore, FolderLocksExcludeOtherHoldersAndOperationsWaitForThem) {
    auto drain = FolderLock::tryAcquire(folder, kDrainLockName);
    ASSERT_TRUE(drain);
    // The lock excludes a second holder even within one process, so two uploaders in one program
    // are kept apart as well.
    EXPECT_FALSE(FolderLock::tryAcquire(folder, kDrainLockName));
    drain->release();
    EXPECT_TRUE(FolderLock::tryAcquire(folder, kDrainLockName));

    // A store operation waits while another holder has the folder's lock.
    auto held = FolderLock::tryAcquire(folder, kStoreLockName);
    ASSERT_TRUE(held);
    // The file is added while the lock is held. The listing that was made to wait must still find
    // it, which shows that it reads the folder only after it has the lock.
    put("w.m4a", audioBytes(200));
    auto listing = store->list();
    // The loop runs for 100 milliseconds so that the listing has every chance to finish. It must
    // still be pending then.
    EXPECT_FALSE(testing_support::pumpUntil([&] { return listing.isDone(); }, std::chrono::milliseconds(100)));
    held->release();
    EXPECT_EQ(runUntilComplete(listing).size(), 1u);
    EXPECT_EQ(modeOf(inFolder(kStoreLockName)), 0600u);
}

// A sidecar's segments are checked in place and built when first read; what
// comes out is what reading the whole sidecar as one value gives, refusals
// included.
TEST(RecordingSidecar, SegmentsReadInPlaceAgreeWithAWholeRead) {
    // Builds a sidecar around one piece of segments text, with optional bytes before the opening
    // brace. The members that follow matter too, because the reader has to find its way past the
    // segments to reach them.
    const auto text = [](const std::string& segments, const std::string& before = "") {
        return before + R"({"uuid":"u1","audioFileName":"u1.m4a","durationSec":3,)" + segments +
               R"(,"createdAtEpoch":1,"attempts":2,"owner":{"userId":"ann","environment":"prod"}})";
    };
    // Seventy nested lists, more than the depth of 64 that the limits below allow.
    const std::string deep = std::string(70, '[') + std::string(70, ']');
    // The texts aim at what a reader working in place could get wrong: a key written with an
    // escape, segments given twice or not as a list, a byte order mark, and an invalid UTF-8 pair.
    // The last three are broken right after the list, by a double comma, a missing bracket and a
    // missing comma.
    const std::vector<std::string> sidecars = {
        text(R"("segments":[{"text":"a","speaker":1},2,"x",{"startTime":1.5,"more":[1,{"k":null}]},[]])"),
        text(R"("segments":[])"),
        text(R"("segments":{"text":"not a list"})"),
        text(R"("segm\u0065nts":[{"text":"escaped key"}])"),
        text(R"("segments":[{"text":"first"}],"segments":[{"text":"second"}])"),
        text(R"("segments":[{"text":"a"}])", "\xEF\xBB\xBF"),
        text(R"("segments":[{"text":"\u00e9t\u00e9 \ud83d\ude00"}])"),
        text(R"("segments":[{"text":"deep","more":)" + deep + "}]"),
        text(R"("segments":[{"startTime":1e999}])"),
        text(std::string(R"("segments":[{"text":")") + "\xC3\x28" + R"("}])"),
        text(R"("segments":[{"text":"a"}],)"),
        text(R"("segments":[{"text":"a"})"),
        text(R"("segments":[{"text":"a"}] "uuid":"u2")"),
    };
    const vondi::JsonLimits sidecarLimits{.maxDepth = 64, .maxKeys = 10000};
    for (const std::string& sidecar : sidecars) {
        SCOPED_TRACE(sidecar);
        std::optional<PendingRecording> whole;
        // The plain parse decides what is right. If it throws, whole stays empty, and the reader
        // in place must refuse the same text.
        try {
            whole = PendingRecording::fromMap(Json::parse(sidecar, sidecarLimits));
        } catch (const std::exception&) {
        }
        if (!whole) {
            // A refusal has to come at once as UnreadableSidecar, although segments are built
            // late. Otherwise a bad list would only surface when somebody reads it.
            EXPECT_THROW(PendingRecording::fromJsonText(sidecar), UnreadableSidecar);
            continue;
        }
        const PendingRecording read = PendingRecording::fromJsonText(sidecar);
        EXPECT_EQ(read.segments.size(), whole->segments.size());  // counted before they are built
        // Calling items() builds the segments. They are compared as text first, so that a mismatch
        // prints both sides.
        EXPECT_EQ(Json(read.segments.items()).dump(), Json(whole->segments.items()).dump());
        EXPECT_EQ(read, *whole);
        EXPECT_EQ(read.toJsonText(), whole->toJsonText());
        const PendingRecording copy = read;
        // Comparing addresses shows that the copy shares the built list instead of holding a
        // second one.
        EXPECT_EQ(&copy.segments.items(), &read.segments.items());  // built once for every copy
    }
}

// A plain name is one that stays in its folder. Dots inside a name are fine, as in "x..y", but "."
// and ".." alone are refused, and so are both kinds of slash and a zero byte.
TEST(QueueNames, PlainNamesOnly) {
    for (const char* ok : {"a", "u1.m4a", ".hidden", "a b", "x..y"}) EXPECT_TRUE(isPlainName(ok)) << ok;
    // The last string is built with its length of 3, since without it the text would end at the
    // zero byte and be just "a".
    for (std::string bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                            std::string("a\\b"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(isPlainName(bad)) << bad;
    }
}

// The stem loses only the last extension, so "a.b.m4a" gives "a.b", and a leading dot starts no
// extension. In "/a.b/c" the dot belongs to the folder, so the file has no extension and gets the
// default ".m4a".
TEST(QueueNames, StemsAndExtensions) {
    EXPECT_EQ(PendingRecordingStore::stemOf("a.b.m4a"), "a.b");
    EXPECT_EQ(PendingRecordingStore::stemOf(".m4a"), ".m4a");
    EXPECT_EQ(PendingRecordingStore::stemOf("plain"), "plain");
    EXPECT_EQ(PendingRecordingStore::sourceExtension("C:\\x\\REC.WAV"), ".wav");
    EXPECT_EQ(PendingRecordingStore::sourceExtension("/a.b/c"), ".m4a");
    // The import tests list the importable extensions by name, and there are 17 of them too.
    EXPECT_EQ(PendingRecordingStore::audioExtensions().size(), 17u);
    EXPECT_TRUE(PendingRecordingStore::isAudioName("X.OPUS"));
    EXPECT_FALSE(PendingRecordingStore::isAudioName("x.json"));
}

}  // namespace
