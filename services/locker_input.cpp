#include "services/locker_input.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// The password may not grow past this many characters, whatever the setting
// says: its buffer is allocated at the full size.
constexpr size_t kMaxCapacity = 1024;

void Wipe(void* p, size_t n) {
    if (p && n) explicit_bzero(p, n);
}

bool IsModifierKeysym(KeySym k) { return k >= XK_Shift_L && k <= XK_Hyper_R; }

}  // namespace

PasswordBuffer::PasswordBuffer(size_t capacity)
    : chars_(std::min(capacity, kMaxCapacity) + 1, L'\0'),
      capacity_(std::min(capacity, kMaxCapacity)) {
    mask_.reserve(capacity_ + 1);
}

PasswordBuffer::~PasswordBuffer() { Wipe(chars_.data(), chars_.size() * sizeof(wchar_t)); }

bool PasswordBuffer::Append(wchar_t c, char mask) {
    if (length_ >= capacity_) return false;
    chars_[length_++] = c;
    chars_[length_] = L'\0';
    mask_.push_back(mask);
    return true;
}

void PasswordBuffer::RemoveLast() {
    if (length_ == 0) return;
    chars_[--length_] = L'\0';
    if (!mask_.empty()) mask_.pop_back();
}

void PasswordBuffer::Clear() {
    Wipe(chars_.data(), chars_.size() * sizeof(wchar_t));
    length_ = 0;
    mask_.clear();
}

long EncodePasswordLine(const wchar_t* password, char* out, size_t size) {
    if (!out || size < 2) return -1;
    if (!password) password = L"";
    mbstate_t st{};
    size_t used = 0;
    for (const wchar_t* p = password; *p; ++p) {
        char tmp[MB_LEN_MAX];
        size_t n = wcrtomb(tmp, *p, &st);
        if (n == static_cast<size_t>(-1) || used + n + 1 >= size) {
            Wipe(tmp, sizeof tmp);
            Wipe(out, size);
            return -1;
        }
        memcpy(out + used, tmp, n);
        Wipe(tmp, sizeof tmp);
        used += n;
    }
    out[used++] = '\n';
    out[used] = '\0';
    return static_cast<long>(used);
}

size_t PasswordCapacity(int maxLength) {
    if (maxLength <= 1) return 0;
    return std::min(static_cast<size_t>(maxLength - 1), kMaxCapacity);
}

LockerKeyResult ApplyLockerKey(PasswordBuffer& password, const LockerKey& key, int maxLength,
                               char passChar) {
    LockerKeyResult r;
    const KeySym k = key.keysym;
    if ((key.state & ControlMask) && (k == XK_u || k == XK_U || k == XK_w || k == XK_W)) {
        password.Clear();
        r.handled = true;
    } else if (k == XK_BackSpace || k == XK_Delete) {
        password.RemoveLast();
        r.handled = true;
    } else if (k == XK_Return || k == XK_KP_Enter) {
        r.finished = true;
    } else if (k == XK_Escape) {
        if (password.Length() > 0) password.Clear();
        r.handled = true;
    } else if (key.printable && key.character != 0 && !IsModifierKeysym(k)) {
        if (maxLength > 1 && password.Length() < static_cast<size_t>(maxLength - 1))
            password.Append(static_cast<wchar_t>(key.character), passChar);
        r.handled = true;
    }
    return r;
}

bool IsLockerDpmsKey(const char* keyName, const char* keyList) {
    if (!keyName || !*keyName || !keyList) return false;
    const size_t nameLen = strlen(keyName);
    const char* p = keyList;
    while (*p) {
        while (*p && strchr(" \t,;:", *p)) ++p;
        const char* start = p;
        while (*p && !strchr(" \t,;:", *p)) ++p;
        if (static_cast<size_t>(p - start) == nameLen && strncmp(start, keyName, nameLen) == 0)
            return true;
    }
    return false;
}

int LockerParseInt(const char* text) {
    if (!text || !*text) return 0;
    errno = 0;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end != '\0') return 0;
    if (errno == ERANGE || v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int LockerParsePosition(const char* text, int total, int size) {
    if (!text) return 0;
    const char* percent = strchr(text, '%');
    if (!percent || percent == text) return LockerParseInt(text);
    std::string head(text, static_cast<size_t>(percent - text));
    int64_t v = static_cast<int64_t>(LockerParseInt(head.c_str())) * total / 100 - size / 2;
    if (v < 0) v = 0;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}

Rect LockerAreaRect(const GeometrySpec& g, int panelX, int panelY, int panelWidth,
                    int panelHeight) {
    int64_t x = g.x, y = g.y;
    if (g.width != 0 && g.height != 0) {
        x += panelX;
        y += panelY;
        if (g.xGravity == -2) x += panelWidth - static_cast<int64_t>(g.width);
        if (g.yGravity == -2) y += panelHeight - static_cast<int64_t>(g.height);
    }
    auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
    };
    return Rect{clamp(x), clamp(y), std::min<uint32_t>(g.width, 65535),
                std::min<uint32_t>(g.height, 65535)};
}

std::string LockerSubstitute(const std::string& text, const std::string& user,
                             const std::string& host, const std::string& domain) {
    std::string s = text;
    auto once = [&s](const char* key, const std::string& value) {
        size_t p = s.find(key);
        if (p != std::string::npos) s.replace(p, strlen(key), value);
    };
    once("%user", user);
    once("%host", host);
    once("%domain", domain);
    return s;
}
