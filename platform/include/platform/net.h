// One HTTP GET at a time, driven from the caller's loop (the loop thread,
// no threads of our own): start a request, poll it between the caller's
// other work until it is finished, or abort it.
//
// The rules every request follows:
// - only http:// and https:// addresses, for redirects too; at most 5
//   redirects are followed;
// - TLS certificates and host names are always verified;
// - a connect timeout and a total timeout, both in milliseconds;
// - the reply body is capped (1 KiB unless the request says otherwise): a
//   longer body ends the request as `httpoutcome::toolarge`, never as a cut
//   body;
// - "Cache-Control: no-cache" and "Pragma: no-cache" are sent, so that no
//   cache on the way answers in the server's place;
// - proxies come from the environment (http_proxy, https_proxy, no_proxy
//   and their kin), as libcurl reads them.
//
// The same code runs with SDL and headless: tests talk to a server of their
// own on 127.0.0.1.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include "platform/api.h"

namespace plat {

struct httprequest {
    std::string url;        // http:// or https://
    std::string useragent;  // sent as given (bytes, CP932 allowed); empty sends none
    long connecttimeoutms = 5000;
    long timeoutms = 15000;   // the whole request, redirects included
    size_t maxbody = 1024;    // bytes; a longer body is an error
};

enum class httpoutcome {
    none,       // not started
    running,    // started, not finished yet
    complete,   // a reply came: see status and body (any status, 2xx or not)
    refused,    // the address is not http or https (or a redirect led to another scheme)
    transport,  // no reply: name lookup, connection, TLS, a reply cut short, too many redirects
    timeout,    // the connect or the total timeout passed
    toolarge,   // the body was longer than maxbody
    aborted,    // abort() was called
};

struct httpreply {
    httpoutcome outcome = httpoutcome::none;
    long status = 0;     // the final reply's HTTP status (complete only)
    std::string body;    // the final reply's body (complete only), at most maxbody bytes
    std::string error;   // a short description for logs when the request failed
};

class PLAT_API http {
public:
    http();
    ~http();  // aborts a running request
    http(const http&) = delete;
    http& operator=(const http&) = delete;

    // Starts a request, ending any running one first (as an abort).  1 when
    // it runs; 0 when it could not be started, and reply() then says why
    // (an address other than http or https is `refused`).
    int start(const httprequest& request);
    // Moves the request on.  Waits at most waitms milliseconds for network
    // activity (0: never blocks).  Returns 1 while the request still runs,
    // 0 once it is finished (or was never started).
    int poll(int waitms = 0);
    // Ends a running request at once; its outcome becomes `aborted`.
    void abort();
    bool running() const;
    // The outcome so far; final once running() is false.
    const httpreply& reply() const;

    struct impl;

private:
    impl* p_;
};

// Whether an address is one that start() takes: "http://" or "https://"
// (letters in any case) followed by something.
PLAT_API bool ishttpurl(std::string_view url);

}  // namespace plat
