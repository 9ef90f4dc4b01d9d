// A counting X protocol proxy: listens as a display of its own, forwards
// every byte to the real server and counts the requests a client sends and
// the round trips it makes (replies that answer one burst of requests).
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    // Requests of the counted connection by major opcode (128 and up are
    // the extensions' requests).
    long requestsOf(int opcode) const { return opcodes_[opcode & 0xff].load(); }
    // Events the counted connection received, by event code (send_event
    // bit cleared); code 0 counts the errors.
    long eventsOf(int code) const { return events_[code & 0x7f].load(); }
    // While tracing, the counted connection's requests (positive opcodes)
    // and events, errors and replies (minus the code, 0 and -1) are recorded
    // in order; a GetProperty is followed by kTracedAtom plus the property's
    // atom, and each read of the proxy ends with kTracedRead (requests) or
    // -kTracedRead (from the server).
    static constexpr int kTracedAtom = 1 << 20;
    static constexpr int kTracedRead = 1000;
    void Trace(bool on) { tracing_ = on; }
    std::vector<int> TakeTrace() {
        std::lock_guard<std::mutex> lock(traceMutex_);
        std::vector<int> t;
        t.swap(trace_);
        return t;
    }
    void Reset() {
        requests_ = 0;
        replies_ = 0;
        for (auto& c : opcodes_) c = 0;
        for (auto& c : events_) c = 0;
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
    std::atomic<long> opcodes_[256] = {};
    std::atomic<long> events_[128] = {};
    std::atomic<bool> tracing_{false};
    std::mutex traceMutex_;
    std::vector<int> trace_;
};
