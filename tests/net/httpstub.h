// A small HTTP server for tests on 127.0.0.1: a thread with a listening
// socket on an ephemeral port that answers each request with the next
// scripted reply and records what it was asked.
//
// One connection at a time, one request per connection (every reply closes
// the connection).  Replies are taken in order; when none is left the
// server answers 404.  A reply can wait before it is sent (a stop of the
// server cuts the wait short), be sent chunked, be cut off after some body
// bytes by closing the connection, or redirect.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace stub {

struct reply {
    int status = 200;
    std::string body;
    std::vector<std::string> headers;  // extra header lines, "Name: value"
    int delayms = 0;           // wait before anything is sent
    bool chunked = false;      // Transfer-Encoding: chunked (in chunks of at most 7 bytes)
    long closeafter = -1;      // >= 0: close after that many body bytes (Content-Length says the whole)
    bool nolength = false;     // no Content-Length (the close ends the body)

    static reply ok(std::string body) {
        reply r;
        r.body = std::move(body);
        return r;
    }
    // Variations of a reply, for tables of cases:
    // stub::reply::ok("12").code(500).inchunks().cutafter(1).unsized().after(1000).
    reply code(int s) const { return with([s](reply& r) { r.status = s; }); }
    reply inchunks() const { return with([](reply& r) { r.chunked = true; }); }
    reply cutafter(long bytes) const { return with([bytes](reply& r) { r.closeafter = bytes; }); }
    reply unsized() const { return with([](reply& r) { r.nolength = true; }); }
    reply after(int ms) const { return with([ms](reply& r) { r.delayms = ms; }); }
    template <class F>
    reply with(F change) const {
        reply r = *this;
        change(r);
        return r;
    }
    static reply redirect(std::string location, int status = 302) {
        reply r;
        r.status = status;
        r.headers.push_back("Location: " + location);
        return r;
    }
};

struct request {
    std::string method;
    std::string target;  // as on the request line: path and query
    std::string path;    // before '?'
    std::string query;   // after the first '?' (empty when there is none)
    std::string agent;   // the User-Agent header's value (empty when none)
    std::vector<std::string> headers;  // every header line as received
    bool hasheader(const std::string& line) const;
};

// https: the server speaks TLS with a certificate for 127.0.0.1 made up
// at start and signed by itself, which no client that verifies trusts.
enum class scheme { http, https };

class server {
public:
    // Listening once constructed.  Also sets no_proxy for 127.0.0.1, so a
    // proxy named in the environment never stands between test and stub.
    explicit server(scheme kind = scheme::http);
    ~server();  // stops the thread, cutting any wait short
    server(const server&) = delete;
    server& operator=(const server&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (or https) followed by path.
    std::string url(const std::string& path = "/") const;

    void push(reply r);
    // The requests answered or being answered so far, oldest first.
    std::vector<request> requests() const;
    size_t count() const;

private:
    void run();
    void serve(int fd);
    void servetls(int fd);
    bool waitstop(int ms);  // true when stopping
    reply take(const request& req);  // records the request, gives its reply

    void* tls_ = nullptr;  // the TLS context (https only)
    int listenfd_ = -1;
    int wakefd_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mu_;
    std::vector<reply> replies_;
    size_t next_ = 0;
    std::vector<request> requests_;
    std::thread thread_;
};

// An address on 127.0.0.1 where nothing listens: a bound socket that never
// listens, so a connection is refused at once and no one else takes the
// port meanwhile.
class refusing {
public:
    refusing();
    ~refusing();
    refusing(const refusing&) = delete;
    refusing& operator=(const refusing&) = delete;
    std::string url(const std::string& path = "/") const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace stub
