/*
 * Writes and reads the 7-byte ADTS header in front of each AAC frame. Frame packs a StreamConfig
 * and a payload length into the header bits, and Window::HeaderAt unpacks the same bits. ScanFile
 * hops from header to header by frame length, adding up samples, and searches byte by byte when a
 * hop lands on something else. It reads through one Window, whose first read error stays set, so
 * the scan can tell a failed read from bytes that are no header.
 */
#include "plugins/sonvelle/codec/adts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace sonvelle::native::adts {

namespace {

constexpr int64_t kWindowBytes = 65536;

// A read window over a file: one buffer, refilled with positional reads
// starting exactly at the byte asked for.
class Window {
public:
    explicit Window(int fd) : fd_(fd), buffer_(new uint8_t[kWindowBytes]()) {}

    int error() const { return error_; }

    // The byte at `offset`, or -1 past the end of the file or after a failed read.
    int ByteAt(int64_t offset) {
        // A hit costs no system call. A miss refills from `offset` itself, so forward walks are
        // cheap, while stepping back before start_ reads the window again.
        if (offset >= start_ && offset < start_ + filled_) return buffer_[offset - start_];
        start_ = offset;
        filled_ = 0;
        while (filled_ < kWindowBytes) {
            ssize_t n = ::pread(fd_, buffer_.get() + filled_, static_cast<size_t>(kWindowBytes - filled_),
                                static_cast<off_t>(start_ + filled_));
            if (n > 0) {
                filled_ += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && error_ == 0) error_ = errno;
            // End of file and a failed read both leave the loop here. Bytes read before a failure
            // are still served, so a caller must look at error() as well as at the returned byte.
            break;
        }
        return filled_ == 0 ? -1 : buffer_[0];
    }

    bool HeaderAt(int64_t offset, Header* header) {
        int b[kHeaderBytes];
        for (int i = 0; i < kHeaderBytes; ++i) {
            b[i] = ByteAt(offset + i);
            if (b[i] < 0) return false;
        }
        // The mask 0xF6 keeps the last four sync bits and the two layer bits, which must be 0; the
        // MPEG version bit and the CRC flag may have either value.
        if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0) return false;
        int frequency_index = (b[2] >> 2) & 0x0F;
        if (frequency_index > 12) return false;
        bool protection_absent = (b[1] & 0x01) != 0;
        // The 13-bit length spans three bytes. For 300 they hold 0, 37 and 4: 37 << 3 is 296, plus
        // 4 gives 300.
        int length = ((b[3] & 0x03) << 11) | (b[4] << 3) | (b[5] >> 5);
        // A length that covers no more than the header (7 bytes, or 9 with a CRC) is refused, so
        // an accepted header moves the scan forward by at least 8 bytes.
        if (length <= (protection_absent ? kHeaderBytes : kHeaderBytes + 2)) return false;
        header->frame_length = length;
        header->samples = ((b[6] & 0x03) + 1) * kSamplesPerBlock;
        header->sample_rate = kSamplingFrequencies[frequency_index];
        return true;
    }

private:
    int fd_;
    std::unique_ptr<uint8_t[]> buffer_;
    int64_t start_ = 0;
    int64_t filled_ = 0;
    int error_ = 0;
};

}  // namespace

int StreamConfig::SampleRate() const { return kSamplingFrequencies[frequency_index]; }

int64_t Scan::DurationMs() const {
    if (sample_rate <= 0) return 0;
    return samples * 1000 / sample_rate;
}

int FrequencyIndexOf(int rate) {
    for (int i = 0; i < 13; ++i) {
        if (kSamplingFrequencies[i] == rate) return i;
    }
    return -1;
}

bool IsChannelConfig(int channels) { return channels >= 1 && channels <= 6; }

bool StreamConfigFromAudioSpecificConfig(const uint8_t* data, size_t size, StreamConfig* out) {
    if (data == nullptr || size < 2) return false;
    int object_type = data[0] >> 3;
    // The index straddles both bytes. 0x14 0x08 gives object type 2, index 8 (16000 Hz) and
    // channel configuration 1.
    int frequency_index = ((data[0] & 0x07) << 1) | (data[1] >> 7);
    int channel_config = (data[1] >> 3) & 0x0F;
    // The 2-bit ADTS profile carries object types 1 to 4 only.
    if (object_type < 1 || object_type > 4) return false;
    if (frequency_index > 12) return false;
    if (!IsChannelConfig(channel_config)) return false;
    out->object_type = object_type;
    out->frequency_index = frequency_index;
    out->channel_config = channel_config;
    return true;
}

