// Draws the game's interface sprites as PNG files: flat shapes in one palette, edges smoothed from exact
// distances, no pictures taken from anywhere.
//
//   make_sprites <output folder>      e.g. make_sprites assets/Sprites/UI
//   make_sprites <output folder> Coin Heart    (only the named ones)
//   make_sprites --icon <size> <file.png>      the desktop icon, a square of that many pixels
//
// Each sprite is one row of kSprites: a name (the file name and the content path's last segment,
// "Sprites/UI/Coin"), a size in pixels and a drawing function. To add one, write its function from the shape
// helpers and add its row. Output is deterministic, so re-running leaves the committed files unchanged.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// --- colours
// -------------------------------------------------------------------------------------------------

struct Rgba {
    float r, g, b, a;
    Rgba WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

constexpr Rgba Hex(uint32_t rgb, float a = 1) {
    return {float((rgb >> 16) & 0xFF) / 255.f, float((rgb >> 8) & 0xFF) / 255.f, float(rgb & 0xFF) / 255.f,
            a};
}

// The palette: every sprite takes its colours from here.
namespace palette {
constexpr Rgba kWhite = Hex(0xFFFFFF);
constexpr Rgba kInk = Hex(0x1D2440);
constexpr Rgba kCream = Hex(0xFFF6E5);
constexpr Rgba kCreamShade = Hex(0xE9D9BD);
constexpr Rgba kMint = Hex(0x2EC4B6);
constexpr Rgba kMintShade = Hex(0x1F8F85);
constexpr Rgba kSky = Hex(0x3A86FF);
constexpr Rgba kSkyShade = Hex(0x2A62C0);
constexpr Rgba kCoral = Hex(0xFF5A5F);
constexpr Rgba kCoralShade = Hex(0xC23F45);
constexpr Rgba kSun = Hex(0xFFC93C);
constexpr Rgba kSunShade = Hex(0xE09A12);
constexpr Rgba kSunLight = Hex(0xFFE08A);
constexpr Rgba kViolet = Hex(0x5B3CC4);
constexpr Rgba kVioletShade = Hex(0x3F2891);
constexpr Rgba kPink = Hex(0xFF74B1);
constexpr Rgba kSlate = Hex(0x8A90A6);
// The pick-ups' own colours, as on the board.
constexpr Rgba kCyan = Hex(0x33D9F2);
constexpr Rgba kGem = Hex(0x8DFFBC);
constexpr Rgba kGemLight = Hex(0xC9FFDF);
constexpr Rgba kIce = Hex(0xC9ECFF);
constexpr Rgba kIceCore = Hex(0x73BFFF);
}  // namespace palette

// --- the picture
// ---------------------------------------------------------------------------------------------

// Pixels with y running down from the top-left corner, as PNG rows go; colours kept straight (not
// premultiplied) in floats until written.
class Picture {
public:
    Picture(int width, int height) : width_(width), height_(height), px_(size_t(width) * size_t(height)) {}
    int width() const { return width_; }
    int height() const { return height_; }

    // Paints `colour` over the picture where `shape` (a signed distance in pixels, negative inside) covers
    // it. The edge is a one-pixel ramp, so shapes are smooth at any size.
    void Fill(const std::function<float(float, float)>& shape, Rgba colour) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const float coverage = std::clamp(0.5f - shape(float(x) + 0.5f, float(y) + 0.5f), 0.f, 1.f);
                if (coverage > 0) Over(At(x, y), colour, colour.a * coverage);
            }
    }
    // Cuts a shape out: where it covers, the picture becomes transparent.
    void Erase(const std::function<float(float, float)>& shape) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const float coverage = std::clamp(0.5f - shape(float(x) + 0.5f, float(y) + 0.5f), 0.f, 1.f);
                At(x, y).a *= 1 - coverage;
            }
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out(px_.size() * 4);
        auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
        for (size_t i = 0; i < px_.size(); ++i) {
            const Rgba& p = px_[i];
            // Fully transparent pixels carry the colour of nothing, so filtering never pulls in black.
            out[i * 4 + 0] = byte(p.a > 0 ? p.r : 1);
            out[i * 4 + 1] = byte(p.a > 0 ? p.g : 1);
            out[i * 4 + 2] = byte(p.a > 0 ? p.b : 1);
            out[i * 4 + 3] = byte(p.a);
        }
        return out;
    }

