// The README's pictures, taken again and looked at: the real `beamduo` program runs docs/screens/shoot.txt,
// shoot_late.txt and shoot_lose.txt in its window (on an X server that xvfb-run starts, else the offscreen driver) into a fresh
// folder, at 540x960 and, into its small/ folder, at a small phone's 360x640, and each picture of either size
// is checked for what must be in it. Built with the program; skips only when no OpenGL context can be
// made at all.
//
// BEAMDUO_SHOTS=DIR checks the pictures already in DIR (and DIR/small) instead of taking them (for tuning the
// checks).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "base/enums.h"
#include "common/shell.h"
#include "common/skip.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "platform/ui.h"
#include "registry/game_types.h"
#include "screens/ui_gameplay.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitNoDisplay = 3;

struct Rgb {
    int r, g, b;
};

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    Rgb At(int x, int y) const {
        const unsigned char* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

using PixelTest = std::function<bool(Rgb)>;

// Colours of the authored interface and board, with room for shading and anti-aliasing.
bool Near(Rgb p, Rgb want, int tolerance) {
    return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
           std::abs(p.b - want.b) <= tolerance;
}
const PixelTest kHeartRed = [](Rgb p) { return Near(p, {255, 90, 95}, 30); };
const PixelTest kTeal = [](Rgb p) { return Near(p, {46, 196, 182}, 30); };
const PixelTest kGold = [](Rgb p) {
    return p.r > 220 && p.g > 160 && p.g < 240 && p.b < 150 && p.r - p.b > 90;
};
const PixelTest kWhite = [](Rgb p) { return p.r > 235 && p.g > 235 && p.b > 235; };
const PixelTest kCream = [](Rgb p) { return Near(p, {255, 246, 229}, 12); };
const PixelTest kLoadingPurple = [](Rgb p) { return Near(p, {91, 60, 196}, 25); };
// The beam's cyan glow and core over the ground (the whitest of its centre, like the steering ring, left out).
const PixelTest kBeam = [](Rgb p) { return p.b >= 220 && p.g >= 200 && p.r <= 235; };
// The boy's blue clothes and the girl's pink dress on the board, in shade or light.
const PixelTest kBoy = [](Rgb p) { return p.b > 100 && p.b > p.r + 60 && p.b > p.g + 40 && p.g < 140; };
const PixelTest kGirl = [](Rgb p) { return p.r > p.g + 40 && p.b > p.g + 25 && p.r < 200; };
// A pick-up: the snowflake's blue hub, the long beam's cyan arrow, or the light of their glow.
const PixelTest kPickUp = [](Rgb p) {
    return (p.b > 200 && p.g > 130 && p.r < 170) || (p.g > 235 && p.b > 160 && p.r < 180);
};
// The ground ring under the steered character: white light over the grass.
const PixelTest kRingWhite = [](Rgb p) { return p.r > 215 && p.g > 225 && p.b > 215; };
// The coin pop-up's and the tap ring's gold.
const PixelTest kPopGold = [](Rgb p) { return p.r > 220 && p.g > 170 && p.g < 235 && p.b < 120; };
// The hint plate's dark ink (a pick-up label's rim too).
const PixelTest kInk = [](Rgb p) { return Near(p, {29, 36, 64}, 24); };

// The pick-up labels' letter colours, as the HUD's template authors them: every kind of kPickUpKinds shows
// its label at its place in UIGameplay.textEffect. Empty when the template cannot be read.
std::vector<Rgb> ReadLabelColours() {
    RegisterGameTypes();
    pf::Engine engine;
    std::vector<Rgb> colours;
    const auto hudTemplate = pf::Resources::Current().Load<pf::Template>("Prefabs/UI/Gameplay");
    if (!hudTemplate) return colours;
    const UIGameplay* hud = pf::Instantiate(*hudTemplate).GetComponent<UIGameplay>();
    if (!hud) return colours;
    auto channel = [](float c) { return int(std::lround(std::clamp(c, 0.f, 1.f) * 255.f)); };
    for (const PickUpKind& kind : kPickUpKinds) {
        const pf::Text* label =
            size_t(kind.label) < hud->textEffect.size() ? hud->textEffect[size_t(kind.label)].Get() : nullptr;
        if (!label) return {};
        colours.push_back({channel(label->color.r), channel(label->color.g), channel(label->color.b)});
    }
    return colours;
}
const std::vector<Rgb>& LabelColours() {
    static const std::vector<Rgb> colours = ReadLabelColours();
    return colours;
}
// A pick-up label's letters, whichever pick-up the autoplay took first.
bool IsLabel(Rgb p) {
    const std::vector<Rgb>& colours = LabelColours();
    return std::any_of(colours.begin(), colours.end(), [p](Rgb c) { return Near(p, c, 30); });
}
const PixelTest kLabel = IsLabel;
// Confetti specks: yellow, sky blue and pink light over the board.
const PixelTest kConfettiYellow = [](Rgb p) { return p.r > 225 && p.g > 225 && p.b < 150; };
const PixelTest kConfettiSky = [](Rgb p) { return p.b > 220 && p.r < p.b - 50 && p.g < p.b - 15; };
const PixelTest kConfettiPink = [](Rgb p) { return p.r > 200 && p.b > 150 && p.g < p.r - 40 && p.g < p.b; };
// An enemy's red body (darker and less blue than the hearts).
const PixelTest kEnemy = [](Rgb p) { return p.r > 110 && p.g < 90 && p.b < 100 && p.r > 2 * p.g; };

// Fraction of the pixels passing `test` in the rectangle given in fractions of the picture.
double Share(const Image& im, double x0, double y0, double x1, double y1, const PixelTest& test) {
    int n = 0, hit = 0;
    for (int y = int(y0 * im.height); y < int(y1 * im.height); ++y)
        for (int x = int(x0 * im.width); x < int(x1 * im.width); ++x, ++n) hit += test(im.At(x, y));
    return n ? double(hit) / n : 0;
}
// The pictures are taken at 540x960 and at 360x640; counts and lengths are given for the larger, so a check
// reads the same at either size.
constexpr int kReferenceWidth = 540, kReferenceHeight = 960;
// Pixels passing `test` in the rectangle, as many as a 540x960 picture would have.
int Count(const Image& im, double x0, double y0, double x1, double y1, const PixelTest& test) {
    return int(std::lround(Share(im, x0, y0, x1, y1, test) * (x1 - x0) * kReferenceWidth * (y1 - y0) *
                           kReferenceHeight));
}
// A length of `px` pixels at 540x960, in the picture's own pixels.
double Px(const Image& im, double px) {
    return px * im.width / kReferenceWidth;
}
// A group of `n` pixels at 540x960, in the picture's own pixels.
size_t Area(const Image& im, size_t n) {
    return size_t(double(n) * im.width * im.height / (kReferenceWidth * kReferenceHeight));
}

// Separate runs of `test` pixels along a row, between two fractions of the width; gaps under 4 px join.
int Runs(const Image& im, double y, double x0, double x1, const PixelTest& test) {
    int runs = 0, gap = 1000;
    const int row = int(y * im.height);
    for (int x = int(x0 * im.width); x < int(x1 * im.width); ++x) {
        if (test(im.At(x, row))) {
            if (gap >= 4) ++runs;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return runs;
}

struct Point {
    double x, y;
};
std::vector<Point> Pixels(const Image& im, double y0, double y1, const PixelTest& test) {
    std::vector<Point> out;
    for (int y = int(y0 * im.height); y < int(y1 * im.height); ++y)
        for (int x = 0; x < im.width; ++x)
            if (test(im.At(x, y))) out.push_back({double(x), double(y)});
    return out;
}
// The largest group of points joined by steps of at most `reach` pixels (stray sparks and glints fall away).
std::vector<Point> LargestGroup(const std::vector<Point>& points, double reach) {
    std::vector<int> group(points.size(), -1);
    std::vector<Point> best;
    for (size_t seed = 0; seed < points.size(); ++seed) {
        if (group[seed] >= 0) continue;
        std::vector<size_t> members{seed}, open{seed};
        group[seed] = int(seed);
        while (!open.empty()) {
            const size_t i = open.back();
            open.pop_back();
            for (size_t j = 0; j < points.size(); ++j)
                if (group[j] < 0 && std::abs(points[j].x - points[i].x) <= reach &&
                    std::abs(points[j].y - points[i].y) <= reach) {
                    group[j] = int(seed);
                    members.push_back(j);
                    open.push_back(j);
                }
        }
        if (members.size() > best.size()) {
            best.clear();
            for (size_t m : members) best.push_back(points[m]);
        }
    }
    return best;
}

double Distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
double Nearest(const std::vector<Point>& set, Point p) {
    double best = 1e9;
    for (const Point& q : set) best = std::min(best, Distance(p, q));
    return best;
}

// Colours seen, quantised to 4 bits a channel: a blank or one-colour frame has very few.
int Colours(const Image& im) {
    std::vector<bool> seen(4096);
    int n = 0;
    for (size_t i = 0; i < im.rgba.size(); i += 4) {
        const size_t q =
            size_t(im.rgba[i] >> 4) << 8 | size_t(im.rgba[i + 1] >> 4) << 4 | size_t(im.rgba[i + 2] >> 4);
        if (!seen[q]) seen[q] = true, ++n;
    }
    return n;
}

fs::path Program() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "beamduo";
}
fs::path Script(const char* name) {
    return fs::path(BEAMDUO_ASSET_DIR).parent_path() / "docs" / "screens" / name;
}

const char* const kPictures[] = {
    "loading", "menu", "choose_character", "level", "beam_pickup", "grab_tap",   "win",      "shop",
    "ring",    "kill", "tap_count",        "hint",  "celebrate",   "debug_view", "settings", "late_level",
    "warning", "lose"};

// The set of pictures being checked: "" the 540x960 ones, "small/" the 360x640 ones.
std::string gSet;

// Takes the pictures once for the whole suite.
const Image& Picture(const std::string& name);

class WindowShootTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (const char* dir = std::getenv("BEAMDUO_SHOTS"); dir && *dir) {
            dir_ = dir;
            ran_ = true;
            return;
        }
        ASSERT_TRUE(fs::exists(Program()))
            << "the desktop front end is not built (" << Program().string() << ")";
        dir_ = fs::temp_directory_path() / ("beamduo_shoot_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "small");
        // The six runs at once, on one X server of their own where xvfb-run exists (as on CI), else on the
        // offscreen driver; each writes its output and exit status beside its pictures.
        const bool xvfb = std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
        struct Run {
            const char* name;
            const char* folder;
            const char* size;
            const char* script;
            const char* options;
        } runs[] = {
            {"early", "", "", "shoot.txt", ""},
            {"late", "", "", "shoot_late.txt", "--set-pref '_data=\"{\\\"level\\\":20}\"'"},
            {"lose", "", "", "shoot_lose.txt", ""},
            {"early-small", "small", "--width 360 --height 640", "shoot.txt", ""},
            {"lose-small", "small", "--width 360 --height 640", "shoot_lose.txt", ""},
            {"late-small", "small", "--width 360 --height 640", "shoot_late.txt",
             "--set-pref '_data=\"{\\\"level\\\":20}\"'"},
        };
        std::string all;
        for (const Run& r : runs) {
            const fs::path folder = dir_ / r.folder;
            all += "(cd " + test::Quote(folder.string()) + " && SDL_AUDIODRIVER=dummy " +
                   test::Quote(Program().string()) + " --max-fps 0 --samples 2 " + r.size + " " + r.options +
                   " --script " + test::Quote(Script(r.script).string()) + " >" + r.name +
                   ".log 2>&1; echo $? >" + r.name + ".rc) & ";
        }
        all += "wait";
        const std::string command =
            xvfb ? "xvfb-run -a -s '-screen 0 1280x1024x24' env SDL_VIDEODRIVER=x11 sh -c " + test::Quote(all)
                 : "env SDL_VIDEODRIVER=offscreen sh -c " + test::Quote(all);
        const test::Outcome shot = test::Shell(command);
        output_ = shot.output;
        for (const Run& r : runs) {
            const fs::path folder = dir_ / r.folder;
            const std::string log = ReadFile(folder / (std::string(r.name) + ".log"));
            const std::string rc = ReadFile(folder / (std::string(r.name) + ".rc"));
            if (std::atoi(rc.c_str()) == kExitNoDisplay) {
                skip_ = "no OpenGL context: " + log;
                return;
            }
            ASSERT_EQ(rc, "0\n") << "the " << r.name << " pictures' script failed\n" << log << output_;
        }
        ran_ = true;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!std::getenv("BEAMDUO_SHOTS") && !dir_.empty()) fs::remove_all(dir_, ec);
    }
    void SetUp() override {
        if (!skip_.empty()) BEAMDUO_SKIP_WITHOUT("display") << skip_;
        ASSERT_TRUE(ran_) << output_;
    }

public:
    static std::string ReadFile(const fs::path& path) {
        std::string out;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
            std::fclose(f);
        }
        return out;
    }
    static const Image& Load(const std::string& name) {
        static std::map<std::string, Image> cache;
        Image& im = cache[gSet + name];
        if (im.rgba.empty()) {
            int channels = 0;
            const fs::path path = dir_ / (gSet + name + ".png");
            unsigned char* data = stbi_load(path.c_str(), &im.width, &im.height, &channels, 4);
            EXPECT_NE(data, nullptr) << path << " was not written";
            if (data) {
                im.rgba.assign(data, data + size_t(im.width) * size_t(im.height) * 4);
                stbi_image_free(data);
            }
        }
        return im;
    }

