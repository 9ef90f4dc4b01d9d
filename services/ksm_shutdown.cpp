// The server's save cycles: the shutdown that ends the session, the
// checkpoint that saves it, interaction, phase 2, the protection timer and
// the killing of the clients at the end.
#include <cstring>

#include "config/variables.h"
#include "core/globals.h"
#include "core/launch_helpers.h"
#include "core/log.h"
#include "core/timer.h"
#include "services/exit_dialog.h"
#include "services/ksm_server.h"
#include "services/session.h"
#include "services/shutdown_state.h"
#include "wm/window_query.h"

namespace {

// Runs one save cycle at a time, with state as the guard that each entry point checks. Shutdown or
// SaveCurrentSession opens the cycle and asks the window manager's client first; wmWaiting counts
// its outstanding answer, and at zero AskOtherClients turns to the rest. Replies set flags on the
// client records, and CompleteShutdownOrCheckpoint then looks whether the cycle can move to phase
// 2 or end. A checkpoint ends in idle, while a shutdown goes on to kill the clients, the window
// manager last. A timer keeps a silent client from holding up the cycle.
const char kLogoutSession[] = "saved at previous logout";
const char kUserSession[] = "saved by user";

// True while a protection timeout is pending, so that a new one replaces it instead of running
// beside it.
bool gProtectionArmed = false;

// A null or unknown setting gives -1, the same as "default". Shutdown reads the result only when
// its caller passed type -1.
int ShutdownTypeSetting() {
    const char* t = ShutdownType ? ShutdownType : "";
    if (!std::strcmp(t, "none")) return 0;
    if (!std::strcmp(t, "default")) return -1;
    if (!std::strcmp(t, "reboot")) return 1;
    if (!std::strcmp(t, "halt")) return 2;
    if (!std::strcmp(t, "logout")) return 3;
    return -1;
}

// The prefix takes 9 of the 256 bytes and the terminator one, so a name longer than 246 bytes is
// cut.
void SetSection(KSMServer* s, const char* name) {
    std::snprintf(s->sectionName, sizeof s->sectionName, "Session: %s", name);
}

}  // namespace

void KSMServer::Shutdown(int confirm, int type) {
    // The comparison relies on the order of KSMState: saving, checkpoint and killing states refuse
    // the request, while the lower restore states fall through to the retry. shutdownBusy refuses
    // a second request while the exit dialog is open.
    if (shutdownBusy || state >= kKSMSavingForShutdown) return;
    if (state != kKSMIdle) {
        // There is one slot: a later request during a restore overwrites the kept one.
        // RetryShutdown comes back here each second until the state is idle.
        keptConfirm = confirm;
        keptType = type;
        if (gTimer)
            gTimer->SetTimeout(1000, new Callback<KSMServer>(this, &KSMServer::RetryShutdown));
        return;
    }
    int setting = ShutdownTypeSetting();
    // A confirm of 1 forces the dialog, -1 follows UseExitDialog, and 0 skips it.
    bool dialog = confirm == 1 || (confirm == -1 && UseExitDialog);
    shutdownBusy = true;
    if (type == -1) type = setting;
    // Every request starts from no exit command: one chosen by an earlier,
    // cancelled request must not run at a later logout.
    gShutdownCommand.clear();
    if (dialog) {
        if (!gExitDialog) gExitDialog = new ExitDialog();
        gExitDialog->Show();
        int result = gExitDialog->Exec(false);
        if (result >= 0 && result <= 2) {
            type = result;
        } else if (result == -4 && gExitDialog->commandChosen) {
            // A command item ends the session as a logout that runs it.
            type = 0;
        } else {
            shutdownBusy = false;
            RefreshScreen();
            return;
        }
    }
    // A command item has already settled what runs at exit, so the choice by type is left out for
    // it.
    if (!dialog || !gExitDialog || !gExitDialog->commandChosen) ChooseExitCommand(type);

    // Only this login mode writes the session at logout. Otherwise the clients are asked for a
    // global save alone and the cycle ends in DiscardSession.
    storeSession = LoginMode && !std::strcmp(LoginMode, "restorePreviousLogout");
    if (storeSession) {
        SetSection(this, kLogoutSession);
        saveType = SmSaveBoth;
    } else {
        saveType = SmSaveGlobal;
    }
    // Must be set before a client is asked: a reply that arrives in idle counts as outside a
    // cycle, and CompleteShutdownOrCheckpoint would ignore it.
    state = kKSMSavingForShutdown;
    wmWaiting = 0;
    PerformLegacySessionSave();
    // Started after the legacy save, which can block for about four seconds; those do not count
    // against the clients' ten.
    StartProtection();
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next)
        if (n->item) n->item->ResetState();
    bool any = clients.head != nullptr;
    for (ListNode<SessionClient>* n = clients.head; n;) {
        ListNode<SessionClient>* next = n->next;
        if (IsWindowManager(n->item) && gSession && state == kKSMSavingForShutdown) {
            // Counted before the callback, because an answer given inside that call lowers
            // wmWaiting only when it is above zero.
            ++wmWaiting;
            Session::SaveYourselfCB(nullptr, gSession, saveType, True, SmInteractStyleAny, False);
        }
        n = next;
    }
    // With no clients no reply will ever come to drive the cycle, so it is completed here.
    if (!any) CompleteShutdownOrCheckpoint();
    shutdownBusy = false;
    RefreshScreen();
}

