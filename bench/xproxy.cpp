#include "xproxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kTracedAtom = XProxy::kTracedAtom;
constexpr int kTracedRead = XProxy::kTracedRead;

int ConnectUnix(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        // A peer that closed its end ends the forwarding, not the process.
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Parses a byte stream into X packets. The client side starts with the
// connection set-up; after it, requests carry their length in 4-byte units
// (0 = the 32-bit length of BIG-REQUESTS follows). The server side starts
// with the set-up reply; then 32-byte events and errors, and replies (type 1)
// and generic events (type 35) with extra length.
struct Stream {
    bool clientSide = false;
    bool setupDone = false;
    std::vector<uint8_t> buf;
    long packets = 0;                      // requests, or replies
    std::atomic<long>* opcodes = nullptr;  // requests by major opcode, when counted
    std::atomic<long>* events = nullptr;   // events by code, when counted
    std::vector<int>* trace = nullptr;     // packets in order, while tracing

    void Feed(const uint8_t* p, size_t n) {
        buf.insert(buf.end(), p, p + n);
        size_t off = 0;
        for (;;) {
            size_t avail = buf.size() - off;
            const uint8_t* b = buf.data() + off;
            size_t len = 0;
            if (!setupDone) {
                if (clientSide) {
                    if (avail < 12) break;
                    uint16_t an, ad;
                    std::memcpy(&an, b + 6, 2);
                    std::memcpy(&ad, b + 8, 2);
                    len = 12 + ((an + 3u) & ~3u) + ((ad + 3u) & ~3u);
                } else {
                    if (avail < 8) break;
                    uint16_t extra;
                    std::memcpy(&extra, b + 6, 2);
                    len = 8 + 4u * extra;
                }
                if (avail < len) break;
                setupDone = true;
            } else if (clientSide) {
                if (avail < 4) break;
                uint16_t l;
                std::memcpy(&l, b + 2, 2);
                if (l == 0) {
                    if (avail < 8) break;
                    uint32_t big;
                    std::memcpy(&big, b + 4, 4);
                    len = 4u * big;
                } else {
                    len = 4u * l;
                }
                if (len < 4) len = 4;
                if (avail < len) break;
                ++packets;
                if (opcodes) ++opcodes[b[0]];
                if (trace) {
                    trace->push_back(b[0]);
                    // GetProperty: the property's atom follows as a mark.
                    if (b[0] == 20 && len >= 12) {
                        uint32_t atom;
                        std::memcpy(&atom, b + 8, 4);
                        trace->push_back(kTracedAtom + static_cast<int>(atom));
                    }
                }
            } else {
                if (avail < 32) break;
                len = 32;
                if (b[0] == 1 || (b[0] & 0x7f) == 35) {
                    uint32_t extra;
                    std::memcpy(&extra, b + 4, 4);
                    len += 4u * extra;
                    if (b[0] == 1) ++packets;
                }
                if (avail < len) break;
                if (events && b[0] != 1) ++events[b[0] & 0x7f];
                if (trace) trace->push_back(b[0] == 1 ? -1 : -(b[0] & 0x7f));
            }
            off += len;
        }
        buf.erase(buf.begin(), buf.begin() + static_cast<long>(off));
    }
};

}  // namespace

XProxy::XProxy(int target, int listen) : target_(target), listen_(listen) {
    path_ = "/tmp/.X11-unix/X" + std::to_string(listen);
    unlink(path_.c_str());
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 16) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        return;
    }
    thread_ = std::thread([this] { Serve(); });
}

XProxy::~XProxy() {
    stop_ = true;
    if (listenFd_ >= 0) shutdown(listenFd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) close(listenFd_);
    unlink(path_.c_str());
}

void XProxy::Serve() {
    // Every connection is forwarded; only the first one (the window manager,
    // which connects before anything else) is counted.
    std::vector<std::thread> conns;
    int index = 0;
    while (!stop_) {
        pollfd lp = {listenFd_, POLLIN, 0};
        if (poll(&lp, 1, 200) <= 0) continue;
        int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) break;
        int server = ConnectUnix("/tmp/.X11-unix/X" + std::to_string(target_));
        if (server < 0) {
            close(client);
            continue;
        }
        bool counted = index++ == 0;
        conns.emplace_back([this, client, server, counted] {
            Pump(client, server, counted);
            close(client);
            close(server);
        });
    }
    for (auto& t : conns) t.join();
}

void XProxy::Pump(int client, int server, bool counted) {
    // One thread per direction: a blocking write towards one side can then
    // never keep the other direction from being read (a client writing a
    // large image while the server writes events to it would otherwise
    // stall both).
    std::atomic<bool> waiting{false};
    auto forward = [&](int from, int to, bool clientSide) {
        Stream s;
        s.clientSide = clientSide;
        if (counted) {
            if (clientSide)
                s.opcodes = opcodes_;
            else
                s.events = events_;
        }
        uint8_t buf[65536];
        pollfd p = {from, POLLIN, 0};
        while (!stop_) {
            int r = poll(&p, 1, 200);
            if (r < 0) break;
            if (r == 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // Descriptors passed along (MIT-SHM 1.2 hands the server its
            // segments this way) go on with the bytes they came with.
            alignas(cmsghdr) char control[CMSG_SPACE(16 * sizeof(int))];
            iovec iov = {buf, sizeof buf};
            msghdr m{};
            m.msg_iov = &iov;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            ssize_t n = recvmsg(from, &m, MSG_CMSG_CLOEXEC);
            if (n <= 0) break;
            std::vector<int> fds;
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
                if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
                const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                const int* p = reinterpret_cast<const int*>(CMSG_DATA(c));
                fds.insert(fds.end(), p, p + count);
            }
            long before = s.packets;
            if (counted && tracing_) {
                std::lock_guard<std::mutex> lock(traceMutex_);
                s.trace = &trace_;
                s.Feed(buf, static_cast<size_t>(n));
                s.trace = nullptr;
                trace_.push_back(clientSide ? kTracedRead : -kTracedRead);
            } else {
                s.Feed(buf, static_cast<size_t>(n));
            }
            if (counted && clientSide) {
                requests_ += s.packets - before;
                if (s.packets > before) waiting = true;
            }
            // Replies that answer one burst of requests are one round trip.
            if (counted && !clientSide && s.packets > before && waiting.exchange(false)) ++replies_;
            size_t sent = 0;
            if (!fds.empty()) {
                alignas(cmsghdr) char out[CMSG_SPACE(16 * sizeof(int))];
                iovec oiov = {buf, static_cast<size_t>(n)};
                msghdr om{};
                om.msg_iov = &oiov;
                om.msg_iovlen = 1;
                om.msg_control = out;
                om.msg_controllen = CMSG_SPACE(fds.size() * sizeof(int));
                cmsghdr* c = CMSG_FIRSTHDR(&om);
                c->cmsg_level = SOL_SOCKET;
                c->cmsg_type = SCM_RIGHTS;
                c->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
                std::memcpy(CMSG_DATA(c), fds.data(), fds.size() * sizeof(int));
                ssize_t w = sendmsg(to, &om, MSG_NOSIGNAL);
                for (int fd : fds) close(fd);
                if (w <= 0) break;
                sent = static_cast<size_t>(w);
            }
            if (!WriteAll(to, buf + sent, static_cast<size_t>(n) - sent)) break;
        }
        // The other direction ends too.
        shutdown(client, SHUT_RDWR);
        shutdown(server, SHUT_RDWR);
    };
    std::thread down([&] { forward(server, client, false); });
    forward(client, server, true);
    down.join();
}
