// Arbitrary file contents through the capture-file scan. The input lands in a
// memory-backed file (sometimes behind valid frames that carry it across the
// scan's 64 KiB read window); the result must match a plain in-memory walk of
// the same rules and keep the scan's invariants.
#include "plugins/sonvelle/codec/adts.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

namespace adts = sonvelle::native::adts;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

bool headerAt(const std::vector<uint8_t>& f, int64_t at, adts::Header* h) {
    if (at < 0 || at + 7 > static_cast<int64_t>(f.size())) return false;
    const uint8_t* b = f.data() + at;
    if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0) return false;
    int index = (b[2] >> 2) & 0x0F;
    if (index > 12) return false;
    int length = ((b[3] & 3) << 11) | (b[4] << 3) | (b[5] >> 5);
    if (length <= ((b[1] & 1) ? 7 : 9)) return false;
    h->frame_length = length;
    h->samples = ((b[6] & 3) + 1) * 1024;
    h->sample_rate = adts::kSamplingFrequencies[index];
    return true;
}

adts::Scan reference(const std::vector<uint8_t>& f) {
    adts::Scan r;
    const int64_t size = static_cast<int64_t>(f.size());
    int64_t pos = 0;
    while (pos < size) {
        adts::Header h;
        if (headerAt(f, pos, &h)) {
            if (pos + h.frame_length > size) {
                r.scan_end = pos;
                return r;
            }
            r.samples += h.samples;
            r.sample_rate = h.sample_rate;
            pos += h.frame_length;
            r.valid_end = pos;
            if (pos == size) {
                r.scan_end = size;
                return r;
            }
            continue;
        }
        const int64_t left = size - pos;
        if (left <= 6 && f[pos] == 0xFF && (left == 1 || (f[pos + 1] & 0xF6) == 0xF0)) {
            r.scan_end = pos;
            return r;
        }
        int64_t found = -1;
        if (left >= 8) {
            for (int64_t c = pos + 1; size - c >= 7 && found < 0; ++c) {
                adts::Header a, b;
                if (!headerAt(f, c, &a)) continue;
                const int64_t end = c + a.frame_length;
                if (end == size || (end < size && headerAt(f, end, &b))) found = c;
            }
        }
        if (found < 0) {
            r.scan_end = size;
            return r;
        }
        r.skipped_bytes += found - pos;
        pos = found;
    }
    return r;
}

// Whole frames that end exactly `length` bytes in.
std::vector<uint8_t> framesOfLength(size_t length) {
    std::vector<uint8_t> out, frame;
    const std::vector<uint8_t> payload(993, 0x21);
    const adts::StreamConfig config{2, 8, 1};
    while (length - out.size() >= 2000) {
        adts::Frame(config, payload.data(), payload.size(), &frame);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    const std::vector<uint8_t> last(length - out.size() - 7, 0x21);
    adts::Frame(config, last.data(), last.size(), &frame);
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = ::memfd_create("adts-scan-fuzz", MFD_CLOEXEC);
    check(fd >= 0);

    std::vector<uint8_t> file;
    if (size >= 2 && (data[0] & 1) != 0) {
        // Put the input within 128 bytes either side of the window boundary.
        file = framesOfLength(65536 - 128 + data[1]);
        data += 2;
        size -= 2;
    }
    file.insert(file.end(), data, data + size);

    check(::ftruncate(fd, 0) == 0);
    if (!file.empty()) check(::pwrite(fd, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size()));
    check(::lseek(fd, 0, SEEK_SET) == 0);

    adts::Scan scan;
    check(adts::ScanFile(fd, &scan) == 0);
    check(::lseek(fd, 0, SEEK_CUR) == 0);

    const adts::Scan want = reference(file);
    check(scan.valid_end == want.valid_end && scan.scan_end == want.scan_end &&
          scan.samples == want.samples && scan.sample_rate == want.sample_rate &&
          scan.skipped_bytes == want.skipped_bytes);

    const int64_t total = static_cast<int64_t>(file.size());
    check(0 <= scan.valid_end && scan.valid_end <= scan.scan_end && scan.scan_end <= total);
    check(scan.scan_end == total || total - scan.scan_end < adts::kMaxFrameBytes);
    check(scan.skipped_bytes <= scan.valid_end);
    check(scan.samples % 1024 == 0 && (scan.samples > 0) == (scan.valid_end > 0));
    check((scan.sample_rate == 0) == (scan.samples == 0));
    check(scan.DurationMs() >= 0);
    return 0;
}
