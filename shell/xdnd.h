// Drag and drop with other programs (XDND version 4), in both roles: as a
// drop target for URI lists dropped on the window manager's own windows,
// and as a drag source for the files of shell items dragged onto other
// programs' windows. One drag is followed at a time.
#pragma once
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "core/geometry.h"

// Target state.
extern Window gDndSource;                   // the drag's source; the root for an own drag
extern std::vector<Atom> gDndOfferedTypes;  // in arrival order
extern Atom gDndAcceptedType;               // text/uri-list once a position was accepted
extern Atom gDndAction;                     // proposed by the last XdndPosition
extern Point gDndDropPoint;                 // root point of the last XdndPosition
// Source state.
extern XClientMessageEvent gDndLastStatus;  // all zero: no status
extern std::string gDndUriText;             // the URI lines of the own drag

// Whether a client message is XDND's and for one of our windows; handled.
bool HandleXdndMessage(XClientMessageEvent* ev);

// Target side.
void HandleXdndEnter(XClientMessageEvent* ev);
void HandleXdndPosition(XClientMessageEvent* ev);
void HandleXdndLeave(XClientMessageEvent* ev);
void HandleXdndDrop(XClientMessageEvent* ev);
// Answers to the own drags.
void HandleXdndStatus(XClientMessageEvent* ev);
void HandleXdndFinished(XClientMessageEvent* ev);

// Source side: the window to send XDND messages to for the window under the
// pointer (its proxy, or itself), or 0 when it takes no drops.
Window FindXdndTarget(Window w);
void SendXdndEnter(Window target, Window sendTo);
void SendXdndPosition(Window target, Window sendTo, int x, int y, Atom action);
void SendXdndLeave(Window target, Window sendTo);
void SendXdndDrop(Window target, Window sendTo);
// The action the target accepted, or None.
Atom GetXdndAcceptedAction(Window target);
void ResetXdndSource();
// Forgets the target state, as XdndLeave does.
void ForgetXdndTarget();
