#pragma once

// Small media files made in memory for tests, demos and benchmarks: pictures
// in any format gdk-pixbuf writes, a PNG whose header alone declares its
// size, and a mono 16-bit WAV tone; and the REST setup of a loopback backend.

#include <cstdint>
#include <string>

namespace testing_support {

class FakeBackend;

// A width x height picture of one colour (0xRRGGBBAA) in format ("png", "jpeg", "bmp", ...).
std::string solidPicture(int width, int height, const char* format = "png", std::uint32_t rgba = 0x3366ccff);
// A PNG whose header says width x height, followed by junk pixel data.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height);
// A sine tone of the given length as a mono 16-bit WAV.
std::string wavTone(int milliseconds, int sampleRate = 8000, double hertz = 440);

// The REST base at backend's address and a container whose shared HTTP client
// carries a fixed token; undone by clearLoopbackRest.
void useLoopbackRest(const FakeBackend& backend);
void clearLoopbackRest();

}  // namespace testing_support
