/*
 * Records are found by program text, startup id or pid, each search walking the global list from
 * its oldest entry and returning the first match. The list owns the records, so deletion here
 * takes a record out of the list before freeing it.
 */
#include "core/launch_record.h"

#include <cstdlib>
#include <cstring>

#include "core/startup_notify.h"

LaunchRecordList gLaunchRecords;

LaunchRecord::LaunchRecord(int32_t x, int32_t y, const char* programText, const char* hostName,
                           pid_t childPid, time_t when)
    : pageX(x),
      pageY(y),
      program(strdup(programText ? programText : "")),
      startupId(MakeStartupId(hostName, childPid, when)),
      launchTime(when),
      pid(childPid) {}

LaunchRecord::~LaunchRecord() {
    // Both strings go to free, so MakeStartupId has to return malloc memory.
    std::free(program);
    std::free(startupId);
}

static bool Same(const char* a, const char* b) { return a && b && !std::strcmp(a, b); }

LaunchRecord* FindLaunchRecordByClass(const char* program, const XClassHint* hint) {
    ListIterator<LaunchRecord> it(gLaunchRecords);
    while (LaunchRecord* r = it.Next()) {
        // Each record is tried against the program text and then both class names before the next
        // one, so an older record wins whichever name it matches.
        if (Same(r->program, program)) return r;
        if (hint && (Same(r->program, hint->res_name) || Same(r->program, hint->res_class)))
            return r;
    }
    return nullptr;
}

LaunchRecord* FindLaunchRecordById(const char* startupId) {
    if (!startupId) return nullptr;
    ListIterator<LaunchRecord> it(gLaunchRecords);
    while (LaunchRecord* r = it.Next())
        if (r->startupId && *r->startupId && !std::strcmp(r->startupId, startupId)) return r;
    return nullptr;
}

LaunchRecord* FindLaunchRecordByPid(pid_t pid) {
    ListIterator<LaunchRecord> it(gLaunchRecords);
    while (LaunchRecord* r = it.Next())
        if (r->pid == pid) return r;
    return nullptr;
}

void DeleteLaunchRecord(LaunchRecord* record) {
    // A pointer that is not in the list is left alone, not deleted.
    if (record && gLaunchRecords.Remove(record)) delete record;
}

void PurgeLaunchRecords(int ageSeconds) {
    const time_t now = time(nullptr);
    for (ListNode<LaunchRecord>* n = gLaunchRecords.head; n;) {
        // Unlink frees the node, so its successor is read beforehand.
        ListNode<LaunchRecord>* next = n->next;
        LaunchRecord* r = n->item;
        // With an age of 60, a record launched 60 seconds ago stays and one of 61 goes.
        if (ageSeconds <= 0 || now - r->launchTime > ageSeconds) {
            gLaunchRecords.Unlink(n);
            delete r;
        }
        n = next;
    }
}
