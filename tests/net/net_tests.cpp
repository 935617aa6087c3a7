// The HTTP group against the stub server: real libcurl on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "httpstub.h"
#include "platform/net.h"

namespace {

using plat::httpoutcome;

// Runs a request to its end.  The guard only keeps a broken build from
// hanging the suite; every request here ends through its own timeouts.
plat::httpreply fetch(const std::string& url, long timeoutms = 5000, std::string agent = "tester/1") {
    // The request object lives only for this call. Returning the reply by value leaves the caller
    // with its own copy once h is gone.
    plat::http h;
    plat::httprequest req;
    req.url = url;
    req.useragent = std::move(agent);
    req.connecttimeoutms = 2000;
    req.timeoutms = timeoutms;
    // A request turned down by start has nothing to poll; its outcome already stands in reply().
    if (!h.start(req)) return h.reply();
    // poll returning 0 means the request has ended. If the 10000 rounds run out first, the
    // running() check below records a failure, but the reply is still returned.
    for (int i = 0; i < 10000 && h.poll(50); ++i) {
    }
    EXPECT_FALSE(h.running());
    return h.reply();
}

TEST(Http, ReplyBodyStatusAndWhatTheServerSaw) {
    stub::server s;
    s.push(stub::reply::ok("12\r\n"));
    // The space after \xeb also ends the hex escape: D and A are hex digits and would otherwise be
    // read as part of it.
    const plat::httpreply r = fetch(s.url("/cgi/score.cgi?&score=5&name=a%20b"), 5000, "\x82\xb1\x82\xeb DASH");
    EXPECT_EQ(r.outcome, httpoutcome::complete);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "12\r\n");
    // An ASSERT, because indexing the first request of an empty list on the next line would be
    // undefined.
    ASSERT_EQ(s.count(), 1u);
    const stub::request q = s.requests()[0];
    EXPECT_EQ(q.method, "GET");
    EXPECT_EQ(q.path, "/cgi/score.cgi");
    // The query is compared as sent: the leading & stays and %20 is not decoded.
    EXPECT_EQ(q.query, "&score=5&name=a%20b");
    EXPECT_EQ(q.agent, "\x82\xb1\x82\xeb DASH");  // bytes as given
    EXPECT_TRUE(q.hasheader("Cache-Control: no-cache"));
    EXPECT_TRUE(q.hasheader("Pragma: no-cache"));
}

