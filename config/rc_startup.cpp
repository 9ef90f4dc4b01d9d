/*
 * Queues startup commands in file order and starts them in one pass.
 */
#include "config/rc_startup.h"

#include "core/command_line.h"
#include "core/exec_command.h"

List<char> gRcStartupCommands;

void AddStartupCommand(char* command) {
    if (!command) return;
    gRcStartupCommands.InsertTail(command);
}

int RunStartupCommands() {
    int started = 0;
    // After a restart nothing is started and the result is 0, but the list is still emptied below.
    if (!gRestarted) {
        ListIterator<char> it(gRcStartupCommands);
        while (char* command = it.Next()) {
            ExecCommand(command, nullptr, false, true);
            ++started;
        }
    }
    ClearStartupCommands();
    return started;
}

void ClearStartupCommands() { gRcStartupCommands.Clear(true, true); }
