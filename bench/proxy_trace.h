// Prints what a proxy traced (DAROD_BENCH_TRACE of the benchmarks).
#pragma once
#include <X11/Xlib.h>

#include <vector>

// One line per read of the proxy ("> " requests, "< " events and replies),
// atoms of property requests by name; with foldRuns, runs of one name are
// written once as "name xN".
void PrintProxyTrace(Display* d, const std::vector<int>& trace, bool foldRuns);
