#pragma once
// Pictures of what the window shows, as PNG files.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The frame drawn so far (what the next swap shows) as RGB rows from the top; needs the
// renderer's context to be current.
void readFrame(int width, int height, std::vector<uint8_t>& rgb);
// Turns RGBA rows from the bottom (as OpenGL reads them) into RGB rows from the top.
void bottomUpRgbaToTopDownRgb(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& rgb);
// Writes RGB rows from the top; false and a message naming the file when it cannot.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error);

}  // namespace engine
