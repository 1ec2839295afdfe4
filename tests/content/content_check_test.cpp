/*
 * Runs CheckContent over four kinds of folder and compares its report with exact expectations: a
 * fixture tree with known broken files, a small tree written on the spot, a path that does not
 * exist and an empty folder. The second field of the argument switches on the completeness checks,
 * which only the last test does. Reports are compared as sets of files or of printed lines, so the
 * order in which errors are found does not matter.
 */
#include "content/content_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "content/content_checks.h"
#include "platform/content_test_types.h"

namespace {

namespace fs = std::filesystem;

// Owns a fresh folder per test. The content root is an "assets" folder inside it, because reported
// paths begin with the root's own name, as in "assets/Materials/notes.txt".
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/beamduo-check-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path = made ? fs::path(made) / "assets" : fs::temp_directory_path() / "beamduo-check";
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path.parent_path(), ec);
    }
    // The parent folders come first because ofstream does not create them. The stream is a
    // temporary, closed at the end of its statement, so the text is on disk before a check reads
    // it.
    void Write(const std::string& rel, const std::string& text) const {
        fs::create_directories((path / rel).parent_path());
        std::ofstream(path / rel) << text;
    }
    fs::path path;
};

// Several errors in one file collapse into one entry, so this tells which files fail, not how
// often.
std::set<std::string> FilesWithErrors(const ContentCheckReport& report) {
    std::set<std::string> files;
    for (const auto& e : report.errors) files.insert(e.file);
    return files;
}

TEST(ContentCheckTest, EveryBrokenFileIsReportedAndNoSoundOne) {
    pf::testing::RegisterContentTestTypes();
    const ContentCheckReport report = CheckContent({pf::testing::FixtureRoot().string(), false});
    const std::set<std::string> expected = {
        "content/Configs/BadRow.json",
        "content/Configs/NoKind.json",
        "content/Materials/Broken.json",
        "content/Prefabs/Broken/BadJson.json",
        "content/Prefabs/Broken/BadLayer.json",
        "content/Prefabs/Broken/BrokenMaterial.json",
        "content/Prefabs/Broken/DanglingRef.json",
        "content/Prefabs/Broken/MissingTemplate.json",
        "content/Prefabs/Broken/UnknownComponent.json",
        "content/Prefabs/Broken/UnknownField.json",
        "content/Prefabs/Broken/WrongKindRef.json",
        "content/Prefabs/Broken/WrongRefType.json",
        "content/Prefabs/Broken/WrongType.json",
        "content/Prefabs/CycleA.json",
        "content/Prefabs/CycleB.json",
        "content/Sprites/Oversized.json",
        "content/Textures/NotAnImage.png",
    };
    EXPECT_EQ(FilesWithErrors(report), expected);
    // Counts sound files too: 17 of the 29 are expected to have errors, the other 12 none.
    EXPECT_EQ(report.files, 29u);
    std::set<std::string> lines;
    // insert gives false for a line already in the set, which catches an error reported twice; the
    // set of files above would hide that.
    for (const auto& e : report.errors) EXPECT_TRUE(lines.insert(e.ToString()).second) << "twice: " << e.ToString();
    EXPECT_TRUE(lines.count("content/Prefabs/Broken/WrongType.json: /components/2/count: expected int in [0, 100], got "
                            "\"ten\""));
}

TEST(ContentCheckTest, FilesThatAreNotContentAreErrorsAndHiddenOnesAreSkipped) {
    TempFolder dir;
    dir.Write("Materials/Plain.json", R"({"kind": "Material", "shader": "Unlit"})");
    dir.Write("Materials/notes.txt", "todo");
    dir.Write(".git/config", "x");
    dir.Write("Materials/.hidden.json", "not even json");
    const ContentCheckReport report = CheckContent({dir.path.string(), false});
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].ToString(),
              "assets/Materials/notes.txt: not a content file (content is .json, .png and .wav; notes are .md)");
    // Only Plain.json counts. notes.txt yields an error without being counted, and the two hidden
    // entries yield neither; "config" is skipped because of its folder's leading dot, not its own
    // name.
    EXPECT_EQ(report.files, 1u);
}

TEST(ContentCheckTest, AMissingFolderIsOneError) {
    const ContentCheckReport report = CheckContent({"/nonexistent/beamduo/assets", false});
    ASSERT_EQ(report.errors.size(), 1u);
    // Here the path is printed whole, as it was passed in, not from its last folder on.
    EXPECT_EQ(report.errors[0].ToString(), "/nonexistent/beamduo/assets: no such folder");
}

TEST(ContentCheckTest, CompleteChecksListWhatTheGameNeedsAndIsMissing) {
    TempFolder dir;
    // The same empty folder passes without the completeness checks, so every error in the next
    // report comes from them.
    EXPECT_TRUE(CheckContent({dir.path.string(), false}).errors.empty()) << "an empty folder is valid content";
    const ContentCheckReport report = CheckContent({dir.path.string(), true});
    std::set<std::string> lines;
    for (const auto& e : report.errors) lines.insert(e.ToString());
    for (const char* line : {
             "assets/Prefabs/UI/Loading.json: missing: a screen the start-up loads",
             "assets/Prefabs/UI/Raycast.json: missing: a screen the start-up loads",
             "assets/Prefabs/Stage_2.json: missing: scenery the game preload makes",
             "assets/Prefabs/VFX/FXThunder.json: missing: an effect the game requests",
             "assets/Audio/SFX/Enemy dead.wav: missing: a sound effect the audio preload loads",
             "assets/Scenes/Main.json: missing: the game's one scene",
         })
        EXPECT_TRUE(lines.count(line)) << line;
    // 12 screens, 4 scenery templates, 5 effects, 14 sounds, the scene; the win and lose screens once.
    EXPECT_EQ(lines.size(), 36u);
    EXPECT_FALSE(ContentRequirements().empty());
}

}  // namespace