// The cap on a body is 1024 bytes. A reply that breaks it, or that ends early, gives no partial
// result: status 0, an empty body and a text in error.
TEST(Http, BodiesWhole) {
    struct Case {
        const char* what;
        stub::reply reply;
        httpoutcome outcome;
        long status;
        std::string body;
    };
    const std::string full(1024, '7');
    const std::string over(1025, '7');
    // Chunked and unsized replies announce no total length, so for them the cap can only be
    // applied while the bytes arrive. The two cut replies end before their announced end, 3 bytes
    // into a body of 9 for instance, which makes them transport errors. An unsized reply has no
    // other end than the close, so there the close means complete.
    const Case cases[] = {
        {"chunked", stub::reply::ok("a reply in several chunks").inchunks(), httpoutcome::complete, 200, "a reply in several chunks"},
        {"empty", stub::reply::ok(""), httpoutcome::complete, 200, ""},
        {"server error keeps its status", stub::reply::ok("error").code(500), httpoutcome::complete, 500, "error"},
        {"exactly the cap", stub::reply::ok(full), httpoutcome::complete, 200, full},
        {"one byte over the cap", stub::reply::ok(over), httpoutcome::toolarge, 0, ""},
        {"chunked over the cap", stub::reply::ok(std::string(3000, 'x')).inchunks(), httpoutcome::toolarge, 0, ""},
        {"unsized over the cap", stub::reply::ok(std::string(5000, 'x')).unsized(), httpoutcome::toolarge, 0, ""},
        {"close mid-body", stub::reply::ok("123456789").cutafter(3), httpoutcome::transport, 0, ""},
        {"close mid-chunk", stub::reply::ok("a reply in several chunks").inchunks().cutafter(12), httpoutcome::transport, 0, ""},
        {"unsized ended by the close", stub::reply::ok("42").unsized(), httpoutcome::complete, 200, "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server for each row, so a reply left unsent by one row cannot answer the next.
        stub::server s;
        s.push(c.reply);
        const plat::httpreply r = fetch(s.url("/r"));
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        if (c.outcome != httpoutcome::complete) {
            EXPECT_FALSE(r.error.empty());
        }
    }
}

TEST(Http, RedirectsWithinHttpAreFollowedUpToFive) {
    // With 5 hops, /start and /hop1 to /hop4 are answered by redirects and /hop5 by the body: six
    // requests, the last of them for /hop5.
    for (int hops : {1, 5}) {
        stub::server s;
        for (int i = 0; i < hops; ++i) s.push(stub::reply::redirect("/hop" + std::to_string(i + 1)));
        s.push(stub::reply::ok("3"));
        const plat::httpreply r = fetch(s.url("/start?x=1"));
        EXPECT_EQ(r.outcome, httpoutcome::complete) << hops;
        EXPECT_EQ(r.body, "3");
        ASSERT_EQ(s.count(), size_t(hops + 1));
        EXPECT_EQ(s.requests().back().path, "/hop" + std::to_string(hops));
    }
    // One redirect more than the limit: /start and /hop1 to /hop5 use up all six, and the body
    // queued behind them is never asked for.
    stub::server s;
    for (int i = 0; i < 6; ++i) s.push(stub::reply::redirect("/hop" + std::to_string(i + 1)));
    s.push(stub::reply::ok("3"));
    const plat::httpreply r = fetch(s.url("/start"));
    EXPECT_EQ(r.outcome, httpoutcome::transport);
    EXPECT_EQ(s.count(), 6u);  // the sixth redirect is not followed
}

// An address is checked at two points: in start, before anything is sent, and again when a
// redirect names a new one. Both give refused, not transport.
TEST(Http, OnlyHttpAndHttpsAddressesEvenThroughRedirects) {
    for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "dict://127.0.0.1/"}) {
        SCOPED_TRACE(target);
        stub::server s;
        s.push(stub::reply::redirect(target));
        const plat::httpreply r = fetch(s.url("/"));
        EXPECT_EQ(r.outcome, httpoutcome::refused);
        EXPECT_TRUE(r.body.empty());
        // The one request is the first, permitted one; the refusal came from the target in its
        // reply.
        EXPECT_EQ(s.count(), 1u);
    }
    // Besides other schemes, these lack a scheme or a host, or have a space in front. The calls go
    // straight to start, since fetch would hide its return value.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "127.0.0.1/", "http://", "", " http://x/"}) {
        SCOPED_TRACE(url);
        plat::http h;
        plat::httprequest req;
        req.url = url;
        EXPECT_EQ(h.start(req), 0);
        EXPECT_FALSE(h.running());
        // The outcome is set by start itself, with no poll in between.
        EXPECT_EQ(h.reply().outcome, httpoutcome::refused);
    }
    // The scheme is matched without regard to case.
    EXPECT_TRUE(plat::ishttpurl("HTTP://host/"));
    EXPECT_TRUE(plat::ishttpurl("https://host/"));
}

TEST(Http, ConnectionRefused) {
    stub::refusing nobody;
    const plat::httpreply r = fetch(nobody.url("/"));
    // The same outcome as a body cut short, so only the error text tells the two apart.
    EXPECT_EQ(r.outcome, httpoutcome::transport);
    EXPECT_FALSE(r.error.empty());
}

TEST(Http, HttpsNeverFallsBackToPlainHttp) {
    // The stub speaks plain HTTP: an https request to it fails in the
    // handshake instead of going on in the clear.
    stub::server s;
    s.push(stub::reply::ok("1"));
    // The address is put together by hand because s.url() would give the stub's own http scheme.
    const plat::httpreply r = fetch("https://127.0.0.1:" + std::to_string(s.port()) + "/");
    EXPECT_EQ(r.outcome, httpoutcome::transport);
}

