// Watches on the program's one inotify descriptor (gInotifyFd).
#pragma once
#include <cstdint>

// The mask for watched folders and files: modify, moved from, moved to,
// create, delete, delete self, move self.
constexpr uint32_t kFolderWatchMask = 4034;

// The watch descriptor: -1 without an inotify descriptor, -2 when the path
// does not exist; a refusal of the kernel is logged and its value returned.
int AddInotifyWatch(const char* path, uint32_t mask);
// Removes a watch; nothing for a negative watch or without a descriptor.
void RemoveInotifyWatch(int watch);
