#include "core/session_marker.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/command_line.h"
#include "core/globals.h"
#include "core/log.h"
#include "zorcore.h"

static Atom XA_ZOR_SESSION = None;
static char gSemName[256] = "";
static sem_t* gSemHandle = SEM_FAILED;
static bool gSemOwned = false;
static bool gConcurrentFound = false;

static const char* BuildName() {
    std::snprintf(gSemName, sizeof gSemName, "/user_%d_label_%s", static_cast<int>(getuid()),
                  zorSessionLabel());
    return gSemName;
}

const char* SessionSemaphoreName() { return gSemName[0] ? gSemName : BuildName(); }

// The semaphore named like ours must be this user's own before it counts as
// another session of this user.
static bool SemaphoreBelongsToUser(const char* name) {
    char path[300];
    std::snprintf(path, sizeof path, "/dev/shm/sem.%s", name + 1);
    struct stat st;
    if (lstat(path, &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == getuid();
}

bool ExclusiveSemaphore(bool create) {
    if (create) {
        if (gSemOwned) return true;
        const char* name = BuildName();
        gSemHandle = sem_open(name, O_CREAT | O_EXCL, 0700, 1);
        if (gSemHandle == SEM_FAILED) {
            int err = errno;
            const bool ours = err == EEXIST && SemaphoreBelongsToUser(name);
            if (ours && gRestarted) {
                // A restarted image (after a crash the old image could not
                // release it) takes its own session's semaphore over.
                gSemHandle = sem_open(name, 0);
                if (gSemHandle != SEM_FAILED) {
                    LogMessage("Semaphore %s taken over by the restarted window manager", name);
                    gSemOwned = true;
                    gConcurrentFound = false;
                    return true;
                }
            }
            LogMessage("Can't create exclusive semaphore %s, error=%s!", name, std::strerror(err));
            gConcurrentFound = ours;
            if (err == EEXIST && !gConcurrentFound)
                LogMessage("Semaphore %s belongs to someone else", name);
            return false;
        }
        gSemOwned = true;
        gConcurrentFound = false;
        return true;
    }
    // Only the session that made the semaphore removes it: a second
    // instance that ends must leave the running session's marker alone.
    if (gSemOwned) {
        if (gSemHandle != SEM_FAILED) sem_close(gSemHandle);
        sem_unlink(gSemName);
    }
    gSemHandle = SEM_FAILED;
    gSemOwned = false;
    return false;
}

bool ConcurrentSessionFound() { return gConcurrentFound; }

void SetSessionMarker(bool on) {
    if (gDisplay && gRoot) {
        if (XA_ZOR_SESSION == None) XA_ZOR_SESSION = XInternAtom(gDisplay, "ZOR_SESSION", False);
        if (on) {
            char text[] = "zor";
            char* list[] = {text};
            XTextProperty prop;
            if (XStringListToTextProperty(list, 1, &prop)) {
                XSetTextProperty(gDisplay, gRoot, &prop, XA_ZOR_SESSION);
                XFree(prop.value);
            }
        } else {
            XDeleteProperty(gDisplay, gRoot, XA_ZOR_SESSION);
        }
        XFlush(gDisplay);
    }
    if (!(gExecProgram && gExecOnlyProgram)) ExclusiveSemaphore(on);
}