TEST(Http, CertificatesAreVerified) {
    // A server whose certificate no authority signed: the handshake fails
    // and the request never reaches it.
    stub::server s(stub::scheme::https);
    s.push(stub::reply::ok("1"));
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    ASSERT_EQ(s.url("/").rfind("https://", 0), 0u);
    const plat::httpreply r = fetch(s.url("/"));
    EXPECT_EQ(r.outcome, httpoutcome::transport);
    // Any failed connection ends as transport; the word in the error text shows that the
    // certificate was the cause.
    EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
    EXPECT_EQ(s.count(), 0u);
}

TEST(Http, TotalTimeout) {
    stub::server s;
    s.push(stub::reply::ok("1").after(30000));  // cut short when the server stops
    // The limit of 1000 is far below the reply's delay of 30000, so the total timeout must be what
    // ends the request.
    const plat::httpreply r = fetch(s.url("/"), 1000);
    EXPECT_EQ(r.outcome, httpoutcome::timeout);
    // The request did arrive, so the time ran out waiting for the reply and not while connecting.
    EXPECT_EQ(s.count(), 1u);
}

TEST(Http, AbortEndsARunningRequestAndAnotherCanStart) {
    stub::server s;
    s.push(stub::reply::ok("1").after(30000));
    s.push(stub::reply::ok("2"));
    plat::http h;
    plat::httprequest req;
    req.url = s.url("/slow");
    ASSERT_EQ(h.start(req), 1);
    EXPECT_TRUE(h.running());
    EXPECT_EQ(h.reply().outcome, httpoutcome::running);
    // The transfer advances inside poll, so keep polling until the server has seen the request;
    // the abort then meets one that is under way. The loop also stops if the request ends by
    // itself.
    while (s.count() == 0 && h.poll(20)) {
    }
    h.abort();
    EXPECT_FALSE(h.running());
    EXPECT_EQ(h.reply().outcome, httpoutcome::aborted);
    // Polling after an abort reports nothing running and leaves the outcome at aborted, so the
    // same object can be started again.
    EXPECT_EQ(h.poll(0), 0);
    // The server is still waiting out the first reply's delay; the next
    // request waits for it, so only check that it starts cleanly.
    req.url = s.url("/again");
    EXPECT_EQ(h.start(req), 1);
    EXPECT_TRUE(h.running());
    // Aborting here spares the test the rest of the first reply's delay.
    h.abort();
    EXPECT_EQ(h.reply().outcome, httpoutcome::aborted);
}

TEST(Http, ProxyFromTheEnvironment) {
    // The stub stands in for a proxy: the request for another host goes to
    // it, with the whole address on the request line.
    stub::server proxy;
    proxy.push(stub::reply::ok("5"));
    ::setenv("http_proxy", proxy.url("").c_str(), 1);
    // Names under .invalid never resolve, so a complete reply can only have come through the
    // proxy. The variable is cleared right afterwards because it belongs to the whole process and
    // would redirect later tests too.
    const plat::httpreply r = fetch("http://ranking.invalid/x.cgi?&score=1");
    ::unsetenv("http_proxy");
    EXPECT_EQ(r.outcome, httpoutcome::complete);
    EXPECT_EQ(r.body, "5");
    ASSERT_EQ(proxy.count(), 1u);
    // A direct request would carry only the path and query here.
    EXPECT_EQ(proxy.requests()[0].target, "http://ranking.invalid/x.cgi?&score=1");
    EXPECT_TRUE(proxy.requests()[0].hasheader("Pragma: no-cache"));
}

TEST(Http, NothingStarted) {
    plat::http h;
    EXPECT_FALSE(h.running());
    EXPECT_EQ(h.poll(0), 0);
    EXPECT_EQ(h.reply().outcome, httpoutcome::none);
    // With no request to end, abort leaves the outcome at none instead of turning it into aborted.
    h.abort();
    EXPECT_EQ(h.reply().outcome, httpoutcome::none);
}

}  // namespace