void KSMServer::RetryShutdown() { Shutdown(keptConfirm, keptType); }

void KSMServer::SaveCurrentSession(const char* name) {
    if (state != kKSMIdle || shutdownBusy) return;
    // The logout section's name is reserved: a checkpoint asking for it goes to the user section
    // and so cannot replace the session saved at logout.
    if (!name || !*name || !std::strcmp(name, kLogoutSession))
        SetSection(this, kUserSession);
    else
        SetSection(this, name);
    state = kKSMSavingCheckpoint;
    wmWaiting = 0;
    saveType = SmSaveLocal;
    storeSession = true;
    PerformLegacySessionSave();
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next)
        if (n->item) n->item->ResetState();
    bool any = clients.head != nullptr;
    for (ListNode<SessionClient>* n = clients.head; n;) {
        ListNode<SessionClient>* next = n->next;
        if (IsWindowManager(n->item) && gSession && state == kKSMSavingCheckpoint) {
            ++wmWaiting;
            Session::SaveYourselfCB(nullptr, gSession, SmSaveLocal, False, SmInteractStyleNone,
                                    False);
        }
        n = next;
    }
    if (!any) CompleteShutdownOrCheckpoint();
}

// Once the window manager's clients have saved, the others are asked.
void KSMServer::AskOtherClients() {
    // saveType tells the cycles apart: a checkpoint sets SmSaveLocal and allows neither shutdown
    // nor interaction, a shutdown sets SmSaveBoth or SmSaveGlobal.
    bool local = saveType == SmSaveLocal;
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next) {
        SessionClient* c = n->item;
        if (!c || IsWindowManager(c) || !c->conn) continue;
        SmsSaveYourself(c->conn, saveType, local ? False : True,
                        local ? SmInteractStyleNone : SmInteractStyleAny, False);
    }
}

void KSMServer::SaveYourselfRequest(SessionClient* c, int type, bool shutdown, int interactStyle,
                                    bool fast, bool global) {
    // A fast request skips the dialog and passes type 2; a normal one leaves both choices to the
    // settings.
    if (shutdown) {
        if (fast)
            Shutdown(0, 2);
        else
            Shutdown(-1, -1);
        return;
    }
    if (!global && c && c->conn && clients.Contains(c)) {
        SmsSaveYourself(c->conn, type, False, interactStyle, fast ? True : False);
        SmsSaveComplete(c->conn);
    }
}

void KSMServer::InteractRequest(SessionClient* c) {
    if (!c || !clients.Contains(c)) return;
    // During a shutdown clients must take turns with the user, so the request is only queued;
    // outside one it is granted at once.
    if (state == kKSMSavingForShutdown)
        c->pendingInteraction = true;
    else if (c->conn)
        SmsInteract(c->conn);
    HandlePendingInteractions();
}

// Grants the first queued request in list order and records its owner in interactingClient. Until
// InteractDone clears that, further calls return at once.
void KSMServer::HandlePendingInteractions() {
    if (interactingClient) return;
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next) {
        SessionClient* c = n->item;
        if (c && c->pendingInteraction) {
            interactingClient = c;
            c->pendingInteraction = false;
            // The user may take longer than ten seconds to answer, so the timer stops now and
            // starts again once no request is queued.
            EndProtection();
            if (c->conn) SmsInteract(c->conn);
            return;
        }
    }
    StartProtection();
}