private:
    Rgba& At(int x, int y) { return px_[size_t(y) * size_t(width_) + size_t(x)]; }
    static void Over(Rgba& dst, Rgba src, float alpha) {
        const float a = alpha + dst.a * (1 - alpha);
        if (a <= 0) return;
        dst.r = (src.r * alpha + dst.r * dst.a * (1 - alpha)) / a;
        dst.g = (src.g * alpha + dst.g * dst.a * (1 - alpha)) / a;
        dst.b = (src.b * alpha + dst.b * dst.a * (1 - alpha)) / a;
        dst.a = a;
    }

    int width_, height_;
    std::vector<Rgba> px_;
};

// --- shapes: signed distances in pixels, negative inside
// ------------------------------------------------------

struct P {
    float x, y;
};
P operator-(P a, P b) {
    return {a.x - b.x, a.y - b.y};
}
P operator+(P a, P b) {
    return {a.x + b.x, a.y + b.y};
}
P operator*(P a, float s) {
    return {a.x * s, a.y * s};
}
float Dot(P a, P b) {
    return a.x * b.x + a.y * b.y;
}
float Length(P a) {
    return std::sqrt(Dot(a, a));
}

using Shape = std::function<float(float, float)>;

Shape Circle(P c, float r) {
    return [=](float x, float y) { return Length(P{x, y} - c) - r; };
}
// A box centred at `c` with half extents `h` and corner radius `r`.
Shape RoundBox(P c, P h, float r) {
    return [=](float x, float y) {
        const P q{std::abs(x - c.x) - h.x + r, std::abs(y - c.y) - h.y + r};
        const P outside{std::max(q.x, 0.f), std::max(q.y, 0.f)};
        return Length(outside) + std::min(std::max(q.x, q.y), 0.f) - r;
    };
}
// A stroke of width 2r from a to b, round-ended.
Shape Capsule(P a, P b, float r) {
    return [=](float x, float y) {
        const P pa = P{x, y} - a, ba = b - a;
        const float t = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.f, 1.f);
        return Length(pa - ba * t) - r;
    };
}
// Any simple polygon, points in order.
Shape Polygon(std::vector<P> v) {
    return [v = std::move(v)](float x, float y) {
        const P p{x, y};
        float d = Dot(p - v[0], p - v[0]);
        float s = 1;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            const P e = v[j] - v[i], w = p - v[i];
            const P b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.f, 1.f);
            d = std::min(d, Dot(b, b));
            const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}
