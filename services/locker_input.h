// What the locker panel does with its input, apart from drawing: the typed
// password (kept in one reserved buffer and wiped whenever characters are
// dropped), the keys that edit it, and the position rules of its labels.
#pragma once
#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rect.h"

// The typed characters. The storage is allocated once at its full size, so
// no copy of the text is ever left behind by a reallocation; every change
// that drops characters zeroes them, and the destructor wipes it all.
class PasswordBuffer {
public:
    // Room for at most `capacity` characters (more are refused).
    explicit PasswordBuffer(size_t capacity);
    ~PasswordBuffer();
    PasswordBuffer(const PasswordBuffer&) = delete;
    PasswordBuffer& operator=(const PasswordBuffer&) = delete;

    // Appends a character and one mask character; false when full.
    bool Append(wchar_t c, char mask);
    void RemoveLast();
    void Clear();
    size_t Length() const { return length_; }
    size_t Capacity() const { return capacity_; }
    // The characters, NUL-terminated.
    const wchar_t* Data() const { return chars_.data(); }
    const std::string& Mask() const { return mask_; }

private:
    std::vector<wchar_t> chars_;
    size_t capacity_;
    size_t length_ = 0;
    std::string mask_;
};

// Converts the password to the locale's multibyte encoding into out (size
// bytes) with a final "\n". Returns the length written, or -1 when the
// locale cannot convert every character or the text does not fit; out is
// then wiped. Nothing is ever sent cut.
long EncodePasswordLine(const wchar_t* password, char* out, size_t size);

// The characters a password may hold for a LockerPasswdMaxLength.
size_t PasswordCapacity(int maxLength);

// One key press as the panel sees it.
struct LockerKey {
    KeySym keysym = NoSymbol;
    unsigned state = 0;      // modifier bits of the event
    uint32_t character = 0;  // Unicode value, 0 when none
    bool printable = false;
};

struct LockerKeyResult {
    bool handled = false;   // an editing key (the masked text is redrawn)
    bool finished = false;  // Return or keypad Enter
};

// Applies the key to the password: Control+U or +W clears, BackSpace and
// Delete drop the last character, Escape clears, Return and KP_Enter finish,
// a printable non-modifier key is appended while the password is shorter
// than maxLength - 1 characters.
LockerKeyResult ApplyLockerKey(PasswordBuffer& password, const LockerKey& key, int maxLength,
                               char passChar);

// Whether the key's name is one of the words of the LockerDPMSKeys list
// (separated by blanks, ",", ";" or ":").
bool IsLockerDpmsKey(const char* keyName, const char* keyList);

// The whole string as a decimal integer; 0 when it is not wholly a number.
int LockerParseInt(const char* text);
// "N%": N percent of total less half of size, not below 0; otherwise the
// number itself.
int LockerParsePosition(const char* text, int total, int size);
// A click area or clock label from its geometry setting, relative to a panel
// picture at (panelX, panelY) of the given width and height.
Rect LockerAreaRect(const GeometrySpec& g, int panelX, int panelY, int panelWidth, int panelHeight);
// The first "%user", then the first "%host", then the first "%domain".
std::string LockerSubstitute(const std::string& text, const std::string& user,
                             const std::string& host, const std::string& domain);
