// The download service against a server on the loopback interface: results
// arrive on the main thread in a later frame, and every way a server can
// misbehave ends in a clear result with nothing left running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "engine/app/Http.hpp"
#include "engine/loop/Time.hpp"
#include "support/HttpTestServer.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::HttpTestServer;
using th::test::TestWorld;

namespace {

// An empty list counts as done, so callers must have filled it first.
bool allDone(const std::vector<std::shared_ptr<Download>>& ds) {
    for (const auto& d : ds)
        if (!d->isDone()) return false;
    return true;
}

// A port with nobody listening on it.
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which asks the system to pick a free one. getsockname then reads which
    // one it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The socket was bound but never listened, and it is closed by now, so a connection to this
    // port is refused. The port is kept in network byte order and has to be converted.
    return ntohs(a.sin_port);
}

}  // namespace

TEST(Http, DeliversOnTheMainThreadInALaterFrame) {
    TestWorld w;
    HttpTestServer server;
    server.Route("/hello", {200, "hi"});
    w.Step();
    int startFrame = Time::frameCount();
    std::thread::id caller;
    int deliveredFrame = -1;
    auto d = Http::Get(server.Url("/hello"));
    // The callback can be set after the request has started, because results are handed over only
    // during a later step.
    d->onDone = [&](const Download& done) {
        caller = std::this_thread::get_id();
        deliveredFrame = Time::frameCount();
        EXPECT_EQ(done.data(), "hi");
    };
    // However long the worker has had, nothing is handed over between frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The local server has had 300 ms to answer, so a result that were delivered from the worker
    // would already show here.
    EXPECT_FALSE(d->isDone());
    EXPECT_EQ(d->status(), DownloadStatus::Pending);
    w.Step();
    ASSERT_TRUE(d->isDone());
    EXPECT_EQ(d->status(), DownloadStatus::Done);
    EXPECT_EQ(d->responseCode(), 200);
    EXPECT_EQ(d->data(), "hi");
    EXPECT_EQ(caller, std::this_thread::get_id());
    // The callback ran inside the step, so the frame number it saw must be greater than the one
    // before the request.
    EXPECT_GT(deliveredFrame, startFrame);
    EXPECT_EQ(Http::pendingCount(), 0);
}

TEST(Http, EveryWayAServerMisbehavesEndsInAClearResult) {
    TestWorld w;
    HttpTestServer server;
    // 100 KiB is over the 64 KiB limit set below, while the next body is exactly 65536 bytes and
    // must still pass. Together they fix the limit as inclusive.
    const std::string big(100 * 1024, 'b');
    const std::string atCap(64 * 1024, 'c');
    server.Route("/ok", {200, "list"});
    server.Route("/missing", {404, "no"});
    server.Route("/broken", {500, "oops"});
    server.Route("/stall", {.stall = true});
    server.Route("/endless", {.endless = true});
    server.Route("/big", {200, big});
    server.Route("/at-cap", {200, atCap});
    server.Route("/to-file", {302, "", "text/plain", "file:///etc/passwd"});
    // The test server speaks plain http, so even a redirect to https counts as a change of scheme
    // and is refused before anything is fetched.
    server.Route("/to-https", {302, "", "text/plain", "https://127.0.0.1:1/ok"});
    // The target is a bare path, which has to be resolved against the address of the request.
    server.Route("/to-ok", {301, "", "text/plain", "/ok"});
    server.Route("/loop", {302, "", "text/plain", "/loop"});

    struct Case {
        std::string url;
        DownloadStatus status;
        std::string body;
        std::string error;  // a part of the reason
    } cases[] = {
        {server.Url("/ok"), DownloadStatus::Done, "list", ""},
        {server.Url("/missing"), DownloadStatus::Failed, "", "HTTP 404"},
        {server.Url("/broken"), DownloadStatus::Failed, "", "HTTP 500"},
        {server.Url("/stall"), DownloadStatus::TimedOut, "", ""},
        {server.Url("/endless"), DownloadStatus::TooLarge, "", "65536"},
        {server.Url("/big"), DownloadStatus::TooLarge, "", ""},
        {server.Url("/at-cap"), DownloadStatus::Done, atCap, ""},
        {server.Url("/to-file"), DownloadStatus::Failed, "", "another scheme"},
        {server.Url("/to-https"), DownloadStatus::Failed, "", "another scheme"},
        {server.Url("/to-ok"), DownloadStatus::Done, "list", ""},
        {server.Url("/loop"), DownloadStatus::Failed, "", ""},
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/", DownloadStatus::Failed, "", ""},
    };
    // The same limits apply to every case. The short timeout lets the stalled request end quickly,
    // and the size limit is what stops the endless body.
    DownloadLimits limits;
    limits.maxBytes = 64 * 1024;
    limits.totalTimeout = 0.4f;
    std::vector<std::shared_ptr<Download>> downloads;
    // All requests are started before the first step, so they are under way together and the
    // stalled one must not hold up the rest.
    for (const Case& c : cases) downloads.push_back(Http::Get(c.url, limits));
    ASSERT_TRUE(w.StepUntil([&] { return allDone(downloads); }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].url);
        const Download& d = *downloads[i];
        EXPECT_EQ(d.status(), cases[i].status) << ToString(d.status()) << ": " << d.error();
        EXPECT_EQ(d.data(), cases[i].body);
        // An empty expected text is found at position 0 of any string, so those cases leave the
        // wording open.
        EXPECT_NE(d.error().find(cases[i].error), std::string::npos) << d.error();
        // The reason is empty exactly when the download succeeded; every other status must explain
        // itself or at least say something.
        EXPECT_EQ(d.error().empty(), d.status() == DownloadStatus::Done) << d.error();
    }
    // The first request is not a redirect, so a limit of n redirects lets the server see n + 1
    // requests.
    EXPECT_EQ(server.Requests("/loop"), limits.maxRedirects + 1);
    EXPECT_EQ(Http::pendingCount(), 0);
}