private:
    static inline fs::path dir_;
    static inline std::string output_, skip_;
    static inline bool ran_ = false;
};

void EveryPictureIsAFullPortraitFrameOfManyColours() {
    for (const char* name : kPictures) {
        SCOPED_TRACE(name);
        const Image& im = Picture(name);
        ASSERT_FALSE(im.rgba.empty());
        EXPECT_EQ(im.width * 16, im.height * 9) << im.width << "x" << im.height;
        EXPECT_GT(Colours(im), 30);
    }
}

void TheLoadingScreenShowsABarPartlyFilled() {
    const Image& im = Picture("loading");
    EXPECT_GT(Share(im, 0, 0, 1, 1, kLoadingPurple), 0.5) << "the loading screen's background";
    // The bar runs across the lower quarter: filled from the left, not yet to the right.
    EXPECT_GT(Share(im, 0.15, 0.76, 0.2, 0.78, kTeal), 0.6);
    EXPECT_LT(Share(im, 0.8, 0.76, 0.85, 0.78, kTeal), 0.05);
}

void TheMenuShowsTheCoinAndMoneyTopLeftAndThePlayButton() {
    const Image& im = Picture("menu");
    EXPECT_GT(Count(im, 0.03, 0.02, 0.15, 0.09, kGold), 500) << "the coin";
    EXPECT_GT(Count(im, 0.14, 0.03, 0.3, 0.08, kWhite), 150) << "the money's digits";
    EXPECT_GT(Share(im, 0.25, 0.71, 0.75, 0.8, kTeal), 0.4) << "the play button";
    EXPECT_EQ(Share(im, 0.25, 0.71, 0.75, 0.8, kHeartRed), 0) << "no game HUD over the menu";
}

