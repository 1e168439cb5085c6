/*
 * Fetches http and https addresses on worker threads with libcurl and hands the results over on
 * the thread that calls DeliverFinished. Get returns a Download at once and shares a State with
 * the worker, which fills it and sets `finished` last. DeliverFinished then takes the transfer off
 * the process-wide list, joins the worker, moves the results into the Download and calls onDone.
 * Dropping the Download only asks the worker to stop; the State lives on through shared ownership.
 * Refused addresses take the same path, so their failure also arrives through onDone.
 */
#include "engine/app/Http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/app/Application.hpp"
#include "engine/base/Log.hpp"
#include "engine/loop/World.hpp"

namespace th {

// Written by the worker until `finished` is set, read by the main thread after.
struct Download::State {
    std::string url;
    DownloadLimits limits;
    // Set when the Download is dropped or the program exits, and polled by the worker through
    // curl's progress callback.
    std::atomic<bool> cancel{false};
    // The plain fields below carry no lock: storing this flag last makes them visible to the
    // thread that reads it as true.
    std::atomic<bool> finished{false};
    // Starts as Failed, so the early exits need to set only the error text.
    DownloadStatus status = DownloadStatus::Failed;
    std::string error;
    long responseCode = 0;
    std::string body;
    // Tells a stop at the size cap from other write errors, which curl reports with the same code.
    bool overCap = false;
};

namespace {

struct Transfer {
    std::shared_ptr<Download::State> state;
    // Weak, so the list does not keep a Download alive that its caller has dropped; its destructor
    // is what requests the cancel.
    std::weak_ptr<Download> owner;
    std::thread worker;  // none when the address was refused before starting
};

// Every transfer of the process. At exit the ones still running are told to
// stop and joined, so no worker outlives the program's statics.
class Transfers {
public:
    // curl's global setup happens once here, before a worker can exist.
    Transfers() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~Transfers() {
        std::vector<Transfer> left;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Taken out under the lock but joined outside it, so the mutex is not held while
            // waiting.
            left.swap(list_);
        }
        for (Transfer& t : left) {
            t.state->cancel = true;
            if (t.worker.joinable()) t.worker.join();
        }
    }
    void Add(Transfer t) {
        std::lock_guard<std::mutex> lock(mutex_);
        list_.push_back(std::move(t));
    }
    std::vector<Transfer> TakeFinished() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Transfer> done;
        // One look at each flag: a transfer that finishes meanwhile waits for the next frame.
        for (auto it = list_.begin(); it != list_.end();) {
            if (it->state->finished) {
                // Moved out before the erase: destroying a std::thread that is still joinable ends
                // the program.
                done.push_back(std::move(*it));
                it = list_.erase(it);
            } else {
                ++it;
            }
        }
        return done;
    }
    int size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(list_.size());
    }

private:
    std::mutex mutex_;
    std::vector<Transfer> list_;
};

Transfers& transfers() {
    static Transfers t;
    return t;
}

// Hands finished downloads over at the start of each frame of the world that runs them.
class HttpDelivery : public EngineSystem {
public:
    void FrameStart() override { Http::DeliverFinished(); }
    int Order() const override { return -50; }
};

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The host part of an http(s) address, without user, port or brackets.
std::string hostOf(std::string_view url) {
    size_t start = url.find("://");
    if (start == std::string_view::npos) return {};
    std::string_view auth = url.substr(start + 3);
    // The path is cut off first, so an '@' or ':' inside it is not taken for a user or port mark.
    auth = auth.substr(0, auth.find_first_of("/?#"));
    if (size_t at = auth.rfind('@'); at != std::string_view::npos) auth.remove_prefix(at + 1);
    if (auth.starts_with("[")) return std::string(auth.substr(1, auth.find(']') - 1));
    return std::string(auth.substr(0, auth.find(':')));
}

// TH_OFFLINE set: nothing leaves this machine (tests and headless runs stay hermetic).
bool offlineRefuses(std::string_view url) {
    const char* off = std::getenv("TH_OFFLINE");
    if (!off || !*off) return false;
    std::string host = hostOf(url);
    // Compared exactly, so an address whose host cannot be found is refused as well.
    return host != "127.0.0.1" && host != "localhost" && host != "::1";
}

