// A lower render resolution (the game's resolution request, or --render-scale) draws the same frame at
// fewer pixels and stretches it over the window: the picture keeps the window's size and layout, in
// coarser pixels. Built with the program; skips when no OpenGL context can be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "common/shell.h"
#include "common/skip.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitNoDisplay = 3;

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

fs::path Program() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "beamduo";
}

// Share of the aligned 2x2 pixel blocks whose four pixels are one colour.
double UniformBlocks(const Image& im) {
    auto at = [&](int x, int y) {
        const unsigned char* p = &im.rgba[(size_t(y) * size_t(im.width) + size_t(x)) * 4];
        return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    };
    int blocks = 0, uniform = 0;
    for (int y = 0; y + 1 < im.height; y += 2)
        for (int x = 0; x + 1 < im.width; x += 2, ++blocks) {
            const unsigned c = at(x, y);
            uniform += at(x + 1, y) == c && at(x, y + 1) == c && at(x + 1, y + 1) == c;
        }
    return blocks ? double(uniform) / blocks : 0;
}

// Mean per-channel difference of two pictures of one size.
double Difference(const Image& a, const Image& b) {
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / double(a.rgba.size() / 4 * 3);
}

class WindowRenderScaleTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(Program())) << "the desktop front end is not built";
        dir_ = fs::temp_directory_path() / ("beamduo_scale_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // The menu as the game shows it at the given render scale, shot with the offscreen driver.
    Image Menu(const std::string& scale) {
        const fs::path shot = dir_ / ("menu_" + scale + ".png"), script = dir_ / "script.txt";
        // The press on the play button goes to the smaller frame's coordinates: reaching the choice shows it.
        std::ofstream(script) << "until MENU within 900\nseconds 0.5\nscreenshot " << shot.string()
                              << "\nclick UIMenu.play\nuntil CHOOSECHARACTER within 600\n";
        const auto [rc, output] = test::Shell(
            "env SDL_VIDEODRIVER=offscreen " + test::Quote(Program().string()) +
            " --no-sound --max-fps 0 --render-scale " + scale + " --script " + test::Quote(script.string()));
        Image im;
        if (rc == kExitNoDisplay) {
            skipped_ = "no OpenGL context: " + output;
            return im;
        }
        EXPECT_EQ(rc, 0) << output;
        int channels = 0;
        unsigned char* data = stbi_load(shot.c_str(), &im.width, &im.height, &channels, 4);
        EXPECT_NE(data, nullptr) << shot << "\n" << output;
        if (data) {
            im.rgba.assign(data, data + size_t(im.width) * size_t(im.height) * 4);
            stbi_image_free(data);
        }
        return im;
    }

    fs::path dir_;
    std::string skipped_;
};

TEST_F(WindowRenderScaleTest, HalfTheResolutionFillsTheWindowWithTheSameFrameInCoarserPixels) {
    const Image full = Menu("1");
    if (!skipped_.empty()) BEAMDUO_SKIP_WITHOUT("display") << skipped_;
    const Image half = Menu("0.5");
    ASSERT_FALSE(full.rgba.empty());
    ASSERT_FALSE(half.rgba.empty());
    EXPECT_EQ(half.width, full.width);
    EXPECT_EQ(half.height, full.height);
    // The same screen, laid out the same: only edges differ.
    EXPECT_LT(Difference(full, half), 12.0);
    // Every pixel of the smaller frame covers a 2x2 block of the window; at full size shading varies within.
    EXPECT_EQ(UniformBlocks(half), 1.0);
    EXPECT_LT(UniformBlocks(full), 0.95);
}

}  // namespace
