#pragma once
// Helpers shared by the content tests: a throw-away content folder, a host component to run routines on,
// and the warning lines written meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "registry/game_types.h"

namespace content_test {

// Runs routines and nothing else.
class Host final : public pf::Component {
public:
    Host() { moments = 0; }
};

// A fresh engine on the real content, with the game's types registered and warnings captured.
struct ContentTest : ::testing::Test {
    pf::Engine engine;
    std::vector<std::string> log;
    Host& host = engine.scene.CreateObject("host").AddComponent<Host>();

    ContentTest() {
        RegisterGameTypes();
        pf::Log::SetCapture(&log);
    }
    ~ContentTest() override { pf::Log::SetCapture(nullptr); }

    size_t WarningsWith(std::string_view text) const {
        return size_t(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
            return l.rfind("warning: ", 0) == 0 && l.find(text) != std::string::npos;
        }));
    }
    uint64_t PhysicsSteps() const { return engine.routines.fixedStepCount; }
    // Frames (of 1/60 s: at most one physics step each) until `done`, within a bound.
    template <class Pred>
    bool StepUntil(Pred done, int maxFrames = 600) {
        return engine.StepUntil(done, maxFrames);
    }
};

// The same, with the resource store reading a folder of its own, written by the test.
struct TempContent : ContentTest {
    std::filesystem::path root;

    TempContent() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() /
               ("beamduo-content-" + std::string(info->test_suite_name()) + "-" + info->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        pf::Resources::Current().SetRoot(root);
    }
    ~TempContent() override {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    void Write(const std::string& relative, std::string_view text) {
        const auto file = root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A sound clip of the real content, copied in.
    void CopyClip(const std::string& from, const std::string& to) {
        const auto file = root / to;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(std::filesystem::path(pf::Resources::DefaultRoot()) / from, file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

}  // namespace content_test