// The address as a log line may show it: control characters replaced, long ones cut.
std::string printable(std::string_view url) {
    std::string out;
    for (char c : url.substr(0, 200)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    if (url.size() > 200) out += "...";
    return out;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<Download::State*>(user);
    size_t n = size * count;
    // With a cap of 1000 and 900 bytes held, a piece of 150 is refused whole. This catches bodies
    // whose length the server did not announce.
    if (s->body.size() + n > s->limits.maxBytes) {
        s->overCap = true;
        return 0;  // ends the transfer with a write error
    }
    s->body.append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero result makes curl abort the transfer. curl calls this less often while nothing
    // arrives, so a cancel may take a moment.
    return static_cast<Download::State*>(user)->cancel.load() ? 1 : 0;
}

// Runs on the worker thread. Each way out sets `finished` as its last step; a transfer without it
// would stay in the list undelivered.
void run(Download::State& s) {
    CURL* c = curl_easy_init();
    if (!c) {
        s.error = "could not start a transfer";
        s.finished = true;
        return;
    }
    // curl may leave this buffer empty, so the code below tests its first character before using
    // it.
    char errors[CURL_ERROR_SIZE] = {};
    // Redirects keep the request's own scheme: never to file:, nor from https down to http.
    const char* scheme = startsWithNoCase(s.url, "https://") ? "https" : "http";
    const std::string agent = Application::productName() + "/" + Application::version();
    curl_easy_setopt(c, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, scheme);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, s.limits.maxRedirects > 0 ? 1L : 0L);
    // curl reads a negative number as "no limit", so negative limits are raised to zero.
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, s.limits.maxRedirects)));
    // Zero would select curl's default connect timeout, and no limit at all for the total, so both
    // have a floor of about 10 milliseconds.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(0.01f, s.limits.connectTimeout) * 1000));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(0.01f, s.limits.totalTimeout) * 1000));
    // Keeps curl from using signals for its timeouts, which do not work well with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Refuses a body whose announced length is over the cap; onBody covers the rest.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &s);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);

    CURLcode rc = curl_easy_perform(c);
    // Must come before the cleanup, which frees the handle the code is read from.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &s.responseCode);
    curl_easy_cleanup(c);

    // CURLE_OK alone is not enough: with redirects off, a 302 ends without a curl error and is
    // reported below as "HTTP 302".
    if (rc == CURLE_OK && s.responseCode >= 200 && s.responseCode < 300) {
        s.status = DownloadStatus::Done;
    } else {
        // A part of a body is never handed over, and its memory is given back.
        s.body.clear();
        s.body.shrink_to_fit();
        if (rc == CURLE_FILESIZE_EXCEEDED || (rc == CURLE_WRITE_ERROR && s.overCap)) {
            s.status = DownloadStatus::TooLarge;
            s.error = "larger than " + std::to_string(s.limits.maxBytes) + " bytes";
        } else if (rc == CURLE_OPERATION_TIMEDOUT) {
            s.status = DownloadStatus::TimedOut;
            s.error = errors[0] ? errors : "timed out";
        } else if (rc == CURLE_OK || rc == CURLE_HTTP_RETURNED_ERROR) {
            s.status = DownloadStatus::Failed;
            s.error = "HTTP " + std::to_string(s.responseCode);
        } else if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
            s.status = DownloadStatus::Failed;
            // Get has already checked the first address, so an unsupported scheme here comes from
            // a redirect.
            s.error = "redirected to another scheme";
        } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
            s.status = DownloadStatus::Failed;
            s.error = "cancelled";
        } else {
            s.status = DownloadStatus::Failed;
            s.error = errors[0] ? errors : curl_easy_strerror(rc);
        }
    }
    s.finished = true;
}

}  // namespace

const char* ToString(DownloadStatus s) {
    switch (s) {
        case DownloadStatus::Pending: return "pending";
        case DownloadStatus::Done: return "done";
        case DownloadStatus::Failed: return "failed";
        case DownloadStatus::TooLarge: return "too large";
        case DownloadStatus::TimedOut: return "timed out";
    }
    return "?";
}

Download::~Download() {
    // Asks the worker to stop without waiting for it. After delivery the state is gone and there
    // is nothing to cancel.
    if (state_) state_->cancel = true;
}

std::shared_ptr<Download> Http::Get(const std::string& url, const DownloadLimits& limits) {
    Transfers& all = transfers();
    // With no current world, results stay in the list until something calls DeliverFinished.
    if (World* w = World::current()) w->GetOrCreateSystem<HttpDelivery>();
    std::shared_ptr<Download> d(new Download(url));
    auto state = std::make_shared<Download::State>();
    state->url = url;
    state->limits = limits;
    d->state_ = state;

    bool allowed = startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
    // Spaces are refused along with control characters, so they have to arrive encoded.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) allowed = false;
    if (!allowed || offlineRefuses(url)) {
        state->error = allowed ? "offline (TH_OFFLINE)" : "not an http or https address";
        state->finished = true;
        // Listed like a real transfer but without a worker, so a caller who sets onDone after Get
        // returns still hears of the refusal.
        all.Add({state, d, {}});
        return d;
    }
    std::thread worker;
    try {
        // The lambda holds its own share of the state, so the worker can finish after the Download
        // is gone.
        worker = std::thread([state] { run(*state); });
    } catch (const std::system_error&) {
        state->error = "could not start a worker thread";
        state->finished = true;
    }
    all.Add({state, d, std::move(worker)});
    return d;
}

// Includes transfers that have finished but are not delivered yet.
int Http::pendingCount() { return transfers().size(); }

void Http::DeliverFinished() {
    // The list's lock is free again before the callbacks run, so onDone may call Get without a
    // deadlock.
    std::vector<Transfer> done = transfers().TakeFinished();
    for (Transfer& t : done) {
        // The wait is short, since setting `finished` is the last thing run does.
        if (t.worker.joinable()) t.worker.join();
        // Holds the Download through the callback, even if onDone drops the caller's last
        // reference.
        std::shared_ptr<Download> d = t.owner.lock();
        if (!d) continue;  // nobody waits for it any more
        Download::State& s = *t.state;
        d->status_ = s.status;
        d->error_ = std::move(s.error);
        d->responseCode_ = s.responseCode;
        d->data_ = std::move(s.body);
        // The state is released before onDone, when the result fields are already filled.
        d->state_.reset();
        if (d->status_ != DownloadStatus::Done)
            Debug::Log("Download of " + printable(d->url_) + " " + ToString(d->status_) + ": " + d->error_);
        if (d->onDone) d->onDone(*d);
    }
}

std::string UrlEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, because a byte above 127 could be negative as a char and give a bad index into
        // `hex`.
        auto c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            // High four bits first, then the low four: a space (0x20) becomes "%20", and a
            // two-byte UTF-8 letter becomes two such groups.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace th
