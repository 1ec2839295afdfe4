// The desktop front end end to end: the real `beamduo` program (built beside this test) runs a script in its
// window, with the offscreen video driver and, where Xvfb is installed, on an X server, and writes
// screenshots that are then looked at. Built with the program; skips when no OpenGL context can be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "common/shell.h"
#include "common/skip.h"

namespace {

namespace fs = std::filesystem;

// A test that needs a picture skips on this code; the dummy-driver test at the end requires it.
// The other failures have codes of their own here: 1 for a script step that fails, 2 for a script
// that is refused.
constexpr int kExitNoDisplay = 3;  // the program's answer when it cannot make a window or context

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // No bounds check, so callers keep x and y inside the picture. Rows run from the top, four
    // bytes a pixel: at width 540, At(2, 1) starts at byte (540 + 2) * 4 = 2168.
    const unsigned char* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

bool Load(const fs::path& path, Image& out) {
    int channels = 0;
    // The last argument makes stb_image return four channels whatever the file holds, so the copy
    // below is sized by 4 and not by `channels`.
    unsigned char* data = stbi_load(path.c_str(), &out.width, &out.height, &channels, 4);
    if (!data) return false;
    out.rgba.assign(data, data + size_t(out.width) * size_t(out.height) * 4);
    stbi_image_free(data);
    return true;
}

using RunResult = test::Outcome;
using test::Quote;

fs::path Program() {
    // The link leads to the running test binary, so the program is found beside it from any
    // working directory. With the error code a failed read yields an empty path instead of
    // throwing.
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "beamduo";
}

// `launcher` sets the video driver (and maybe wraps the program in xvfb-run).
RunResult RunProgram(const std::string& launcher, const std::string& args) {
    // Only the program's path is quoted here. `launcher` and `args` go to the shell as they stand,
    // so a caller quotes any path it puts into them.
    return test::Shell(launcher + " " + Quote(Program().string()) + " " + args);
}

struct Driver {
    const char* name;
    const char* launcher;
    bool needsXvfb;
};

// GoogleTest finds this by argument-dependent lookup, so it stays in Driver's namespace; failures
// then print the name instead of the struct's bytes.
void PrintTo(const Driver& d, std::ostream* os) {
    *os << d.name;
}

// The overlay suite takes entry 0 by position, so the offscreen driver stays first. Under xvfb-run
// the variable needs `env`, because an assignment passed as an argument is not read as one.
const Driver kDrivers[] = {
    {"offscreen", "SDL_VIDEODRIVER=offscreen", false},
    {"x11_under_xvfb", "xvfb-run -a -s '-screen 0 1280x1024x24' env SDL_VIDEODRIVER=x11", true},
};

class WindowScreenshotTest : public testing::TestWithParam<Driver> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(Program())) << "the desktop front end is not built (" << Program() << ")";
        if (GetParam().needsXvfb && std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
            BEAMDUO_SKIP_WITHOUT("X server of its own") << "xvfb-run is not installed";
        // A parameterised test's name holds a slash, which would split the folder in two. With the
        // process id and the name in it, tests running side by side do not share a folder.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';  // "Case/driver"
        dir_ = fs::temp_directory_path() / ("beamduo_window_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The path is still empty when SetUp stopped before choosing a folder.
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    fs::path WriteScript(const std::string& text) const {
        const fs::path p = dir_ / "script.txt";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the program starts. A second call in one test overwrites the first script.
        std::ofstream(p) << text;
        return p;
    }
    // Runs the script in the showcase scene as fast as the machine goes.
    RunResult RunScript(const std::string& text, const std::string& extraArgs = "") const {
        return RunProgram(GetParam().launcher, "--scene showcase --max-fps 0 --script " +
                                                   Quote(WriteScript(text).string()) + " " + extraArgs);
    }

    fs::path dir_;
};

#define SKIP_WITHOUT_CONTEXT(run)         \
    if ((run).exitCode == kExitNoDisplay) \
    BEAMDUO_SKIP_WITHOUT("display") << "no OpenGL context: " << (run).output

// Red must be bright and more than twice each other channel: (130, 60, 60) passes, (130, 65, 60)
// does not, as 130 is not above 2 * 65.
bool IsRed(const unsigned char* p) {
    return p[0] > 120 && p[0] > 2 * p[1] && p[0] > 2 * p[2];
}

TEST_P(WindowScreenshotTest, ShowsTheSceneWithTheRedBoxAtTheCentreAndMovesOn) {
    const fs::path first = dir_ / "first.png", later = dir_ / "shots" / "later.png";
    const RunResult run = RunScript("frames 3\nscreenshot " + first.string() + "\nseconds 0.5\nscreenshot " +
                                    later.string() + "\n");
    SKIP_WITHOUT_CONTEXT(run);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    Image a, b;
    ASSERT_TRUE(Load(first, a)) << first;
    ASSERT_TRUE(Load(later, b)) << later << " (its folder is made by the program)";
    // Portrait phone proportions, at the drawable's pixel size.
    EXPECT_EQ(a.width * 16, a.height * 9) << a.width << "x" << a.height;
    // The comparison further down reads both pictures at the same offsets, so unequal sizes must
    // end the test here.
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);

    // Not blank: a lit scene has many colours.
    std::vector<bool> seen(4096);
    int colours = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        // Four bits a channel make a 12-bit index into the 4096 flags: (255, 128, 16) gives 15 *
        // 256 + 8 * 16 + 1 = 3969. Slight shading differences thus count as one colour.
        const size_t q =
            size_t(a.rgba[i] >> 4) << 8 | size_t(a.rgba[i + 1] >> 4) << 4 | size_t(a.rgba[i + 2] >> 4);
        if (!seen[q]) seen[q] = true, ++colours;
    }
    EXPECT_GT(colours, 40);

    // The red box sits at the centre of the view.
    int red = 0;
    // Nine by nine pixels round the centre, and all 81 must be red.
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) red += IsRed(a.At(a.width / 2 + dx, a.height / 2 + dy));
    EXPECT_EQ(red, 81) << "centre pixel rgb " << int(a.At(a.width / 2, a.height / 2)[0]) << ","
                       << int(a.At(a.width / 2, a.height / 2)[1]) << ","
                       << int(a.At(a.width / 2, a.height / 2)[2]);
    // ... and nowhere near the corners.
    EXPECT_FALSE(IsRed(a.At(2, a.height - 3)));
    EXPECT_FALSE(IsRed(a.At(a.width - 3, 2)));

    // Half a second later the scene has moved (the box turns, the beam flows).
    int changed = 0;
    // A pixel counts as changed when its red and green differences add up to more than 24, so 15 +
    // 10 counts and 12 + 12 does not. Blue is not compared.
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        changed +=
            std::abs(int(a.rgba[i]) - int(b.rgba[i])) + std::abs(int(a.rgba[i + 1]) - int(b.rgba[i + 1])) >
            24;
    EXPECT_GT(changed, 500);
}

