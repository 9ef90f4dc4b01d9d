// Error reporting of the rc parser and its entry for texts.
#include <cstdio>
#include <cstring>

#include "config/rc_parser.h"
#include "config/rc_restore_switch.h"
#include "config/rc_scanner.h"
#include "config/set_variable.h"
#include "core/log.h"
#include "core/restart.h"

void yyerror(const char* message) {
    LogMessage("%s: %d: %s", gRcCurrentFile, gRcLineNumber, message);
    if (!gRestoreRcOnError) {
        LogMessage("Restarting with the minimum configuration...");
        RestartWm(true, 0, false);
    }
    LogMessage("Continue to restore...");
}

void RcSetVariable(char* name, char* value) {
    SetVariable(name, value);
    delete[] name;
    delete[] value;
}

int ParseRcString(const char* text, const char* name) {
    if (!text) return -1;
    size_t length = std::strlen(text);
    FILE* in =
        length ? fmemopen(const_cast<char*>(text), length, "r") : std::fopen("/dev/null", "r");
    if (!in) return -1;
    RcScanFile(in, name);
    int result = yyparse();
    // The file name and line still tell where the parse stopped; the next
    // parse drops what this one left open.
    std::fclose(in);
    return result;
}
