// Reading the configuration: the main rc file chosen by locale and session
// type, the extra rc files, Qt settings files and the file manager's
// show-hidden choice.
#pragma once
#include <csignal>

// The file manager's show-hidden-files setting (read by the folder menus).
extern bool gShowHidden;

// Reads the main rc file (`file` from --rcfile, else the user's or the
// system's "<locale>.rar-orud<suffix>" with the locale fallbacks). True when
// it was read or there was nothing to read; false when a parse failed (the
// scanner's gRcFileName then names the file where it stopped) or `file`
// cannot be opened.
bool ReadConfig(const char* file);

// The locale whose main rc file is tried when none exists for `locale`
// ("ru_RU.UTF-8" for another Russian locale, else "en"); null after "en".
const char* NextMainRcLocale(const char* locale);

// Parses one extra rc file ("apprc", "keyshortcutrc"): the parser's result
// (0 accepted, 1 syntax error, 2 stack exhausted), -1 when it can't be opened.
int ParseRcFile(const char* path);

// Path of the first existing Qt settings file `name` along the XDG search
// list, as a new[] text; null when none exists.
char* FindQtConfigFile(const char* name);

// sigaction with SA_RESTART and an empty mask; a null handler restores the
// default. Returns the previous handler.
using SignalHandler = void (*)(int);
SignalHandler InstallSignalHandler(int signal, SignalHandler handler);
