#pragma once
// Pictures loaded from the content folder: textures (decoded PNG pixels), sprites (a named rectangle of a
// texture) and sprite sets (a PNG with a JSON sidecar naming its rectangles). Immutable once loaded and
// shared through std::shared_ptr<const ...> by whoever holds them; the resource store caches them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/math.h"

namespace pf {

class Texture {
public:
    std::string name;  // file stem
    int width = 0;     // [px]
    int height = 0;    // [px]

    // RGBA, 8 bits per channel, rows from the top of the image down; width * height * 4 bytes. Decoded on
    // the first call (a headless run never draws, so it never pays for the pixels); an image that then
    // fails to decode reads fully transparent, with a warning naming the file.
    const std::vector<uint8_t>& pixels() const;
    // Pixels given directly (generated images, tests); replaces any encoded file.
    void SetPixels(std::vector<uint8_t> rgba);
    // The encoded file, kept until first decoded. Set by the resource store.
    void SetEncoded(std::string file, Bytes bytes);
    // The same left on disk at `path` until first decoded.
    void SetOnDisk(std::string file, std::string path);
    bool decoded() const { return decoded_; }

    // The colour at pixel (x, y) from the top-left corner. [Limit: 0 <= x < width, 0 <= y < height]
    Color Pixel(int x, int y) const {
        const uint8_t* p = &pixels()[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
    }

private:
    mutable std::vector<uint8_t> pixels_;
    mutable Bytes encoded_;
    std::string file_;
    std::string path_;  // read from when encoded_ is empty and the pixels are not decoded yet
    mutable bool decoded_ = true;
};

class Sprite {
public:
    std::string name;
    std::shared_ptr<const Texture> texture;
    // The rectangle in the texture, in pixels from its top-left corner; always inside the texture.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The sprite's anchor as a fraction of the rectangle, (0, 0) its top-left and (1, 1) its bottom-right.
    Vec2 pivot{0.5f, 0.5f};
};

class SpriteSet {
public:
    std::string name;
    std::shared_ptr<const Texture> texture;
    std::vector<std::shared_ptr<const Sprite>> sprites;  // in the sidecar's order

    std::shared_ptr<const Sprite> Find(std::string_view spriteName) const {
        for (const auto& s : sprites)
            if (s->name == spriteName) return s;
        return nullptr;
    }
};

}  // namespace pf
