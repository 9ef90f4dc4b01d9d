/*
 * Polls xdotool for a visible window named exactly "Exit" and keeps the first id it prints. Keys
 * are sent by one xdotool run each, not aimed at that id, and the first failing run stops the
 * rest.
 */
#include "harness/exit_dialog.h"

namespace harness {

std::string WaitForExitDialog(const Env& env, std::chrono::milliseconds timeout) {
    std::string id;
    WaitUntil(
        [&] {
            RunResult r = Run({"xdotool", "search", "--onlyvisible", "--name", "^Exit$"}, env);
            if (r.code != 0 || r.out.empty()) return false;
            id = r.out.substr(0, r.out.find('\n'));
            return true;
        },
        timeout);
    return id;
}

bool AnswerExitDialog(const Env& env, const std::vector<std::string>& keys) {
    if (WaitForExitDialog(env).empty()) return false;
    for (const std::string& k : keys)
        if (Run({"xdotool", "key", k}, env).code != 0) return false;
    return true;
}

}  // namespace harness
