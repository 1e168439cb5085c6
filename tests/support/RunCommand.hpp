#pragma once
// A command run to its end, for tests of the shipped binary.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace th::test {

// Runs `command` in the shell, appends what it printed (stdout and stderr) to
// `output` and returns its exit status, or -1 when it could not run or was killed.
inline int RunCommand(const std::string& command, std::string& output) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace th::test