TEST_P(WindowScreenshotTest, AScreenshotThatCannotBeWrittenFailsNamingTheFile) {
    // A regular file stands where the screenshot's folder would be, so the write fails even for
    // root, which permissions would not stop.
    const fs::path blocker = dir_ / "not_a_folder";
    std::ofstream(blocker) << "x";
    const fs::path target = blocker / "shot.png";
    const RunResult run = RunScript("frames 1\nscreenshot " + target.string() + "\nframes 1\n");
    SKIP_WITHOUT_CONTEXT(run);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // The screenshot is the script's second line, and the message must point there.
    EXPECT_NE(run.output.find("script.txt:2:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(target.string()), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ran "), std::string::npos) << "the script must stop at the failed step";
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores, without duplicates.
std::string DriverName(const testing::TestParamInfo<Driver>& p) {
    return p.param.name;
}
INSTANTIATE_TEST_SUITE_P(Drivers, WindowScreenshotTest, testing::ValuesIn(kDrivers), DriverName);

// A fixture type of its own gives the overlay test its own driver list, without running the
// inherited fixture's tests again.
class WindowOverlayTest : public WindowScreenshotTest {};

TEST_P(WindowOverlayTest, TheOverlayWritesLightTextOnADarkPanelInTheTopLeftCorner) {
    const fs::path plain = dir_ / "plain.png", overlay = dir_ / "overlay.png";
    const std::string script = "frames 2\nscreenshot ";
    const RunResult a = RunScript(script + plain.string() + "\n");
    SKIP_WITHOUT_CONTEXT(a);
    ASSERT_EQ(a.exitCode, 0) << a.output;
    // The same script and driver as the first run, with only the overlay added, so the first
    // picture serves as the baseline.
    const RunResult b = RunScript(script + overlay.string() + "\n", "--overlay");
    ASSERT_EQ(b.exitCode, 0) << b.output;
    Image p, o;
    ASSERT_TRUE(Load(plain, p));
    ASSERT_TRUE(Load(overlay, o));
    int text = 0, darker = 0, region = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x, ++region) {
            const unsigned char* q = o.At(x, y);
            const unsigned char* r = p.At(x, y);
            // Light pixels count as text only where the plain picture was not already light.
            text += q[0] > 225 && q[1] > 225 && q[2] > 225 && !(r[0] > 225 && r[1] > 225 && r[2] > 225);
            // The three channels together must drop by more than 60: from 300, a sum of 239 counts
            // and 240 does not. Over half of the 12000 pixels must do so.
            darker += q[0] + q[1] + q[2] + 60 < r[0] + r[1] + r[2];
        }
    EXPECT_GT(text, 150) << "glyph pixels";
    EXPECT_GT(darker, region / 2) << "the panel behind the text";
    // Below the panel the picture is untouched.
    EXPECT_EQ(0, std::memcmp(p.At(0, p.height - 1), o.At(0, o.height - 1), size_t(p.width) * 4));
}

