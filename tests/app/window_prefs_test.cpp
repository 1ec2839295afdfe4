// The window game on a preference store it cannot write: the real `beamduo` program starts anyway, on a store
// that lives only in the run, says on standard error why progress will not be kept, and shows it in the F3
// overlay; a store that cannot be read is moved aside and the player told so, on standard error and over the
// game. Runs on an X server that xvfb-run starts where it is installed, else on the offscreen driver.
// The store is a read-only file; root writes any file, so as root the program runs as the user nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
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
constexpr const char* kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

fs::path BuildDir() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

using test::Outcome;
using test::Quote;
using test::Shell;

// Rows of the left margin that the overlay's dark panel covers: the panel grows with its text.
int PanelRows(const fs::path& png) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &channels, 4);
    if (!data) return -1;
    int rows = 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* p = data + (size_t(y) * size_t(w) + 3) * 4;
        rows += p[0] < 90 && p[1] < 90 && p[2] < 90;
    }
    stbi_image_free(data);
    return rows;
}

class WindowPrefsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(BuildDir() / "beamduo")) << "the desktop front end is not built";
        asRoot_ = geteuid() == 0;
        if (asRoot_ && std::system("command -v setpriv >/dev/null 2>&1") != 0)
            BEAMDUO_SKIP_WITHOUT("unprivileged user")
                << "running as root without setpriv, a read-only file would still be written";
        if (asRoot_) {
            // A build under a private home folder is out of the user's reach.
            const char* assets = std::getenv("BEAMDUO_ASSETS");
            const std::string probe =
                std::string(kAsNobody) + " test -x " + Quote((BuildDir() / "beamduo").string()) + " -a -r " +
                Quote(std::string(assets ? assets : BEAMDUO_ASSET_DIR) + "/Scenes/Main.json");
            if (std::system(probe.c_str()) != 0)
                BEAMDUO_SKIP_WITHOUT("unprivileged user")
                    << "the user nobody cannot reach the build or the assets";
        }
        xvfb_ = std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
        dir_ = fs::temp_directory_path() / ("beamduo_window_prefs_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The unprivileged user writes its screenshots here.
        fs::permissions(dir_, fs::perms::all);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // The game in its window with the overlay shown, a script that waits for the menu and takes a picture.
    Outcome Play(const fs::path& store, const fs::path& png) const {
        const fs::path script = dir_ / (png.stem().string() + ".txt");
        std::ofstream(script) << "until MENU within 900\nexpect money == 100\nscreenshot " << png.string()
                              << "\n";
        fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        std::string command =
            asRoot_ ? std::string(kAsNobody) + " env HOME=" + Quote(dir_.string()) + " " : "";
        command += xvfb_ ? "xvfb-run -a -s '-screen 0 1280x1024x24' env SDL_VIDEODRIVER=x11 "
                         : "env SDL_VIDEODRIVER=offscreen ";
        command += Quote((BuildDir() / "beamduo").string()) + " --overlay --no-sound --max-fps 0 --prefs " +
                   Quote(store.string()) + " --script " + Quote(script.string());
        return Shell(command);
    }

    fs::path dir_;
    bool asRoot_ = false;
    bool xvfb_ = false;
};

TEST_F(WindowPrefsTest, AReadOnlyStoreStartsTheGameAndSaysWhyProgressWillNotBeKept) {
    // A store with progress in it, then made read-only.
    const fs::path store = dir_ / "prefs.db";
    const Outcome made = Shell(Quote((BuildDir() / "beamduo-sim").string()) + " --prefs " +
                               Quote(store.string()) + " --set-pref '_data=\"{\\\"money\\\":777}\"'");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    fs::permissions(store, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path writable = dir_ / "writable.db";

    const Outcome readOnly = Play(store, dir_ / "read_only.png");
    if (readOnly.exitCode == kExitNoDisplay)
        BEAMDUO_SKIP_WITHOUT("display") << "no OpenGL context: " << readOnly.output;
    // The script's `expect money == 100` holds: the game plays on a fresh store in memory.
    ASSERT_EQ(readOnly.exitCode, 0) << readOnly.output;
    EXPECT_NE(readOnly.output.find("beamduo: progress will not be kept: cannot open the preference store '" +
                                   store.string() + "' for writing: no permission to write it"),
              std::string::npos)
        << readOnly.output;
    EXPECT_NE(readOnly.output.find("read-only"), std::string::npos) << readOnly.output;

    const Outcome normal = Play(writable, dir_ / "writable.png");
    ASSERT_EQ(normal.exitCode, 0) << normal.output;
    EXPECT_EQ(normal.output.find("progress will not be kept"), std::string::npos) << normal.output;

    // The overlay carries the note above its statistics: several lines more of its panel.
    const int with = PanelRows(dir_ / "read_only.png"), without = PanelRows(dir_ / "writable.png");
    ASSERT_GT(without, 0);
    EXPECT_GT(with, without + 80) << "the overlay's panel did not grow by the note's lines";

    // The read-only file is as it was.
    struct stat st {};
    ASSERT_EQ(stat(store.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
}

}  // namespace

namespace {

TEST_F(WindowPrefsTest, AStoreThatCannotBeReadIsMovedAsideAndThePlayerIsToldInTheWindow) {
    const fs::path damaged = dir_ / "damaged.db";
    std::ofstream(damaged) << "not a preference store";
    fs::permissions(damaged, fs::perms::all);
    const Outcome told = Play(damaged, dir_ / "damaged.png");
    if (told.exitCode == kExitNoDisplay)
        BEAMDUO_SKIP_WITHOUT("display") << "no OpenGL context: " << told.output;
    ASSERT_EQ(told.exitCode, 0) << told.output;
    EXPECT_NE(told.output.find("beamduo: YOUR SAVED GAME COULD NOT BE READ: '" + damaged.string() +
                               "' is not a usable store"),
              std::string::npos)
        << told.output;
    bool kept = false;
    for (const auto& e : fs::directory_iterator(dir_))
        kept = kept || e.path().filename().string().rfind("damaged.db.corrupt-", 0) == 0;
    EXPECT_TRUE(kept) << "the unreadable file is kept beside the fresh store";

    // The notice stands over the game: the overlay's panel carries its lines.
    const Outcome normal = Play(dir_ / "fine.db", dir_ / "fine.png");
    ASSERT_EQ(normal.exitCode, 0) << normal.output;
    const int with = PanelRows(dir_ / "damaged.png"), without = PanelRows(dir_ / "fine.png");
    ASSERT_GT(without, 0);
    EXPECT_GT(with, without + 80) << "the overlay's panel did not grow by the notice's lines";
}

}  // namespace
