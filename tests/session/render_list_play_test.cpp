// The render list in real play: the bodies and interface links of the drawables are found again only when
// something is spawned, switched or reparented, not on every frame, and the poses are there headless.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/session_script.h"
#include "platform/render.h"
#include "platform/time.h"
#include "session/session.h"

namespace {

TEST(RenderListPlayTest, APlayedLevelRelinksOnlyWhenSomethingComesOrGoes) {
    std::string error;
    auto session = sim::Session::Start(test::RunOptionsForTests(), error);
    ASSERT_TRUE(session) << error;
    std::ostringstream out, err;
    ASSERT_EQ(test::RunScriptText(
                  *session,
                  "until MENU within 600\nclick UIMenu.play\nuntil CHOOSECHARACTER\npick girl\n"
                  "click UIChooseCharacter.play\nuntil INGAME\nuntil enemies.alive >= 1 within 3000\n",
                  "t.txt", out, err),
              0)
        << err.str();
    pf::DrawList* list = pf::DrawList::Find();
    ASSERT_NE(list, nullptr);
    const int before = list->relinkCount();
    const long long start = session->frame();
    const int frames = 1200;
    // Drawn after every frame, as the window does.
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(test::RunScriptText(*session, "frames 1\n", "t.txt", out, err), 0) << err.str();
        list->Refresh(pf::Time::UnscaledTime());
    }
    ASSERT_EQ(session->frame() - start, frames);
    // Spawns, deaths and pick-ups come every second or so; anything per frame would be over a thousand.
    const int relinks = list->relinkCount() - before;
    EXPECT_GT(relinks, 0) << "enemies came and went";
    EXPECT_LT(relinks, frames / 20);
}

}  // namespace
