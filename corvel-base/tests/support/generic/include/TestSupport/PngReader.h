// Pictures as tests look at them: 0xAARRGGBB words, top row first. readPng decodes a PNG file
// with libpng, independently of the code that wrote it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct ArgbImage {
    int width = 0;
    int height = 0;
    // width * height words, row after row from the top.
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

constexpr int alphaOf(std::uint32_t pixel) { return static_cast<int>(pixel >> 24); }
constexpr int redOf(std::uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
constexpr int greenOf(std::uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
constexpr int blueOf(std::uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }

// The PNG file's pixels with straight (not premultiplied) alpha; 0 x 0 when the file is
// missing or is not a PNG.
ArgbImage readPng(const std::string& path);

}  // namespace testsupport
