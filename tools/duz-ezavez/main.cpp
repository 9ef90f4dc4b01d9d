// duz-ezavez: sends one named function to the running window manager.
//
// The arguments are joined into one line and written into dar-od's command
// FIFO; nothing comes back. Three queries about touch and tablet devices are
// answered here, without the window manager.
#include <X11/Xlib.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>

#include "command_line.h"
#include "device_query.h"
#include "message_box.h"
#include "usage.h"
#include "zorcore/command_fifo.h"
#include "zorcore/display.h"

namespace {

// The X connection, kept open until the process ends.
Display* gConnection = nullptr;

// Returns the exit code: 0 when the line was sent, 3 when SendCommandToWM failed, 4 when the line
// was too long. Without an X connection the messages go to standard error alone.
int SendToWindowManager(int count, char* const* args) {
    static char line[kCommandLineMax];
    if (!JoinCommandLine(count, args, line)) {
        char text[128];
        snprintf(text, sizeof(text), "Слишком длинная (>%d) команда для dar-od",
                 static_cast<int>(kCommandLineMax));
        if (gConnection != nullptr)
            ShowMessageBox(text);
        else
            fprintf(stderr, "duz-ezavez: %s\n", text);
        return 4;
    }
    if (SendCommandToWM(gConnection, line)) return 0;
    char path[4096];
    memset(path, 0, sizeof(path));
    GetZorWMFIFOName(gConnection, path, sizeof(path));
    if (gConnection != nullptr) {
        // Room for a full path buffer plus the text around it; snprintf cuts whatever is longer.
        char text[4096 + 512];
        snprintf(text, sizeof(text),
                 "Нет доступа к FIFO файлу %s.\nПроверьте ваши права на его создание-запись. "
                 "Если их недостаточно,\nпопросите администратора удалить этот файл и "
                 "перезапустите сессию",
                 path);
        ShowMessageBox(text);
    }
    // Printed even when the box was shown, and after it, since ShowMessageBox waits for its
    // program to end.
    fprintf(stderr,
            "Нет связи с dar-od через fifo-файл %s.\nПроверьте ваши права на его создание-запись.",
            path);
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0) {
        WriteUsage();
        return 1;
    }
    const char* command = argv[1];
    const char* displayName = getenv("DISPLAY");
    if (displayName == nullptr) displayName = ":0";
    // A failed connection does not end the program: commands are still sent with a null Display,
    // and only the device queries below give up, with exit code 2.
    gConnection = XOpenDisplay(displayName);
    if (gConnection == nullptr)
        fprintf(stderr, "duz-ezavez: Нет связи с Х сервером '%s'\n", displayName);

    bool devices = strcmp(command, "ZORWM_GET_INPUT_DEVICES") == 0;
    bool first = strcmp(command, "ZORWM_GET_TOUCHSCREEN") == 0;
    bool touchscreens = strcmp(command, "ZORWM_GET_TOUCHSCREENS") == 0;
    if (devices || first || touchscreens) {
        if (gConnection == nullptr) return 2;
        if (first) return PrintInputDevices(gConnection, ZOR_INPUT_TOUCHSCREEN, false);
        if (touchscreens) return PrintInputDevices(gConnection, ZOR_INPUT_TOUCHSCREEN, true);
        unsigned mask = 0;
        // %x takes the mask with or without a 0x prefix, so "0x5" and "5" both give 5, the bits
        // 0x1 and 0x4.
        if (argc < 3 || sscanf(argv[2], "%x", &mask) != 1) {
            WriteUsage();
            return 1;
        }
        return PrintInputDevices(gConnection, mask, true);
    }
    // The program's own name is dropped, so "duz-ezavez ZORWM_LOCK" sends the line "ZORWM_LOCK"
    // and a newline.
    return SendToWindowManager(argc - 1, argv + 1);
}
