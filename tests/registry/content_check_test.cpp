/*
 * Runs the content checker over folders of assets and compares the errors it reports, mostly as
 * exact message texts. The folders are a prepared fixture tree, small temporary ones, or a copy of
 * the game's own content with one thing broken at a time. CheckContent takes a folder and a flag:
 * without the flag it judges the files that are there, with it the files the game needs must exist
 * as well. Errors are gathered into sets, so their order does not matter. The tests on the copied
 * content rely on that content passing before a case changes it.
 */
#include "registry/content_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "common/content_test_types.h"
#include "registry/content_checks.h"

namespace {

namespace fs = std::filesystem;

// The tests write into a folder named "assets" inside a fresh temporary one. That name matters:
// error messages start with the checked folder's own name, so expected texts can say "assets/..."
// whatever the random part is.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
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
    void Write(const std::string& rel, const std::string& text) const {
        fs::create_directories((path / rel).parent_path());
        // An existing file is replaced, which lets a test rewrite one file case after case. The
        // stream is a temporary that closes at the end of the statement, so the text is on disk
        // before a check reads it.
        std::ofstream(path / rel) << text;
    }
    fs::path path;
};

// Several errors in one file become a single entry, so callers compare which files failed and not
// how often.
std::set<std::string> FilesWithErrors(const ContentCheckReport& report) {
    std::set<std::string> files;
    for (const auto& e : report.errors) files.insert(e.file);
    return files;
}

TEST(ContentCheckTest, EveryBrokenFileIsReportedAndNoSoundOne) {
    // Registration comes before the check, because a component type that is not known is itself an
    // error, as UnknownComponent.json below shows.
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
    // Comparing for equality works both ways: a broken file that is missed and a sound file that
    // is accused both fail. The two files of the template cycle are each expected, not just the
    // one where the cycle was noticed.
    EXPECT_EQ(FilesWithErrors(report), expected);
    EXPECT_EQ(report.files, 29u);
    std::set<std::string> lines;
    for (const auto& e : report.errors)
        EXPECT_TRUE(lines.insert(e.ToString()).second) << "twice: " << e.ToString();
    // The path inside the message counts from zero, so /components/2/count is the field `count` of
    // the third component. The message gives the accepted range as well as the value found.
    EXPECT_TRUE(lines.count(
        "content/Prefabs/Broken/WrongType.json: /components/2/count: expected int in [0, 100], got "
        "\"ten\""));
}

TEST(ContentCheckTest, FilesThatAreNotContentAreErrorsAndHiddenOnesAreSkipped) {
    TempFolder dir;
    dir.Write("Materials/Plain.json", R"({"kind": "Material", "shader": "Unlit"})");
    dir.Write("Materials/notes.txt", "todo");
    dir.Write(".git/config", "x");
    dir.Write("Materials/.hidden.json", "not even json");
    const ContentCheckReport report = CheckContent({dir.path.string(), false});
    // An ASSERT, since the next check reads the first element and an empty list has none.
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(
        report.errors[0].ToString(),
        "assets/Materials/notes.txt: not a content file (content is .json, .png and .wav; notes are .md)");
    // Just Plain.json is counted. The text file is an error but not content, and the hidden file
    // and folder are neither counted nor reported, although one of them is not valid JSON.
    EXPECT_EQ(report.files, 1u);
}

TEST(ContentCheckTest, AMissingFolderIsOneError) {
    const ContentCheckReport report = CheckContent({"/nonexistent/beamduo/assets", false});
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].ToString(), "/nonexistent/beamduo/assets: no such folder");
}

TEST(ContentCheckTest, CompleteChecksListWhatTheGameNeedsAndIsMissing) {
    TempFolder dir;
    // The same empty folder passes without the flag and fails with it, so what is missing below
    // comes from the completeness check alone.
    EXPECT_TRUE(CheckContent({dir.path.string(), false}).errors.empty())
        << "an empty folder is valid content";
    const ContentCheckReport report = CheckContent({dir.path.string(), true});
    std::set<std::string> lines;
    for (const auto& e : report.errors) lines.insert(e.ToString());
    for (const char* line : {
             "assets/Prefabs/UI/Loading.json: missing: a screen the start-up loads",
             "assets/Prefabs/UI/Raycast.json: missing: a screen the start-up loads",
             "assets/Prefabs/Stage_2.json: missing: scenery the game preload makes",
             "assets/Prefabs/VFX/FXThunder.json: missing: an effect the game requests",
             "assets/Audio/SFX/Enemy dead.wav: missing: a sound effect the audio preload loads",
             "assets/Audio/BGM/Menu.wav: missing: a music track the audio preload loads",
             "assets/Audio/BGM/Level.wav: missing: a music track the audio preload loads",
             "assets/Audio/BGM/Level_2.wav: missing: a music track the audio preload loads",
             "assets/Scenes/Main.json: missing: the game's one scene",
         })
        EXPECT_TRUE(lines.count(line)) << line;
    // 12 screens, 4 scenery templates, 6 effects (the confetti too), 20 sounds, 3 music tracks, the scene;
    // the win and lose screens once.
    EXPECT_EQ(lines.size(), 46u);
    EXPECT_TRUE(lines.count("assets/Prefabs/VFX/Confetti.json: missing: an effect the game requests"));
    EXPECT_FALSE(ContentRequirements().empty());
}

