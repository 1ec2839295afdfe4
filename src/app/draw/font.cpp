/*
 * Bakes a TrueType font into coverage atlases and turns UTF-8 text into indices of their glyphs.
 * Load keeps the file's bytes and the parsed font; Atlas rasterises a size band from them on first
 * request and keeps the result. To lay out text, BandFor picks the band, then NextCodepoint and
 * GlyphIndex lead from each character to its entry in that band's glyph table. Load has to succeed
 * before Atlas is called, and a later Load frees every atlas, so references to them end there.
 */
#include "app/draw/font.h"

#include <cmath>
#include <fstream>
#include <iterator>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace app {

struct Font::Info {
    stbtt_fontinfo font{};
};

namespace {

constexpr int kAsciiFirst = 0x20, kAsciiCount = 0x7F - 0x20;
constexpr int kLatinFirst = 0xA0, kLatinCount = 0x100 - 0xA0;
// Atlas sizes to try, smallest first: a band takes the first its glyphs fit in.
constexpr int kAtlasSizes[][2] = {{256, 256},   {512, 256},   {512, 512},  {1024, 512},
                                  {1024, 1024}, {2048, 1024}, {2048, 2048}};

}  // namespace

// Defined here, where Info is complete, because the unique_ptr member has to be able to delete it.
Font::Font() = default;
Font::~Font() = default;

bool Font::Load(const std::string& path, std::string* error) {
    // The old font goes first, so a failed load leaves loaded() false instead of the previous
    // face.
    ttf_.clear();
    info_.reset();
    for (auto& a : atlases_) a.reset();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot read the font file";
        return false;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto info = std::make_unique<Info>();
    const int offset = data.empty() ? -1 : stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info->font, data.data(), offset)) {
        if (error) *error = path + ": not a TrueType font";
        return false;
    }
    ttf_ = std::move(data);
    // stb keeps a pointer into the bytes; they moved with the vector's buffer, so point it there again.
    stbtt_InitFont(&info->font, ttf_.data(), offset);
    info_ = std::move(info);
    return true;
}

int Font::BandFor(float pixelsPerEm) {
    // Written as a negation so that NaN, which fails every comparison, lands here too.
    if (!(pixelsPerEm > 0)) return 0;
    for (size_t i = 0; i < kBands.size(); ++i)
        if (kBands[i] >= pixelsPerEm * 0.98f) return int(i);
    return int(kBands.size()) - 1;
}

const FontAtlas& Font::Atlas(int band) {
    auto& slot = atlases_[size_t(band)];
    if (slot) return *slot;
    auto atlas = std::make_unique<FontAtlas>();
    atlas->band = band;
    atlas->emPixels = kBands[size_t(band)];

    stbtt_packedchar ascii[kAsciiCount], latin[kLatinCount];
    stbtt_pack_range ranges[2] = {};
    // STBTT_POINT_SIZE makes stb read the size as pixels per em, matching the scale used for the
    // vertical metrics below.
    ranges[0].font_size = STBTT_POINT_SIZE(atlas->emPixels);
    ranges[0].first_unicode_codepoint_in_range = kAsciiFirst;
    ranges[0].num_chars = kAsciiCount;
    ranges[0].chardata_for_range = ascii;
    ranges[1] = ranges[0];
    ranges[1].first_unicode_codepoint_in_range = kLatinFirst;
    ranges[1].num_chars = kLatinCount;
    ranges[1].chardata_for_range = latin;

    for (const auto& size : kAtlasSizes) {
        atlas->width = size[0];
        atlas->height = size[1];
        atlas->coverage.assign(size_t(size[0]) * size_t(size[1]), 0);
        stbtt_pack_context pack{};
        if (!stbtt_PackBegin(&pack, atlas->coverage.data(), size[0], size[1], 0, 1, nullptr)) continue;
        // Small bands get horizontal oversampling: sharper at fractional pen positions.
        stbtt_PackSetOversampling(&pack, atlas->emPixels <= 40 ? 2 : 1, 1);
        // Zero means some glyph did not fit, and the next larger atlas starts afresh.
        const bool ok = stbtt_PackFontRanges(&pack, ttf_.data(), 0, ranges, 2) != 0;
        stbtt_PackEnd(&pack);
        if (ok) break;
    }

    const float iw = 1.f / float(atlas->width), ih = 1.f / float(atlas->height);
    for (int i = 0; i < FontAtlas::kGlyphCount; ++i) {
        // ASCII fills the first 95 slots and Latin-1 follows; GlyphIndex relies on this order.
        const stbtt_packedchar& c = i < kAsciiCount ? ascii[i] : latin[i - kAsciiCount];
        Glyph& g = atlas->glyphs[size_t(i)];
        // The quad comes from the offsets, not the atlas rectangle, which is twice as wide in
        // texels when oversampled.
        g.x0 = c.xoff;
        g.x1 = c.xoff2;
        g.y0 = -c.yoff2;  // stb measures down from the baseline; ours goes up
        g.y1 = -c.yoff;
        g.u0 = float(c.x0) * iw;
        g.u1 = float(c.x1) * iw;
        // Rows run from the top, so v0 belongs to the glyph's upper edge, y1.
        g.v0 = float(c.y0) * ih;
        g.v1 = float(c.y1) * ih;
        g.advance = c.xadvance;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_->font, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForMappingEmToPixels(&info_->font, atlas->emPixels);
    atlas->ascent = float(ascent) * scale;
    atlas->descent = float(descent) * scale;
    atlas->lineGap = float(gap) * scale;
    slot = std::move(atlas);
    return *slot;
}

// For example, U+00E9 gives 95 + 233 - 160 = 168.
int Font::GlyphIndex(uint32_t cp) {
    if (cp >= uint32_t(kAsciiFirst) && cp < uint32_t(kAsciiFirst + kAsciiCount)) return int(cp) - kAsciiFirst;
    if (cp >= uint32_t(kLatinFirst) && cp < uint32_t(kLatinFirst + kLatinCount))
        return kAsciiCount + int(cp) - kLatinFirst;
    return '?' - kAsciiFirst;
}

// Needs i < text.size(). The bytes C3 A9 give 3, then 3 << 6 | 0x29 = 0xE9, and i moves by 2.
uint32_t Font::NextCodepoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return uint32_t(static_cast<unsigned char>(text[k])); };
    const uint32_t lead = byte(i);
    const int extra = lead >= 0xF0 && lead < 0xF8   ? 3
                      : lead >= 0xE0 && lead < 0xF0 ? 2
                      : lead >= 0xC0 && lead < 0xE0 ? 1
                                                    : 0;
    uint32_t cp = lead & (0x3Fu >> extra);
    // A sequence cut off by the end of the text fails here, before any byte past it is read.
    bool ok = extra > 0 && i + size_t(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
        const uint32_t next = byte(i + size_t(k));
        ok = (next & 0xC0) == 0x80;
        cp = cp << 6 | (next & 0x3F);
    }
    if (!ok) {
        // Only the lead byte is consumed, so decoding resumes at the very next byte.
        ++i;
        return lead;  // ASCII, or a broken sequence shown byte by byte
    }
    i += size_t(extra) + 1;
    return cp;
}

}  // namespace app
