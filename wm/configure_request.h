// ConfigureRequest of client windows.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "core/geometry.h"
#include "wm/lumo.h"

// Entry of the event dispatcher: applies the request to the managed window,
// or passes it through as asked for a window that is not managed (not yet,
// or no longer).
void HandleClientConfigureRequest(const XConfigureRequestEvent* e);

// Configures the window exactly as the request asks.
void PassConfigureRequest(const XConfigureRequestEvent* e);

// The client and frame geometry a request asks for, with the gravity, the
// client's border width, the frame borders and the origin of the visible
// page; only the fields the request names change.
void ApplyConfigureRequestGeometry(const XConfigureRequestEvent* e, const GravityOffset& g,
                                   int32_t bw, uint32_t top, uint32_t bottom, uint32_t left,
                                   uint32_t right, uint32_t titleAndEdge, bool sticky,
                                   const Point& origin, Rect* client, Rect* frame);

// CirculateRequest: the managed window is raised or lowered by the
// window manager; any other window is restacked as asked.
void HandleClientCirculateRequest(const XCirculateRequestEvent* e);
