/*
 * Runs a scripted HTTP or HTTPS server on a thread of its own, and holds a loopback port on which
 * connections are refused. The constructor prepares the TLS context, the socket and a wake pipe
 * before it starts the thread, which then takes connections one after another. For each one the
 * request head is read and parsed, recorded in exchange for the next scripted reply, and answered
 * with that reply turned into bytes. A mutex guards the replies, the position in them and the
 * recorded requests, which the test and the thread share. The destructor wakes the thread through
 * the pipe and joins it before releasing what it uses.
 */
#include "httpstub.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stub {

namespace {

// Port 0 lets the system choose a free port, and getsockname reads back which one it was. The
// socket is bound but not yet listening, which is the state the refusing class needs. On failure
// the result is -1 and port is left alone.
int bindloopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

// Other codes get a placeholder phrase, so 503 goes out as "503 Status".
const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

bool sendall(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from done. MSG_NOSIGNAL makes
        // a connection closed by the client an error result, where SIGPIPE would end the test
        // process.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The request line and headers of a request head.
request parsehead(const std::string& head) {
    // The head must contain a complete request line ending in CRLF; callers make sure of it with
    // headcomplete. "GET /a?b=1 HTTP/1.1" gives target "/a?b=1", path "/a" and query "b=1".
    request req;
    size_t end = head.find("\r\n");
    const std::string line = head.substr(0, end);
    const size_t sp1 = line.find(' ');
    const size_t sp2 = line.rfind(' ');
    req.method = line.substr(0, sp1);
    // With fewer than two spaces the target stays empty, and so do path and query.
    if (sp1 != std::string::npos && sp2 > sp1) req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const size_t q = req.target.find('?');
    req.path = req.target.substr(0, q);
    if (q != std::string::npos) req.query = req.target.substr(q + 1);
    size_t pos = end + 2;
    while (pos < head.size()) {
        end = head.find("\r\n", pos);
        // A CRLF right at pos is the blank line that ends the headers.
        if (end == pos || end == std::string::npos) break;
        std::string h = head.substr(pos, end - pos);
        const size_t colon = h.find(':');
        // Header names are compared without regard to case. Should the header occur twice, the
        // last value stays.
        if (colon != std::string::npos && lower(h.substr(0, colon)) == "user-agent") {
            size_t v = colon + 1;
            while (v < h.size() && h[v] == ' ') ++v;
            req.agent = h.substr(v);
        }
        // The line is moved away here, so the agent has to be copied out of it first. It is stored
        // with its case and spacing as received.
        req.headers.push_back(std::move(h));
        pos = end + 2;
    }
    return req;
}

// The bytes of a reply as sent, cut where the reply says.
std::string response(const reply& r) {
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
    out += "Connection: close\r\nContent-Type: text/plain\r\n";
    for (const std::string& h : r.headers) out += h + "\r\n";
    // Chunked wins over nolength, and a chunked reply carries no Content-Length.
    if (r.chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else if (!r.nolength)
        out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    out += "\r\n";

    std::string body;
    if (r.chunked) {
        // A body of 10 bytes becomes a chunk of 7 and one of 3, each with its size in hex before
        // it, then the zero chunk that ends the body. An empty body is the zero chunk alone.
        for (size_t i = 0; i < r.body.size(); i += 7) {
            const std::string piece = r.body.substr(i, 7);
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            body += size + piece + "\r\n";
        }
        body += "0\r\n\r\n";
    } else {
        body = r.body;
    }
    // The cut comes after Content-Length was written, so "hello" cut after 2 announces 5 bytes and
    // sends "he". For a chunked reply the count includes the size lines and line ends. A limit at
    // or beyond the end changes nothing.
    if (r.closeafter >= 0 && size_t(r.closeafter) < body.size()) body.resize(size_t(r.closeafter));
    return out + body;
}

bool headcomplete(const std::string& head) { return head.find("\r\n\r\n") != std::string::npos; }

// A TLS context with a fresh key and a certificate for 127.0.0.1 signed by
// that key itself.  None when OpenSSL cannot make one.
SSL_CTX* selfsignedcontext() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    SSL_CTX* ctx = nullptr;
    if (key && cert) {
        // Version numbers start at zero, so 2 means X.509 version 3, which the extension below
        // requires.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from a minute ago, which absorbs a small clock difference, until an hour from now.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        // The right address, so that only the missing trust fails.
        if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1")) {
            // X509_add_ext stores a copy, so the extension made here is still ours to free.
            X509_add_ext(cert, san, -1);
            X509_EXTENSION_free(san);
        }
        // Signing comes last because the signature covers all the fields set above.
        if (X509_sign(cert, key, EVP_sha256()) > 0) {
            ctx = SSL_CTX_new(TLS_server_method());
            if (ctx && (SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1)) {
                SSL_CTX_free(ctx);
                ctx = nullptr;
            }
        }
    }
    // The context holds its own references to both, so they are released here on success too.
    // These calls accept null, which covers a failed creation.
    X509_free(cert);
    EVP_PKEY_free(key);
    return ctx;
}

}  // namespace

