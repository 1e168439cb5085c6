/*
 * Saves groups of files so that a group cut short by a kill can be completed at the next start,
 * with the disk work done on one background thread. Write queues content under a journal path; the
 * writer waits briefly to merge requests, makes the content and calls CommitFiles, which writes
 * temporaries, then the journal, then renames. Open belongs before the first read of a file, since
 * it completes what the last run left. Read prefers queued content to the disk. Results wait until
 * Poll runs their callbacks, at frame start or from Flush.
 */
#include "engine/app/SaveStore.hpp"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "engine/app/Application.hpp"
#include "engine/base/Log.hpp"
#include "engine/loop/Console.hpp"
#include "engine/loop/World.hpp"

namespace th {

namespace fs = std::filesystem;

namespace {

// parseJournal demands this exact start, so changing it makes a journal left by an earlier run
// count as damaged and be dropped.
constexpr const char* kJournalHeader = "taiga-haul commit 1";

// Journals outlive the process, so writing and checking must agree on these constants across runs.
// The bytes are read as unsigned char because a negative char would flip the high bits too; the
// multiplication wraps, which is well defined for unsigned types.
uint64_t fnv1a(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}
// Zero-padded to 16 digits, plus the terminator, hence 17 bytes: 255 gives 00000000000000ff.
// Hashes are compared as this text.
std::string hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}
std::string folderOf(const std::string& path) { return fs::path(path).parent_path().string(); }
std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// One file of a journal: where it goes, where it waits, and what it holds.
struct JournalEntry {
    std::string target, temp;
    size_t size = 0;
    std::string hash;
};

// Each file takes three lines: size and hash, target, temporary. Paths have lines of their own, so
// spaces in them are harmless, but a line break would shift what follows; CommitFiles refuses
// those.
std::string journalText(const std::vector<JournalEntry>& entries) {
    std::string body = std::string(kJournalHeader) + "\n";
    for (auto& e : entries)
        body += "file " + std::to_string(e.size) + " " + e.hash + "\n" + e.target + "\n" + e.temp + "\n";
    return body + "end " + hex(fnv1a(body)) + "\n";
}

// False for a journal that is not whole (its last line checks everything before it).
bool parseJournal(const std::string& text, std::vector<JournalEntry>& out) {
    // Searched from the back because a path may contain the same letters, as "weekend trip" does.
    size_t endAt = text.rfind("end ");
    if (endAt == std::string::npos || text.compare(0, std::strlen(kJournalHeader), kJournalHeader) != 0) return false;
    std::string body = text.substr(0, endAt);
    // Compared to the very end of the text, so a missing final newline or anything after it also
    // makes the journal invalid.
    if (text.substr(endAt) != "end " + hex(fnv1a(body)) + "\n") return false;
    std::istringstream in(body);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        JournalEntry e;
        char hash[32] = {0};
        unsigned long long size = 0;
        if (std::sscanf(line.c_str(), "file %llu %16s", &size, hash) != 2) return false;
        e.size = static_cast<size_t>(size);
        e.hash = hash;
        if (!std::getline(in, e.target) || !std::getline(in, e.temp)) return false;
        out.push_back(std::move(e));
    }
    return true;
}

bool holds(const std::string& path, const JournalEntry& e) {
    std::string data;
    struct stat st {};
    // Comparing the size first spares reading and hashing a file that cannot match.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != e.size)
        return false;
    return ReadWholeFile(path, data) && data.size() == e.size && hex(fnv1a(data)) == e.hash;
}

bool processAlive(long pid) {
    // kill() takes zero and negative numbers as process groups, so they must not reach it.
    if (pid <= 0) return false;
    if (pid == static_cast<long>(::getpid())) return true;
    // Signal 0 sends nothing and only checks that the process exists. EPERM means it exists but
    // belongs to another user, so it counts as alive.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes NAME.tmpPID files beside `path` whose writer is gone.
void removeStaleTemporaries(const std::string& path) {
    fs::path p(path);
    std::string prefix = p.filename().string() + ".tmp";
    std::error_code ec;
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string digits = name.substr(prefix.size());
        // For prefs.json, "prefs.json.tmp4321" qualifies and "prefs.json.tmp4x" does not. The
        // limit of nine digits keeps stol from overflowing.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        if (processAlive(std::stol(digits))) continue;
        std::error_code rm;
        fs::remove(it->path(), rm);
    }
}

