// The session marker: the root-window property ZOR_SESSION = "zor" and the
// per-user POSIX semaphore "/user_<uid>_label_none", both present while
// this user's session runs.
#pragma once

// on: writes the property and creates the semaphore exclusively; off:
// deletes the property and drops the semaphore this process created. The
// semaphore is left alone when both --exec and --execOnly were given.
void SetSessionMarker(bool on);

// create: makes the semaphore exclusively (logs when it cannot); drop:
// closes and unlinks it, but only when this process created it. Returns
// whether this process holds the semaphore afterwards.
bool ExclusiveSemaphore(bool create);

// True when creating the semaphore failed because another session of this
// user holds it (it exists and belongs to this user).
bool ConcurrentSessionFound();

// The session goes on although the semaphore existed. One left by a session
// that crashed or was killed (no running process holds its lock) is this
// process's from now on: it drops it at its orderly end, as if it had made
// it. False when there is no semaphore of this user to take, or a running
// session holds it (that one keeps it and removes it at its end).
bool AdoptSessionSemaphore();

// The semaphore's name ("/user_%d_label_%s").
const char* SessionSemaphoreName();
