// A counting X protocol proxy: listens as a display of its own, forwards
// every byte to the real server and counts the requests a client sends and
// the round trips it makes (replies that answer one burst of requests).
#pragma once
#include <atomic>
#include <string>
#include <thread>

class XProxy {
public:
    // Forwards display number `target` and listens as display `listen`.
    XProxy(int target, int listen);
    ~XProxy();
    bool ok() const { return listenFd_ >= 0; }
    std::string display() const { return ":" + std::to_string(listen_); }
    // Counts over every connection except the ones excluded by prefix order:
    // the first connection is the one measured (dar-od connects first).
    long requests() const { return requests_.load(); }
    long replies() const { return replies_.load(); }
    void Reset() {
        requests_ = 0;
        replies_ = 0;
    }

private:
    void Serve();
    void Pump(int client, int server, bool counted);
    int target_, listen_;
    int listenFd_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<long> requests_{0};
    std::atomic<long> replies_{0};
};