TEST(ContentCheckTest, ARequiredPathHoldingAnotherKindOfAssetIsRefusedNamingItsKind) {
    TempFolder dir;
    const std::string material = R"({"kind": "Material", "shader": "Unlit"})";
    for (const char* rel :
         {"Prefabs/UI/Win.json", "Prefabs/VFX/Hit.json", "Prefabs/Stage_1.json", "Scenes/Main.json"})
        dir.Write(rel, material);
    // A material is valid in any folder, since the kind is read from the file and not from its
    // place. The errors below therefore appear only once the required paths are checked.
    EXPECT_TRUE(CheckContent({dir.path.string(), false}).errors.empty()) << "each file is a valid material";
    std::set<std::string> lines;
    for (const auto& e : CheckContent({dir.path.string(), true}).errors) lines.insert(e.ToString());
    // The other required files are absent from this folder and are reported too, so these lines
    // are looked up one by one instead of comparing the whole set.
    for (const char* line : {
             "assets/Prefabs/UI/Win.json: /kind: is \"Material\", but a screen the start-up loads must be a "
             "Template",
             "assets/Prefabs/VFX/Hit.json: /kind: is \"Material\", but an effect the game requests must be a "
             "Template",
             "assets/Prefabs/Stage_1.json: /kind: is \"Material\", but scenery the game preload makes must "
             "be a "
             "Template",
             "assets/Scenes/Main.json: /kind: is \"Material\", but the game's one scene must be a Scene",
         })
        EXPECT_TRUE(lines.count(line)) << line;
    // Not reported missing as well.
    for (const std::string& line : lines)
        EXPECT_TRUE(line.find("Win.json: missing") == std::string::npos &&
                    line.find("Hit.json: missing") == std::string::npos)
            << line;
}

// The game's own content, copied so one file can be broken at a time.
class AuthoredContentCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // Overwriting is allowed because the destination folder already exists when the fixture
        // starts. After Restore has removed it, the recursive copy creates it again.
        fs::copy(BEAMDUO_ASSET_DIR, dir.path,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // The authored content again, whatever a case changed or added.
    void Restore() {
        // The whole copy is removed first, since copying over it would bring back deleted files
        // but keep files a case had added.
        fs::remove_all(dir.path);
        SetUp();
    }
    std::set<std::string> Errors() const {
        std::set<std::string> lines;
        // The completeness flag is on, so deleting a required file shows up here as well as
        // breaking one.
        for (const auto& e : CheckContent({dir.path.string(), true}).errors) lines.insert(e.ToString());
        return lines;
    }
    TempFolder dir;
};

