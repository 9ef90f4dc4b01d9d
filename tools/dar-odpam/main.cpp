// dar-odpam: checks the locker's password through PAM.
//
// Started by the screen locker with the login name as its only argument. It
// reads the password as one line from standard input and answers with one
// line on standard output, "OK" or "FAIL"; diagnostics go to standard error.
#include <string.h>
#include <unistd.h>

#include <cstdio>

#include "caller_check.h"
#include "pam_check.h"
#include "password_line.h"

namespace {

int Answer(bool ok) {
    fputs(ok ? "OK\n" : "FAIL\n", stdout);
    fflush(stdout);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const char* userName = argv[1];
    if (!CallerMayCheck(getuid(), userName)) return Answer(false);

    char line[kPasswordMax + 1];
    LineResult got = ReadPasswordLine(STDIN_FILENO, line);
    if (got == LineResult::kEndOfInput) {
        explicit_bzero(line, sizeof(line));
        fputs("dar-odpam: no password on standard input\n", stderr);
        return Answer(false);
    }
    // The line is the only copy of the password here: it goes to PAM as it
    // is and is wiped right after, whatever the answer.
    bool ok = CheckPassword(userName, line);
    explicit_bzero(line, sizeof(line));
    return Answer(ok);
}
