// Scoped trap for X errors of requests that may race with a dying client.
// Errors of the requests made while a trap lives are expected and ignored by
// the global X error handler; the trap records whether one came.
#pragma once
#include <X11/Xlib.h>

class XErrorTrap {
public:
    explicit XErrorTrap(Display* dpy = nullptr);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    // True when a request made inside the trap failed. With sync the server
    // is asked first (one round trip), so every error has arrived.
    bool Failed(bool sync = true);
    // Without a round trip: `report` runs when an error of a request made
    // inside the trap arrives, also after the trap has gone.
    void ReportLater(void (*report)(unsigned char errorCode));
    unsigned char LastError() const { return lastError_; }

private:
    friend bool XErrorIsTrapped(const XErrorEvent* e);
    Display* dpy_;
    unsigned long firstSerial_;
    unsigned long lastSerial_ = 0;  // 0 while the trap is open
    bool failed_ = false;
    unsigned char lastError_ = 0;
    int slot_ = -1;
};

// Called by the global X error handler: true when the error belongs to a
// request made inside a trap (an open one or a recently closed one whose
// errors may still be arriving). The trap then records it.
bool XErrorIsTrapped(const XErrorEvent* e);