bool Frame(const StreamConfig& config, const uint8_t* payload, size_t size,
           std::vector<uint8_t>* out) {
    if (size > static_cast<size_t>(kMaxFrameBytes - kHeaderBytes)) return false;
    const unsigned length = static_cast<unsigned>(size) + kHeaderBytes;
    const unsigned profile = static_cast<unsigned>(config.object_type - 1) & 0x03;
    const unsigned index = static_cast<unsigned>(config.frequency_index) & 0x0F;
    const unsigned channels = static_cast<unsigned>(config.channel_config) & 0x07;
    // Resized only after the size check, so a refusal leaves `out` alone. `payload` must not point
    // into `out`, whose bytes are overwritten from here on.
    out->resize(length);
    uint8_t* h = out->data();
    h[0] = 0xFF;
    h[1] = 0xF1;  // MPEG-4, layer 0, no CRC
    h[2] = static_cast<uint8_t>((profile << 6) | (index << 2) | (channels >> 2));
    h[3] = static_cast<uint8_t>(((channels & 0x03) << 6) | ((length >> 11) & 0x03));
    h[4] = static_cast<uint8_t>((length >> 3) & 0xFF);
    h[5] = static_cast<uint8_t>(((length & 0x07) << 5) | 0x1F);
    h[6] = 0xFC;  // buffer fullness all ones (VBR), one raw data block
    if (size > 0) std::copy(payload, payload + size, h + kHeaderBytes);
    return true;
}

int ScanFile(int fd, Scan* scan) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    // The size is taken once; bytes appended during the scan are not looked at.
    const int64_t size = st.st_size;
    Window window(fd);
    Scan result;
    if (size <= 0) {
        result.scan_end = size;
        *scan = result;
        return 0;
    }

    int64_t position = 0;
    while (position < size) {
        Header header;
        if (window.HeaderAt(position, &header)) {
            if (position + header.frame_length > size) {
                result.scan_end = position;  // torn frame
                break;
            }
            result.samples += header.samples;
            result.sample_rate = header.sample_rate;
            position += header.frame_length;
            result.valid_end = position;
            if (position == size) {
                result.scan_end = size;
                break;
            }
            continue;
        }
        // HeaderAt also returns false on a failed read, which must not pass for a damaged or torn
        // frame.
        if (window.error() != 0) return window.error();

        const int64_t remaining = size - position;
        if (remaining <= kHeaderBytes - 1 && window.ByteAt(position) == 0xFF &&
            (remaining == 1 || (window.ByteAt(position + 1) & 0xF6) == 0xF0)) {
            result.scan_end = position;  // torn header
            break;
        }
        // The smallest acceptable frame has 8 bytes, so nothing in this rest can be one. It is not
        // a torn header either, hence scan_end goes to the file size.
        if (remaining < kHeaderBytes + 1) {
            result.scan_end = size;
            break;
        }

        // Resynchronise: a candidate counts when its frame ends the file or is
        // followed directly by another header.
        int64_t accepted = -1;
        for (int64_t candidate = position + 1; size - candidate >= kHeaderBytes; ++candidate) {
            Header first;
            if (window.HeaderAt(candidate, &first)) {
                const int64_t end = candidate + first.frame_length;
                Header second;
                // A chance sync pattern inside a payload seldom passes this test. With 3 stray
                // bytes before a last frame of 200, candidate 3 ends at 203, the file size, and is
                // accepted with 3 bytes skipped.
                if (end == size || (end < size && window.HeaderAt(end, &second))) {
                    accepted = candidate;
                    break;
                }
            }
            if (window.error() != 0) return window.error();
        }
        if (accepted < 0) {
            result.scan_end = size;
            break;
        }
        result.skipped_bytes += accepted - position;
        position = accepted;
    }
    // A read may fail after delivering some bytes, and the loop can then end normally; the result
    // is dropped in that case too.
    if (window.error() != 0) return window.error();
    *scan = result;
    return 0;
}

}  // namespace sonvelle::native::adts
