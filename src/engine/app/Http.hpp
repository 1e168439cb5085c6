#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace th {

// How a download ended. Everything from the network is untrusted: a caller
// uses the body only when the status is Done.
enum class DownloadStatus {
    Pending,   // still running, or finished but not handed over yet
    Done,      // a 2xx answer, the whole body within the size cap
    Failed,    // refused address, no connection, TLS failure, an HTTP error...: see error()
    TooLarge,  // the body went past the size cap (announced or received)
    TimedOut,  // the connect or the total time-out ran out
};
const char* ToString(DownloadStatus s);

struct DownloadLimits {
    size_t maxBytes = 64 * 1024;
    float connectTimeout = 5;  // seconds
    float totalTimeout = 15;   // seconds, the whole transfer
    int maxRedirects = 3;      // each one to the same scheme as the request
};

// One HTTP(S) GET running on a worker thread. Its result is handed over on the
// main thread, at the start of a frame after the one that started it, never
// inside Get(): isDone() turns true and onDone runs then. Dropping the last
// reference cancels the transfer.
class Download {
public:
    ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    const std::string& url() const { return url_; }
    bool isDone() const { return status_ != DownloadStatus::Pending; }
    DownloadStatus status() const { return status_; }
    // Why it failed, for the log ("HTTP 404", "timed out after 5 s"...).
    const std::string& error() const { return error_; }
    long responseCode() const { return responseCode_; }
    // The body: complete when Done, empty otherwise.
    const std::string& data() const { return data_; }

    // Runs on the main thread when the result is handed over.
    std::function<void(const Download&)> onDone;

    struct State;  // shared with the worker thread

private:
    friend struct Http;
    explicit Download(std::string url) : url_(std::move(url)) {}
    std::string url_;
    DownloadStatus status_ = DownloadStatus::Pending;
    std::string error_;
    long responseCode_ = 0;
    std::string data_;
    std::shared_ptr<State> state_;
};

struct Http {
    // Starts a GET of an http or https address. Any other scheme, a redirect
    // to another scheme, an unverified certificate, a body past
    // limits.maxBytes and a slow server all end in a failed result, never in
    // an exception. Results are delivered while a world runs frames.
    static std::shared_ptr<Download> Get(const std::string& url, const DownloadLimits& limits = {});
    // Transfers started and not yet handed over or cancelled (tests check nothing is left behind).
    static int pendingCount();
    // Hands over finished transfers; the engine calls it at the start of every frame.
    static void DeliverFinished();
};

// Percent-encodes `text` for a URL's query value or path segment: every byte
// but the unreserved ASCII letters, digits and "-._~" becomes %XX (UTF-8
// bytes one by one), so spaces, "&", "=", "/" and non-ASCII letters cannot
// change what the address means.
std::string UrlEncode(std::string_view text);

}  // namespace th