void TheCharacterChoiceShowsBothFiguresAndItsPlayButton() {
    const Image& im = Picture("choose_character");
    EXPECT_GT(Count(im, 0, 0.25, 1, 0.75, kBoy), 20) << "the boy";
    EXPECT_GT(Count(im, 0, 0.25, 1, 0.75, kGirl), 20) << "the girl";
    EXPECT_GT(Share(im, 0.25, 0.8, 0.75, 0.88, kTeal), 0.4) << "the play button";
}

void TheLevelShowsItsHeartsUnderTheTitleAndEnemiesOnTheBoard() {
    for (const char* name : {"level", "beam_pickup", "grab_tap"}) {
        SCOPED_TRACE(name);
        const Image& im = Picture(name);
        // The hearts sit in a row under the level title, centred: all three before any life is lost (the
        // level's picture waits for that), one to three later, as the lives go.
        const int hearts = Runs(im, 0.145, 0.25, 0.75, kHeartRed);
        if (std::string(name) == "level")
            EXPECT_EQ(hearts, 3);
        else
            EXPECT_TRUE(hearts >= 1 && hearts <= 3) << hearts;
        EXPECT_EQ(Runs(im, 0.145, 0, 0.25, kHeartRed) + Runs(im, 0.145, 0.75, 1, kHeartRed), 0);
    }
    EXPECT_GT(Count(Picture("level"), 0, 0.25, 1, 0.78, kEnemy), 40) << "enemies";
}