TEST_F(AuthoredContentCopy, EveryStageThatCanNeverBeWonIsRefusedInItsOwnFileAndField) {
    // Later comparisons expect exactly one error each, which holds only if the untouched content
    // has none; otherwise the test stops here.
    ASSERT_EQ(Errors(), std::set<std::string>{}) << "the authored content passes as it is";
    // Names two enemies. The third case pairs it with three chances, [20, 100, 100], to get the "3
    // chances for 2 enemies" error, while the accepted cases give two chances or none.
    const std::string normal = R"("enemy": ["Prefabs/Enemies/Enemy_Normal", "Prefabs/Enemies/Enemy_Chase"])";
    struct Case {
        const char* what;
        std::string stage;  // the body of Configs/Stages/Stage_03.json, after its kind
        std::string error;
    } cases[] = {
        {"no enemy to spawn", R"("TotalEnemyToSpawn": 0, )" + normal,
         "assets/Configs/Stages/Stage_03.json: /TotalEnemyToSpawn: is 0: with no enemy to spawn the stage "
         "can never "
         "be won (at least 1) (ResourceManager.sso[3])"},
        {"an empty enemy list", R"("TotalEnemyToSpawn": 9, "enemy": [])",
         "assets/Configs/Stages/Stage_03.json: /enemy: lists no enemy: the stage can never be won "
         "(ResourceManager.sso[3])"},
        {"weights past the enemies", R"("spawnMethod": "Weight", "EnemyChances": [20, 100, 100], )" + normal,
         "assets/Configs/Stages/Stage_03.json: /EnemyChances: has 3 chances for 2 enemies: one per entry of "
         "\"enemy\" "
         "(ResourceManager.sso[3])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites this one file completely, so nothing has to be restored in between.
        // The body is placed after the kind, which is why the table's texts have no braces of
        // their own.
        dir.Write("Configs/Stages/Stage_03.json", R"({"kind": "StageConfig", )" + c.stage + "}");
        EXPECT_EQ(Errors(), std::set<std::string>{c.error});
    }
    // Stages that spawn their enemies are fine: weights that name an enemy, and weights that name none
    // (or are not there), since a draw no chance passes falls back to a uniform choice.
    for (const char* chances : {"[0, 100]", "[0, 0]", "[]"}) {
        // An empty list passes with two enemies although three chances are refused: leaving the
        // weights out is allowed, giving more than there are enemies is not.
        SCOPED_TRACE(chances);
        dir.Write("Configs/Stages/Stage_03.json",
                  std::string(R"({"kind": "StageConfig", "spawnMethod": "Weight", )") +
                      R"("EnemyChances": )" + chances + ", " + normal + "}");
        EXPECT_EQ(Errors(), std::set<std::string>{});
    }
}

// What the game would run without, in silence or stuck, named in the file that lacks it.
TEST_F(AuthoredContentCopy, AMissingMusicTrackOrTapButtonIsRefusedNamingTheFile) {
    const fs::path scene = dir.path / "Scenes/Main.json";
    std::ifstream in(scene);
    // The scene is read whole before any case runs, so cutting a field always starts from the
    // authored text and not from an earlier case's result.
    const std::string authored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The scene as authored with the UIManager's "tap" field (and the comma before it) cut out.
    auto without = [&](const std::string& field) {
        const size_t at = authored.find("\"" + field + "\": {");
        EXPECT_NE(at, std::string::npos) << field;
        // Cuts from the comma before the field up to its first closing brace: `"a": 1, "tap":
        // {"x": 2}, "b": 3` becomes `"a": 1, "b": 3`. This works for an object with no braces
        // nested inside it and with another field before it.
        const size_t from = authored.rfind(',', at), to = authored.find('}', at) + 1;
        return authored.substr(0, from) + authored.substr(to);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string error;
    } cases[] = {
        {"the menu's track removed", [&] { fs::remove(dir.path / "Audio/BGM/Menu.wav"); },
         "assets/Audio/BGM/Menu.wav: missing: a music track the audio preload loads"},
        {"a material in place of the level's track",
         [&] {
             // The material takes the track's path apart from the extension. It is valid content,
             // yet it must not pass for the sound, so the error is the same as for an absent
             // track.
             fs::remove(dir.path / "Audio/BGM/Level.wav");
             dir.Write("Audio/BGM/Level.json", R"({"kind": "Material", "shader": "Unlit"})");
         },
         "assets/Audio/BGM/Level.wav: missing: a music track the audio preload loads"},
        {"a UIManager without its tap button", [&] { dir.Write("Scenes/Main.json", without("tap")); },
         "assets/Scenes/Main.json: UIManager.tap names no button: a grabbed character could never tap free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comes before the change because the cases delete and add files. Without it the errors of
        // earlier cases would pile up and the single-error comparison would fail.
        Restore();
        c.change();
        EXPECT_EQ(Errors(), std::set<std::string>{c.error});
    }
}

TEST_F(AuthoredContentCopy, ACharacterOrStageOfAnotherKindIsRefusedWhereTheSceneNamesIt) {
    // Both replacements are valid materials, so the fault lies in the references to them. The
    // errors are expected in Main.json, at the second entry of charactersPrefab and the sixth of
    // sso, and they name the kind that was found.
    dir.Write("Prefabs/Characters/Girl.json", R"({"kind": "Material", "shader": "Unlit"})");
    dir.Write("Configs/Stages/Stage_05.json", R"({"kind": "Material", "shader": "Unlit"})");
    const std::set<std::string> errors = Errors();
    // Looked up one at a time, so further errors caused by the same two replacements do not fail
    // the test; the full set is printed when a line is absent.
    for (const char* line : {
             "assets/Scenes/Main.json: /roots/1/components/0/charactersPrefab/1: no template at "
             "\"Prefabs/Characters/Girl\": is a Material, not a Template",
             "assets/Scenes/Main.json: /roots/1/components/0/sso/5: no record at "
             "\"Configs/Stages/Stage_05\": is a "
             "Material, not a record",
         })
        EXPECT_TRUE(errors.count(line)) << line << "\n" << ::testing::PrintToString(errors);
}

}  // namespace