bool request::hasheader(const std::string& line) const {
    // The whole line must match exactly, case and spacing included: "accept: x" does not find
    // "Accept: x".
    return std::find(headers.begin(), headers.end(), line) != headers.end();
}

server::server(scheme kind) {
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // On a failure here or below the object still exists but has no thread, and the reason goes to
    // stderr.
    if (kind == scheme::https && !(tls_ = selfsignedcontext())) {
        std::fprintf(stderr, "stub server: no TLS context\n");
        return;
    }
    listenfd_ = bindloopback(port_);
    // Up to about 8 clients can wait in the queue while another is being served.
    if (listenfd_ < 0 || ::listen(listenfd_, 8) != 0 || ::pipe2(wakefd_, O_CLOEXEC) != 0) {
        std::perror("stub server");
        return;
    }
    // Started last: the thread uses the descriptors and the TLS context without a lock, so they
    // must be final by now.
    thread_ = std::thread([this] { run(); });
}

server::~server() {
    // The byte is never read out, so the pipe stays readable and each later poll on it sees the
    // stop as well. Descriptors and context are released only after the join, because the thread
    // may be using them until then.
    if (wakefd_[1] >= 0) {
        char c = 1;
        ssize_t n = ::write(wakefd_[1], &c, 1);
        (void)n;
    }
    if (thread_.joinable()) thread_.join();
    for (int fd : {listenfd_, wakefd_[0], wakefd_[1]})
        if (fd >= 0) ::close(fd);
    SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::string server::url(const std::string& path) const {
    // The context pointer also tells which scheme the server speaks.
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

void server::push(reply r) {
    std::lock_guard<std::mutex> lock(mu_);
    replies_.push_back(std::move(r));
}

std::vector<request> server::requests() const {
    // The caller gets a copy made under the lock, so it can look through it while the thread
    // records more.
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
}

size_t server::count() const {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_.size();
}

bool server::waitstop(int ms) {
    pollfd p{wakefd_[0], POLLIN, 0};
    // A timeout gives 0 and so false; a readable pipe means the server is stopping.
    return ::poll(&p, 1, ms) > 0;
}

void server::run() {
    for (;;) {
        pollfd p[2] = {{wakefd_[0], POLLIN, 0}, {listenfd_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        // The pipe is looked at first, so a stop wins over a connection that is already waiting.
        if (p[0].revents) return;
        if (!(p[1].revents & POLLIN)) continue;
        // This loop closes the accepted socket after serving it, so serve and servetls may return
        // at any point without closing it.
        int fd = ::accept4(listenfd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (tls_)
            servetls(fd);
        else
            serve(fd);
        ::close(fd);
    }
}

reply server::take(const request& req) {
    std::lock_guard<std::mutex> lock(mu_);
    // Recorded before anything is sent, so a client that has its answer can count on the request
    // being listed.
    requests_.push_back(req);
    // Replies stay in the vector and only next_ advances. The 404 below does not move it, so a
    // reply pushed later still goes to the next request.
    if (next_ < replies_.size()) return replies_[next_++];
    reply r;
    r.status = 404;
    r.body = "no reply scripted";
    return r;
}

void server::serve(int fd) {
    // The request head, up to the blank line.
    std::string head;
    while (!headcomplete(head)) {
        if (head.size() > 65536) return;
        pollfd p[2] = {{wakefd_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        // The 10 seconds apply to each wait and not to the whole head. A timeout or a stop drops
        // the connection with no request recorded and no reply used up.
        if (::poll(p, 2, 10000) <= 0 || p[0].revents) return;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        head.append(buf, size_t(n));
        // Not HTTP (a TLS handshake, say): hang up at once.
        if (head[0] < 'A' || head[0] > 'Z') return;
    }
    const reply r = take(parsehead(head));
    // The request is already recorded during this wait, so a test can see it arrive before the
    // answer. A stop here ends the connection with nothing sent.
    if (r.delayms > 0 && waitstop(r.delayms)) return;
    sendall(fd, response(r));
    ::shutdown(fd, SHUT_WR);
}

void server::servetls(int fd) {
    // Blocking reads with a bound: a client that stops talking cannot hold
    // the server for long.
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
    if (!ssl) return;
    SSL_set_fd(ssl, fd);
    // If the handshake fails, as with a client that rejects the certificate, no request is
    // recorded and the scripted reply stays for the next one.
    if (SSL_accept(ssl) == 1) {
        std::string head;
        char buf[4096];
        int n = 0;
        // Completeness is tested before SSL_read, so no further read can block once the blank line
        // has arrived.
        while (!headcomplete(head) && head.size() <= 65536 && (n = SSL_read(ssl, buf, sizeof buf)) > 0)
            head.append(buf, size_t(n));
        if (headcomplete(head)) {
            const std::string out = response(take(parsehead(head)));
            SSL_write(ssl, out.data(), int(out.size()));
            SSL_shutdown(ssl);
        }
    }
    // This also frees the wrapper SSL_set_fd made around the socket, but leaves the socket open
    // for run to close.
    SSL_free(ssl);
}

refusing::refusing() { fd_ = bindloopback(port_); }

refusing::~refusing() {
    if (fd_ >= 0) ::close(fd_);
}

std::string refusing::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace stub