// The outline of a shape, `width` wide, centred on its edge.
Shape Outline(Shape s, float width) {
    return [=](float x, float y) { return std::abs(s(x, y)) - width / 2; };
}
Shape Union(Shape a, Shape b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
Shape Minus(Shape a, Shape b) {
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Shape Intersect(Shape a, Shape b) {
    return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}
// An arc of a ring: centre, radius, stroke half width, between two angles (radians, y down, clockwise).
Shape Arc(P c, float r, float halfWidth, float from, float to) {
    return [=](float x, float y) {
        const P p = P{x, y} - c;
        float a = std::atan2(p.y, p.x);
        while (a < from) a += 2 * kPi;
        if (a <= to) return std::abs(Length(p) - r) - halfWidth;
        const P e0 = c + P{std::cos(from), std::sin(from)} * r, e1 = c + P{std::cos(to), std::sin(to)} * r;
        return std::min(Length(P{x, y} - e0), Length(P{x, y} - e1)) - halfWidth;
    };
}
Shape Moved(Shape s, P by) {
    return [=](float x, float y) { return s(x - by.x, y - by.y); };
}
// The heart: two lobes and a point, in a box of side `size` centred at `c`.
Shape Heart(P c, float size) {
    const float r = size * 0.26f;
    const P left{c.x - size * 0.2f, c.y - size * 0.12f}, right{c.x + size * 0.2f, c.y - size * 0.12f};
    const float k = r / std::sqrt(2.f);
    Shape point = Polygon({{left.x - k, left.y + k},
                           {c.x, c.y + size * 0.42f},
                           {right.x + k, right.y + k},
                           {c.x, left.y - size * 0.02f}});
    return Union(Union(Circle(left, r), Circle(right, r)), point);
}
// A five-pointed star.
Shape Star(P c, float outer, float inner) {
    std::vector<P> v;
    for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + float(i) * kPi / 5;
        const float r = i % 2 == 0 ? outer : inner;
        v.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return Polygon(std::move(v));
}

// --- drawing pieces ----------------------------------------------------------------------------------------

P Centre(const Picture& p) {
    return {float(p.width()) / 2, float(p.height()) / 2};
}

// A flat button: a darker lip under the face, so it reads as pressable.
void Button(Picture& p, Rgba face, Rgba lip, float radius) {
    const float w = float(p.width()), h = float(p.height());
    const float lipHeight = std::round(h * 0.09f);
    const P half{w / 2 - 2, (h - lipHeight) / 2 - 2};
    p.Fill(RoundBox({w / 2, h / 2 + lipHeight / 2}, half, radius), lip);
    p.Fill(RoundBox({w / 2, h / 2 - lipHeight / 2}, half, radius), face);
}

void RoundButton(Picture& p, Rgba face, Rgba lip) {
    const P c = Centre(p);
    const float lipHeight = std::round(float(p.height()) * 0.07f);
    const float r = float(p.width()) / 2 - 2 - lipHeight / 2;
    p.Fill(Circle({c.x, c.y + lipHeight / 2}, r), lip);
    p.Fill(Circle({c.x, c.y - lipHeight / 2}, r), face);
}

void Panel(Picture& p) {
    const float w = float(p.width()), h = float(p.height());
    const float lip = 20;
    p.Fill(RoundBox({w / 2, h / 2 + lip / 2}, {w / 2 - 4, (h - lip) / 2 - 4}, 64), palette::kCreamShade);
    p.Fill(RoundBox({w / 2, h / 2 - lip / 2}, {w / 2 - 4, (h - lip) / 2 - 4}, 64), palette::kCream);
}

// A speaker in the left half of a 128 icon, white.
void Speaker(Picture& p) {
    p.Fill(Polygon({{20, 50}, {40, 50}, {66, 26}, {66, 102}, {40, 78}, {20, 78}}), palette::kWhite);
}

// A phone outline in the middle of a 128 icon.
void Phone(Picture& p) {
    const Shape body = RoundBox({64, 64}, {22, 38}, 9);
    p.Fill(Outline(body, 8), palette::kWhite);
    p.Fill(Capsule({58, 90}, {70, 90}, 3), palette::kWhite);
}

// --- the sprites -------------------------------------------------------------------------------------------

void DrawHeart(Picture& p) {
    const P c = Centre(p);
    const float s = float(p.width());
    p.Fill(Moved(Heart(c, s * 0.92f), {0, s * 0.03f}), palette::kCoralShade);
    p.Fill(Heart(c, s * 0.86f), palette::kCoral);
    p.Fill(Circle({c.x - s * 0.2f, c.y - s * 0.16f}, s * 0.08f), palette::kWhite.WithAlpha(0.75f));
}

void DrawCoin(Picture& p) {
    const P c = Centre(p);
    const float r = float(p.width()) / 2 - 2;
    p.Fill(Circle({c.x, c.y + r * 0.06f}, r * 0.94f), palette::kSunShade);
    p.Fill(Circle({c.x, c.y - r * 0.04f}, r * 0.94f), palette::kSun);
    p.Fill(Outline(Circle({c.x, c.y - r * 0.04f}, r * 0.7f), r * 0.08f), palette::kSunShade);
    p.Fill(Star({c.x, c.y - r * 0.05f}, r * 0.42f, r * 0.18f), palette::kSunLight);
}

void DrawButtonMint(Picture& p) {
    Button(p, palette::kMint, palette::kMintShade, 44);
}
void DrawButtonSky(Picture& p) {
    Button(p, palette::kSky, palette::kSkyShade, 44);
}
void DrawButtonCoral(Picture& p) {
    Button(p, palette::kCoral, palette::kCoralShade, 44);
}
void DrawButtonSun(Picture& p) {
    Button(p, palette::kSun, palette::kSunShade, 44);
}
void DrawButtonSlate(Picture& p) {
    Button(p, palette::kSlate, palette::kInk.WithAlpha(0.6f), 44);
}
void DrawRoundMint(Picture& p) {
    RoundButton(p, palette::kMint, palette::kMintShade);
}
void DrawRoundSky(Picture& p) {
    RoundButton(p, palette::kSky, palette::kSkyShade);
}
void DrawRoundCoral(Picture& p) {
    RoundButton(p, palette::kCoral, palette::kCoralShade);
}
void DrawRoundViolet(Picture& p) {
    RoundButton(p, palette::kViolet, palette::kVioletShade);
}
void DrawPanel(Picture& p) {
    Panel(p);
}

void DrawSoundOn(Picture& p) {
    Speaker(p);
    p.Fill(Arc({66, 64}, 20, 4.5f, -kPi / 4, kPi / 4), palette::kWhite);
    p.Fill(Arc({66, 64}, 36, 4.5f, -kPi / 3.2f, kPi / 3.2f), palette::kWhite);
}

void DrawSoundOff(Picture& p) {
    Speaker(p);
    p.Fill(Capsule({80, 48}, {108, 80}, 5), palette::kWhite);
    p.Fill(Capsule({80, 80}, {108, 48}, 5), palette::kWhite);
}

void DrawVibrationOn(Picture& p) {
    Phone(p);
    for (float side : {-1.f, 1.f}) {
        const float x = 64 + side * 36;
        p.Fill(Capsule({x, 48}, {x + side * 6, 56}, 3.5f), palette::kWhite);
        p.Fill(Capsule({x + side * 6, 56}, {x, 64}, 3.5f), palette::kWhite);
        p.Fill(Capsule({x, 64}, {x + side * 6, 72}, 3.5f), palette::kWhite);
        p.Fill(Capsule({x + side * 6, 72}, {x, 80}, 3.5f), palette::kWhite);
    }
}

void DrawVibrationOff(Picture& p) {
    Phone(p);
    // The slash has a gap cut around it so it reads over the phone's outline.
    p.Erase(Capsule({28, 100}, {100, 28}, 10));
    p.Fill(Capsule({28, 100}, {100, 28}, 5), palette::kWhite);
}

// Two beamed quavers in the middle of a 128 icon.
void Notes(Picture& p) {
    p.Fill(Circle({42, 92}, 14), palette::kWhite);
    p.Fill(Circle({88, 82}, 14), palette::kWhite);
    p.Fill(Capsule({53, 92}, {53, 34}, 4.5f), palette::kWhite);
    p.Fill(Capsule({99, 82}, {99, 24}, 4.5f), palette::kWhite);
    p.Fill(Polygon({{49, 24}, {103, 12}, {103, 30}, {49, 42}}), palette::kWhite);
}

void DrawMusicOn(Picture& p) {
    Notes(p);
}

void DrawMusicOff(Picture& p) {
    Notes(p);
    // The slash has a gap cut around it, as on the vibration switch.
    p.Erase(Capsule({24, 104}, {104, 24}, 10));
    p.Fill(Capsule({24, 104}, {104, 24}, 5), palette::kWhite);
}

void DrawHome(Picture& p) {
    const Shape roof = Polygon({{64, 20}, {108, 60}, {96, 60}, {96, 104}, {32, 104}, {32, 60}, {20, 60}});
    p.Fill(Minus(roof, RoundBox({64, 88}, {11, 17}, 3)), palette::kWhite);
}

void DrawSwitch(Picture& p) {
    // Two arrows chasing each other round a circle: hand the steering over.
    p.Fill(Arc({64, 64}, 34, 6, kPi * 1.1f, kPi * 1.9f), palette::kWhite);
    p.Fill(Arc({64, 64}, 34, 6, kPi * 0.1f, kPi * 0.9f), palette::kWhite);
    p.Fill(Polygon({{84, 18}, {106, 40}, {78, 46}}), palette::kWhite);
    p.Fill(Polygon({{44, 110}, {22, 88}, {50, 82}}), palette::kWhite);
}

void DrawClose(Picture& p) {
    p.Fill(Capsule({36, 36}, {92, 92}, 9), palette::kWhite);
    p.Fill(Capsule({36, 92}, {92, 36}, 9), palette::kWhite);
}

void DrawCheck(Picture& p) {
    p.Fill(Capsule({30, 66}, {54, 90}, 9), palette::kWhite);
    p.Fill(Capsule({54, 90}, {100, 40}, 9), palette::kWhite);
}

void DrawPlay(Picture& p) {
    p.Fill(Polygon({{44, 26}, {104, 64}, {44, 102}}), palette::kWhite);
}

void DrawGear(Picture& p) {
    Shape teeth = Circle({64, 64}, 34);
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * kPi / 4;
        const P d{std::cos(a), std::sin(a)};
        teeth = Union(teeth, Capsule(P{64, 64} + d * 30, P{64, 64} + d * 44, 9));
    }
    p.Fill(Minus(teeth, Circle({64, 64}, 15)), palette::kWhite);
}

void DrawCart(Picture& p) {
    p.Fill(Capsule({14, 30}, {30, 30}, 5), palette::kWhite);
    p.Fill(Polygon({{28, 40}, {112, 40}, {100, 80}, {40, 80}}), palette::kWhite);
    p.Fill(Circle({48, 98}, 9), palette::kWhite);
    p.Fill(Circle({92, 98}, 9), palette::kWhite);
}

void DrawEnemyIcon(Picture& p) {
    // A round little monster with horns, in the coral of danger.
    p.Fill(Polygon({{30, 46}, {22, 12}, {52, 34}}), palette::kCoralShade);
    p.Fill(Polygon({{98, 46}, {106, 12}, {76, 34}}), palette::kCoralShade);
    p.Fill(Circle({64, 70}, 46), palette::kCoral);
    p.Fill(Circle({48, 62}, 12), palette::kWhite);
    p.Fill(Circle({80, 62}, 12), palette::kWhite);
    p.Fill(Circle({50, 64}, 6), palette::kInk);
    p.Fill(Circle({82, 64}, 6), palette::kInk);
    p.Fill(Capsule({50, 92}, {78, 92}, 4), palette::kInk);
}

void DrawJoystickRing(Picture& p) {
    const P c = Centre(p);
    const float r = float(p.width()) / 2 - 4;
    p.Fill(Circle(c, r), palette::kWhite.WithAlpha(0.14f));
    p.Fill(Outline(Circle(c, r - 5), 10), palette::kWhite.WithAlpha(0.55f));
}

void DrawJoystickKnob(Picture& p) {
    const P c = Centre(p);
    const float r = float(p.width()) / 2 - 3;
    p.Fill(Circle(c, r), palette::kWhite.WithAlpha(0.9f));
    p.Fill(Outline(Circle(c, r * 0.62f), 5), palette::kSlate.WithAlpha(0.45f));
}

// The game's badge: the boy (sky) and the girl (pink) joined by the beam.
void DrawLogo(Picture& p) {
    const P c = Centre(p);
    const float r = float(p.width()) / 2 - 4;
    p.Fill(Circle({c.x, c.y + 10}, r - 6), palette::kVioletShade);
    p.Fill(Circle(c, r - 6), palette::kViolet);
    p.Fill(Outline(Circle(c, r - 34), 12), palette::kWhite.WithAlpha(0.9f));
    const P boy{c.x - r * 0.42f, c.y + r * 0.05f}, girl{c.x + r * 0.42f, c.y + r * 0.05f};
    p.Fill(Capsule(boy, girl, r * 0.09f), palette::kSun.WithAlpha(0.45f));
    p.Fill(Capsule(boy, girl, r * 0.04f), palette::kSunLight);
    for (auto [at, colour] : {std::pair{boy, palette::kSky}, std::pair{girl, palette::kPink}}) {
        p.Fill(Capsule({at.x, at.y + r * 0.12f}, {at.x, at.y + r * 0.3f}, r * 0.13f), colour);
        p.Fill(Circle({at.x, at.y - r * 0.12f}, r * 0.13f), colour);
    }
}

void DrawBarTrack(Picture& p) {
    const float w = float(p.width()), h = float(p.height());
    p.Fill(RoundBox({w / 2, h / 2}, {w / 2 - 2, h / 2 - 2}, h / 2 - 2), palette::kInk.WithAlpha(0.45f));
}

void DrawBarFill(Picture& p) {
    const float w = float(p.width()), h = float(p.height());
    const Shape bar = RoundBox({w / 2, h / 2}, {w / 2 - 6, h / 2 - 6}, h / 2 - 6);
    p.Fill(bar, palette::kMint);
    p.Fill(Intersect(bar, RoundBox({w / 2, h * 0.34f}, {w / 2 - 22, h * 0.08f}, h * 0.08f)),
           palette::kWhite.WithAlpha(0.35f));
}

// The transition's iris: violet everywhere but a round hole in the middle. Grown six times the hole is wider
// than the screen; at 0.7 it is smaller than the logo, which covers it.
void DrawIris(Picture& p) {
    const P c = Centre(p);
    p.Fill([](float, float) { return -1.f; }, palette::kViolet);
    p.Erase(Circle(c, float(p.width()) * 0.065f));
}

// --- menu, choice, shop and result screens --------------------------------------------------------------------

// A shop cell: a white tile (the shop tints it: plain or highlighted) with a soft lip.
void DrawCell(Picture& p) {
    const float w = float(p.width()), h = float(p.height());
    p.Fill(RoundBox({w / 2, h / 2 + 6}, {w / 2 - 4, h / 2 - 10}, 36), palette::kCreamShade);
    p.Fill(RoundBox({w / 2, h / 2 - 4}, {w / 2 - 4, h / 2 - 10}, 36), palette::kWhite);
}

// A tab: a rounded top, flat bottom, white so the tab's colour shows through.
void DrawTab(Picture& p) {
    const float w = float(p.width()), h = float(p.height());
    p.Fill(Union(RoundBox({w / 2, h / 2}, {w / 2 - 4, h / 2 - 4}, 40),
                 RoundBox({w / 2, h * 0.75f}, {w / 2 - 4, h / 4 - 4}, 4)),
           palette::kWhite);
}

// The boy: round head with a short fringe, shoulders. White, for tinting.
void DrawBoy(Picture& p) {
    p.Fill(Circle({64, 46}, 24), palette::kWhite);
    p.Fill(RoundBox({64, 104}, {36, 26}, 22), palette::kWhite);
    // The hairline: a curved parting across the forehead.
    p.Erase(Arc({64, 76}, 36, 2.5f, -kPi * 0.72f, -kPi * 0.28f));
}

// The girl: head, two bunches and a dress.
void DrawGirl(Picture& p) {
    p.Fill(Circle({64, 44}, 22), palette::kWhite);
    p.Fill(Circle({36, 40}, 12), palette::kWhite);
    p.Fill(Circle({92, 40}, 12), palette::kWhite);
    p.Fill(Polygon({{64, 70}, {100, 118}, {28, 118}}), palette::kWhite);
}

// The weapon: a chunky beam blaster seen from the side.
void DrawWeapon(Picture& p) {
    p.Fill(RoundBox({60, 54}, {40, 16}, 8), palette::kWhite);
    p.Fill(RoundBox({106, 54}, {10, 8}, 3), palette::kWhite);
    p.Fill(Polygon({{34, 64}, {56, 64}, {48, 104}, {26, 104}}), palette::kWhite);
    p.Erase(Circle({64, 54}, 6));
}

// The preview's stand: a soft glow over a flat disc.
void DrawSpotlight(Picture& p) {
    const P c = Centre(p);
    const float r = float(p.width()) / 2 - 4;
    for (int i = 0; i < 6; ++i)
        p.Fill(Circle(c, r * (1 - 0.12f * float(i))), palette::kWhite.WithAlpha(0.08f));
}

// The win badge: a star on a sun disc.
void DrawStar(Picture& p) {
    const P c = Centre(p);
    const float r = float(p.width()) / 2 - 4;
    p.Fill(Circle({c.x, c.y + r * 0.05f}, r * 0.95f), palette::kSunShade);
    p.Fill(Circle(c, r * 0.95f), palette::kSun);
    p.Fill(Star({c.x, c.y + r * 0.04f}, r * 0.7f, r * 0.3f), palette::kSunShade);
    p.Fill(Star(c, r * 0.7f, r * 0.3f), palette::kWhite);
}

// The lose badge: a heart cracked in two on a coral disc.
void DrawBrokenHeart(Picture& p) {
    const P c = Centre(p);
    const float s = float(p.width());
    p.Fill(Circle({c.x, c.y + s * 0.02f}, s * 0.47f), palette::kCoralShade);
    p.Fill(Circle(c, s * 0.47f), palette::kCoral);
    p.Fill(Heart({c.x, c.y + s * 0.02f}, s * 0.6f), palette::kWhite);
    p.Erase(Polygon({{c.x - s * 0.02f, c.y - s * 0.2f},
                     {c.x + s * 0.05f, c.y - s * 0.06f},
                     {c.x - s * 0.04f, c.y + s * 0.04f},
                     {c.x + s * 0.03f, c.y + s * 0.2f},
                     {c.x - s * 0.01f, c.y + s * 0.2f},
                     {c.x - s * 0.08f, c.y + s * 0.04f},
                     {c.x + s * 0.01f, c.y - s * 0.06f},
                     {c.x - s * 0.06f, c.y - s * 0.2f}}));
}

// Try again: an arrow running three quarters round.
void DrawRetry(Picture& p) {
    p.Fill(Arc({64, 66}, 34, 7, kPi * -0.35f, kPi * 1.25f), palette::kWhite);
    p.Fill(Polygon({{78, 10}, {104, 34}, {72, 44}}), palette::kWhite);
}

// A banner for the result titles.
void DrawRibbon(Picture& p) {
    const float w = float(p.width()), h = float(p.height());
    for (float side : {-1.f, 1.f}) {
        const float x = w / 2 + side * (w / 2 - 70);
        p.Fill(Polygon({{x - 60, h * 0.3f},
                        {x + 60, h * 0.3f},
                        {x + 60, h * 0.95f},
                        {x, h * 0.8f},
                        {x - 60, h * 0.95f}}),
               palette::kVioletShade);
    }
    p.Fill(RoundBox({w / 2, h * 0.45f}, {w / 2 - 90, h * 0.38f}, 24), palette::kViolet);
}

// The desktop icon: the boy and the girl joined by the beam on a violet tile. Drawn at any size.
void DrawAppIcon(Picture& p) {
    const float s = float(p.width());
    const P c = Centre(p);
    p.Fill(RoundBox({c.x, c.y + s * 0.02f}, {s * 0.46f, s * 0.45f}, s * 0.2f), palette::kVioletShade);
    p.Fill(RoundBox({c.x, c.y - s * 0.01f}, {s * 0.46f, s * 0.45f}, s * 0.2f), palette::kViolet);
    const P boy{c.x - s * 0.25f, c.y + s * 0.02f}, girl{c.x + s * 0.25f, c.y + s * 0.02f};
    p.Fill(Capsule(boy, girl, s * 0.06f), palette::kSun.WithAlpha(0.45f));
    p.Fill(Capsule(boy, girl, s * 0.025f), palette::kSunLight);
    for (auto [at, colour] : {std::pair{boy, palette::kSky}, std::pair{girl, palette::kPink}}) {
        p.Fill(Capsule({at.x, at.y + s * 0.06f}, {at.x, at.y + s * 0.2f}, s * 0.09f), colour);
        p.Fill(Circle({at.x, at.y - s * 0.13f}, s * 0.085f), colour);
    }
}

// --- feedback over the board -------------------------------------------------------------------------------

// A rotated bar of a 128 icon: centre, half length, half width, angle in radians.
Shape Bar(P c, float halfLength, float halfWidth, float angle) {
    const P d{std::cos(angle) * halfLength, std::sin(angle) * halfLength};
    return Capsule(c - d, c + d, halfWidth);
}

// The pick-ups' icons for their labels, each the shape and colour of the pick-up on the board, on a dark
// disc so it reads over any ground.
void IconDisc(Picture& p) {
    p.Fill(Circle({64, 64}, 60), palette::kInk.WithAlpha(0.85f));
}
void DrawIconLongBeam(Picture& p) {
    IconDisc(p);
    const Rgba gold = palette::kCyan;
    p.Fill(Bar({64, 64}, 40, 7, 0), gold);
    for (float side : {-1.f, 1.f}) {
        const P tip{64 + side * 44, 64};
        p.Fill(Capsule(tip, {tip.x - side * 20, 44}, 7), gold);
        p.Fill(Capsule(tip, {tip.x - side * 20, 84}, 7), gold);
    }
}
void DrawIconInvincible(Picture& p) {
    IconDisc(p);
    const Shape gem = Polygon({{64, 16}, {104, 64}, {64, 112}, {24, 64}});
    p.Fill(gem, palette::kGem);
    p.Fill(Polygon({{64, 16}, {104, 64}, {64, 64}}), palette::kGemLight);
    p.Fill(Bar({64, 64}, 36, 4, 0), palette::kWhite);
}
void DrawIconFreeze(Picture& p) {
    IconDisc(p);
    const Rgba ice = palette::kIce;
    for (int i = 0; i < 3; ++i) {
        const float a = kPi / 2 + float(i) * kPi / 3;
        p.Fill(Bar({64, 64}, 42, 6, a), ice);
        // Small barbs near both ends of each arm.
        for (float end : {-1.f, 1.f}) {
            const P at{64 + std::cos(a) * 28 * end, 64 + std::sin(a) * 28 * end};
            p.Fill(Bar(at, 10, 4, a + kPi / 2), ice);
        }
    }
    p.Fill(Circle({64, 64}, 9), palette::kIceCore);
}

// A thick white ring, tinted by its image and drained by a radial fill: the tap prompt's countdown.
void DrawRing(Picture& p) {
    const P c = Centre(p);
    const float r = float(p.width()) / 2;
    p.Fill(Outline(Circle(c, r * 0.8f), r * 0.3f), palette::kWhite);
}

// A white rounded plate, tinted by its image: behind the hints.
void DrawPlate(Picture& p) {
    const float w = float(p.width()), h = float(p.height());
    p.Fill(RoundBox({w / 2, h / 2}, {w / 2 - 2, h / 2 - 2}, h * 0.45f), palette::kWhite);
}

// Reduced motion on: a camera held still (a level line under it); off: the same camera with shake marks.
void Camera(Picture& p) {
    p.Fill(RoundBox({58, 66}, {30, 22}, 6), palette::kWhite);
    p.Fill(Polygon({{86, 60}, {106, 48}, {106, 84}, {86, 72}}), palette::kWhite);
    p.Erase(Circle({54, 66}, 10));
    p.Fill(Circle({54, 66}, 5), palette::kWhite);
}
void DrawMotionReduced(Picture& p) {
    Camera(p);
    p.Fill(Capsule({26, 104}, {102, 104}, 4.5f), palette::kWhite);
}
void DrawMotionFull(Picture& p) {
    Camera(p);
    for (float side : {-1.f, 1.f}) {
        const float x = 64 + side * 52;
        p.Fill(Capsule({x, 46}, {x - side * 6, 56}, 3.5f), palette::kWhite);
        p.Fill(Capsule({x - side * 6, 56}, {x, 66}, 3.5f), palette::kWhite);
        p.Fill(Capsule({x, 66}, {x - side * 6, 76}, 3.5f), palette::kWhite);
        p.Fill(Capsule({x - side * 6, 76}, {x, 86}, 3.5f), palette::kWhite);
    }
}

struct SpriteDef {
    const char* name;
    int width, height;
    void (*draw)(Picture&);
};

// One row per sprite; the file is <output folder>/<name>.png.
const SpriteDef kSprites[] = {
    // Feedback and money.
    {"Heart", 128, 128, DrawHeart},
    {"Coin", 128, 128, DrawCoin},
    {"EnemyIcon", 128, 128, DrawEnemyIcon},
    // Buttons and panels.
    {"ButtonMint", 480, 176, DrawButtonMint},
    {"ButtonSky", 480, 176, DrawButtonSky},
    {"ButtonCoral", 480, 176, DrawButtonCoral},
    {"ButtonSun", 480, 176, DrawButtonSun},
    {"ButtonSlate", 480, 176, DrawButtonSlate},
    {"RoundMint", 176, 176, DrawRoundMint},
    {"RoundSky", 176, 176, DrawRoundSky},
    {"RoundCoral", 176, 176, DrawRoundCoral},
    {"RoundViolet", 176, 176, DrawRoundViolet},
    {"Panel", 960, 960, DrawPanel},
    // White icons, drawn over buttons.
    {"SoundOn", 128, 128, DrawSoundOn},
    {"SoundOff", 128, 128, DrawSoundOff},
    {"VibrationOn", 128, 128, DrawVibrationOn},
    {"VibrationOff", 128, 128, DrawVibrationOff},
    {"MusicOn", 128, 128, DrawMusicOn},
    {"MusicOff", 128, 128, DrawMusicOff},
    {"Home", 128, 128, DrawHome},
    {"Switch", 128, 128, DrawSwitch},
    {"Close", 128, 128, DrawClose},
    {"Check", 128, 128, DrawCheck},
    {"Play", 128, 128, DrawPlay},
    {"Gear", 128, 128, DrawGear},
    {"Cart", 128, 128, DrawCart},
    // Steering, start-up and transitions.
    {"JoystickRing", 256, 256, DrawJoystickRing},
    {"JoystickKnob", 128, 128, DrawJoystickKnob},
    {"Logo", 512, 512, DrawLogo},
    {"BarTrack", 800, 56, DrawBarTrack},
    {"BarFill", 800, 56, DrawBarFill},
    {"Iris", 1024, 1024, DrawIris},
    // Menu, character choice, shop and results.
    {"Cell", 220, 220, DrawCell},
    {"Tab", 300, 150, DrawTab},
    {"Boy", 128, 128, DrawBoy},
    {"Girl", 128, 128, DrawGirl},
    {"Weapon", 128, 128, DrawWeapon},
    {"Spotlight", 512, 512, DrawSpotlight},
    {"Star", 256, 256, DrawStar},
    {"BrokenHeart", 256, 256, DrawBrokenHeart},
    {"Retry", 128, 128, DrawRetry},
    {"Ribbon", 900, 240, DrawRibbon},
    // Feedback over the board and the reduced-motion switch.
    {"IconLongBeam", 128, 128, DrawIconLongBeam},
    {"IconInvincible", 128, 128, DrawIconInvincible},
    {"IconFreeze", 128, 128, DrawIconFreeze},
    {"Ring", 256, 256, DrawRing},
    {"Plate", 480, 124, DrawPlate},
    {"MotionReduced", 128, 128, DrawMotionReduced},
    {"MotionFull", 128, 128, DrawMotionFull},
};

bool Wanted(std::string_view name, int argc, char** argv) {
    if (argc <= 2) return true;
    for (int i = 2; i < argc; ++i)
        if (name == argv[i]) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--icon") {
        const int size = std::atoi(argv[2]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "make_sprites: icon size %s is not in 16..1024\n", argv[2]);
            return 2;
        }
        Picture picture(size, size);
        DrawAppIcon(picture);
        const std::vector<uint8_t> bytes = picture.Bytes();
        if (!stbi_write_png(argv[3], size, size, 4, bytes.data(), size * 4)) {
            std::fprintf(stderr, "make_sprites: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: make_sprites <output folder> [sprite names...]\n       make_sprites --icon <size> <file.png>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "make_sprites: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    int written = 0;
    for (const SpriteDef& s : kSprites) {
        if (!Wanted(s.name, argc, argv)) continue;
        Picture picture(s.width, s.height);
        s.draw(picture);
        const std::vector<uint8_t> bytes = picture.Bytes();
        const std::string file = (out / (std::string(s.name) + ".png")).string();
        if (!stbi_write_png(file.c_str(), s.width, s.height, 4, bytes.data(), s.width * 4)) {
            std::fprintf(stderr, "make_sprites: cannot write %s\n", file.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("make_sprites: %d sprites in %s\n", written, out.c_str());
    return 0;
}
