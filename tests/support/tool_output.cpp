/*
 * Runs the tool through RunProgram and picks lines out of what it printed. Words splits both the
 * arguments and the environment string, so quoting works the same in the two.
 */
#include "support/tool_output.h"

#include <algorithm>

#include "support/program_run.h"

namespace qzdev::test {

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            // A quote alone starts a word, so '' gives an empty one, and a'b c'd gives the single
            // word "ab cd".
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

ToolRun Tool(const std::string& args, bool withErrors, const std::string& environment, const std::string& input) {
    ProgramCall call(QZDEV_TOOL, Words(args));
    for (const std::string& assignment : Words(environment)) {
        const size_t equals = assignment.find('=');
        // Split at the first '=', so A=b=c sets A to "b=c".
        call.environment.emplace_back(assignment.substr(0, equals), assignment.substr(equals + 1));
    }
    call.input = input;
    call.errorsIntoOutput = withErrors;
    const ProgramResult run = RunProgram(call);
    return {run.status, run.out};
}

std::vector<std::string> SessionLines(const std::string& out) {
    std::vector<std::string> lines;
    for (size_t from = 0; from < out.size();) {
        // A last line without a newline ends at out.size(); from then passes the end and stops the
        // loop.
        const size_t end = std::min(out.find('\n', from), out.size());
        std::string line = out.substr(from, end - from);
        if (line.rfind("input ", 0) == 0 || line.rfind("change ", 0) == 0) lines.push_back(std::move(line));
        from = end + 1;
    }
    return lines;
}

}  // namespace qzdev::test
