// Application attributes matched to windows: the record of a window, the
// merge of its mask and the tray decision for a new window.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

struct AppAttributes;
class Lumo;

// Whether the window goes into the tray instead of a frame. Missing texts
// are read from the window.
bool IsTrayWindow(Window w, const char* title, const char* resName, const char* resClass,
                  const char* program);

// The merge of an attribute record's mask into a window's flag word: a
// record found by the window's own keys (ownKey) or the "*" record. The
// decoration bits can only be taken away; the bits that come from the
// client's own properties (protocols, transient, type, shape, modal,
// fullscreen) always stay.
uint64_t MergeAttributeMask(uint64_t flags, uint64_t mask, bool ownKey);

// Finds the window's attribute record (by its title, resource name, class
// or program name, else the "*" record for a window neither transient nor
// modal) and merges the record's mask into its flag word. Null, and the
// flags unchanged, when no record applies.
AppAttributes* MatchAttributeRecord(Lumo* lumo);

// Hands the title (free()) and the WM_CLASS strings (XFree) just read for a
// window to its next Lumo::FindWinProps, which takes them instead of reading
// them again; texts for another window are freed there.
void OfferWindowNames(Window w, char* title, char* resName, char* resClass);
