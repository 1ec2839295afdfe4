#pragma once
// The game's web page (the browser build): what the program tells the page around it. Every call is a no-op
// in the desktop build, so the front end calls them unconditionally.
#include <cstdint>
#include <functional>
#include <string>

namespace app::page {

// Whether this build runs in a page (the browser build).
bool InPage();
// Hands the frame loop to the browser: `frame` is called once per animation frame (the display's pace; none
// while the page is hidden) until it answers false. Never returns in a page; answers at once elsewhere.
void RunFrames(std::function<bool()> frame);
// The saved game reaches the browser's storage (IndexedDB) when the store has committed since the last call
// (`saves` is its commit count).
void AfterCommit(uint64_t saves);
// The browser's vibration call, where it has one.
void Vibrate(int milliseconds);
// What the page's own script (and its test) asks the game, beamduo_query(QUESTION): "state" answers the
// runner's state line; "where NAME" where a widget ("UIMenu.play") or a figure ("boy") is, in the page's
// pixels from the canvas's top left, {"x":..,"y":..} or {"error":".."}.
void SetQuery(std::function<std::string(const std::string& question)> answer);
// The game ended with `status`: the page says so (and shows the last error lines when not 0).
void Ended(int status);

}  // namespace app::page
