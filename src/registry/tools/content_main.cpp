// beamduo-content: checks the game's content folder.
//   beamduo-content check [DIR] [--complete]
// Prints every problem as "file: /json/pointer: message" and exits non-zero when there is any.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "platform/resources.h"
#include "registry/content_check.h"

int main(int argc, char** argv) {
    CLI::App app{
        "Checks the game's content: loads every asset, checks every field, resolves every reference."};
    app.require_subcommand(1);
    ContentCheckOptions options;
    options.dir = pf::Resources::DefaultRoot();
    CLI::App* check = app.add_subcommand("check", "Load every asset under DIR and list every problem");
    check->add_option("dir", options.dir, "Content folder (default: the game's own)");
    check->add_flag("--complete", options.complete, "Also require everything the game loads to be present");
    CLI11_PARSE(app, argc, argv);

    const ContentCheckReport report = CheckContent(options);
    for (const pf::ContentError& e : report.errors) std::printf("%s\n", e.ToString().c_str());
    std::fprintf(stderr, "%zu files checked, %zu errors\n", report.files, report.errors.size());
    return report.errors.empty() ? 0 : 1;
}