// ---- the writer ----

// A file's pending content, made once on whichever thread needs it first.
struct Pending {
    SaveStore::Content make;
    std::once_flag once;
    std::string bytes;
    const std::string& get() {
        // If make() throws, the flag stays unset and the next get() tries again. Once made, the
        // bytes do not change, so both threads may read them without a lock.
        std::call_once(once, [this] { bytes = make ? make() : std::string(); });
        return bytes;
    }
};
using PendingRef = std::shared_ptr<Pending>;

// Everything pending under one journal: committed together.
struct PendingSet {
    std::map<std::string, PendingRef> files;  // by target path, in a fixed order
    std::map<std::string, SaveStore::Done> done;  // by the requester's tag
    std::chrono::steady_clock::time_point due;
    // Smaller than the writer's flush count means a flush has come since, and this set is due at
    // once.
    uint64_t attemptedAtFlush = 0;  // the flush count when the last attempt began
    bool lastFailed = false;
};

using Clock = std::chrono::steady_clock;

// Owns the one thread that commits. A file stays in its set until its content has been committed,
// so Find sees it during a write and after a failure, and a failed set is tried again later.
class Writer {
public:
    ~Writer() {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            stop_ = true;
            // Counts as a flush, so each remaining set gets one last attempt without waiting for
            // its due time; the join then waits for those attempts.
            ++flushes_;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void Write(const std::string& journal, std::vector<SaveStore::File> files, const std::string& tag,
               SaveStore::Done done) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        bool fresh = !sets_.count(journal);
        PendingSet& set = sets_[journal];
        // An existing set keeps its due time, so frequent saves cannot keep postponing it: with
        // 0.3 s of merging, requests at 0 and 0.2 s are both committed at about 0.3 s. The old due
        // time is kept to see whether it moved.
        Clock::time_point soon = Clock::now() + coalesce_, due = set.due;
        if (fresh) {
            set.due = soon;
            // Without this a new set would start at 0, look older than any past flush and be
            // committed at once, unmerged.
            set.attemptedAtFlush = flushes_;
        } else if (set.lastFailed) {
            set.due = std::min(set.due, soon);  // a new request tries again without waiting out the retry
        }
        bool sooner = fresh || set.due != due;
        for (auto& f : files) {
            auto p = std::make_shared<Pending>();
            p->make = std::move(f.content);
            // A newer request replaces the entry rather than changing it. A commit already running
            // keeps the old object, and the difference in pointers later shows that newer content
            // is waiting.
            set.files[f.path] = std::move(p);
        }
        if (done) set.done[tag] = std::move(done);
        // The writer needs waking only when this request moves its next
        // commit; woken after the lock is let go, it does not stall the frame.
        lock.unlock();
        if (sooner) wake_.notify_all();
    }

    // The shared reference keeps the content alive after the writer drops its entry, and lets the
    // caller make it without holding the mutex.
    PendingRef Find(const std::string& path) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (auto& [journal, set] : sets_)
            if (auto it = set.files.find(path); it != set.files.end()) return it->second;
        return nullptr;
    }

    bool Flush() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (sets_.empty()) return true;
        // Each flush gets its own number. If it is 5, a set last attempted at 4 must be attempted
        // again before the wait ends, even if that attempt is still running now.
        uint64_t flush = ++flushes_;
        wake_.notify_all();
        idle_.wait(lock, [&] {
            for (auto& [journal, set] : sets_)
                if (set.attemptedAtFlush < flush || (running_ && runningJournal_ == journal)) return false;
            return true;
        });
        // A set still here has failed or received newer content during its commit, so not
        // everything is on the disk.
        return sets_.empty();
    }

    std::vector<std::pair<SaveStore::Done, CommitResult>> TakeResults() {
        std::unique_lock<std::mutex> lock(mutex_);
        // Moved out under the lock so that the callbacks run without it and may themselves call
        // Write.
        return std::exchange(results_, {});
    }
    bool pending() {
        std::unique_lock<std::mutex> lock(mutex_);
        return !sets_.empty();
    }
    int commits() {
        std::unique_lock<std::mutex> lock(mutex_);
        return commits_;
    }
    void SetTimings(double coalesce, double retry) {
        std::unique_lock<std::mutex> lock(mutex_);
        coalesce_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(coalesce));
        retry_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(retry));
    }

