#pragma once
// Files a run reads and writes, named on its command line or in its script. An output that is the same file
// as an input (or as another output) would destroy it, so a run that names one twice is refused before
// anything is opened for writing. Files are compared by what they are, not by how they are spelled: an
// existing file by its device and inode (hard links, symbolic links, "./x" and "x" are one file), a file
// still to be made by its folder's canonical path and its name.
#include <string>
#include <vector>

namespace sim {

struct NamedFile {
    std::string role;  // how the run names it: "--prefs", "--record", "the script", "screenshot" ...
    std::string path;
};

// False and `error` ("--record 'a.db' is the same file as --prefs 'st.db' ...") when an output is the same
// file as an input or as another output, or lies inside `contentDir` (the content the run loads; empty: none).
// Inputs that do not exist yet (a store made on first use) are compared by name. Empty paths and ":memory:"
// are no files.
bool CheckFilesNamedOnce(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs,
                         const std::string& contentDir, std::string& error);

}  // namespace sim