INSTANTIATE_TEST_SUITE_P(Offscreen, WindowOverlayTest, testing::Values(kDrivers[0]), DriverName);

TEST(WindowScriptTest, ABadScriptIsRefusedBeforeAnyWindowOpens) {
    ASSERT_TRUE(fs::exists(Program())) << "the desktop front end is not built";
    const fs::path script = fs::temp_directory_path() / ("beamduo_bad_" + std::to_string(getpid()) + ".txt");
    // The second line lacks the file name that `screenshot` takes.
    std::ofstream(script) << "frames 1\nscreenshot\n";
    // The dummy driver has no OpenGL: reaching the window would fail with another code.
    const RunResult run = RunProgram("SDL_VIDEODRIVER=dummy", "--script " + Quote(script.string()));
    fs::remove(script);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find(script.string() + ":2: 'screenshot' takes 1 argument(s)"), std::string::npos)
        << run.output;
}

TEST(WindowScriptTest, WithoutAnyVideoTheProgramSaysSoAndExitsWithItsOwnCode) {
    ASSERT_TRUE(fs::exists(Program())) << "the desktop front end is not built";
    const fs::path script = fs::temp_directory_path() / ("beamduo_none_" + std::to_string(getpid()) + ".txt");
    // This script is valid, so the missing video is what ends the run.
    std::ofstream(script) << "frames 1\n";
    const RunResult run = RunProgram("SDL_VIDEODRIVER=dummy", "--script " + Quote(script.string()));
    fs::remove(script);
    EXPECT_EQ(run.exitCode, kExitNoDisplay) << run.output;
    EXPECT_NE(run.output.find("beamduo: "), std::string::npos) << run.output;
}

}  // namespace
