#include "password_line.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

LineResult ReadPasswordLine(int fd, char* buf) {
    size_t len = 0;
    bool gotAny = false;
    buf[0] = '\0';
    while (len < kPasswordMax) {
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n == 1) {
            gotAny = true;
            if (c == '\n') break;
            buf[len++] = c;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // A non-blocking pipe with nothing in it yet: the line may still come.
            struct pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, -1);
            continue;
        }
        // End of file or a hard read error: no line can come any more. What
        // arrived before the end still counts as the line.
        break;
    }
    buf[len] = '\0';
    return gotAny ? LineResult::kLine : LineResult::kEndOfInput;
}
