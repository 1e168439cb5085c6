/*
 * An acceptor thread takes connections and gives each a thread of its own, which reads one
 * request, looks its path up in the routes, answers and closes. Test and connection threads share
 * the routes, hit counts and open descriptors under one mutex, and a reply is copied out so that
 * sending happens without the lock. A route has to be set before its request arrives, or the
 * client gets a 404. On destruction the stop flag and socket shutdowns release blocked threads,
 * which are then joined.
 */
#pragma once
// A small HTTP/1.1 server on the loopback interface for download tests: each
// path answers as told (a body, an error status, a redirect, silence, or a body
// that never ends). It listens on a free port of 127.0.0.1 and stops, closing
// every connection, when it goes out of scope.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace th::test {

class HttpTestServer {
public:
    // `stall` is checked first and overrides the other fields. `endless` ignores `body`. A
    // redirect needs a 3xx `status` as well as `location`, which only adds the header.
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain";
        std::string location;  // sent as Location (a redirect)
        bool stall = false;    // reads the request and never answers
        bool endless = false;  // headers, then body bytes until the client hangs up
    };

    HttpTestServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listen_ < 0) throw std::runtime_error("socket");
        int on = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
        a.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0)
            throw std::runtime_error("bind");
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, when the port is known and the members declared after `acceptor_`, which
        // the loop uses, exist.
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~HttpTestServer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set under the mutex so that no connection slips by: either its descriptor is already
            // in `open_` and is shut down here, or AcceptLoop sees the flag and closes it.
            stop_ = true;
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        }
        wake_.notify_all();
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        // The acceptor is joined first because it alone adds to `connections_`; after that the
        // list can be walked without the lock. The lock must be free by now, since finishing
        // connections take it.
        acceptor_.join();
        for (std::thread& t : connections_) t.join();
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    void Route(const std::string& path, Reply reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = std::move(reply);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // How often `path` was asked for.
    int Requests(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A path never asked for is inserted with 0. Requests answered with 404 count too.
        return hits_[path];
    }

private:
    void AcceptLoop() {
        for (;;) {
            int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            std::lock_guard<std::mutex> lock(mutex_);
            if (fd < 0 || stop_) {
                if (fd >= 0) ::close(fd);
                return;
            }
            open_.push_back(fd);
            connections_.emplace_back([this, fd] { Serve(fd); });
        }
    }

    void Serve(int fd) {
        // A client that sends nothing for two seconds ends the read loop instead of holding the
        // thread.
        timeval tv{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string request;
        char buf[2048];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        std::string path;
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so two characters from 4 give "/a". A
        // query string stays part of the path.
        if (size_t sp = request.find(' '); sp != std::string::npos)
            path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[path];
            auto it = routes_.find(path);
            if (it != routes_.end())
                reply = it->second;
            else
                reply = Reply{404, "not found"};
        }
        if (reply.stall) {
            std::unique_lock<std::mutex> lock(mutex_);
            // Ends after 30 seconds or as soon as the server stops; the connection then closes
            // without a byte sent.
            wake_.wait_for(lock, std::chrono::seconds(30), [this] { return stop_.load(); });
        } else {
            std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Type: " + reply.contentType +
                               "\r\nConnection: close\r\n";
            if (!reply.location.empty()) head += "Location: " + reply.location + "\r\n";
            if (!reply.endless) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
            head += "\r\n";
            if (Send(fd, head) && !reply.endless) Send(fd, reply.body);
            std::string chunk(16384, 'x');
            while (reply.endless && !stop_ && Send(fd, chunk)) {
            }
        }
        // Unlisting and closing share one lock, so the destructor never shuts down a descriptor
        // number that was closed and reused.
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = open_.begin(); it != open_.end(); ++it)
            if (*it == fd) {
                open_.erase(it);
                break;
            }
        ::close(fd);
    }

    static bool Send(int fd, const std::string& data) {
        size_t off = 0;
        while (off < data.size()) {
            // send may take only part of the data, hence the offset. With MSG_NOSIGNAL a client
            // that hung up gives an error here instead of a SIGPIPE that would end the test
            // process.
            ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }

    int listen_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Atomic because the endless-body loop reads it without the mutex.
    std::atomic<bool> stop_{false};
    std::vector<int> open_;
    std::map<std::string, Reply> routes_;
    std::map<std::string, int> hits_;
};

}  // namespace th::test
