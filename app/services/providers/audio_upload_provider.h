#pragma once

// The recorder screen's import button: the user picks one audio file, which
// goes into the recording queue and is delivered at once when the network
// allows (else it waits there). Picked bytes without a path go through a
// private file in the voice records folder, so they are queued like any other
// file and nothing is lost when the backend cannot take them now.

#include "app/services/records/audio_import.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/storage/supported_file_picker.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vondi {
class PlatformFile;
}

namespace quillory {

class AudioUploadNotifier : public engine::Notifier<AudioUploadState> {
public:
    using Picker = std::function<engine::Future<vondi::PickedFilesResult>()>;
    // Where picked bytes are written before they are queued ("voice_records" in the support folder).
    using ImportFolder = std::function<std::string()>;

    // Null: the platform picker restricted to the importable audio extensions.
    explicit AudioUploadNotifier(Picker picker = nullptr, ImportFolder importFolder = nullptr);

    // Does nothing while a pick or an upload runs; completes when the import has ended.
    engine::Future<void> pickAndUpload();
    void reset();

protected:
    AudioUploadState build() override { return {}; }

private:
    engine::Future<void> importPicked(std::shared_ptr<const vondi::PlatformFile> file);
    engine::Future<void> importOnDevice(std::string name, std::string path);
    void fail(const std::string& message);
    void deleteLeftoverImportFiles();

    Picker picker_;
    ImportFolder importFolder_;
};

// Disposed when no screen watches it.
extern const engine::NotifierProvider<AudioUploadNotifier> audioUploadProvider;

}  // namespace quillory
