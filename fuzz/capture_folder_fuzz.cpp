// A capture queue folder built from the input (file names, contents and ages)
// and listed by the store: no crash, and no file outside the folder touched.
//
// Input: records of [name length][name][content length][content][age byte];
// a content starting "->" makes a link to a file outside the folder.
#include "app/services/inspection/pending_capture_store.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// mkdtemp fills in the X's of the pattern in place. The folder is made once per process, so
// successive inputs share it and each run must reset its contents.
const fs::path& root() {
    static const fs::path path = [] {
        std::string pattern = (fs::temp_directory_path() / "capture-folder-fuzz-XXXXXX").string();
        return fs::path(::mkdtemp(pattern.data()));
    }();
    return path;
}

// Maps each regular file's path to its bytes, so comparing two snapshots shows a changed, added or
// deleted file. The queue folder and its direct entries are left out because the harness fills
// them after the first snapshot.
std::map<std::string, std::string> snapshotOutside() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root())) {
        if (entry.path().parent_path() == root() / "queue" || entry.path() == root() / "queue") continue;
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path queue = root() / "queue";
    std::error_code error;
    fs::remove_all(queue, error);
    fs::create_directories(queue);
    {
        // Each temporary stream closes at the end of its statement, so the snapshot below reads
        // the full contents.
        std::ofstream(root() / "x") << "outside";
        std::ofstream(root() / "x.jpg") << "outside photo";
    }
    const auto before = snapshotOutside();
    const std::int64_t now = std::time(nullptr);

    std::size_t at = 0;
    // Gives fewer than n bytes, or none, once the input runs out, so at never passes size.
    auto take = [&](std::size_t n) {
        std::string out(reinterpret_cast<const char*>(data) + at, std::min(n, size - at));
        at += out.size();
        return out;
    };
    for (int files = 0; at < size && files < 32; ++files) {
        const std::size_t nameLength = static_cast<std::uint8_t>(take(1)[0]) % 40;
        std::string name = take(nameLength);
        const std::string lengthByte = take(1);
        const std::size_t contentLength = lengthByte.empty() ? 0 : static_cast<std::uint8_t>(lengthByte[0]) * 4;
        const std::string content = take(contentLength);
        // All fields are read before a record can be skipped, so the next starts at its own length
        // byte. Bytes 3, "a.j", 1, four content bytes and 2 mean four bytes of content aged ten
        // seconds.
        const std::string ageByte = take(1);
        // Names are single components here: what the folder can hold.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos) {
            continue;
        }
        const fs::path path = queue / name;
        // Content "->" makes the name a link to a file outside the folder.
        if (content.rfind("->", 0) == 0) {
            // Content is a multiple of four bytes unless the input ends inside it: "->ab" links to
            // x.jpg, a cut-off "->a" to x.
            fs::create_symlink(root() / (content.size() % 2 ? "x" : "x.jpg"), path, error);
            continue;
        }
        // An earlier record may have made this name a link. Without O_NOFOLLOW the harness itself
        // would overwrite the outside file and fail the final comparison.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (fd < 0) continue;
        (void)!::write(fd, content.data(), content.size());
        ::close(fd);
        const std::int64_t age = ageByte.empty() ? 0 : static_cast<std::uint8_t>(ageByte[0]) * 5;
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = now - age;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    auto store = std::make_shared<quillory::PendingCaptureStore>(queue);
    const auto listed = store->listNow();
    for (const auto& capture : listed) {
        if (capture.isPhoto()) {
            // This compares path text and resolves no links; a write through a link shows up in
            // the snapshot comparison instead.
            const fs::path photo = store->photoFile(capture);
            if (photo.parent_path() != queue) {
                std::fprintf(stderr, "photo outside the folder: %s\n", photo.c_str());
                std::abort();
            }
        }
    }
    if (snapshotOutside() != before) {
        std::fprintf(stderr, "a file outside the queue folder changed\n");
        std::abort();
    }
    return 0;
}