private:
    void Run() {
        // Background work: woken, it never pushes the game's main thread off its core.
        sched_param none{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (sets_.empty()) {
                if (stop_) return;
                // After a wait the loop starts over, because the sets, the flush count and stop_
                // may all have changed, and a wake-up may be spurious.
                wake_.wait(lock);
                continue;
            }
            // A flush makes every set due now; otherwise the set due first.
            auto pick = sets_.begin();
            for (auto it = sets_.begin(); it != sets_.end(); ++it) {
                // The first set a flush has not reached wins over due times. Otherwise the loop
                // ends with the earliest due set.
                if (it->second.attemptedAtFlush < flushes_) {
                    pick = it;
                    break;
                }
                if (it->second.due < pick->second.due) pick = it;
            }
            if (pick->second.attemptedAtFlush >= flushes_) {
                if (stop_) return;  // at exit every set has had its last attempt
                if (Clock::now() < pick->second.due) {
                    wake_.wait_until(lock, pick->second.due);
                    continue;
                }
            }
            std::string journal = pick->first;
            PendingSet& set = pick->second;
            set.attemptedAtFlush = flushes_;
            // Copies the references and leaves the set as it is, so Find still answers with this
            // content while it is on its way to the disk.
            std::map<std::string, PendingRef> taken = set.files;
            running_ = true;
            runningJournal_ = journal;
            // Making content and writing files happen unlocked, so a frame calling Write or Find
            // does not wait for the disk. The set itself survives, as only this thread erases
            // sets.
            lock.unlock();

            CommitResult result;
            try {
                std::vector<std::pair<std::string, std::string>> files;
                for (auto& [path, p] : taken) files.emplace_back(path, p->get());
                result.ok = CommitFiles(journal, files, &result.error);
            } catch (const std::exception& e) {
                // A snapshot that cannot be written is a failed save, not the end of the game.
                result.error = std::string("the content could not be made: ") + e.what();
            }

            lock.lock();
            running_ = false;
            PendingSet& now = sets_[journal];
            if (result.ok) {
                ++commits_;
                // Only entries still pointing at the content just written are removed; one
                // replaced in the meantime stays for the next commit.
                for (auto& [path, p] : taken)
                    if (auto it = now.files.find(path); it != now.files.end() && it->second == p) now.files.erase(it);
            }
            // The callbacks stay in the set while it has files, so they hear of each attempt,
            // retries included. They are only queued here, because they must not run on this
            // thread.
            for (auto& [tag, done] : now.done) results_.emplace_back(done, result);
            now.lastFailed = !result.ok;
            if (now.files.empty()) sets_.erase(journal);
            else now.due = Clock::now() + (result.ok ? coalesce_ : retry_);
            idle_.notify_all();
        }
    }

    // Guards what the two sides share: the sets, results, counters, flags and timings.
    std::mutex mutex_;
    // wake_ tells the writer about new work, a flush or the end; idle_ tells Flush that an attempt
    // has finished.
    std::condition_variable wake_, idle_;
    std::thread thread_;
    std::map<std::string, PendingSet> sets_;
    std::vector<std::pair<SaveStore::Done, CommitResult>> results_;
    uint64_t flushes_ = 0;
    bool running_ = false, stop_ = false;
    std::string runningJournal_;
    int commits_ = 0;
    Clock::duration coalesce_ = std::chrono::milliseconds(300);
    Clock::duration retry_ = std::chrono::seconds(2);
};

