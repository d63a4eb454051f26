#include "support/tool_output.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace qzdev::test {

CommandRun RunCommand(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::string out;
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::vector<std::string> SessionLines(const std::string& out) {
    std::vector<std::string> lines;
    for (size_t from = 0; from < out.size();) {
        const size_t end = std::min(out.find('\n', from), out.size());
        std::string line = out.substr(from, end - from);
        if (line.rfind("input ", 0) == 0 || line.rfind("change ", 0) == 0) lines.push_back(std::move(line));
        from = end + 1;
    }
    return lines;
}

std::string TempFile(const std::string& name, const std::string& text) {
    // Tests of one program run side by side in processes of their own.
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "-" + name;
    std::ofstream(path) << text;
    return path;
}

}  // namespace qzdev::test
