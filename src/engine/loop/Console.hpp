#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/loop/World.hpp"
#include "engine/scene/Value.hpp"

namespace th {

struct ConsoleResult {
    bool ok = true;
    std::string output;     // printed to stdout
    std::string error;      // why it failed
    bool expectFailed = false;
    int waitFrames = 0;
    double waitSeconds = 0;  // real (unscaled) seconds
    // A command that lasts: asked at each frame start until it returns true,
    // with the command's outcome filled in (output, or a failure).
    std::function<bool(ConsoleResult& outcome)> waitFor;
    bool quit = false;

    static ConsoleResult Fail(std::string why) {
        ConsoleResult r;
        r.ok = false;
        r.error = std::move(why);
        return r;
    }
};

// One command a line over the reflection: the development console and the
// scripts of scenario tests and demos. Services add their own commands.
struct Console {
    using Command = std::function<ConsoleResult(const std::vector<std::string>& args)>;
    static void Register(const std::string& name, const std::string& usage, Command fn);
    // A named value for print and expect ("gold", "fuel"...).
    static void RegisterValue(const std::string& name, std::function<Value()> getter);
    static ConsoleResult Execute(const std::string& line);
    static std::vector<std::string> Tokenize(const std::string& line);
    static std::string Help();

    // Helpers for commands.
    static GameObject* FindObject(const std::string& path);
    // "Component.member" on an object; fails with a message naming what is missing.
    static bool FindMember(const std::string& path, const std::string& member, Component*& comp, std::string& name,
                           std::string& error);
    // A token as a value: JSON when it parses, else the bare word as a string.
    static Value ParseLiteral(const std::string& token);
    // A field's value with references written as object paths ("/A/B").
    static Value ReadField(const Component& c, const FieldDesc& f);
    // Sets a field from a value, references resolved from the loaded scenes at
    // once; false with the reason when the value does not fit.
    static bool WriteField(Component& c, const FieldDesc& f, const Value& v, std::string& error);
    // Reads a value expression starting at tokens[pos]: a named value, or
    // PATH Component.field, or `active PATH`, `exists PATH`, `log TEXT`,
    // `near PATH X Y Z RADIUS`.
    static bool Evaluate(const std::vector<std::string>& tokens, size_t& pos, Value& out, std::string& error);
};

// Runs a console script over frames, at the start of each frame.
class ScriptRunner : public EngineSystem {
public:
    ScriptRunner(std::vector<std::string> lines, std::string file);
    static ScriptRunner* FromFile(World& w, const std::string& path, std::string& error);
    void FrameStart() override;
    int Order() const override { return -100; }
    // A failed line: the run stops with `code` and the message naming file and line.
    void Fail(size_t lineNo, const ConsoleResult& r);
    bool finished() const { return finished_; }
    // 0 when every line ran, 3 when an expectation failed, 2 for a bad line.
    int exitCode() const { return exitCode_; }
    const std::string& failure() const { return failure_; }

private:
    std::vector<std::string> lines_;
    std::string file_;
    size_t next_ = 0;
    int waitFrames_ = 0;
    double waitUntil_ = -1;
    std::function<bool(ConsoleResult&)> waitFor_;
    size_t waitLine_ = 0;
    bool finished_ = false;
    int exitCode_ = 0;
    std::string failure_;
};

}  // namespace th
