// Arbitrary text as a stored recording draft, read directly and after the
// older-draft conversion: reading fails only with DraftTypeError (the
// conversion also with a JSON or argument error), and a draft that reads
// names only its own uuid's files inside the voice records folder and
// survives being written and read again unchanged.

#include "app/services/records/recording_draft.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

const std::filesystem::path kFolder = "/data/com.quillory.app/voice_records";

void require(bool condition, const char* what, std::string_view detail) {
    if (condition) return;
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

void check(std::string_view text) {
    quillory::DraftReading reading;
    try {
        reading = quillory::readRecordingDraft(text, kFolder);
    } catch (const quillory::DraftTypeError&) {
        return;
    }
    if (reading.outcome != quillory::DraftReading::Outcome::ok) {
        require(!reading.draft.has_value(), "a refused draft came back", text);
        return;
    }
    require(reading.draft.has_value(), "an accepted draft is missing", text);
    const auto& draft = *reading.draft;
    const auto& files = draft.files;
    require(files.capturePath.parent_path() == kFolder, "capture outside the folder", files.capturePath.string());
    require(files.outputPath.parent_path() == kFolder, "output outside the folder", files.outputPath.string());
    const std::string name = files.capturePath.filename().string();
    require(name.rfind("recording_" + files.uuid, 0) == 0, "capture of another uuid", name);
    require(files.uuid.find('/') == std::string::npos && files.uuid != ".." && !files.uuid.empty(), "uuid not plain",
            files.uuid);
    const std::string again = quillory::encodeRecordingDraft(draft);
    const auto reread = quillory::readRecordingDraft(again, kFolder);
    require(reread.outcome == quillory::DraftReading::Outcome::ok, "a written draft does not read", again);
    require(quillory::encodeRecordingDraft(*reread.draft) == again, "a written draft changes when read", again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text);
    std::optional<std::string> converted;
    try {
        converted = quillory::migrateWavDraft(text);
    } catch (const vondi::Json::exception&) {
    } catch (const std::invalid_argument&) {
    }
    if (converted) {
        require(converted->find("\"format\":\"wav\"") != std::string::npos, "converted draft is not wav", *converted);
        check(*converted);
    }
    return 0;
}