// Destroyed at normal exit, which is when the last attempts are made.
Writer& writer() {
    static Writer w;
    return w;
}

// Remembers what this process has opened. Repeating recovery later could interfere with a commit
// the writer is in the middle of.
struct Opened {
    std::mutex mutex;
    std::set<std::string> journals, files;
};
Opened& opened() {
    static Opened o;
    return o;
}

}  // namespace

// ---------------------------------------------------------------- commits

bool CommitFiles(const std::string& journal, const std::vector<std::pair<std::string, std::string>>& files,
                 std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (files.empty()) return true;
    // A single file needs no journal, since there is no second file it could disagree with.
    if (files.size() == 1) return WriteFileAtomically(files[0].first, files[0].second, error);
    // An earlier commit whose renames failed is finished first, or its
    // temporary files would be overwritten under its journal.
    if (!RecoverCommit(journal, error)) return false;

    std::vector<JournalEntry> entries;
    auto dropTemporaries = [&] {
        for (auto& e : entries) ::unlink(e.temp.c_str());
    };
    for (auto& [path, data] : files) {
        if (path.find('\n') != std::string::npos) return fail("a file name holds a line break: " + path);
        std::error_code ec;
        if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
        // The size and hash come from the data in memory, not from the file, so recovery can tell
        // a temporary that did not reach the disk whole.
        JournalEntry e{path, TemporaryName(path), data.size(), hex(fnv1a(data))};
        if (!WriteFileFlushed(e.temp, data, error)) {
            dropTemporaries();
            return false;
        }
        entries.push_back(std::move(e));
    }
    // The temporaries are flushed before the journal names them, and no target has been touched
    // yet, so a failure up to here leaves the old files as they were.
    if (!WriteFileAtomically(journal, journalText(entries), error)) {
        dropTemporaries();
        return false;
    }
    // From here on the commit has happened: what a kill interrupts, the next start completes.
    std::set<std::string> folders;
    for (auto& e : entries) {
        // The journal and the remaining temporaries are left on purpose: the next commit under
        // this journal, or the next start, finishes the renames from them.
        if (::rename(e.temp.c_str(), e.target.c_str()) != 0) return fail(errnoText("cannot replace " + e.target));
        folders.insert(folderOf(e.target));
    }
    // The renames must be on the disk before the journal goes; otherwise a power cut could lose a
    // rename together with the record needed to repeat it.
    for (auto& f : folders) SyncFolder(f);
    ::unlink(journal.c_str());
    return true;
}

// Can be repeated at any point. If a kill came after the first of two renames, the first target
// already holds its content and is left alone, and the second is renamed from its temporary.
bool RecoverCommit(const std::string& journal, std::string* error) {
    std::string text;
    struct stat st {};
    if (::stat(journal.c_str(), &st) != 0) return true;  // nothing was cut short
    std::vector<JournalEntry> entries;
    if (!S_ISREG(st.st_mode) || !ReadWholeFile(journal, text) || !parseJournal(text, entries)) {
        // Never whole (it is written by a rename), so damaged: the commit it
        // named cannot be trusted, and its targets were not touched before it.
        ::unlink(journal.c_str());
        return true;
    }
    std::set<std::string> folders;
    for (auto& e : entries) {
        if (holds(e.temp, e)) {
            if (::rename(e.temp.c_str(), e.target.c_str()) != 0) {
                if (error) *error = errnoText("cannot replace " + e.target);
                // The journal stays, so a later call can try again; files already renamed are then
                // recognized by their content.
                return false;
            }
            folders.insert(folderOf(e.target));
        } else if (!holds(e.target, e)) {
            // Neither the waiting file nor the target holds what was
            // committed: damaged beyond this journal. Keep what there is.
            ::unlink(e.temp.c_str());
        }
    }
    for (auto& f : folders) SyncFolder(f);
    ::unlink(journal.c_str());
    return true;
}

