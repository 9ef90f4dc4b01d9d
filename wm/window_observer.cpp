/*
 * Passes window and desktop events on to a shared list of observers, in the order they subscribed.
 * The notify functions call every observer through Each, while the task button search stops at the
 * first one that answers true. The list holds plain pointers and owns nothing, so an observer has
 * to unsubscribe before it is destroyed.
 */
#include "wm/window_observer.h"

#include <algorithm>
#include <vector>

namespace {

// Built on first use, so subscribing works even during static initialization.
std::vector<WindowObserver*>& Observers() {
    static std::vector<WindowObserver*> list;
    return list;
}

// Calls every observer in the order they subscribed.
template <typename F>
void Each(F f) {
    // The index and the size read anew each round let an observer subscribe during a call: a
    // growing vector would invalidate iterators, and the newcomer is still called.
    const auto& list = Observers();
    for (size_t i = 0; i < list.size(); ++i) f(list[i]);
}

}  // namespace

void SubscribeWindowObserver(WindowObserver* observer) {
    auto& list = Observers();
    if (observer && std::find(list.begin(), list.end(), observer) == list.end())
        list.push_back(observer);
}

void UnsubscribeWindowObserver(WindowObserver* observer) {
    auto& list = Observers();
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

void NotifyWindowAdded(Lumo* l) {
    Each([&](WindowObserver* o) { o->WindowAdded(l); });
}

void NotifyWindowRemoved(Lumo* l) {
    Each([&](WindowObserver* o) { o->WindowRemoved(l); });
}

void NotifyWindowMoved(Lumo* l, const Rect& rect, bool resized) {
    Each([&](WindowObserver* o) { o->WindowMoved(l, rect, resized); });
}

void NotifyWindowChanged(Lumo* l, WindowChange change) {
    Each([&](WindowObserver* o) { o->WindowChanged(l, change); });
}

void NotifyWindowsRestacked(Miniature** order, int count) {
    Each([&](WindowObserver* o) { o->WindowsRestacked(order, count); });
}

void NotifyDesktopChanged(DesktopChange change) {
    Each([&](WindowObserver* o) { o->DesktopChanged(change); });
}

void NotifyDesktopPressed(const Point& p) {
    Each([&](WindowObserver* o) { o->DesktopPressed(p); });
}

bool FindTaskButton(const Lumo* l, Window* window, Rect* rect) {
    for (WindowObserver* o : Observers())
        if (o->FindTaskButton(l, window, rect)) return true;
    return false;
}
