/*
 * Records a run's input as text, reads it back and plays it again frame by frame. A recorder taps
 * the input system and stamps each event with the current frame, adding an entry when the frame
 * length changes; Write turns the result into a head, event lines, an end line and a checksum, and
 * Read undoes that. A replayer walks the same entries with a cursor that only moves forward, so
 * they must stay in frame order. Recorder and replayer each count frames by their own FrameStart
 * calls, which must come once a frame for the numbers to agree.
 */
#include "engine/replay/Recording.hpp"

#include <charconv>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <sys/stat.h>

#include "engine/app/Application.hpp"
#include "engine/base/Log.hpp"
#include "engine/loop/Console.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/ui/EventSystem.hpp"

namespace th {

namespace {
constexpr const char* kMagic = "taiga-haul input recording 1";
// In bytes: 4 << 20 is 4194304. readFolder passes over anything larger without an error.
constexpr size_t kLargestFile = 4 << 20;  // a save or settings file is far smaller

// FNV-1a steps: xor a byte in, then multiply, wrapping at 64 bits. Passing an earlier result as
// `h` continues that hash, which is how HashBodies chains many pieces into one; with n = 0 `h`
// comes back unchanged.
uint64_t fnv1a(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Zero-padded to 16 lower-case digits (255 ends in "00ff"), since Read compares checksums as text.
// The 17th char is the terminator.
std::string hex64(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Keeps a file's bytes in one word without spaces or line breaks. The unsigned char matters: a
// signed byte of 0x80 or more would index `digits` below zero.
std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Inverse of toHex: "41" gives 4 * 16 + 1 = 65. Upper-case digits are refused, as is an odd
// length; after a failure `out` may hold the part already decoded.
bool fromHex(const std::string& text, std::string& out) {
    if (text.size() % 2) return false;
    out.clear();
    auto nibble = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// Names go in one token: spaces and the escape itself are written as %XX.
std::string escape(const std::string& s) {
    std::string out;
    // Unsigned, so that bytes from 0x7f up, UTF-8 among them, take the %XX branch instead of
    // comparing as negative.
    for (unsigned char c : s) {
        if (c <= ' ' || c == '%' || c >= 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    // An empty name would vanish when the line is split into words and shift the word count; "%00"
    // holds its place, and unescape turns it back into nothing.
    return out.empty() ? "%00" : out;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Needs both digits after the sign; a '%' too near the end is copied as it is. With "%20"
        // the two digits give 32, a space, and `i` skips past them.
        if (s[i] == '%' && i + 2 < s.size()) {
            int v = 0;
            std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
            // Zero adds no character, which is what makes "%00" an empty name again.
            if (v) out += static_cast<char>(v);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// True only when the whole word is the number: "12x" or an empty word fails, though `out` may
// already have been set to 12 by then.
template <class T>
bool number(const std::string& s, T& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Each tag and its number of fields must match a branch in parseEvent, which tells events apart by
// both. Touches carry no down flag, because the tag already says it.
std::string eventLine(const InputEvent& e) {
    auto f = [](float v) { return FormatFloat(v); };
    auto b = [](bool v) { return v ? "1" : "0"; };
    switch (e.kind) {
        case InputEvent::Key: return Str("k ", KeyName(static_cast<KeyCode>(e.code)), " ", b(e.down));
        case InputEvent::MouseMove: return Str("mm ", f(e.v.x), " ", f(e.v.y));
        case InputEvent::MouseButton: return Str("mb ", e.code, " ", b(e.down));
        case InputEvent::MouseWheel: return Str("mw ", f(e.v.x), " ", f(e.v.y));
        case InputEvent::TouchDown: return Str("td ", e.code, " ", f(e.v.x), " ", f(e.v.y));
        case InputEvent::TouchMove: return Str("tm ", e.code, " ", f(e.v.x), " ", f(e.v.y));
        case InputEvent::TouchUp: return Str("tu ", e.code, " ", f(e.v.x), " ", f(e.v.y));
        case InputEvent::PadButton: return Str("pb ", e.pad, " ", e.code, " ", b(e.down));
        case InputEvent::PadAxis: return Str("pa ", e.pad, " ", e.code, " ", f(e.v.x));
        case InputEvent::PadSensor: return Str("ps ", e.pad, " ", f(e.v.x), " ", f(e.v.y), " ", f(e.v.z));
        case InputEvent::PadAdded: return Str("p+ ", e.pad);
        case InputEvent::PadRemoved: return Str("p- ", e.pad);
        case InputEvent::ScriptAxis: return Str("sa ", escape(e.name), " ", f(e.v.x));
        case InputEvent::ScriptButton: return Str("sb ", escape(e.name), " ", b(e.down));
        case InputEvent::UiPointer:
            // For interface presses v.z holds the action, not a coordinate; it is written first,
            // as a whole number.
            return Str("ui ", static_cast<int>(e.v.z), " ", e.code, " ", f(e.v.x), " ", f(e.v.y));
    }
    return "";
}

// The words after the frame number back into an event.
bool parseEvent(const std::vector<std::string>& w, InputEvent& e) {
    auto flag = [](const std::string& s, bool& out) {
        if (s != "0" && s != "1") return false;
        out = s == "1";
        return true;
    };
    // The caller has made sure of at least two words. `n` counts the frame number and the tag too,
    // so "12 mb 0 1" has n = 4.
    const std::string& k = w[1];
    size_t n = w.size();
    if (k == "k" && n == 4) {
        e.kind = InputEvent::Key;
        e.code = static_cast<int>(KeyFromName(w[2]));
        // Code 0 counts as an unknown key name and fails the line.
        return e.code != 0 && flag(w[3], e.down);
    }
    if ((k == "mm" || k == "mw") && n == 4) {
        e.kind = k == "mm" ? InputEvent::MouseMove : InputEvent::MouseWheel;
        return number(w[2], e.v.x) && number(w[3], e.v.y);
    }
    if (k == "mb" && n == 4) {
        e.kind = InputEvent::MouseButton;
        return number(w[2], e.code) && flag(w[3], e.down);
    }
    if ((k == "td" || k == "tm" || k == "tu") && n == 5) {
        e.kind = k == "td" ? InputEvent::TouchDown : k == "tm" ? InputEvent::TouchMove : InputEvent::TouchUp;
        // A moving touch is still down; only "tu" clears the flag.
        e.down = k != "tu";
        return number(w[2], e.code) && number(w[3], e.v.x) && number(w[4], e.v.y);
    }
    if (k == "pb" && n == 5) {
        e.kind = InputEvent::PadButton;
        return number(w[2], e.pad) && number(w[3], e.code) && flag(w[4], e.down);
    }
    if (k == "pa" && n == 5) {
        e.kind = InputEvent::PadAxis;
        return number(w[2], e.pad) && number(w[3], e.code) && number(w[4], e.v.x);
    }
    if (k == "ps" && n == 6) {
        e.kind = InputEvent::PadSensor;
        return number(w[2], e.pad) && number(w[3], e.v.x) && number(w[4], e.v.y) && number(w[5], e.v.z);
    }
    if ((k == "p+" || k == "p-") && n == 3) {
        e.kind = k == "p+" ? InputEvent::PadAdded : InputEvent::PadRemoved;
        return number(w[2], e.pad);
    }
    if (k == "sa" && n == 4) {
        e.kind = InputEvent::ScriptAxis;
        e.name = unescape(w[2]);
        return number(w[3], e.v.x);
    }
    if (k == "sb" && n == 4) {
        e.kind = InputEvent::ScriptButton;
        e.name = unescape(w[2]);
        return flag(w[3], e.down);
    }
    if (k == "ui" && n == 6) {
        e.kind = InputEvent::UiPointer;
        int action = 0;
        // The replayer casts this number to EventSystem::Action, so anything outside 0 to 2 stops
        // here.
        if (!number(w[2], action) || action < 0 || action > 2) return false;
        e.v.z = static_cast<float>(action);
        e.down = action == 0;
        return number(w[3], e.code) && number(w[4], e.v.x) && number(w[5], e.v.y);
    }
    return false;
}

// Returns false only when the folder cannot be opened. Subfolders are not entered, and files that
// cannot be read are left out.
bool readFolder(const std::string& dir, const std::string& folder, std::vector<Recording::File>& out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // Drops "." and ".." along with hidden files.
        if (name.empty() || name[0] == '.') continue;
        struct stat st {};
        std::string path = dir + "/" + name;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kLargestFile)
            continue;
        names.push_back(name);
    }
    closedir(d);
    // readdir promises no order; sorting gives the same folder the same list each time.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string bytes;
        if (ReadWholeFile(dir + "/" + name, bytes)) out.push_back({folder, name, std::move(bytes)});
    }
    return true;
}
}  // namespace

// ---------------------------------------------------------------- the file

void Recording::TakeFiles(const std::string& dataDir, const std::string& configDir) {
    // Clearing first makes a second call replace the list instead of doubling it. "data" and
    // "config" are the only folder words Read accepts, and a folder that cannot be opened adds
    // nothing.
    files.clear();
    readFolder(dataDir, "data", files);
    readFolder(configDir, "config", files);
}

// The head must come before "events" and the end line after the last entry, as Read goes through
// them in that order.
std::string Recording::Write() const {
    std::string s;
    s += std::string(kMagic) + "\n";
    s += "version " + escape(version) + "\n";
    s += Str("seed ", seed, "\n");
    s += Str("size ", width, " ", height, "\n");
    s += "scene " + escape(scene) + "\n";
    for (const File& f : files) s += "file " + f.folder + " " + escape(f.name) + " " + toHex(f.bytes) + "\n";
    s += "events\n";
    for (const Entry& e : entries)
        s += std::to_string(e.frame) + " " + (e.isDt ? "dt " + FormatDouble(e.dt) : eventLine(e.event)) + "\n";
    // The summary goes in unescaped with its spaces, so it must not contain a line break;
    // EndSummary escapes the values it puts there.
    s += Str("end ", frames, " ", end, "\n");
    // Hashes all the text so far, the newline of the end line included, before the checksum line
    // is appended.
    s += "check " + hex64(fnv1a(s.data(), s.size())) + "\n";
    return s;
}

// `out` is reset first and filled as lines are read, so after a false return it may be half filled
// and only `error` is of use.
bool Recording::Read(const std::string& text, Recording& out, std::string& error) {
    out = Recording();
    if (text.compare(0, std::strlen(kMagic), kMagic) != 0) {
        error = "it is not a Taiga Haul input recording";
        return false;
    }
    // The checksum first: a damaged file can say anything, its version too.
    size_t check = text.rfind("\ncheck ");
    if (check == std::string::npos) {
        error = "it is damaged or cut off: its last line, the checksum, is missing";
        return false;
    }
    // 7 is the length of "\ncheck " with its newline.
    std::string sum = text.substr(check + 7);
    while (!sum.empty() && (sum.back() == '\n' || sum.back() == '\r')) sum.pop_back();
    // check + 1 keeps the newline before "check" in the hash, just as Write had it; one byte less
    // and no file would match.
    if (sum != hex64(fnv1a(text.data(), check + 1))) {
        error = "it is damaged: its checksum does not match what it holds";
        return false;
    }
    std::istringstream in(text.substr(0, check + 1));
    std::string line;
    // The first line was checked above, so it is only skipped; the loop's first line is then
    // number 2 in messages.
    std::getline(in, line);
    int lineNo = 1;
    bool events = false, ended = false;
    // Sees `lineNo` by reference, so the message names the line being read; it returns false so
    // that callers can return it directly.
    auto bad = [&](const std::string& why) {
        error = Str("it is damaged: line ", lineNo, ": ", why);
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (ended) return bad("a line after the end");
        if (!events) {
            if (w[0] == "version" && w.size() == 2) out.version = unescape(w[1]);
            else if (w[0] == "seed" && w.size() == 2) {
                if (!number(w[1], out.seed)) return bad("the seed is not a whole number");
            } else if (w[0] == "size" && w.size() == 3) {
                if (!number(w[1], out.width) || !number(w[2], out.height) || out.width < 16 || out.height < 16)
                    return bad("the size is not WIDTH HEIGHT");
            } else if (w[0] == "scene" && w.size() == 2) out.scene = unescape(w[1]);
            else if (w[0] == "file" && w.size() == 4 && (w[1] == "data" || w[1] == "config")) {
                File f{w[1], unescape(w[2]), ""};
                // A name must be a single entry of its folder: a slash, "." or ".." would lead
                // elsewhere.
                if (f.name.find('/') != std::string::npos || f.name == "." || f.name == ".." ||
                    !fromHex(w[3], f.bytes))
                    return bad("a file that cannot be read back");
                out.files.push_back(std::move(f));
            } else if (w[0] == "events" && w.size() == 1) {
                events = true;
                // Compared as soon as the head ends, before any event is parsed, so another
                // build's file gets this message rather than a complaint about an event.
                if (out.version != BuildVersion()) {
                    error = "it was made by version " + out.version + ", and this is version " + BuildVersion() +
                            ": a recording replays only on the build that made it";
                    return false;
                }
            } else {
                return bad("\"" + w[0] + "\" is not part of a recording's head");
            }
            continue;
        }
        // Tested before the frame number is parsed, because this line starts with a word instead.
        if (w[0] == "end") {
            if (w.size() < 2 || !number(w[1], out.frames) || out.frames < 0) return bad("the end has no frame count");
            // The summary is cut from the raw line to keep its spaces. In "end 120 bodies x",
            // "120" is found at 4, `at` becomes 7 and the rest from 8 is "bodies x".
            size_t at = line.find(w[1]) + w[1].size();
            out.end = at < line.size() ? line.substr(at + 1) : "";
            ended = true;
            continue;
        }
        Entry e;
        if (w.size() < 2 || !number(w[0], e.frame) || e.frame < 0) return bad("a line without its frame");
        // Equal frames are fine, as one frame can hold many events; a step back would upset the
        // replayer's cursor and its early break.
        if (!out.entries.empty() && e.frame < out.entries.back().frame) return bad("frames out of order");
        if (w[1] == "dt") {
            e.isDt = true;
            // Written as a negated range so that a NaN, which fails both comparisons, is refused
            // too.
            if (w.size() != 3 || !number(w[2], e.dt) || !(e.dt > 0 && e.dt < 10)) return bad("a frame length that is not one");
        } else if (!parseEvent(w, e.event)) {
            return bad("an input event that is not one");
        }
        out.entries.push_back(std::move(e));
    }
    // Also catches a file that never reached "events".
    if (!ended) return bad("no end line");
    return true;
}

// Read compares this whole string, so two builds with the same version but different ids do not
// share recordings.
std::string BuildVersion() { return Application::version() + " (" + BuildId() + ")"; }

// A fingerprint of where the rigidbodies ended up. The hash is chained, so the order in which
// objects are visited counts as much as their values.
uint64_t HashBodies(World& w) {
    uint64_t h = fnv1a("", 0);
    for (Scene* s : {&w.persistentScene(), &w.activeScene()})
        s->ForEachObject(
            [&](GameObject* g) {
                if (!g->GetComponent<Rigidbody>()) return;
                Vector3 p = g->transform()->position();
                Quaternion q = g->transform()->rotation();
                // Seven floats in a row, 28 bytes without padding, hashed by their bits: a
                // difference in the last bit of one coordinate changes the result.
                float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
                h = fnv1a(g->name().data(), g->name().size(), h);
                h = fnv1a(v, sizeof v, h);
            },
            false);
    return h;
}

std::string EndSummary(World& w) {
    std::string s = "bodies " + hex64(HashBodies(w));
    for (const char* name : {"scene", "outcome", "gold", "missionLevel", "highestLevel"}) {
        std::vector<std::string> t{name};
        size_t pos = 0;
        Value v;
        std::string err;
        // A name the console cannot evaluate is left out of the summary.
        if (Console::Evaluate(t, pos, v, err)) s += Str(" ", name, " ", escape(v.ToDisplayString()));
    }
    return s;
}

// ---------------------------------------------------------------- recording

InputRecorder::InputRecorder(Recording header) : rec_(std::move(header)) {
    if (InputSystem* in = InputSystem::Of(World::current())) {
        // The tap keeps `this`, so the recorder must stay where it is until Finish takes the tap
        // off.
        in->SetTap([this](const InputEvent& e) {
            Recording::Entry entry;
            // Events that come before the first FrameStart are put on frame 0, since Read refuses
            // negative frames.
            entry.frame = std::max<int64_t>(0, frame_);
            entry.event = e;
            rec_.entries.push_back(std::move(entry));
        });
    }
}

void InputRecorder::FrameStart() {
    ++frame_;
    World* w = World::current();
    double dt = w ? w->time.realDeltaTime : 0;
    // Only changes are stored: lengths of 0.02, 0.02 and 0.05 give entries for the first and third
    // frames. The comparison is exact, so even a tiny change is kept.
    if (dt != lastDt_) {
        Recording::Entry e;
        e.frame = frame_;
        e.isDt = true;
        e.dt = dt;
        rec_.entries.push_back(e);
        lastDt_ = dt;
    }
}

const Recording& InputRecorder::Finish(World& w) {
    // The tap comes off before the summary is evaluated, so nothing that happens from here on is
    // added to the entries.
    if (InputSystem* in = InputSystem::Of(&w)) in->SetTap(nullptr);
    rec_.frames = frames();
    rec_.end = EndSummary(w);
    return rec_;
}

bool InputRecorder::Save(World& w, const std::string& path, std::string& error) {
    // Saving ends the recording, as Finish removes the tap.
    return WriteFileAtomically(path, Finish(w).Write(), &error);
}

// ---------------------------------------------------------------- replay

InputReplayer::InputReplayer(Recording rec) : rec_(std::move(rec)) {
    // The loop needs the first frame's length before FrameStart has run, so it is taken from the
    // frame 0 entries here. Entries are in order, which lets the search stop at the first later
    // frame.
    for (const Recording::Entry& e : rec_.entries) {
        if (e.frame > 0) break;
        if (e.isDt) dt_ = e.dt;
    }
    if (InputSystem* in = InputSystem::Of(World::current())) in->SetMuted(true);
}

// Plays what is due in this frame, then looks ahead for the next frame's length: "5 dt 0.05" is
// picked up during frame 4. With no such entry `dt_` keeps its value, matching a recorder that
// writes only changes.
void InputReplayer::FrameStart() {
    ++frame_;
    InputSystem* in = InputSystem::Of(World::current());
    // "<=" rather than "==" also plays entries left from earlier frames, so the cursor cannot get
    // stuck on one.
    while (next_ < rec_.entries.size() && rec_.entries[next_].frame <= frame_) {
        const Recording::Entry& e = rec_.entries[next_++];
        // Lengths were already taken by the look-ahead. Without an input system events are passed
        // over, not kept for later.
        if (e.isDt || !in) continue;
        if (e.event.kind == InputEvent::UiPointer) {
            // Presses on the interface happen at once, as the console made them.
            if (EventSystem* es = EventSystem::current()) {
                Vector2 p(e.event.v.x, e.event.v.y);
                auto action = static_cast<EventSystem::Action>(static_cast<int>(e.event.v.z));
                if (action == EventSystem::Action::Down) es->PointerDown(e.event.code, p);
                else if (action == EventSystem::Action::Move) es->PointerMove(e.event.code, p);
                else es->PointerUp(e.event.code, p);
            }
        } else {
            in->Inject(e.event);
        }
    }
    // The next frame's length, for the loop.
    for (size_t i = next_; i < rec_.entries.size() && rec_.entries[i].frame == frame_ + 1; ++i)
        if (rec_.entries[i].isDt) dt_ = rec_.entries[i].dt;
}

}  // namespace th
