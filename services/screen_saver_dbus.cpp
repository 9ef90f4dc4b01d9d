#include "services/screen_saver_dbus.h"

// No bus connection is made yet, so no watch is ever ready.
void ScreenSaverDBus::HandleReadable(int fd, ScreenSaverDBus* service) {
    (void)fd;
    (void)service;
}

void ScreenSaverDBus::HandleWritable(int fd, ScreenSaverDBus* service) {
    (void)fd;
    (void)service;
}