void TheBeamRunsBetweenTheTwoCharactersAndAPickUpGlowsOnTheBoard() {
    const Image& im = Picture("beam_pickup");
    // Below the pick-up's label, whose letters are the beam's cyan.
    const std::vector<Point> beam = LargestGroup(Pixels(im, 0.36, 0.78, kBeam), 2);
    ASSERT_GT(beam.size(), Area(im, 30)) << "no beam-coloured pixels on the board";
    // A pick-up away from the beam, whose cyan glow is near the long beam's arrow.
    size_t pickUp = 0;
    for (const Point& p : Pixels(im, 0.25, 0.78, kPickUp)) pickUp += Nearest(beam, p) > Px(im, 8);
    EXPECT_GT(pickUp, Area(im, 50)) << "a pick-up";
    // The beam's two ends: the pair of its pixels farthest apart.
    Point a = beam.front(), b = beam.front();
    for (const Point& p : beam)
        if (Distance(p, beam.front()) > Distance(a, beam.front())) a = p;
    for (const Point& p : beam)
        if (Distance(p, a) > Distance(b, a)) b = p;
    ASSERT_GT(Distance(a, b), Px(im, 40)) << "the beam is a line, not a dot";
    // Its colour all along the line between the ends ...
    int covered = 0;
    constexpr int kSamples = 40;
    for (int i = 0; i <= kSamples; ++i) {
        const double t = double(i) / kSamples;
        covered += Nearest(beam, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}) <= 3;
    }
    EXPECT_GE(covered, kSamples * 8 / 10) << "beam from " << a.x << "," << a.y << " to " << b.x << "," << b.y;
    // ... and a character at each end, one the boy and the other the girl.
    const std::vector<Point> boy = Pixels(im, 0.25, 0.78, kBoy), girl = Pixels(im, 0.25, 0.78, kGirl);
    ASSERT_FALSE(boy.empty());
    ASSERT_FALSE(girl.empty());
    const double near = Px(im, 30);
    const bool boyAtA = Nearest(boy, a) <= near && Nearest(girl, b) <= near;
    const bool boyAtB = Nearest(boy, b) <= near && Nearest(girl, a) <= near;
    EXPECT_TRUE(boyAtA || boyAtB) << "ends " << a.x << "," << a.y << " and " << b.x << "," << b.y;
}

