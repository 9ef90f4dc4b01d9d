// Title texts of the frame. The title bar is drawn once frames exist.
#include <cstdlib>
#include <cstring>

#include "core/window_title.h"
#include "wm/lumo.h"

void Lumo::ReadName() {
    if (!client) return;
    char* text = GetWindowTitle(client, false, nullptr);
    std::free(name);
    name = text;
}

void Lumo::MakeShortTitle() {
    std::free(shortName);
    shortName = strdup(name ? name : "");
}

void Lumo::DrawTitle(bool, bool) {}
void Lumo::DrawCtrlButton() {}
