#include "app/capture/screenshot.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/draw/gl.h"
#include "session/output_file.h"

// Static, so it cannot clash with another copy of the writer linked into the same program.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace app {

void ReadFrame(int width, int height, std::vector<uint8_t>& rgba) {
    const size_t row = size_t(width) * 4;
    rgba.resize(row * size_t(height));
    if (width <= 0 || height <= 0) return;
    gl::ReadBuffer(GL_BACK);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom-up; images run top-down.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rgba.begin() + ptrdiff_t(size_t(y) * row),
                         rgba.begin() + ptrdiff_t(size_t(y + 1) * row),
                         rgba.begin() + ptrdiff_t(size_t(height - 1 - y) * row));
    // The window is opaque whatever alpha the blending left behind.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = path + ": " + what;
        return false;
    };
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4)
        return fail("no frame to write");
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return fail("cannot make the folder: " + ec.message());
    }
    // Encoded in memory and written through a checked file: the library's own writer does not look at what
    // fwrite and fclose answer, so a full disk would leave a cut picture in silence.
    int bytes = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba.data(), width * 4, width, height, 4, &bytes);
    if (png == nullptr) return fail("cannot encode the PNG picture");
    sim::OutputFile out(path);
    out.write(reinterpret_cast<const char*>(png), bytes);
    STBIW_FREE(png);
    if (!out.Close()) return fail("cannot write the PNG file: " + out.error());
    return true;
}

}  // namespace app