void AGrabShowsTheTapPromptWithItsLabel() {
    const Image& im = Picture("grab_tap");
    EXPECT_GT(Share(im, 0.28, 0.67, 0.72, 0.76, kHeartRed), 0.5) << "the tap button";
    EXPECT_GT(Count(im, 0.38, 0.69, 0.62, 0.74, kWhite), 200) << "its label";
    EXPECT_EQ(Share(Picture("level"), 0.28, 0.67, 0.72, 0.76, kHeartRed), 0) << "no prompt outside a grab";
}

Point Centre(const std::vector<Point>& points) {
    Point c{0, 0};
    for (const Point& p : points) c.x += p.x / double(points.size()), c.y += p.y / double(points.size());
    return c;
}

void TheSteeredCharacterStandsInARingAndThePartnerDoesNot() {
    // The boy is steered in the level and chosen on the choice screen.
    for (const char* name : {"ring", "choose_character"}) {
        SCOPED_TRACE(name);
        const Image& im = Picture(name);
        const std::vector<Point> ring = LargestGroup(Pixels(im, 0.25, 0.78, kRingWhite), 2);
        ASSERT_GT(ring.size(), Area(im, 150)) << "no ring on the board";
        // Round his feet: the boy is near its middle (the choice scene shows him close, his body higher up),
        // nearer than the girl.
        const Point c = Centre(ring);
        const double boy = Nearest(Pixels(im, 0.25, 0.78, kBoy), c),
                     girl = Nearest(Pixels(im, 0.25, 0.78, kGirl), c);
        EXPECT_LE(boy, 0.1 * im.height) << "ring at " << c.x << "," << c.y;
        EXPECT_LT(boy, girl) << "ring at " << c.x << "," << c.y;
    }
}

void AKillShowsItsMoneyRisingOverTheBoard() {
    EXPECT_GT(Count(Picture("kill"), 0, 0.25, 1, 0.78, kPopGold), 800) << "the +120 and its coin";
    EXPECT_LT(Count(Picture("level"), 0, 0.25, 1, 0.78, kPopGold), 50) << "no pop-up without a kill";
}

