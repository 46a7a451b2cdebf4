/*
 * Keeps a folder in which a recording is an audio file plus a JSON sidecar, tied by a shared stem,
 * the uuid. enqueue writes the sidecar first and brings the audio in second, while remove deletes
 * the audio first. An interruption in either therefore leaves a sidecar without audio, which list
 * clears away, and not nameless audio, which list would adopt as a new recording. list also
 * repairs the folder as it reads: it drops stale leftovers, settles duplicates and writes sidecars
 * for audio that lacks a matching one. Messages are collected in the QueueLog passed along.
 */
#include "app/services/records/pending_recording_store.h"

// The store's file work, synchronous and free of application state.


#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory {

using vondi::Json;

namespace {

// Below this size enqueue refuses a source, and list will not return a file as a recording.
constexpr std::int64_t minimumAudioBytes = 100;
// A sidecar holds a transcript at most; anything larger is damage.
constexpr std::size_t maxSidecarBytes = 64u << 20;

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The size test comes first because the subtraction would wrap around for a text shorter than the
// suffix.
bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string pathIn(const std::string& directory, const std::string& name) { return directory + "/" + name; }

void info(QueueLog& log, std::string text) { log.push_back({QueueLogLine::Level::info, std::move(text)}); }
void warn(QueueLog& log, std::string text) { log.push_back({QueueLogLine::Level::warning, std::move(text)}); }

struct FileFacts {
    bool exists = false;
    bool regular = false;
    std::int64_t size = 0;
    std::int64_t modifiedEpoch = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

// Any failure, not just a missing file, reads as exists == false. With followLinks off a symbolic
// link is described itself, so it is never regular, whatever it points to.
FileFacts factsOf(const std::string& path, bool followLinks) {
    struct stat info {};
    FileFacts out;
    const int rc = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (rc != 0) return out;
    out.exists = true;
    out.regular = S_ISREG(info.st_mode);
    out.size = static_cast<std::int64_t>(info.st_size);
    out.modifiedEpoch = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    out.device = info.st_dev;
    out.inode = info.st_ino;
    return out;
}

// Queued audio is private like the sidecars, whatever mode its source had.
void makePrivate(const std::string& path) {
    // The mode is changed through a descriptor so that it applies to the file opened here.
    // O_NOFOLLOW refuses a link in the last place of the path, and O_NONBLOCK keeps the open from
    // hanging on a pipe. Failing to open is not an error: the mode is then left as it was.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    ::close(fd);
}

// Builds an entry for audio found without a usable sidecar. The file's modification time stands in
// for the creation time; targets, owner and segments stay empty.
PendingRecording adopted(const std::string& uuid, const std::string& audioFileName, std::int64_t modifiedEpoch) {
    PendingRecording out;
    out.uuid = uuid;
    out.audioFileName = audioFileName;
    out.createdAtEpoch = modifiedEpoch;
    return out;
}

// The same test as PendingRecording::hasTargets, for a request; a target added to one belongs in
// the other.
bool requestHasTargets(const RecordingEnqueueRequest& request) {
    return request.assessmentUid || request.inspectionRecordUid || request.recordEntryUid || request.newEntry ||
           request.inspectionBriefing;
}

}  // namespace

// pathIn adds its own slash, so trailing ones are cut; a lone "/" is kept as the root.
PendingRecordingStore::PendingRecordingStore(std::string directory) : directory_(std::move(directory)) {
    while (directory_.size() > 1 && directory_.back() == '/') directory_.pop_back();
}

// The order counts: enqueue takes the first extension for which a file exists, so with both
// "x.m4a" and "x.wav" in the folder it finds the first. Entries are lower case with their dot, as
// isAudioName compares them with a lower-cased name.
const std::vector<std::string>& PendingRecordingStore::audioExtensions() {
    static const std::vector<std::string> extensions{".aac", ".m4a",  ".wav",  ".mp3",  ".flac", ".ogg",
                                                     ".oga", ".opus", ".amr",  ".3gp",  ".3gpp", ".aiff",
                                                     ".aif", ".caf",  ".wma",  ".mp4",  ".webm"};
    return extensions;
}

bool PendingRecordingStore::isAudioName(const std::string& name) {
    const std::string lower = lowerCase(name);
    for (const auto& extension : audioExtensions()) {
        if (endsWith(lower, extension)) return true;
    }
    return false;
}

// "abc.m4a" gives "abc" and "a.b.wav" gives "a.b". A name whose only dot leads it, such as ".m4a",
// is returned whole instead of giving an empty stem.
std::string PendingRecordingStore::stemOf(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

// Both slash kinds end a folder part, so a dot in a folder name is not taken for an extension:
// "/a.b/take" gives ".m4a" and "/a.b/take.WAV" gives ".wav". Unlike PendingRecording::extension,
// the result keeps its dot.
std::string PendingRecordingStore::sourceExtension(const std::string& sourcePath) {
    const auto cut = sourcePath.find_last_of("/\\");
    const std::string last = cut == std::string::npos ? sourcePath : sourcePath.substr(cut + 1);
    const auto dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0) return ".m4a";
    return lowerCase(last.substr(dot));
}

std::string PendingRecordingStore::audioFile(const PendingRecording& recording) const {
    return pathIn(directory_, recording.audioFileName);
}

// ---------------------------------------------------------------------------
// The synchronous work

std::optional<PendingRecording> PendingRecordingStore::Sync::readSidecar(const std::string& path, QueueLog& log) {
    // Read and parse failures alike become a warning and nullopt, so one damaged sidecar does not
    // stop a listing.
    try {
        return PendingRecording::fromJsonText(readQueueFile(path, maxSidecarBytes));
    } catch (const std::exception& error) {
        warn(log, std::string(kPendingRecordingsTag) + " Unreadable sidecar " + path + ": " + error.what());
        return std::nullopt;
    }
}

void PendingRecordingStore::Sync::write(const std::string& directory, const PendingRecording& recording) {
    // Both names are checked before any path is formed from them; a value built in code has not
    // passed through fromMap's checks.
    if (!isPlainName(recording.uuid) || !isPlainName(recording.audioFileName)) {
        throw QueueFileError("Not a plain file name: " + recording.uuid, EINVAL);
    }
    writeSidecarFile(directory, recording.uuid + ".json", recording.toJsonText());
}

void PendingRecordingStore::Sync::remove(const std::string& directory, const PendingRecording& recording,
                                         QueueLog& log) {
    // Audio goes before the sidecar. Stopping in between leaves a sidecar alone, which list
    // deletes; the other order would leave audio alone, which list would bring back as an adopted
    // recording.
    if (isPlainName(recording.audioFileName)) deleteQuietly(pathIn(directory, recording.audioFileName), kPendingRecordingsTag, log);
    if (isPlainName(recording.uuid)) deleteQuietly(pathIn(directory, recording.uuid + ".json"), kPendingRecordingsTag, log);
    // Runs after both deletions, so one sync of the folder covers the two.
    syncFolder(directory);
    info(log, std::string(kPendingRecordingsTag) + " Removed " + recording.audioFileName);
}

std::optional<PendingRecording> PendingRecordingStore::Sync::enqueue(const std::string& directory,
                                                                     const RecordingEnqueueRequest& request,
                                                                     QueueLog& log) {
    ensureQueueFolder(directory);
    const std::string& uuid = request.uuid;

    // An entry of this uuid already queued: its sidecar with its audio, else stray audio.
    std::optional<PendingRecording> entry;
    const std::string sidecarPath = pathIn(directory, uuid + ".json");
    // Links are not followed here or for the audio below: only a regular file in the folder itself
    // counts as queued.
    if (factsOf(sidecarPath, false).regular) {
        if (auto read = readSidecar(sidecarPath, log)) {
            // The sidecar must name this uuid and an audio file with the same stem. Otherwise it
            // is ignored and the search by extension decides.
            const bool names = read->uuid == uuid && stemOf(read->audioFileName) == uuid &&
                               isAudioName(read->audioFileName);
            if (names && factsOf(pathIn(directory, read->audioFileName), false).regular) entry = std::move(read);
        }
    }
    if (!entry) {
        // Reached without a usable sidecar. Audio that is found becomes the entry, so a repeated
        // enqueue does not bring in a second file for the uuid.
        for (const auto& extension : audioExtensions()) {
            const FileFacts facts = factsOf(pathIn(directory, uuid + extension), false);
            if (facts.regular) {
                entry = adopted(uuid, uuid + extension, facts.modifiedEpoch);
                break;
            }
        }
    }
    if (entry) {
        // A repeated enqueue only fills gaps. Targets are taken over as a whole when the entry has
        // none, and the owner when it has none; existing ones are never replaced. Segments and
        // duration of the queued entry stay as they are.
        const bool addsTargets = !entry->hasTargets() && requestHasTargets(request);
        const bool addsOwner = !entry->owner && request.owner;
        if (!addsTargets && !addsOwner) {
            info(log, std::string(kPendingRecordingsTag) + " enqueue no-op: " + uuid + " is already queued as " + entry->audioFileName);
            return entry;
        }
        PendingRecording updated = *entry;
        if (addsTargets) {
            updated.assessmentUid = request.assessmentUid;
            updated.inspectionRecordUid = request.inspectionRecordUid;
            updated.recordEntryUid = request.recordEntryUid;
            updated.inspectionBriefing = request.inspectionBriefing;
            updated.newEntry = request.newEntry;
            // A refusal was given for the entry without these targets, so clearing it makes the
            // entry wait for delivery again.
            updated.rejection.reset();
            updated.rejectionReason.reset();
            updated.sourceName.reset();
        }
        if (addsOwner) updated.owner = request.owner;
        write(directory, updated);
        return updated;
    }

    // Here links are followed, so size and identity are those of the file behind the source path.
    const FileFacts source = factsOf(request.source, true);
    if (!source.exists) {
        warn(log, std::string(kPendingRecordingsTag) + " enqueue skipped, source missing: " + request.source);
        return std::nullopt;
    }
    if (source.size < minimumAudioBytes) {
        warn(log, std::string(kPendingRecordingsTag) + " enqueue skipped, source too small (" + std::to_string(source.size) +
                      " bytes): " + request.source);
        return std::nullopt;
    }

    PendingRecording recording;
    recording.uuid = uuid;
    recording.audioFileName = uuid + sourceExtension(request.source);
    recording.durationSec = request.durationSec;
    recording.segments = request.segments;
    recording.createdAtEpoch = request.createdAtEpoch;
    recording.assessmentUid = request.assessmentUid;
    recording.inspectionRecordUid = request.inspectionRecordUid;
    recording.recordEntryUid = request.recordEntryUid;
    recording.inspectionBriefing = request.inspectionBriefing;
    recording.newEntry = request.newEntry;
    recording.sourceName = request.sourceName;
    recording.owner = request.owner;
    // The sidecar must be on disk before the audio. If the work stops here, the source is still in
    // its place and the lone sidecar is cleared by list. Audio arriving first could be adopted
    // without its targets, owner and segments.
    write(directory, recording);
    queueStep("recording.enqueue.sidecar-written");

    const std::string destination = pathIn(directory, recording.audioFileName);
    if (request.keepSource) {
        copyIntoFolder(request.source, directory, recording.audioFileName);
    } else {
        const FileFacts target = factsOf(destination, true);
        // Equal device and inode mean the source already is the destination file. Nothing is moved
        // then, as the fallback of copying and then deleting the source could remove the recording
        // itself.
        const bool same = target.exists && target.device == source.device && target.inode == source.inode;
        if (!same) {
            // A nonzero result from queueStep is treated like a failed rename: the rename is
            // skipped and the copy path runs.
            int error = queueStep("recording.enqueue.rename");
            // Rename cannot cross file systems, which is one way to end up copying. errno is saved
            // at once, before another call can change it.
            if (error == 0 && ::rename(request.source.c_str(), destination.c_str()) != 0) error = errno;
            if (error != 0) {
                warn(log, std::string(kPendingRecordingsTag) + " Rename failed (" + std::strerror(error) + "); copying");
                copyIntoFolder(request.source, directory, recording.audioFileName);
                queueStep("recording.enqueue.copied");
                // The source is deleted only after copyIntoFolder has returned; if that throws,
                // the source remains.
                deleteQuietly(request.source, kPendingRecordingsTag, log);
            } else {
                syncFolder(directory);
            }
        }
    }
    // Needed after a rename in particular, since the file then keeps the mode it had at its
    // source.
    makePrivate(destination);
    queueStep("recording.enqueue.audio-in");
    info(log, std::string(kPendingRecordingsTag) + " Quarantined " + recording.audioFileName + " (" + std::to_string(source.size) +
                  " bytes, " + std::to_string(recording.durationSec) + "s, " +
                  std::to_string(recording.segments.size()) + " segments)");
    return recording;
}

std::vector<PendingRecording> PendingRecordingStore::Sync::list(const std::string& directory, std::int64_t nowEpoch,
                                                                QueueLog& log) {
    std::vector<PendingRecording> result;
    // A folder that does not exist yet is an empty queue, not an error.
    if (!factsOf(directory, true).exists) return result;

    struct Sidecar {
        PendingRecording recording;
        std::string fileName;
    };
    std::map<std::string, Sidecar> sidecars;  // by uuid
    std::map<std::string, QueueFileInfo> audio;  // by stem
    for (const QueueFileInfo& file : listQueueFolder(directory)) {
        const std::string& name = file.name;
        // Not one of ours: our names are text that fits a sidecar.
        if (!isPlainName(name)) continue;
        if (endsWith(name, ".json.tmp") || endsWith(name, ".part")) {
            // A young temporary file may still be in the middle of a write, so only stale ones are
            // deleted. Either way it is neither a sidecar nor audio.
            if (isStaleQueueFile(file.modifiedEpoch, nowEpoch)) deleteQuietly(pathIn(directory, name), kPendingRecordingsTag, log);
            continue;
        }
        if (endsWith(name, ".json")) {
            // An unreadable sidecar stays out of the map, so its audio counts as unmatched below
            // and is adopted.
            if (auto read = readSidecar(pathIn(directory, name), log)) {
                const std::string uuid = read->uuid;
                // The key is the uuid inside the sidecar, not its file name, which is kept beside
                // it for deletion. If two sidecars claim one uuid, the one read last wins.
                sidecars[uuid] = Sidecar{std::move(*read), name};
            }
            continue;
        }
        if (!isAudioName(name)) continue;
        const std::string stem = stemOf(name);
        // "..m4a" has the stem "..": no recording of ours, and no sidecar may be named after it.
        if (!isPlainName(stem)) continue;
        // One audio file is kept per stem. A compressed file beats a WAV whichever is met first:
        // "x.wav" then "x.m4a" swaps to the m4a, and the reverse keeps it. In other pairings the
        // first one met stays. The loser is left on disk.
        auto known = audio.find(stem);
        if (known == audio.end()) {
            audio.emplace(stem, file);
            continue;
        }
        const bool newIsWav = endsWith(lowerCase(name), ".wav");
        const bool oldIsWav = endsWith(lowerCase(known->second.name), ".wav");
        if (!newIsWav && oldIsWav) {
            warn(log, std::string(kPendingRecordingsTag) + " Duplicate audio for " + stem + ": keeping compressed " + name +
                          ", leaving WAV " + known->second.name + " on disk");
            known->second = file;
        } else if (newIsWav && !oldIsWav) {
            warn(log, std::string(kPendingRecordingsTag) + " Duplicate audio for " + stem + ": keeping compressed " +
                          known->second.name + ", leaving WAV " + name + " on disk");
        } else {
            warn(log, std::string(kPendingRecordingsTag) + " Duplicate audio for " + stem + " with the same extension; keeping " +
                          known->second.name + ", leaving " + name + " on disk");
        }
    }

    for (const auto& [stem, file] : audio) {
        if (file.size >= minimumAudioBytes) {
            auto sidecar = sidecars.find(stem);
            // The uuid alone is not enough: a sidecar that names "x.wav" does not match when
            // "x.m4a" was kept, and the m4a is then adopted with a new sidecar.
            if (sidecar != sidecars.end() && sidecar->second.recording.audioFileName == file.name) {
                result.push_back(std::move(sidecar->second.recording));
                continue;
            }
            warn(log, std::string(kPendingRecordingsTag) + " Adopting pending audio with no matching sidecar: " + file.name);
            // The sidecar is written at once, so the next listing finds a match and keeps this
            // creation time even where the file's own time was unknown and nowEpoch was used.
            PendingRecording recording = adopted(stem, file.name, file.modifiedEpoch.value_or(nowEpoch));
            write(directory, recording);
            result.push_back(std::move(recording));
        } else if (isStaleQueueFile(file.modifiedEpoch, nowEpoch)) {
            warn(log, std::string(kPendingRecordingsTag) + " Dropping empty pending audio " + pathIn(directory, file.name));
            deleteQuietly(pathIn(directory, file.name), kPendingRecordingsTag, log);
            deleteQuietly(pathIn(directory, stem + ".json"), kPendingRecordingsTag, log);
        }
    }
    // Sidecars whose uuid has no audio at all are deleted. Some recordings were moved out of the
    // map above, so only the key and the file name are used here.
    for (const auto& [uuid, sidecar] : sidecars) {
        if (!audio.contains(uuid)) deleteQuietly(pathIn(directory, sidecar.fileName), kPendingRecordingsTag, log);
    }
    // Oldest first; the uuid breaks ties, so recordings created in the same second keep one order
    // from listing to listing.
    std::stable_sort(result.begin(), result.end(), [](const PendingRecording& a, const PendingRecording& b) {
        return a.createdAtEpoch != b.createdAtEpoch ? a.createdAtEpoch < b.createdAtEpoch : a.uuid < b.uuid;
    });
    return result;
}

}  // namespace quillory
