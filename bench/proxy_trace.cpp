/*
 * Turns a proxy's flat list of codes into text lines: names gather in a buffer until a read marker
 * ends the line, its sign giving the direction.
 */
#include "proxy_trace.h"

#include <cstdio>
#include <string>

#include "request_names.h"
#include "xproxy.h"

void PrintProxyTrace(Display* d, const std::vector<int>& trace, bool foldRuns) {
    std::string line, last;
    int run = 0;
    auto fold = [&] {
        if (run) line += last + (run > 1 ? " x" + std::to_string(run) : "") + " ";
        run = 0;
    };
    for (int t : trace) {
        std::string name;
        if (t >= XProxy::kTracedAtom) {
            char* a = XGetAtomName(d, static_cast<Atom>(t - XProxy::kTracedAtom));
            name = std::string("(") + (a ? a : "?") + ")";
            if (a) XFree(a);
        } else if (t == XProxy::kTracedRead || t == -XProxy::kTracedRead) {
            fold();
            std::printf("%s %s\n", t > 0 ? ">" : "<", line.c_str());
            line.clear();
            continue;
        } else {
            name = t > 0 ? RequestName(t) : t == -1 ? std::string("Reply") : EventName(-t);
        }
        // After a read marker last is kept but run is 0, so the same name opening the next line
        // counts from 1 again.
        if (foldRuns && name == last) {
            ++run;
        } else {
            fold();
            last = name;
            run = 1;
        }
    }
    // Names after the final marker have no known direction, so they print without an arrow.
    fold();
    if (!line.empty()) std::printf("  %s\n", line.c_str());
}
