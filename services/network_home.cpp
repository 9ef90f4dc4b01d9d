#include "services/network_home.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/variables.h"
#include "core/log.h"
#include "core/timer.h"
#include "widgets/confirm_dialog.h"
#include "widgets/dialog.h"
#include "wm/window_query.h"
#include "zorcore/dirs.h"
#include "zorcore/messages.h"

int gCifsCheckInterval = 0;
int gCifsCheckTimeout = 0;

// No countdown: only Yes closes the session.
static bool AskClose(const char* text) {
    return AskConfirmDialog(text, nullptr, nullptr, 0, 0) == 0;
}
CifsQuestionFunc gCifsQuestion = AskClose;

static std::string gProbePath;
static sigjmp_buf gCifsJump;
static volatile sig_atomic_t gCifsJumpArmed = 0;

static void CifsAlarmHandler(int) {
    if (gCifsJumpArmed) siglongjmp(gCifsJump, 1);
}

static void ArmCheck() {
    if (!gTimer || gCifsCheckInterval <= 0) return;
    gTimer->SetTimeout(static_cast<uint64_t>(gCifsCheckInterval) * 1000,
                       new GlobalCallback(CheckCifsHome));
}

void StartCifsHomeCheck() {
    if (gCifsCheckInterval <= 0) return;
    LogMessage("CIFS mounted home check monitor started\n");
    ArmCheck();
}

// The probe: open the file read-only and non-blocking, with an alarm that
// breaks a hanging open. The SIGALRM handler and alarm that were there before
// are given back on every path. Answers 0 fine, 1 host down, 2 timed out.
static int Probe() {
    struct sigaction mine {
    }, previous{};
    mine.sa_handler = CifsAlarmHandler;
    sigemptyset(&mine.sa_mask);
    sigaction(SIGALRM, &mine, &previous);
    unsigned pendingAlarm = alarm(0);
    int result = 0;
    if (sigsetjmp(gCifsJump, 1) == 0) {
        gCifsJumpArmed = 1;
        if (gCifsCheckTimeout > 0) alarm(static_cast<unsigned>(gCifsCheckTimeout));
        int fd = open(gProbePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int err = errno;
        alarm(0);
        gCifsJumpArmed = 0;
        if (fd >= 0) {
            close(fd);
        } else if (err == EHOSTDOWN) {
            LogMessage("CIFS mounted home check ERROR: Can't open(%s) with error=%s\n",
                       gProbePath.c_str(), std::strerror(err));
            result = 1;
        }
    } else {
        gCifsJumpArmed = 0;
        LogMessage("CIFS mounted home check ERROR: Can't open(%s) - timeout 10secs expired!\n",
                   gProbePath.c_str());
        result = 2;
    }
    sigaction(SIGALRM, &previous, nullptr);
    if (pendingAlarm) alarm(pendingAlarm);
    return result;
}

void CheckCifsHome() {
    if (gProbePath.empty()) {
        const char* config = GetZorDir(ZOR_DIR_CONFIG);
        gProbePath = std::string(config ? config : "") + "/en.miscrc";
    }
    if (gTimer) {
        // The pattern belongs to the queue; every equal entry goes.
        gTimer->ResetTimeout(new GlobalCallback(CheckCifsHome));
    }
    SetRootCursor(kBusyCursor);
    int result = Probe();
    SetRootCursor(kArrowCursor);
    if (result != 0 && IsModalDialogRunning()) {
        // A dialog is open: the question waits for it.
        if (gTimer) gTimer->SetTimeout(1000, new GlobalCallback(CheckCifsHome));
        return;
    }
    if (result != 0) {
        const int savedEffect = OnScreenEffectExit;
        OnScreenEffectExit = 0;
        bool close = gCifsQuestion(
            GetZorWMMessage(101, "Failed CIFS mounted home check. Close session now?"));
        if (close) std::exit(10);
        OnScreenEffectExit = savedEffect;
    }
    ArmCheck();
}
