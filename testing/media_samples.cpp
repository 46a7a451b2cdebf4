#include "testing/media_samples.h"

#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <memory>

namespace testing_support {

namespace {

std::uint32_t crc32(const std::string& data) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

void bigEndian(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xff));
}

void littleEndian(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::string pngChunk(const std::string& type, const std::string& data) {
    std::string out;
    bigEndian(out, static_cast<std::uint32_t>(data.size()));
    out += type + data;
    bigEndian(out, crc32(type + data));
    return out;
}

}  // namespace

std::string solidPicture(int width, int height, const char* format, std::uint32_t rgba) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, rgba);
    gchar* buffer = nullptr;
    gsize length = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, format, nullptr, nullptr);
    std::string out(buffer ? buffer : "", length);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::string ihdr;
    bigEndian(ihdr, width);
    bigEndian(ihdr, height);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", std::string(64, 'x')) +
           pngChunk("IEND", "");
}

std::string wavTone(int milliseconds, int sampleRate, double hertz) {
    const auto samples = static_cast<std::uint32_t>(static_cast<std::int64_t>(sampleRate) * milliseconds / 1000);
    std::string out = "RIFF";
    littleEndian(out, 36 + samples * 2, 4);
    out += "WAVEfmt ";
    littleEndian(out, 16, 4);
    littleEndian(out, 1, 2);
    littleEndian(out, 1, 2);
    littleEndian(out, static_cast<std::uint32_t>(sampleRate), 4);
    littleEndian(out, static_cast<std::uint32_t>(sampleRate) * 2, 4);
    littleEndian(out, 2, 2);
    littleEndian(out, 16, 2);
    out += "data";
    littleEndian(out, samples * 2, 4);
    out.reserve(out.size() + samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const auto sample = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * hertz * i / sampleRate));
        littleEndian(out, static_cast<std::uint16_t>(sample), 2);
    }
    return out;
}

void useLoopbackRest(const FakeBackend& backend) {
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token-1")); };
    engine::ProviderContainerOptions options;
    options.overrides.push_back(
        vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)));
    engine::initializeGlobalProviderContainer(std::make_shared<engine::ProviderContainer>(std::move(options)));
}

void clearLoopbackRest() {
    engine::initializeGlobalProviderContainer(nullptr);
    vondi::Config::resetForTesting();
}

}  // namespace testing_support
