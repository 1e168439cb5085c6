#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace th {

// What reading one of the player's files found.
struct StoredFile {
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    std::string data;   // Read: the content
    std::string error;  // Unreadable: why, in words for the log ("it is a folder, not a file")
    bool missing() const { return state == State::Missing; }
    bool read() const { return state == State::Read; }
};

// How one attempt at writing a set of files ended.
struct CommitResult {
    bool ok = false;
    std::string error;  // why it failed
};

// The player's files (the settings and the save file), written as one
// commit by a writer thread. A request names the new content of some files
// and returns at once; requests made close together coalesce into one
// commit. A commit of several files goes through a journal: every file is
// written beside its target first, then the journal that lists them, then
// the files replace their targets, so that after a kill at any moment the
// next start completes the commit or finds it never happened. A commit that
// fails (a full disk, an unwritable folder) stays pending and is tried
// again, so nothing is written half.
struct SaveStore {
    // Made on the writer thread from a snapshot; must not touch live game state.
    using Content = std::function<std::string()>;
    struct File {
        std::string path;
        Content content;
    };
    using Done = std::function<void(const CommitResult&)>;

    // Before anything else touches these files: finishes or drops a commit
    // that `journal` records from an earlier run (once per journal), and
    // removes temporary files of these names left by earlier runs.
    static void Open(const std::string& journal, const std::vector<std::string>& files);
    // Asks for `files` to get their contents, together with everything else
    // pending under the same journal. `done` runs on the main thread (Poll)
    // after each attempt at the commit that carries this request; a later
    // request's `done` of the same `tag` replaces it.
    static void Write(const std::string& journal, std::vector<File> files, const std::string& tag = "",
                      Done done = {});
    // What a file holds, or is about to hold when a write of it is pending.
    // Refuses what is not a regular file and files over `maxBytes`.
    static StoredFile Read(const std::string& path, size_t maxBytes);
    // Writes everything pending now and waits for it (one attempt, no
    // waiting for a retry); runs the finished callbacks. True when nothing is
    // left pending.
    static bool Flush();
    // Runs the callbacks of finished attempts. Main thread, every frame.
    static void Poll();
    static bool pending();
    // Commits made so far by this process (tests, benchmarks).
    static int commits();
    // How long a first request waits for more to join it, and how long a
    // failed commit waits before it is tried again.
    static void SetTimings(double coalesceSeconds, double retrySeconds);
};

// The commit itself, on the calling thread: each file goes to NAME.tmpPID and
// is flushed, then (for more than one file) the journal, then the renames.
// A failure before the journal leaves every target as it was.
bool CommitFiles(const std::string& journal, const std::vector<std::pair<std::string, std::string>>& files,
                 std::string* error);
// Completes the commit `journal` records, if any, and removes the journal.
// False (with the reason) when a recorded file could not be put in place.
bool RecoverCommit(const std::string& journal, std::string* error);
// Moves an unreadable file aside as NAME.damaged (then NAME.damaged.2 ...),
// never over an earlier kept copy. Returns the file name it got, or empty.
std::string KeepDamagedFile(const std::string& path);

}  // namespace th