void KSMServer::InteractDone(SessionClient* c, bool cancel) {
    // Only the client that holds the turn can end it or cancel the shutdown; a stray message from
    // another is ignored.
    if (!c || c != interactingClient) return;
    interactingClient = nullptr;
    if (cancel)
        CancelShutdown();
    else
        HandlePendingInteractions();
}

void KSMServer::CancelShutdown() {
    for (ListNode<SessionClient>* n = clients.head; n;) {
        ListNode<SessionClient>* next = n->next;
        SessionClient* c = n->item;
        if (c && c->conn) SmsShutdownCancelled(c->conn);
        n = next;
    }
    for (ListNode<SessionClient>* n = clients.head; n;) {
        ListNode<SessionClient>* next = n->next;
        SessionClient* c = n->item;
        std::vector<std::string> discard;
        // A client that had finished saving left state that no session file will name, so its own
        // discard command removes it.
        if (c && c->saveYourselfDone && c->DiscardCommand(&discard) > 0) ExecuteCommand(discard);
        n = next;
    }
    // Idle first: the own client's report must not complete the cancelled
    // cycle, and is not a save made outside a cycle either.
    EndProtection();
    state = kKSMIdle;
    if (gSession && OwnClient()) Session::ShutdownCancelledCB(nullptr, gSession);
    // The exit command of the cancelled request does not wait for a later one.
    gShutdownCommand.clear();
}

// A window manager asking for phase 2 counts as having answered. Phase 2 starts only when every
// other client is done or waiting too, so holding back the others until its final reply would
// stall both sides. wasPhase2 stays set so that SaveYourselfDone does not lower wmWaiting a second
// time.
void KSMServer::Phase2Request(SessionClient* c) {
    if (!c) return;
    c->waitForPhase2 = true;
    c->wasPhase2 = true;
    CompleteShutdownOrCheckpoint();
    if (IsWindowManager(c) && wmWaiting > 0) {
        if (--wmWaiting == 0) AskOtherClients();
    }
}

// The success flag is not read: a failed save also counts as an answer, so that the cycle can end.
void KSMServer::SaveYourselfDone(SessionClient* c, bool) {
    if (!c) return;
    if (state == kKSMIdle) {
        if (!c->conn) return;  // the own client's state file stays
        std::vector<std::string> discard;
        if (c->DiscardCommand(&discard) > 0) ExecuteCommand(discard);
        return;
    }
    c->saveYourselfDone = true;
    CompleteShutdownOrCheckpoint();
    // Each answer restarts the ten seconds, so the limit is on silence and not on the whole cycle.
    // If the call above ended the cycle, the state check in OnProtectionTimeout makes this timer
    // do nothing.
    StartProtection();
    if (IsWindowManager(c) && !c->wasPhase2 && wmWaiting > 0) {
        if (--wmWaiting == 0) AskOtherClients();
    }
}

void KSMServer::CompleteShutdownOrCheckpoint() {
    if (state != kKSMSavingForShutdown && state != kKSMSavingCheckpoint) return;
    // First gate: every client must be done or waiting for phase 2, since phase 2 is for those
    // that need the others to have finished.
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next) {
        SessionClient* c = n->item;
        if (c && !c->saveYourselfDone && !c->waitForPhase2) return;
    }
    bool sent = false;
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next) {
        SessionClient* c = n->item;
        if (c && c->conn && !c->saveYourselfDone && c->waitForPhase2) {
            // Cleared as the message goes out, so the gate above now holds until this client
            // reports SaveYourselfDone.
            c->waitForPhase2 = false;
            SmsSaveYourselfPhase2(c->conn);
            sent = true;
        }
    }
    SessionClient* own = OwnClient();
    if (own && gSession && !own->saveYourselfDone && own->waitForPhase2) {
        // Cleared before the callback, which may report back into this method; a flag still set
        // would send phase 2 again.
        own->waitForPhase2 = false;
        Session::SaveYourselfPhase2CB(nullptr, gSession);
        return;
    }
    if (sent) return;
    // The replies above may have finished the cycle meanwhile.
    if (state != kKSMSavingForShutdown && state != kKSMSavingCheckpoint) return;
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next) {
        SessionClient* c = n->item;
        if (c && !c->saveYourselfDone) return;
    }
    if (storeSession)
        StoreSession();
    else
        DiscardSession();
    if (state == kKSMSavingForShutdown) {
        state = kKSMShutdownSaved;
        StartKilling();
    } else {
        for (ListNode<SessionClient>* n = clients.head; n; n = n->next)
            if (n->item && n->item->conn) SmsSaveComplete(n->item->conn);
        if (gSession && OwnClient()) Session::SaveCompleteCB(nullptr, gSession);
        EndProtection();
        state = kKSMIdle;
    }
}

