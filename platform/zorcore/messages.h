// The message catalogue: texts shown to the user, by number.
#pragma once

// The translated text of message number, or englishDefault (never null:
// "" for a null default). Number -1 (re)loads the catalogue and answers "".
const char* GetZorWMMessage(int number, const char* englishDefault);