void TheTapPromptShowsItsCountdownRingAndTheCountOfTaps() {
    for (const char* name : {"grab_tap", "tap_count"}) {
        SCOPED_TRACE(name);
        const Image& im = Picture(name);
        EXPECT_GT(Count(im, 0.38, 0.5, 0.62, 0.66, kPopGold), 3000) << "the ring over the button";
        EXPECT_GT(Count(im, 0.43, 0.57, 0.57, 0.61, kWhite), 150) << "the count inside it";
    }
    EXPECT_EQ(Count(Picture("level"), 0.38, 0.5, 0.62, 0.66, kPopGold), 0) << "no ring outside a grab";
}

void AFirstLevelHintLiesOnAPlateUnderTheHeartsAndAPickUpLabelReadsOverTheBoard() {
    const Image& im = Picture("hint");
    EXPECT_GT(Share(im, 0.1, 0.185, 0.9, 0.215, kInk), 0.5) << "the plate";
    EXPECT_GT(Count(im, 0.1, 0.185, 0.9, 0.215, kWhite), 1000) << "its words";
    EXPECT_EQ(Count(Picture("kill"), 0.1, 0.185, 0.9, 0.215, kInk), 0) << "no plate once the hints are done";
    // A pick-up's label ("FREEZE!", "LONG BEAM!", ...) in its colour, each letter with a dark rim, whatever
    // lies under it.
    ASSERT_EQ(LabelColours().size(), kPickUpKinds.size()) << "the labels' colours in Prefabs/UI/Gameplay";
    EXPECT_GT(Count(im, 0.3, 0.28, 0.85, 0.345, kLabel), 2000) << "the label";
    EXPECT_GT(Count(im, 0.3, 0.28, 0.85, 0.345, kInk), 1500) << "its rim";
}

void TheWinIsCelebratedWithConfettiOverTheCheeringPair() {
    const Image& im = Picture("celebrate");
    EXPECT_GT(Count(im, 0, 0.33, 1, 0.78, kConfettiYellow), 300);
    // The sky-blue pieces: some 220 to 320 whether the two bursts overlap (the pair close at the last kill)
    // or lie apart; a board in play shows a dozen (the boy's shirt).
    EXPECT_GT(Count(im, 0, 0.33, 1, 0.78, kConfettiSky), 150);
    EXPECT_GT(Count(im, 0, 0.33, 1, 0.78, kConfettiPink), 80);
    EXPECT_GT(Count(im, 0, 0.25, 1, 0.78, kBoy), 20) << "the boy";
    EXPECT_LT(Count(Picture("level"), 0, 0.33, 1, 0.78, kConfettiYellow), 100) << "no confetti in play";
    EXPECT_LT(Count(Picture("level"), 0, 0.33, 1, 0.78, kConfettiSky), 60) << "no sky-blue confetti in play";
}

void TheWinScreenShowsItsPanelWithTheEarningsAndTheContinueButton() {
    const Image& im = Picture("win");
    EXPECT_GT(Share(im, 0.12, 0.3, 0.88, 0.7, kCream), 0.4) << "the panel";
    EXPECT_GT(Count(im, 0.35, 0.28, 0.65, 0.44, kGold), 3000) << "the star coin";
    EXPECT_GT(Share(im, 0.25, 0.61, 0.75, 0.69, kTeal), 0.4) << "the continue button";
}

void TheShopShowsItsThreeTabsAndTheMoneyAfterTheWin() {
    const Image& im = Picture("shop");
    const PixelTest blue = [](Rgb p) { return Near(p, {59, 134, 254}, 30); };
    const PixelTest pink = [](Rgb p) { return p.r > 230 && p.g > 100 && p.g < 160 && p.b > 160; };
    const PixelTest yellow = [](Rgb p) { return p.r > 230 && p.g > 180 && p.b < 110; };
    EXPECT_GT(Share(im, 0.07, 0.44, 0.3, 0.5, blue), 0.4) << "the boy's tab";
    EXPECT_GT(Share(im, 0.38, 0.44, 0.62, 0.5, pink), 0.4) << "the girl's tab";
    EXPECT_GT(Share(im, 0.7, 0.44, 0.93, 0.5, yellow), 0.4) << "the weapon's tab";
    EXPECT_GT(Count(im, 0.62, 0.02, 0.74, 0.09, kGold), 400) << "the coin by the money";
}

