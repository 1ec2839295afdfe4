#pragma once
// Running one of the project's programs from a test as a shell command: its exit status and everything it
// printed, standard error included.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test {

// `s` as one word of a shell command, whatever it holds.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Outcome {
    int exitCode = -1;   // -1 when the command could not be run or did not exit
    std::string output;  // standard output and error together
};

inline Outcome Shell(const std::string& command) {
    Outcome run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace test
