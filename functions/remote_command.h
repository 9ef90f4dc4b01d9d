// The command FIFO: other programs write function lines into it, the main
// loop hands them to Read, which runs every complete line.
#pragma once
#include <cstddef>

#include "zorcore/command_fifo.h"

class RemoteCommand {
public:
    char path[4096] = {};
    int fd = -1;
    // The start of a line whose newline has not come yet.
    char carry[kCommandLineMax] = {};
    size_t carryLen = 0;
    // True while the rest of an over-long line is skipped up to its newline.
    bool dropping = false;

    // Creates the FIFO in the user's private run folder and opens it
    // non-blocking; fd stays -1 on failure.
    void Open();
    // Closes the descriptor and removes the FIFO; an unfinished line is
    // dropped with a log line.
    void Close();
    // Reads one chunk of at most 4096 bytes and runs each line it completes.
    // A line (without its newline) of kCommandLineMax bytes or more is
    // dropped whole with one log line.
    void Read();
    // Interprets one line without its newline; the buffer is modified.
    void Execute(char* line);
};

// Null while remote commands are off.
extern RemoteCommand* gRemoteCommand;

// True while the lines of a FIFO chunk run.
bool RemoteCommandRunning();
// While a FIFO command runs AllowRemoteCmd is off for its duration; an exit
// or restart that happens inside the command calls this first so that the
// setting is saved and passed on with its real value.
void RestoreAllowRemoteCmd();

// Start-up: creates gRemoteCommand and opens the FIFO when AllowRemoteCmd is
// set. A FIFO that cannot be opened switches remote commands off for the run.
void StartRemoteCommand();
