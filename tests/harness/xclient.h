// A small Xlib client for the tests: reads properties, waits for them and
// makes test windows with exactly the properties a case needs.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harness {

class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool ok() const { return dpy_ != nullptr; }
    Display* dpy() const { return dpy_; }
    Window root() const { return DefaultRootWindow(dpy_); }
    Atom atom(const char* name) const { return XInternAtom(dpy_, name, False); }

    // Property readers; nullopt when absent or of another format.
    std::optional<std::vector<long>> GetCardinals(Window w, const char* prop);
    std::optional<std::vector<Window>> GetWindows(Window w, const char* prop);
    std::optional<std::string> GetString(Window w, const char* prop);  // STRING or UTF8_STRING
    std::optional<std::vector<std::string>> GetStrings(Window w, const char* prop);
    std::optional<std::vector<std::string>> GetAtomNames(Window w, const char* prop);

    // Waits until pred(this) holds, handling events meanwhile.
    bool WaitFor(const std::function<bool()>& pred,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // A plain top-level window (not mapped yet).
    Window CreateWindow(int x, int y, unsigned w, unsigned h, const char* title = "test",
                        const char* resName = "test", const char* resClass = "Test");
    void Map(Window w);
    // Parent of a window (0 on error).
    Window Parent(Window w);
    // Geometry of a window relative to the root.
    bool RootGeometry(Window w, int* x, int* y, unsigned* width, unsigned* height);
    void Sync() { XSync(dpy_, False); }

private:
    Display* dpy_ = nullptr;
};

}  // namespace harness
