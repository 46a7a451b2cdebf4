// A pending recording folder built from the input: names, sizes, contents
// (sidecars among them) and ages, then listed by the store. The listing must
// not crash, must list only plain names whose audio is there, and must touch
// nothing outside the folder.
#include "app/services/records/pending_recording_store.h"
#include "app/services/records/queue_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

using namespace quillory;

namespace {

constexpr std::int64_t now = 1800000000;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "recq_folder_fuzz: %s\n", what);
        std::abort();
    }
}

const std::string& root() {
    static const std::string path = [] {
        // A memory file system when there is one: the store syncs every sidecar it writes.
        std::string name = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        name += "/recq-folder-fuzz-XXXXXX";
        check(::mkdtemp(name.data()) != nullptr, "mkdtemp");
        return name;
    }();
    return path;
}

std::set<std::string> names(const std::string& folder) {
    std::set<std::string> out;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* item = ::readdir(dir)) {
            const std::string name = item->d_name;
            if (name != "." && name != "..") out.insert(name);
        }
        ::closedir(dir);
    }
    return out;
}

void emptyFolder(const std::string& folder) {
    for (const auto& name : names(folder)) ::unlink((folder + "/" + name).c_str());
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string take(std::size_t n) {
        n = std::min(n, size - at);
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
};

const char* const suffixes[] = {".m4a", ".wav", ".json", ".json.tmp", ".m4a.part", ".aac", ".WAV", ".txt", "", ".lock"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string folder = root() + "/pending";
    const std::string outside = root() + "/outside.json";
    static bool once = [&] {
        ::mkdir(folder.c_str(), 0700);
        FILE* file = std::fopen(outside.c_str(), "w");
        std::fputs("{\"uuid\":\"outside\",\"audioFileName\":\"outside.m4a\"}", file);
        std::fclose(file);
        return true;
    }();
    (void)once;
    emptyFolder(folder);

    Reader in{data, size};
    for (int files = 0; in.more() && files < 16; ++files) {
        const std::uint8_t head = in.byte();
        std::string stem = in.take(head % 12);
        for (char& c : stem) {
            if (c == '/' || c == '\0') c = '_';
        }
        std::string name = stem + suffixes[(head >> 4) % 10];
        if (name.empty() || name == "." || name == "..") continue;
        const std::uint8_t sizeByte = in.byte();
        std::string content;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0 && (sizeByte & 1)) {
            // A sidecar that names something, from the input.
            content = "{\"uuid\":\"" + in.take(sizeByte % 8) + "\",\"audioFileName\":\"" + in.take(sizeByte % 16) +
                      "\",\"createdAtEpoch\":" + std::to_string(in.byte()) + "}";
        } else {
            content = std::string(static_cast<std::size_t>(sizeByte) * 2, 'x') + in.take(sizeByte % 4);
        }
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (fd < 0) continue;
        (void)!::write(fd, content.data(), content.size());
        ::close(fd);
        const std::int64_t age = static_cast<std::int64_t>(in.byte()) * 5;
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = now - age;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    QueueLog log;
    const auto listed = PendingRecordingStore::Sync::list(folder, now, log);
    for (const auto& recording : listed) {
        check(isPlainName(recording.uuid) && isPlainName(recording.audioFileName), "a listed name is not plain");
        struct stat info {};
        check(::lstat((folder + "/" + recording.audioFileName).c_str(), &info) == 0 && info.st_size >= 100,
              "a listed recording without its audio");
    }
    check(names(root()) == std::set<std::string>{"outside.json", "pending"}, "a file outside the folder changed");
    return 0;
}
