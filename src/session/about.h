#pragma once
// What the programs say about themselves: `--version` and the controls under `--help`.
#include <string>

namespace sim {

// "NAME VERSION" and, on a second line, the content folder a run would read.
std::string VersionText(const std::string& program);
// The controls of the window, for the end of `beamduo --help`.
std::string ControlsText();

}  // namespace sim
