#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/InputSystem.hpp"
#include "engine/loop/World.hpp"

namespace th {

// A run's input, frame by frame, with what it needs to be played again the
// same: the build, the seed, the screen size, the first scene, the save and
// the settings it started from. Written as text: a header, one line per
// frame length change and per input event, the end the run reached, and a
// checksum over all of it.
struct Recording {
    struct File {
        std::string folder;  // "data" (the save) or "config" (the settings)
        std::string name;
        std::string bytes;
    };
    struct Entry {
        int64_t frame = 0;
        bool isDt = false;
        double dt = 0;
        InputEvent event;
    };
    std::string version;
    uint32_t seed = 0;
    int width = 1280, height = 720;
    std::string scene = "menu";
    std::vector<File> files;
    std::vector<Entry> entries;  // in frame order
    int64_t frames = 0;
    std::string end;  // the summary of how the run ended

    std::string Write() const;
    // False with a message for the player when the text is not a whole
    // recording of this build: not one at all, damaged, cut off, or made by another version.
    static bool Read(const std::string& text, Recording& out, std::string& error);
    // The save and settings folders' files (not their subfolders), as the run starts.
    void TakeFiles(const std::string& dataDir, const std::string& configDir);
};

// This build: the game's version and the commit it was built from.
std::string BuildVersion();

// A hash of where every rigid body of the loaded scenes is and how it is turned,
// bit for bit: the same input on the same build gives the same hash.
uint64_t HashBodies(World& w);

// How a run ended: the body hash and the named console values a player
// would check (scene, outcome, gold, mission progress).
std::string EndSummary(World& w);

// Keeps every input event as it takes effect, and each frame's length.
class InputRecorder : public EngineSystem {
public:
    explicit InputRecorder(Recording header);
    void FrameStart() override;
    int Order() const override { return -200; }  // before scripts, the driver and the input
    // Finishes the recording with the end the run reached.
    const Recording& Finish(World& w);
    // Finishes it and writes it; false with the reason.
    bool Save(World& w, const std::string& path, std::string& error);
    int64_t frames() const { return frame_ + 1; }

private:
    Recording rec_;
    int64_t frame_ = -1;
    double lastDt_ = -1;
};

// Feeds a recording back: each frame's length for the loop, the interface
// presses at the start of the frame and the rest through the input, with the
// devices muted.
class InputReplayer : public EngineSystem {
public:
    explicit InputReplayer(Recording rec);
    void FrameStart() override;
    int Order() const override { return -200; }
    // The length of the next frame, from the recording.
    double NextDt() const { return dt_; }
    bool finished() const { return frame_ + 1 >= rec_.frames; }
    int64_t frames() const { return rec_.frames; }
    const Recording& recording() const { return rec_; }

private:
    Recording rec_;
    size_t next_ = 0;
    int64_t frame_ = -1;
    double dt_ = 1.0 / 60.0;
};

}  // namespace th
