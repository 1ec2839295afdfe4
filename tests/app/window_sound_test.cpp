// The window's sound really goes through the mixer: SDL's disk audio driver writes the device's mix to a
// file, which carries the menu's music, is silent while the menu only stands there with the music switched
// off, and carries the button's sound once a button is pressed. Built with the program; skips when no OpenGL
// context can be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/shell.h"
#include "common/skip.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitNoDisplay = 3;

fs::path Program() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "beamduo";
}

class WindowSoundTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(Program())) << "the desktop front end is not built";
        dir_ = fs::temp_directory_path() / ("beamduo_sound_" + std::to_string(getpid()) + "_" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // Runs the script in the real game with the mix going to `mix`; the exit code and the output.
    // `maxFps` 0 runs frames as fast as they come; 60 at the real pace.
    int Run(const std::string& script, const fs::path& mix, const std::string& extra, std::string& output,
            int maxFps = 0) {
        const fs::path path = dir_ / "script.txt";
        std::ofstream(path) << script;
        test::Outcome run =
            test::Shell("env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" +
                        test::Quote(mix.string()) + " " + test::Quote(Program().string()) + " --max-fps " +
                        std::to_string(maxFps) + " " + extra + " --script " + test::Quote(path.string()));
        output += run.output;
        return run.exitCode;
    }

    // Bytes of the mix file that are not silence (zero in every sample format SDL's disk driver writes here).
    static long Loud(const fs::path& mix) {
        std::ifstream f(mix, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        long loud = 0;
        for (char b : bytes) loud += b != 0;
        return loud;
    }

    fs::path dir_;
};

constexpr const char* kToMenu = "until MENU within 900\nseconds 0.5\n";
// The stored music setting off, as the settings' music switch leaves it.
constexpr const char* kMusicOff = R"(--set-pref '_data="{\"BGM\":false}"')";

TEST_F(WindowSoundTest, WithTheMusicOffTheMixIsSilentOnTheIdleMenuAndCarriesTheButtonSoundAfterAPress) {
    const fs::path idle = dir_ / "idle.raw", pressed = dir_ / "pressed.raw";
    std::string out;
    int rc = Run(std::string(kToMenu) + "expect settings.music == false\n", idle, kMusicOff, out);
    if (rc == kExitNoDisplay) BEAMDUO_SKIP_WITHOUT("display") << "no OpenGL context: " << out;
    ASSERT_EQ(rc, 0) << out;
    ASSERT_TRUE(fs::exists(idle)) << "the sound device was not opened\n" << out;
    EXPECT_GT(fs::file_size(idle), 0u);
    EXPECT_EQ(Loud(idle), 0) << "nothing sounds on the menu by itself with the music off";

    rc = Run(std::string(kToMenu) + "click UIMenu.play\nseconds 0.5\n", pressed, kMusicOff, out);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_GT(Loud(pressed), 1000) << "the button's sound reached the device";
}

TEST_F(WindowSoundTest, TheMenuMusicIsMixedIntoTheOutput) {
    const fs::path mix = dir_ / "music.raw";
    std::string out;
    // Real-time frames: the disk driver writes the mix at the device's pace, so the music needs real time to
    // be heard at all.
    const int rc = Run(std::string(kToMenu) + "until sound.music.heard == true within 60\nseconds 1\n", mix,
                       "", out, 60);
    if (rc == kExitNoDisplay) BEAMDUO_SKIP_WITHOUT("display") << "no OpenGL context: " << out;
    ASSERT_EQ(rc, 0) << out;
    ASSERT_TRUE(fs::exists(mix)) << "the sound device was not opened\n" << out;
    EXPECT_GT(Loud(mix), 20000) << "the menu's track reached the device";
}

TEST_F(WindowSoundTest, WithoutSoundNoDeviceIsOpened) {
    const fs::path mix = dir_ / "none.raw";
    std::string out;
    const int rc = Run(std::string(kToMenu) + "click UIMenu.play\nseconds 0.5\n", mix, "--no-sound", out);
    if (rc == kExitNoDisplay) BEAMDUO_SKIP_WITHOUT("display") << "no OpenGL context: " << out;
    ASSERT_EQ(rc, 0) << out;
    EXPECT_FALSE(fs::exists(mix) && Loud(mix) > 0) << "a mix was written with --no-sound";
}

}  // namespace
