// HTTP GET on libcurl's multi interface, so that the caller's loop keeps
// running (and can abort) while a request is under way.
#include "platform/net.h"

#include <curl/curl.h>
#include <strings.h>

#include <mutex>

namespace plat {

namespace {

// Runs libcurl's process-wide setup once, however many objects are constructed and from whichever
// thread; call_once makes later callers wait until the first has finished.
void globalinit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool ishttpurl(std::string_view url) {
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
        if (url.size() > scheme.size() && strncasecmp(url.data(), scheme.data(), scheme.size()) == 0) return true;
    return false;
}

// State of one request at a time. A non-null easy handle is what marks a request as under way;
// running(), poll() and abort() all test it.
struct http::impl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    httpreply reply;
    size_t maxbody = 0;
    bool overflow = false;
    std::string url;
    std::string agent;
    char errbuf[CURL_ERROR_SIZE] = {};

    static size_t onbody(char* data, size_t size, size_t count, void* user) {
        impl* self = static_cast<impl*>(user);
        const size_t n = size * count;
        // The body never grows past maxbody, so the subtraction cannot wrap. With maxbody 10 and 8
        // bytes held, a chunk of 2 fits and a chunk of 3 is refused whole.
        if (n > self->maxbody - self->reply.body.size()) {
            // Refusing the bytes ends the transfer: a reply that does not
            // fit is an error, never a shortened body.
            self->overflow = true;
            return 0;
        }
        self->reply.body.append(data, n);
        return n;
    }

    // The easy handle leaves the multi handle before it is cleaned up, and the header list goes
    // last because libcurl uses the caller's list rather than a copy. Calling this again does
    // nothing.
    void release() {
        if (easy) {
            if (multi) curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        if (headers) {
            curl_slist_free_all(headers);
            headers = nullptr;
        }
    }

    // Turns libcurl's result into the reply, then frees the request. Any HTTP status counts as
    // complete, a 404 included; the other outcomes mean that no whole reply arrived.
    void finish(CURLcode code) {
        httpreply& r = reply;
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            r.outcome = httpoutcome::complete;
            r.status = status;
        } else {
            r.body.clear();
            r.status = 0;
            // Tested before the code, because libcurl reports a refused chunk only as a general
            // write error.
            if (overflow)
                r.outcome = httpoutcome::toolarge;
            else if (code == CURLE_OPERATION_TIMEDOUT)
                r.outcome = httpoutcome::timeout;
            else if (code == CURLE_UNSUPPORTED_PROTOCOL)
                r.outcome = httpoutcome::refused;
            else
                r.outcome = httpoutcome::transport;
            if (overflow)
                r.error = "reply body longer than " + std::to_string(maxbody) + " bytes";
            else
                r.error = errbuf[0] ? errbuf : curl_easy_strerror(code);
        }
        // Comes last, since the response code is read from the easy handle.
        release();
    }

    // Runs what is ready and collects a finished transfer.
    void perform() {
        int still = 0;
        CURLMcode mc = curl_multi_perform(multi, &still);
        if (mc != CURLM_OK) {
            reply.outcome = httpoutcome::transport;
            reply.error = curl_multi_strerror(mc);
            reply.body.clear();
            release();
            return;
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                finish(msg->data.result);
                // The handle is gone after finish(), and the message with it, so the loop must not
                // go on.
                return;
            }
        }
    }
};

http::http() : p_(new impl) {
    globalinit();
    p_->multi = curl_multi_init();
}

http::~http() {
    p_->release();
    if (p_->multi) curl_multi_cleanup(p_->multi);
    delete p_;
}

// Returns 1 once the request is handed to libcurl, even if the first perform() already ended it;
// on 0 the reply holds the reason.
int http::start(const httprequest& request) {
    // Ends a request still under way; the reply it marks as aborted is then replaced by a fresh
    // one.
    abort();
    impl& s = *p_;
    s.reply = httpreply{};
    s.overflow = false;
    s.errbuf[0] = 0;
    s.maxbody = request.maxbody;
    if (!ishttpurl(request.url)) {
        s.reply.outcome = httpoutcome::refused;
        s.reply.error = "not an http or https address";
        return 0;
    }
    if (!s.multi) s.multi = curl_multi_init();
    s.easy = s.multi ? curl_easy_init() : nullptr;
    if (!s.easy) {
        s.reply.outcome = httpoutcome::transport;
        s.reply.error = "cannot set up a request";
        return 0;
    }
    s.url = request.url;
    s.agent = request.useragent;
    s.headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    if (s.headers) s.headers = curl_slist_append(s.headers, "Pragma: no-cache");

    CURL* e = s.easy;
    curl_easy_setopt(e, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // The address check above sees only the first URL; this holds redirects to the same two
    // schemes.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    // Zero would mean libcurl's default here and no limit at all for the total time below, so
    // values of zero or less become 1 ms.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, request.connecttimeoutms > 0 ? request.connecttimeoutms : 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, request.timeoutms > 0 ? request.timeoutms : 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    if (s.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headers);
    if (!s.agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, s.agent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &impl::onbody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s.errbuf);

    if (curl_multi_add_handle(s.multi, e) != CURLM_OK) {
        s.release();
        s.reply.outcome = httpoutcome::transport;
        s.reply.error = "cannot start the request";
        return 0;
    }
    // Set before perform(), which may already store the final outcome.
    s.reply.outcome = httpoutcome::running;
    s.perform();
    return 1;
}

int http::poll(int waitms) {
    impl& s = *p_;
    if (!s.easy) return 0;
    s.perform();
    // Waits only if the first pass left the request unfinished; the wait ends early on socket
    // activity, and the second pass handles what arrived.
    if (s.easy && waitms > 0) {
        curl_multi_poll(s.multi, nullptr, 0, waitms, nullptr);
        s.perform();
    }
    return s.easy ? 1 : 0;
}

void http::abort() {
    impl& s = *p_;
    // With nothing under way, the reply of a finished request stays as it is.
    if (!s.easy) return;
    s.release();
    s.reply.outcome = httpoutcome::aborted;
    s.reply.status = 0;
    s.reply.body.clear();
    s.reply.error = "aborted";
}

bool http::running() const { return p_->easy != nullptr; }

// Refers to the object's own reply, which the next start() overwrites.
const httpreply& http::reply() const { return p_->reply; }

}  // namespace plat
