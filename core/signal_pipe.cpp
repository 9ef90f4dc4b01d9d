/*
 * Holds the hook table, empty until the hooks are installed.
 */
#include "core/signal_pipe.h"

SignalPipeHooks gSignalPipeHooks;
