/*
 * Builds the texts a program prints about itself: its version with the content folder it would
 * read, and the fixed list of controls. Neither function keeps state or prints anything; both hand
 * back a string.
 */
#include "session/about.h"

#include "platform/resources.h"

#ifndef BEAMDUO_VERSION
// Used when the build does not define the macro; it must be a string literal or the joins in
// VersionText will not compile.
#define BEAMDUO_VERSION "0.0.0"
#endif

namespace sim {

std::string VersionText(const std::string& program) {
    // An empty root means no content folder was found, and the second line then says how to name
    // one.
    const std::string content = pf::Resources::DefaultRoot();
    return program + " " + BEAMDUO_VERSION + "\ncontent: " +
           (content.empty()
                ? "none found (not installed with it: name it with --assets DIR or BEAMDUO_ASSETS)"
                : content);
}

// The literals join into one string whose columns are aligned by hand. Nothing here reads the
// actual bindings, so a changed control has to be changed in this text too.
std::string ControlsText() {
    return "Controls:\n"
           "  steer        drag in the lower half of the screen (mouse or touch), WASD or the arrow keys,\n"
           "               or a gamepad's left stick\n"
           "  the beam     runs between the two characters: walk it through the enemies\n"
           "  grabbed      tap the Tap! button seven times before the countdown ends (a click, a touch,\n"
           "               or the gamepad's south button)\n"
           "  switch       the switch button (or the gamepad's West) hands the steering to the other "
           "character\n"
           "  buttons      click or touch them; the gamepad's south button presses the screen's main one\n"
           "  settings     the gear on the menu, or the gamepad's Start\n"
           "  back         Escape (or the gamepad's Back): the leave question on the menu, closes settings\n"
           "  F3           frame statistics     F11  full screen\n"
           "  F4           debug view: the navigation mesh, colliders and triggers, agents' paths\n"
           "  F9           save the game so far as a replay (see --record, --replay)\n";
}

}  // namespace sim
