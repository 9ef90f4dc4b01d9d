// Descriptors the main loop watches for their owners: a pipe from a child
// whose output continues some work, a bus connection awaiting a reply.
// The owner's function runs from the main loop when the descriptor is
// readable (or at its end); it reads what is there without blocking.
#pragma once
#include <sys/select.h>

using FdReadyFunc = void (*)(int fd, void* data);

// Watches fd for reading; replaces an earlier watch of the same fd. False
// for a descriptor select cannot take.
bool WatchReadable(int fd, FdReadyFunc func, void* data);
// Drops the watch of fd; true when there was one. Safe inside a callback.
bool UnwatchReadable(int fd);
int WatchedFdCount();

// Adds every watched descriptor to the set; returns the highest of them
// and maxFd.
int AddWatchedFds(fd_set* set, int maxFd);
// Runs the function of every watched descriptor that the set reports
// ready. Watches added or dropped by a callback take effect at once.
void ServeWatchedFds(const fd_set* set);