std::string KeepDamagedFile(const std::string& path) {
    std::string target = path + ".damaged";
    std::error_code ec;
    // Tries .damaged, then .damaged.2 up to .damaged.999, which is reused once the rest are taken.
    // symlink_status also sees a link that points nowhere.
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)) && n < 1000; ++n)
        target = path + ".damaged." + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) {
        ec.clear();
        // Where a rename is refused a copy still saves the content, though the damaged file then
        // stays in place too.
        fs::copy_file(path, target, fs::copy_options::overwrite_existing, ec);
        if (ec) return "";
    }
    return fs::path(target).filename().string();
}

// ---------------------------------------------------------------- the store

void SaveStore::Open(const std::string& journal, const std::vector<std::string>& files) {
    Opened& o = opened();
    std::lock_guard<std::mutex> lock(o.mutex);
    // Recovery precedes the clean-up because the temporaries it needs carry the number of a
    // process that is gone, and the clean-up would delete them.
    if (o.journals.insert(journal).second) {
        std::string error;
        if (!RecoverCommit(journal, &error))
            Debug::LogError("A save cut short by the last run could not be completed: " + error);
        removeStaleTemporaries(journal);
    }
    for (auto& f : files)
        if (o.files.insert(f).second) removeStaleTemporaries(f);
}

void SaveStore::Write(const std::string& journal, std::vector<File> files, const std::string& tag, Done done) {
    writer().Write(journal, std::move(files), tag, std::move(done));
}

StoredFile SaveStore::Read(const std::string& path, size_t maxBytes) {
    StoredFile out;
    // Queued content is newer than the disk, so a read right after a Write sees what was written.
    // maxBytes limits only what comes from the disk.
    if (PendingRef p = writer().Find(path)) {
        try {
            out.data = p->get();
            out.state = StoredFile::State::Read;
            return out;
        } catch (const std::exception&) {
            // Cannot be made (the writer says so): what the disk holds is what there is.
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Only a file that does not exist leaves here without an error; a refused folder, for
        // instance, is reported as unreadable, so callers do not mistake it for a first start.
        if (errno == ENOENT) return out;
        out.state = StoredFile::State::Unreadable;
        out.error = std::strerror(errno);
        return out;
    }
    // Assumed unreadable until the last branch succeeds. The type and size are checked before the
    // file is opened, so a pipe cannot block the read and a huge file is not loaded.
    out.state = StoredFile::State::Unreadable;
    if (S_ISDIR(st.st_mode)) out.error = "it is a folder, not a file";
    else if (!S_ISREG(st.st_mode)) out.error = "it is not a regular file";
    else if (static_cast<uint64_t>(st.st_size) > maxBytes)
        out.error = "it is " + std::to_string(st.st_size) + " bytes, more than a file of this kind can be";
    else if (!ReadWholeFile(path, out.data)) out.error = errnoText("it cannot be read");
    else out.state = StoredFile::State::Read;
    return out;
}

bool SaveStore::Flush() {
    bool done = writer().Flush();
    // Runs the callbacks of the commits just waited for, so the caller sees their effects on
    // return instead of a frame later.
    Poll();
    return done;
}

void SaveStore::Poll() {
    for (auto& [done, result] : writer().TakeResults())
        if (done) done(result);
}

bool SaveStore::pending() { return writer().pending(); }
int SaveStore::commits() { return writer().commits(); }
void SaveStore::SetTimings(double coalesce, double retry) { writer().SetTimings(coalesce, retry); }

namespace {
// What the writer finished is handed over at the start of each frame; the
// console's flush waits for it.
const bool registered = [] {
    World::AddFrameStartHook(&SaveStore::Poll);
    Console::Register("flush", "flush  (waits until what is being saved is on the disk, or failed)",
                      [](const std::vector<std::string>&) {
                          ConsoleResult r;
                          if (!SaveStore::Flush()) r.output = "not everything could be saved";
                          return r;
                      });
    return true;
}();
}  // namespace

}  // namespace th
