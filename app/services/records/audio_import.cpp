#include "app/services/records/audio_import.h"

#include "app/services/records/queue_files.h"
#include "vondi_common/storage/supported_upload_types.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <set>
#include <system_error>

namespace quillory {

namespace {

std::string importLowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The lower-cased text after the name's last ".", none without a dot.
std::optional<std::string> importExtensionOfName(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return std::nullopt;
    return importLowerCase(name.substr(dot + 1));
}

// A suffix safe inside a file name: letters and digits only, short.
std::string importSafeSuffix(const std::string& pickedName) {
    const std::string base = pickedName.substr(pickedName.find_last_of("/\\") + 1);
    const auto extension = importExtensionOfName(base);
    if (!extension || extension->size() > 8) return "";
    for (unsigned char c : *extension) {
        if (!std::isalnum(c)) return "";
    }
    return "." + *extension;
}

// "import_" and six letters or digits (the mkstemps part), then nothing or "."
// and the short lower-case suffix importSafeSuffix gives.
bool isPrivateImportName(const std::string& name) {
    constexpr std::string_view prefix = "import_";
    if (name.size() < prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + 6; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    const std::string rest = name.substr(prefix.size() + 6);
    if (rest.empty()) return true;
    if (rest.front() != '.' || rest.size() < 2 || rest.size() > 9) return false;
    return std::all_of(rest.begin() + 1, rest.end(), [](unsigned char c) {
        return std::isdigit(c) || (c >= 'a' && c <= 'z');
    });
}

}  // namespace

const std::vector<std::string>& importableAudioExtensions() {
    static const std::vector<std::string> audio = [] {
        static const std::set<std::string> audioKinds{"mp3", "wav",  "flac", "ogg",  "oga", "opus",
                                                      "m4a", "aac",  "amr",  "3gp",  "3gpp", "aiff",
                                                      "aif", "caf",  "wma",  "mp4",  "webm"};
        std::vector<std::string> out;
        for (const auto& extension : vondi::SupportedUploadTypes::extensions()) {
            if (audioKinds.count(extension)) out.push_back(extension);
        }
        return out;
    }();
    return audio;
}

std::string_view audioUploadStatusName(AudioUploadStatus status) {
    switch (status) {
        case AudioUploadStatus::idle: return "idle";
        case AudioUploadStatus::picking: return "picking";
        case AudioUploadStatus::uploading: return "uploading";
        case AudioUploadStatus::queued: return "queued";
        case AudioUploadStatus::done: return "done";
        case AudioUploadStatus::error: return "error";
    }
    return "idle";
}

std::string writePrivateImportFile(const std::string& folder, const std::string& pickedName,
                                   std::span<const std::uint8_t> bytes) {
    const std::string suffix = importSafeSuffix(pickedName);
    std::string path = folder + "/import_XXXXXX" + suffix;
    // mkstemps creates the file 0600 with O_EXCL: never an existing file or a link.
    const int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "create " + folder + "/import_*" + suffix);
    auto fail = [&](const char* step) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        throw std::system_error(error, std::generic_category(), std::string(step) + " " + path);
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write");
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) fail("sync");
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        throw std::system_error(error, std::generic_category(), "close " + path);
    }
    return path;
}

std::vector<std::string> deleteStaleImportFiles(const std::string& folder, std::int64_t nowEpoch) {
    std::vector<std::string> deleted;
    try {
        for (const QueueFileInfo& file : listQueueFolder(folder)) {
            if (!isPrivateImportName(file.name) || !isStaleQueueFile(file.modifiedEpoch, nowEpoch)) continue;
            if (::unlink((folder + "/" + file.name).c_str()) == 0) deleted.push_back(file.name);
        }
    } catch (...) {
        // An unreadable folder leaves its leftovers for a later import.
    }
    return deleted;
}

}  // namespace quillory
