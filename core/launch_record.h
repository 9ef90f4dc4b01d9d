// Launch records: one per announced program start, by which the first
// window of the launched program is recognised (page, busy state).
#pragma once
#include <X11/Xutil.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>

#include "core/list.h"

constexpr int32_t kNoLaunchPage = -2147483647;

struct LaunchRecord {
    LaunchRecord(int32_t x, int32_t y, const char* programText, const char* hostName,
                 pid_t childPid, time_t when);
    ~LaunchRecord();
    LaunchRecord(const LaunchRecord&) = delete;
    LaunchRecord& operator=(const LaunchRecord&) = delete;

    int32_t pageX;  // page origin to show the window on, kNoLaunchPage for none
    int32_t pageY;
    char* program;      // text the windows are matched against
    char* startupId;    // "<host>-<pid>"
    time_t launchTime;  // wall-clock seconds
    pid_t pid;
};

// The records in launch order; the list owns them.
class LaunchRecordList : public List<LaunchRecord> {
public:
    ~LaunchRecordList() { Clear(true, false); }
};
extern LaunchRecordList gLaunchRecords;

LaunchRecord* FindLaunchRecordByClass(const char* program, const XClassHint* hint);
LaunchRecord* FindLaunchRecordById(const char* startupId);
LaunchRecord* FindLaunchRecordByPid(pid_t pid);
// Deletes the records launched more than ageSeconds ago (0: all of them).
void PurgeLaunchRecords(int ageSeconds);
// Unlinks and deletes one record.
void DeleteLaunchRecord(LaunchRecord* record);
