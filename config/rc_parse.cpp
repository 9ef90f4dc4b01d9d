// Error reporting of the rc parser and its entry for texts.
#include <cstdio>
#include <cstring>

#include "config/rc_parser.h"
#include "config/rc_restore_switch.h"
#include "config/rc_scanner.h"
#include "config/set_variable.h"
#include "core/log.h"
#include "core/restart.h"

RcPlace gRcErrorPlace;

namespace {

void ReportError(const RcPlace& place, const char* message) {
    gRcErrorPlace = place;
    LogMessage("%s: %d: %s", place.file, place.line, message);
    if (!gRestoreRcOnError) {
        LogMessage("Restarting with the minimum configuration...");
        RestartWm(true, 0, false);
    }
    LogMessage("Continue to restore...");
}

RcPlace CurrentPlace() {
    RcPlace place;
    std::memcpy(place.file, gRcCurrentFile, sizeof place.file);
    place.line = gRcLineNumber;
    return place;
}

}  // namespace

void yyerror(const char* message) { ReportError(CurrentPlace(), message); }

void RcSyntaxError(bool unfinished) {
    const RcPlace& before = gRcPreviousTokenPlace;
    if (unfinished && before.file[0] && std::strcmp(before.file, gRcCurrentFile) != 0)
        ReportError(before, "syntax error");
    else
        ReportError(CurrentPlace(), "syntax error");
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
    gRcErrorPlace = RcPlace{};
    int result = yyparse();
    // The file name and line still tell where the parse stopped; the next
    // parse drops what this one left open.
    std::fclose(in);
    return result;
}
