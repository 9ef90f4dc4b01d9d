// Mounting removable devices, and what a process was started with.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Whether device is mounted on mountPoint (from /proc/self/mounts).
bool isFSDeviceMounted(const char* device, const char* mountPoint);
// Mounts (mount true) or unmounts device on mountPoint with the system's
// mount and umount programs, in two halves for a caller that runs the
// program as a child and does not wait for it: the argument vector (0 when
// it can run, 0x2000 when the device or the mount point does not exist),
// then what the program's wait status means: 0 on success, 0x100 when the
// device is busy, another non-zero value for any other failure.
int mountUmountFSDeviceArgv(const char* device, const char* mountPoint, bool mount,
                            std::vector<std::string>* argv);
int mountUmountFSDeviceResult(int waitStatus);
// The command line that starts process pid again, each word shell-quoted
// and separated by one blank, from /proc/<pid>/cmdline. False when it
// cannot be read, is empty or does not fit.
bool getRunDir(pid_t pid, char* out, size_t size);