// The debug view's colours (app/debug_draw.h), drawn over the board.
const PixelTest kNavEdge = [](Rgb p) { return p.b > 200 && p.r < 110 && p.g < 120 && p.b > p.r + 120; };
const PixelTest kWireOrange = [](Rgb p) { return p.r > 220 && p.g > 100 && p.g < 175 && p.b < 70; };
const PixelTest kWireCyan = [](Rgb p) { return p.b > 220 && p.g > 185 && p.r < 90; };

void TheDebugViewDrawsTheMeshCollidersAndTriggersOverTheLevelWithItsLegend() {
    const Image& debug = Picture("debug_view");
    const Image& level = Picture("level");  // the same moment without it
    EXPECT_GT(Count(debug, 0, 0.2, 1, 0.8, kNavEdge), 2000) << "the navigation mesh's edges";
    EXPECT_LT(Count(level, 0, 0.2, 1, 0.8, kNavEdge), 200);
    EXPECT_GT(Count(debug, 0, 0.2, 1, 0.8, kWireOrange), 1500) << "the walls', crates' and bodies' colliders";
    EXPECT_LT(Count(level, 0, 0.2, 1, 0.8, kWireOrange), 200);
    EXPECT_GT(Count(debug, 0, 0.2, 1, 0.8, kWireCyan), 60) << "triggers";
    // The legend: white letters on a dark panel in the top-left corner.
    EXPECT_GT(Share(debug, 0.01, 0.01, 0.6, 0.11, kWhite), 0.04);
}

// The warning ring's orange over the board (yellower than an enemy's red, redder than a coin).
const PixelTest kWarnRed = [](Rgb p) { return p.r > 215 && p.g > 85 && p.g < 150 && p.b < 60; };
// Each enemy kind's colour family: the grunt's red, the chaser's green, the wanderer's purple.
const PixelTest kEnemyGreen = [](Rgb p) { return p.g > 90 && p.g > p.r + 40 && p.g > p.b + 50 && p.r < 120; };
const PixelTest kEnemyPurple = [](Rgb p) {
    return p.b > 120 && p.r > 80 && p.b > p.g + 60 && p.r > p.g + 30;
};

void ALateLevelIsASnowyBoardWithTheBeamAndEnemies() {
    const Image& im = Picture("late_level");
    const PixelTest snow = [](Rgb p) { return p.r > 170 && p.g > 190 && p.b > 215 && p.b >= p.r; };
    EXPECT_GT(Share(im, 0.1, 0.3, 0.9, 0.7, snow), 0.5) << "the snow's board";
    EXPECT_LT(Share(Picture("level"), 0.1, 0.3, 0.9, 0.7, snow), 0.05) << "the first level's is the meadow";
    EXPECT_GT(LargestGroup(Pixels(im, 0.2, 0.8, kBeam), 2).size(), Area(im, 60)) << "the beam";
    // Enemies in their colour families (a red grunt, a green chaser, a purple wanderer): which kinds are out
    // at the moment depends on the play, so at least one of them, and none of the board's own colours.
    const int red = Count(im, 0, 0.2, 1, 0.8, kEnemy), green = Count(im, 0, 0.2, 1, 0.8, kEnemyGreen),
              purple = Count(im, 0, 0.2, 1, 0.8, kEnemyPurple);
    EXPECT_GT(std::max({red, green, purple}), 40)
        << red << " red, " << green << " green, " << purple << " purple";
    EXPECT_GT(Count(im, 0, 0.2, 1, 0.8, kBoy), 20) << "the boy";
    EXPECT_GT(Count(im, 0, 0.2, 1, 0.8, kGirl), 20) << "the girl";
}

void TheWarningRingsTheBoysFeetBeforeAnyGrab() {
    const Image& im = Picture("warning");
    const std::vector<Point> ring = LargestGroup(Pixels(im, 0.2, 0.8, kWarnRed), 2);
    ASSERT_GT(ring.size(), Area(im, 150)) << "no warning ring on the board";
    const Point c = Centre(ring);
    EXPECT_LE(Nearest(Pixels(im, 0.2, 0.8, kBoy), c), Px(im, 30)) << "ring at " << c.x << "," << c.y;
    EXPECT_LT(LargestGroup(Pixels(Picture("level"), 0.2, 0.8, kWarnRed), 2).size(), Area(im, 150))
        << "no ring while no enemy is near";
    EXPECT_EQ(Share(im, 0.28, 0.67, 0.72, 0.76, kHeartRed), 0) << "no tap prompt: the grab has not begun";
}

