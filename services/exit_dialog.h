// The exit dialog (log out, restart, shut down...).
#pragma once

class ExitDialog {
public:
    ExitDialog() = default;
    virtual ~ExitDialog() = default;
    ExitDialog(const ExitDialog&) = delete;
    ExitDialog& operator=(const ExitDialog&) = delete;
};

// Null while none exists; built again when next needed.
extern ExitDialog* gExitDialog;
