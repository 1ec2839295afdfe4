#pragma once
// Screenshots of the frame being drawn.
#include <cstdint>
#include <string>
#include <vector>

namespace app {

// Reads the back buffer (call after drawing and before the swap, when it still holds the frame) as RGBA rows
// from the top. `width` x `height` pixels from the lower-left corner.
void ReadFrame(int width, int height, std::vector<uint8_t>& rgba);

// Writes RGBA rows from the top as a PNG, making missing parent folders. False with a message naming the
// file on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error);

}  // namespace app