void KSMServer::StartProtection() {
    if (!gTimer) return;
    if (gProtectionArmed)
        gTimer->ResetTimeout(new Callback<KSMServer>(this, &KSMServer::OnProtectionTimeout));
    gTimer->SetTimeout(10000, new Callback<KSMServer>(this, &KSMServer::OnProtectionTimeout));
    gProtectionArmed = true;
}

void KSMServer::EndProtection() {
    if (!gProtectionArmed) return;
    if (gTimer)
        gTimer->ResetTimeout(new Callback<KSMServer>(this, &KSMServer::OnProtectionTimeout));
    gProtectionArmed = false;
}

void KSMServer::OnProtectionTimeout() {
    // The timer has just fired, so nothing is pending for StartProtection to remove.
    gProtectionArmed = false;
    if ((state != kKSMSavingForShutdown && state != kKSMSavingCheckpoint) || interactingClient)
        return;
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next) {
        SessionClient* c = n->item;
        // A client waiting for phase 2 has answered and is spared. Say A is silent and B waits:
        // the first timeout marks A done and B gets phase 2; if B then stays silent, the next
        // timeout ten seconds later marks B done.
        if (c && !c->saveYourselfDone && !c->waitForPhase2) {
            LogMessage("protectionTimeout 10 sec for client: %s %s", c->ProgramText().c_str(),
                       c->Id());
            c->saveYourselfDone = true;
        }
    }
    CompleteShutdownOrCheckpoint();
    if (state == kKSMSavingForShutdown || state == kKSMSavingCheckpoint) StartProtection();
}

// Ends all clients but the window manager's, which stays to manage the windows while they close.
void KSMServer::StartKilling() {
    EndProtection();
    state = kKSMKillingClients;
    for (ListNode<SessionClient>* n = clients.head; n;) {
        ListNode<SessionClient>* next = n->next;
        SessionClient* c = n->item;
        if (c && c->conn && !IsWindowManager(c)) SmsDie(c->conn);
        n = next;
    }
    CompleteKilling();
    // Without other clients CompleteKilling has already moved on to the window manager, and
    // neither the busy cursor nor the kill timer is needed.
    if (state != kKSMKillingClients) return;
    SetRootCursor(kBusyCursor);
    if (gTimer) gTimer->SetTimeout(10000, new Callback<KSMServer>(this, &KSMServer::OnKillTimeout));
}

void KSMServer::CompleteKilling() {
    if (state != kKSMKillingClients) return;
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next)
        if (n->item && !IsWindowManager(n->item)) return;
    KillWindowManager();
}

void KSMServer::KillWindowManager() {
    // Both CompleteKilling and OnKillTimeout lead here; the state check lets only the first one
    // act.
    if (state != kKSMKillingClients) return;
    state = kKSMKillingWindowManager;
    if (gTimer) gTimer->ResetTimeout(new Callback<KSMServer>(this, &KSMServer::OnKillTimeout));
    for (ListNode<SessionClient>* n = clients.head; n;) {
        ListNode<SessionClient>* next = n->next;
        SessionClient* c = n->item;
        if (c && c->conn && IsWindowManager(c)) SmsDie(c->conn);
        n = next;
    }
    if (gSession && OwnClient()) Session::DieCB(nullptr, gSession);
}

void KSMServer::OnKillTimeout() {
    SetRootCursor(kArrowCursor);
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next) {
        SessionClient* c = n->item;
        // Clients that ignored the request are only logged; the shutdown goes on without them.
        if (c && !IsWindowManager(c))
            LogMessage("SmsDie timeout (10sec) for client: %s %s", c->ProgramText().c_str(),
                       c->Id());
    }
    KillWindowManager();
}
