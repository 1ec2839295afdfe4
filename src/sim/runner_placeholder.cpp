// Replaced by the scenario runner.
namespace beamduo_sim {}
