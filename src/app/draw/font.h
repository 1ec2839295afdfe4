#pragma once
// The interface font: a TrueType file baked into glyph atlases, one per size band, on first use of the band.
//
// GPU-free: an atlas is coverage bytes that the UI renderer uploads. Covers printable ASCII and Latin-1
// (U+0020..U+007E, U+00A0..U+00FF); any other code point draws as '?'.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One glyph at its band's size, in pixels: the quad relative to the pen on the baseline (y up), its place
// in the atlas (u, v from the atlas's top-left, 0..1), and how far the pen moves.
struct Glyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;
};

struct FontAtlas {
    static constexpr int kGlyphCount = (0x7F - 0x20) + (0x100 - 0xA0);

    int band = 0;        // index of the size band
    float emPixels = 0;  // the size it was baked at: pixels per em
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;  // width * height bytes, rows from the top
    std::array<Glyph, kGlyphCount> glyphs{};
    // Vertical metrics at emPixels, y up from the baseline (descent is negative).
    float ascent = 0, descent = 0, lineGap = 0;

    const Glyph& At(int index) const { return glyphs[size_t(index)]; }
};

class Font {
public:
    // Pixel sizes of the bands, smallest first. A request picks the smallest band at least as big.
    static constexpr std::array<float, 8> kBands{14, 20, 28, 40, 56, 80, 112, 160};
    // Where Debian keeps the bold face the interface uses.
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads a TrueType file. False with a message naming the file when it cannot be read or parsed.
    bool Load(const std::string& path, std::string* error);
    bool loaded() const { return !ttf_.empty(); }

    // The band for text drawn at `pixelsPerEm` on screen. [Limit: any; NaN and <= 0 give band 0]
    static int BandFor(float pixelsPerEm);
    // The band's atlas, baked now if it was not yet (that allocates; later calls do not). Needs loaded().
    const FontAtlas& Atlas(int band);
    // The atlas if already baked, else nullptr.
    const FontAtlas* Baked(int band) const { return atlases_[size_t(band)].get(); }

    // Index into FontAtlas::glyphs of a code point ('?' for one outside the covered ranges).
    static int GlyphIndex(uint32_t codepoint);
    // Decodes the UTF-8 code point at text[i] and moves i past it; a malformed byte decodes as itself.
    static uint32_t NextCodepoint(std::string_view text, size_t& i);

private:
    std::vector<unsigned char> ttf_;
    struct Info;  // stb_truetype's font info, kept out of this header
    std::unique_ptr<Info> info_;
    std::array<std::unique_ptr<FontAtlas>, kBands.size()> atlases_{};
};

}  // namespace app
