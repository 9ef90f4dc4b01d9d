#include "core/session_marker.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/command_line.h"
#include "core/globals.h"
#include "core/log.h"
#include "zorcore.h"

static Atom XA_ZOR_SESSION = None;
static char gSemName[256] = "";
static sem_t* gSemHandle = SEM_FAILED;
static bool gSemOwned = false;
static bool gConcurrentFound = false;
// A lock on the semaphore's file while this process holds the semaphore: the
// kernel drops it when the process ends in any way, so a semaphore whose
// file nobody has locked was left by a session that is gone.
static int gSemLockFd = -1;

static const char* BuildName() {
    std::snprintf(gSemName, sizeof gSemName, "/user_%d_label_%s", static_cast<int>(getuid()),
                  zorSessionLabel());
    return gSemName;
}

const char* SessionSemaphoreName() { return gSemName[0] ? gSemName : BuildName(); }

static std::string SemaphorePath(const char* name) {
    return std::string("/dev/shm/sem.") + (name[0] == '/' ? name + 1 : name);
}

// The semaphore named like ours must be this user's own before it counts as
// another session of this user.
static bool SemaphoreBelongsToUser(const char* name) {
    struct stat st;
    if (lstat(SemaphorePath(name).c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == getuid();
}

// Takes the lock that marks the semaphore as held by a running session.
// False when another running session holds it.
static bool LockSemaphoreFile(const char* name) {
    if (gSemLockFd >= 0) return true;
    int fd = open(SemaphorePath(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;  // nothing to lock: nobody can hold it either
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    gSemLockFd = fd;
    return true;
}

static void UnlockSemaphoreFile() {
    if (gSemLockFd >= 0) close(gSemLockFd);
    gSemLockFd = -1;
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
                    LockSemaphoreFile(name);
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
        LockSemaphoreFile(name);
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
    UnlockSemaphoreFile();
    gSemHandle = SEM_FAILED;
    gSemOwned = false;
    return false;
}

bool ConcurrentSessionFound() { return gConcurrentFound; }

bool AdoptSessionSemaphore() {
    if (gSemOwned) return true;
    const char* name = SessionSemaphoreName();
    if (!SemaphoreBelongsToUser(name)) return false;
    // A session that still runs keeps its own semaphore.
    if (!LockSemaphoreFile(name)) return false;
    LogMessage("Semaphore %s was left by a session that has ended; this session holds it now",
               name);
    gSemHandle = sem_open(name, 0);
    // Held by name: even without a handle the drop at the end unlinks it.
    gSemOwned = true;
    gConcurrentFound = false;
    return true;
}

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
