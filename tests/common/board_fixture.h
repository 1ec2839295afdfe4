#pragma once
// The test fixture over the board of board_builder.h: a fresh engine, preference store and booted board
// per test.
//
//   board::BoardTest fixture:  TEST_F(MyTest, ...) { board.gm->StartGame(); Step(60); }
#include <gtest/gtest.h>

#include "common/board_builder.h"
#include "platform/engine.h"
#include "platform/prefs.h"

namespace board {

// A fresh engine, a fresh in-memory preference store and a booted board per test.
class BoardTest : public ::testing::Test {
protected:
    // Override to change the board before SetUp builds it.
    virtual Options BoardOptions() const { return {}; }

    void SetUp() override {
        pf::Prefs::Use(nullptr);
        board = Build(BoardOptions());
    }
    void TearDown() override { pf::Prefs::Use(nullptr); }

    // Frames of `dt` real seconds.
    void Step(int frames = 1, float dt = 1.f / 60.f) {
        for (int i = 0; i < frames; ++i) engine.Step(dt);
    }
    // Frames until `seconds` of real time have passed.
    void StepSeconds(float seconds, float dt = 1.f / 60.f) {
        const double end = engine.clock.unscaledTime + seconds;
        while (engine.clock.unscaledTime + 1e-6 < end) engine.Step(dt);
    }

    // A level in play with the boy steered; the girl's agent is held off, so distances stay where a test
    // puts them.
    void PlayWithTheGirlHeld() {
        board.gm->SetIsGameplay(true);
        board.gm->SetupPlayer();
        board.girl().agent->SetEnabled(false);
    }

    pf::Engine engine;
    Board board;
};

}  // namespace board
