// The window code's observer list: the parts are called in the order they
// subscribed, once each, and the first answer about a task button counts.
// gtest goes before Xlib, whose None macro would break gtest's.
// clang-format off
#include <gtest/gtest.h>
#include "wm/window_observer.h"
// clang-format on

#include <string>
#include <vector>

namespace {

// Writes every callback into a log that several recorders share, as the name plus a tag and a
// number, so a single vector shows both who was called and in what order.
class Recorder : public WindowObserver {
public:
    Recorder(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

    void WindowChanged(Lumo*, WindowChange change) override {
        log_->push_back(name_ + ":" + std::to_string(static_cast<int>(change)));
    }
    void DesktopChanged(DesktopChange change) override {
        log_->push_back(name_ + ":desktop" + std::to_string(static_cast<int>(change)));
    }
    void WindowMoved(Lumo*, const Rect& r, bool resized) override {
        log_->push_back(name_ + ":moved" + std::to_string(r.x) + (resized ? "r" : ""));
    }
    // A recorder whose answer_ is still 0 declines, which lets the question go on to the next
    // subscriber. The window pointer may be null and is then left alone; the rectangle is not
    // filled in.
    bool FindTaskButton(const Lumo*, Window* window, Rect*) override {
        if (!answer_) return false;
        if (window) *window = answer_;
        return true;
    }
    Window answer_ = 0;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

TEST(WindowObserverList, CallsInSubscriptionOrderOnceEach) {
    std::vector<std::string> log;
    Recorder bar("bar", &log), pager("pager", &log);
    SubscribeWindowObserver(&bar);
    SubscribeWindowObserver(&pager);
    SubscribeWindowObserver(&bar);  // a second subscription changes nothing
    NotifyDesktopChanged(DesktopChange::Raised);
    NotifyWindowChanged(nullptr, WindowChange::Focused);
    NotifyWindowMoved(nullptr, Rect{7, 0, 1, 1}, true);
    // Once bar has left, the next raise must reach pager alone. After pager has left too, the last
    // raise must add nothing to the log.
    UnsubscribeWindowObserver(&bar);
    NotifyDesktopChanged(DesktopChange::Raised);
    UnsubscribeWindowObserver(&pager);
    NotifyDesktopChanged(DesktopChange::Raised);
    const std::string raised = std::to_string(static_cast<int>(DesktopChange::Raised));
    const std::string focused = std::to_string(static_cast<int>(WindowChange::Focused));
    // Seven entries: three notifications for two observers, then one for pager alone. In
    // "bar:moved7r" the 7 is the x of the rectangle and the r stands for resized being true.
    const std::vector<std::string> want = {"bar:desktop" + raised,  "pager:desktop" + raised,
                                           "bar:" + focused,        "pager:" + focused,
                                           "bar:moved7r",           "pager:moved7r",
                                           "pager:desktop" + raised};
    EXPECT_EQ(log, want);
}

TEST(WindowObserverList, TheFirstAnswerAboutATaskButtonCounts) {
    std::vector<std::string> log;
    Recorder silent("silent", &log), first("first", &log), second("second", &log);
    first.answer_ = 11;
    second.answer_ = 22;
    Window w = 0;
    // With nobody subscribed there is no answer. The list outlives a single test, so this also
    // relies on the test above having unsubscribed both of its recorders.
    EXPECT_FALSE(FindTaskButton(nullptr, &w, nullptr));
    SubscribeWindowObserver(&silent);
    SubscribeWindowObserver(&first);
    SubscribeWindowObserver(&second);
    // silent declines, first answers 11, and the 22 of second must not replace it.
    EXPECT_TRUE(FindTaskButton(nullptr, &w, nullptr));
    EXPECT_EQ(w, 11u);
    // The recorders live on the stack and the list was given their addresses, so they have to
    // leave it before the test returns.
    for (Recorder* r : {&silent, &first, &second}) UnsubscribeWindowObserver(r);
}

}  // namespace
