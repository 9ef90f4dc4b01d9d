// Messages to the user through the platform's message-box program.
#pragma once

// Shows `text` in a critical message box with an "ok" button and waits until
// it is closed. Failure to start the program is ignored.
void ShowMessageBox(const char* text);