TEST(Http, RefusesAnythingButHttpAndHttpsWithoutConnecting) {
    TestWorld w;
    HttpTestServer server;
    server.Route("/ok", {200, "list"});
    const std::string host = server.Url("");
    // Besides foreign schemes, the list holds an empty address, a leading space, a space in the
    // path and a line break that would otherwise add a header to the request.
    const std::string refused[] = {
        "file:///etc/passwd",  "ftp://127.0.0.1/ok", "javascript:alert(1)",      "",
        host + "/o k",         host + "/ok\r\nX: 1", "gopher://127.0.0.1:70/ok", " " + host + "/ok",
    };
    std::vector<std::shared_ptr<Download>> downloads;
    for (const std::string& url : refused) downloads.push_back(Http::Get(url));
    auto upper = Http::Get("HTTP://" + host.substr(7) + "/ok");  // the scheme's case does not matter
    // One step is enough for the refused addresses, since they wait for no network.
    w.Step();
    ASSERT_TRUE(allDone(downloads));
    for (const auto& d : downloads) {
        EXPECT_EQ(d->status(), DownloadStatus::Failed) << d->url();
        EXPECT_EQ(d->error(), "not an http or https address");
    }
    ASSERT_TRUE(w.StepUntil([&] { return upper->isDone(); }));
    EXPECT_EQ(upper->status(), DownloadStatus::Done);
    // The single request belongs to the upper-case address. Some refused ones point at the same
    // server, so a higher count would mean that one of them had connected.
    EXPECT_EQ(server.Requests("/ok"), 1);
}

TEST(Http, OfflineReachesOnlyThisMachine) {
    TestWorld w;
    HttpTestServer server;
    server.Route("/ok", {200, "list"});
    const char* before = std::getenv("TH_OFFLINE");
    // Copied because the pointer from getenv may not survive the change to the variable.
    std::string saved = before ? before : "";
    ::setenv("TH_OFFLINE", "1", 1);
    auto away = Http::Get("https://promo.example.com/list.txt");
    // Whatever stands before the @ is user information, so the real host is the name after it and
    // not the loopback address.
    auto disguised = Http::Get("http://127.0.0.1@promo.example.com/list.txt");
    auto local = Http::Get(server.Url("/ok"));
    // The variable is put back before the world steps, so the test also requires the offline
    // setting to be taken at the moment of Get.
    if (before)
        ::setenv("TH_OFFLINE", saved.c_str(), 1);
    else
        ::unsetenv("TH_OFFLINE");
    ASSERT_TRUE(w.StepUntil([&] { return away->isDone() && disguised->isDone() && local->isDone(); }));
    EXPECT_EQ(away->status(), DownloadStatus::Failed);
    EXPECT_EQ(disguised->status(), DownloadStatus::Failed);
    EXPECT_NE(away->error().find("offline"), std::string::npos);
    EXPECT_EQ(local->status(), DownloadStatus::Done);
}

TEST(Http, DroppingTheDownloadCancelsIt) {
    TestWorld w;
    HttpTestServer server;
    server.Route("/stall", {.stall = true});
    DownloadLimits slow;
    // With a minute allowed, the timeout cannot be what ends this request, so only the
    // cancellation is tested.
    slow.totalTimeout = 60;
    bool called = false;
    auto d = Http::Get(server.Url("/stall"), slow);
    d->onDone = [&](const Download&) { called = true; };
    // Waits until the server has seen the request, so that the drop below hits a transfer under
    // way and not one still waiting to start.
    ASSERT_TRUE(w.StepUntil([&] { return server.Requests("/stall") == 1; }));
    d.reset();
    // The worker notices within its progress tick and is joined; its result goes nowhere.
    EXPECT_TRUE(w.StepUntil([] { return Http::pendingCount() == 0; }, 3));
    EXPECT_FALSE(called);
}

TEST(Http, UrlEncodeLeavesOnlyUnreservedCharacters) {
    // Encoding works on UTF-8 bytes, not on characters: Ö is the two bytes C3 96 and becomes
    // %C3%96. The percent sign is itself escaped, as %25.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Taiga Haul", "Taiga%20Haul"},
        {"Logs & roads", "Logs%20%26%20roads"},
        {"a=b?c#d/e+f%", "a%3Db%3Fc%23d%2Fe%2Bf%25"},
        {"Тайга", "%D0%A2%D0%B0%D0%B9%D0%B3%D0%B0"},
        {"Över", "%C3%96ver"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}
