// The window's sound really goes through the mixer: SDL's disk audio driver writes the device's mix to a
// file, which is silent while the menu only stands there and carries the button's sound once a button is
// pressed. Skips when the program is not built or no OpenGL context can be made.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
        if (!fs::exists(Program())) GTEST_SKIP() << "the desktop front end is not built";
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
    int Run(const std::string& script, const fs::path& mix, const std::string& extra, std::string& output) {
        const fs::path path = dir_ / "script.txt";
        std::ofstream(path) << script;
        const std::string command = "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                                    mix.string() + "' '" + Program().string() + "' --max-fps 0 " + extra +
                                    " --script '" + path.string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        char buffer[512];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

TEST_F(WindowSoundTest, TheMixIsSilentOnTheIdleMenuAndCarriesTheButtonSoundAfterAPress) {
    const fs::path idle = dir_ / "idle.raw", pressed = dir_ / "pressed.raw";
    std::string out;
    int rc = Run(kToMenu, idle, "", out);
    if (rc == kExitNoDisplay) GTEST_SKIP() << "no OpenGL context: " << out;
    ASSERT_EQ(rc, 0) << out;
    ASSERT_TRUE(fs::exists(idle)) << "the sound device was not opened\n" << out;
    EXPECT_GT(fs::file_size(idle), 0u);
    EXPECT_EQ(Loud(idle), 0) << "nothing sounds on the menu by itself";

    rc = Run(std::string(kToMenu) + "click UIMenu.play\nseconds 0.5\n", pressed, "", out);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_GT(Loud(pressed), 1000) << "the button's sound reached the device";
}

TEST_F(WindowSoundTest, WithoutSoundNoDeviceIsOpened) {
    const fs::path mix = dir_ / "none.raw";
    std::string out;
    const int rc = Run(std::string(kToMenu) + "click UIMenu.play\nseconds 0.5\n", mix, "--no-sound", out);
    if (rc == kExitNoDisplay) GTEST_SKIP() << "no OpenGL context: " << out;
    ASSERT_EQ(rc, 0) << out;
    EXPECT_FALSE(fs::exists(mix) && Loud(mix) > 0) << "a mix was written with --no-sound";
}

}  // namespace
