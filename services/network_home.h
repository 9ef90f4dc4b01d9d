// The periodic check that a home folder mounted over the network (CIFS)
// still answers.
#pragma once

extern int gCifsCheckInterval;  // seconds between checks, 0: no check
extern int gCifsCheckTimeout;   // seconds a probe may take, 0: no limit

// Timer action on the main queue: probes a file in the configuration
// folder; a host that is down or a probe that times out asks the user
// whether to close the session (exit code 10). Re-arms itself.
void CheckCifsHome();

// Arms the first check (start-up), when an interval is set.
void StartCifsHomeCheck();

// The question after a failed probe; answers true when the user chose to
// close the session. Without a dialog the session goes on.
using CifsQuestionFunc = bool (*)(const char* text);
extern CifsQuestionFunc gCifsQuestion;