void TheLoseScreenShowsItsPanelAndTheRetryButton() {
    const Image& im = Picture("lose");
    EXPECT_GT(Share(im, 0.15, 0.35, 0.85, 0.55, kCream), 0.3) << "the panel";
    EXPECT_GT(Share(im, 0.3, 0.6, 0.7, 0.68, kHeartRed), 0.4) << "the retry button";
    EXPECT_GT(Count(im, 0.3, 0.35, 0.7, 0.5, kHeartRed), 2000) << "the broken heart";
}

void TheSettingsShowFourSwitchesOnTheirPanel() {
    const Image& im = Picture("settings");
    EXPECT_GT(Share(im, 0.2, 0.12, 0.8, 0.2, kCream), 0.4) << "the panel";
    // Sound, vibration, music and reduced motion, each a round switch of the teal family (light or dark, on
    // or off) at the row's right end, and cream between the rows.
    const PixelTest tealish = [](Rgb p) { return p.g > p.r + 40 && p.b > p.r + 35; };
    for (double y : {0.305, 0.418, 0.532, 0.645}) {
        SCOPED_TRACE(y);
        EXPECT_GT(Count(im, 0.6, y - 0.03, 0.85, y + 0.03, tealish), 2000);
        EXPECT_LT(Count(im, 0.6, y + 0.05, 0.85, y + 0.06, tealish), 100);
    }
}

const Image& Picture(const std::string& name) {
    return WindowShootTest::Load(name);
}

#define BEAMDUO_CHECK(check)  \
    do {                      \
        SCOPED_TRACE(#check); \
        check();              \
    } while (false)

// One test for all the pictures: taking them is six played runs, done once, at once.
TEST_F(WindowShootTest, EachPictureShowsWhatItsScreenMustShow) {
    for (const char* set : {"", "small/"}) {
        gSet = set;
        SCOPED_TRACE(*set ? "360x640" : "540x960");
        // The debug view is a desktop's: its thin lines are not measured on the small screen.
        if (!*set) BEAMDUO_CHECK(TheDebugViewDrawsTheMeshCollidersAndTriggersOverTheLevelWithItsLegend);
        BEAMDUO_CHECK(EveryPictureIsAFullPortraitFrameOfManyColours);
        BEAMDUO_CHECK(TheLoadingScreenShowsABarPartlyFilled);
        BEAMDUO_CHECK(TheMenuShowsTheCoinAndMoneyTopLeftAndThePlayButton);
        BEAMDUO_CHECK(TheCharacterChoiceShowsBothFiguresAndItsPlayButton);
        BEAMDUO_CHECK(TheLevelShowsItsHeartsUnderTheTitleAndEnemiesOnTheBoard);
        BEAMDUO_CHECK(TheBeamRunsBetweenTheTwoCharactersAndAPickUpGlowsOnTheBoard);
        BEAMDUO_CHECK(AGrabShowsTheTapPromptWithItsLabel);
        BEAMDUO_CHECK(TheSteeredCharacterStandsInARingAndThePartnerDoesNot);
        BEAMDUO_CHECK(AKillShowsItsMoneyRisingOverTheBoard);
        BEAMDUO_CHECK(TheTapPromptShowsItsCountdownRingAndTheCountOfTaps);
        BEAMDUO_CHECK(AFirstLevelHintLiesOnAPlateUnderTheHeartsAndAPickUpLabelReadsOverTheBoard);
        BEAMDUO_CHECK(TheWinIsCelebratedWithConfettiOverTheCheeringPair);
        BEAMDUO_CHECK(TheWinScreenShowsItsPanelWithTheEarningsAndTheContinueButton);
        BEAMDUO_CHECK(TheShopShowsItsThreeTabsAndTheMoneyAfterTheWin);
        BEAMDUO_CHECK(ALateLevelIsASnowyBoardWithTheBeamAndEnemies);
        BEAMDUO_CHECK(TheWarningRingsTheBoysFeetBeforeAnyGrab);
        BEAMDUO_CHECK(TheLoseScreenShowsItsPanelAndTheRetryButton);
        BEAMDUO_CHECK(TheSettingsShowFourSwitchesOnTheirPanel);
    }
}

}  // namespace
