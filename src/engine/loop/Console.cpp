/*
 * Turns a typed line into an action: Execute splits it into tokens, looks the first one up in a
 * process-wide command table and runs that entry, whose ConsoleResult carries text, a failure or a
 * request to wait or quit. Built-in commands join the table late, on the first Execute, Evaluate
 * or Help. Commands that touch a scene go from object path to component type name to a reflected
 * method or field. ScriptRunner feeds a script's lines to Execute at frame start, acts on the
 * waits and quits, and keeps its place between frames.
 */
#include "engine/loop/Console.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/base/Log.hpp"
#include "engine/loop/SceneLoader.hpp"

namespace th {

namespace {
// usage is the text Help prints. fn receives the whole token list with the command name at index
// 0, so arguments start at index 1.
struct CommandEntry {
    std::string usage;
    Console::Command fn;
};
// Built on the first call, so code that registers commands during static initialization of another
// source file finds a live map. The map's name order is also the order of the help text.
std::map<std::string, CommandEntry>& commands() {
    static std::map<std::string, CommandEntry> c;
    return c;
}
std::map<std::string, std::function<Value()>>& values() {
    static std::map<std::string, std::function<Value()>> v;
    return v;
}

// References typed at the console resolve at once, from the loaded scenes.
class ImmediateRefs : public ReadContext {
public:
    // Stays empty when all references resolved. A later success does not clear an earlier failure,
    // so WriteField can test it once at the end.
    std::string error;
    void ResolveRef(const std::string& path, std::function<bool(Object*)> assign, const char* expected) override {
        GameObject* g = Console::FindObject(path);
        if (!g) error = "no object \"" + path + "\"";
        else if (!assign(g)) error = "\"" + path + "\" has no " + expected;
    }
};
class PathRefs : public WriteContext {
public:
    // A reference to a component is written as the path of the object that owns it. The leading
    // slash gives the same form that FindObject receives when such a value is typed back in.
    Value RefToValue(Object* target) override {
        if (!target) return Value();
        auto* g = dynamic_cast<GameObject*>(target->ownerObject());
        return g ? Value(std::string("/").append(g->transform()->path())) : Value();
    }
};

// Cuts at the first dot: "Door.open" gives "Door" and "open", "A.b.c" gives "A" and "b.c". A
// missing, leading or trailing dot returns false and leaves both outputs untouched.
bool splitMember(const std::string& s, std::string& comp, std::string& member) {
    size_t dot = s.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == s.size()) return false;
    comp = s.substr(0, dot);
    member = s.substr(dot + 1);
    return true;
}

// error is set only when the operator does not fit the operands. A comparison that is merely
// untrue returns false and leaves error alone, and the expect command relies on that difference.
bool compare(const Value& a, const std::string& op, const Value& b, std::string& error) {
    if (op == "contains") return a.ToDisplayString().find(b.ToDisplayString()) != std::string::npos;
    if (a.isNumber() && b.isNumber()) {
        double x = a.asNumber(), y = b.asNumber();
        // The tolerance grows with the right-hand value but is at least 1e-4: against 5000 it is
        // 0.5, so 5000.4 == 5000 holds, while against 0.2 it is 0.0001. The strict < and > take no
        // tolerance.
        double tol = 1e-4 * std::max(1.0, std::fabs(y));
        if (op == "==") return std::fabs(x - y) <= tol;
        if (op == "!=") return std::fabs(x - y) > tol;
        if (op == "<") return x < y;
        if (op == "<=") return x <= y + tol;
        if (op == ">") return x > y;
        if (op == ">=") return x >= y - tol;
    } else {
        // Display text is compared too, so values of different kinds that print alike count as
        // equal. The ordering operators are not handled in this branch and drop to the error
        // below.
        bool eq = a == b || a.ToDisplayString() == b.ToDisplayString();
        if (op == "==") return eq;
        if (op == "!=") return !eq;
    }
    error = "cannot compare " + a.Dump() + " " + op + " " + b.Dump();
    return false;
}

// Decides an expect that has no operator. Null, false, zero and the empty string fail; a value of
// another kind passes, even an empty list.
bool truthy(const Value& v) {
    if (v.isBool()) return v.asBool();
    if (v.isNumber()) return v.asNumber() != 0;
    if (v.isString()) return !v.asString().empty();
    return !v.isNull();
}

// Fills the same maps as Register, where the latest entry for a name wins. A command registered
// under a built-in's name before first use is therefore replaced by the built-in, and one
// registered afterwards replaces it.
void registerBuiltins() {
    static bool done = false;
    if (done) return;
    done = true;
    Console::Register("wait", "wait SECONDS  (real seconds, also while the game is paused)",
                      [](const std::vector<std::string>& a) {
                          if (a.size() != 2) return ConsoleResult::Fail("usage: wait SECONDS");
                          ConsoleResult r;
                          // atof gives 0 for text that is not a number. ScriptRunner waits only
                          // for values above 0, so the script then goes straight on.
                          r.waitSeconds = std::atof(a[1].c_str());
                          return r;
                      });
    Console::Register("frames", "frames N", [](const std::vector<std::string>& a) {
        if (a.size() != 2) return ConsoleResult::Fail("usage: frames N");
        ConsoleResult r;
        r.waitFrames = std::atoi(a[1].c_str());
        return r;
    });
    Console::Register("call", "call PATH Component.Method [ARG]", [](const std::vector<std::string>& a) {
        if (a.size() < 3 || a.size() > 4) return ConsoleResult::Fail("usage: call PATH Component.Method [ARG]");
        Component* c = nullptr;
        std::string name, err;
        if (!Console::FindMember(a[1], a[2], c, name, err)) return ConsoleResult::Fail(err);
        const MethodDesc* m = c->typeDesc().FindMethod(name);
        if (!m) return ConsoleResult::Fail(c->typeDesc().name + " has no method " + name);
        if (m->arg != ArgKind::None && a.size() != 4) return ConsoleResult::Fail(name + " takes an argument");
        Value arg = a.size() == 4 ? Console::ParseLiteral(a[3]) : Value();
        std::string failure;
        World::Guard(name.c_str(), c, [&] { m->invoke(static_cast<Component*>(c), arg); });
        return ConsoleResult{};
    });
    Console::Register("set", "set PATH Component.field VALUE", [](const std::vector<std::string>& a) {
        if (a.size() != 4) return ConsoleResult::Fail("usage: set PATH Component.field VALUE");
        Component* c = nullptr;
        std::string name, err;
        if (!Console::FindMember(a[1], a[2], c, name, err)) return ConsoleResult::Fail(err);
        const FieldDesc* f = c->typeDesc().FindField(name);
        if (!f) return ConsoleResult::Fail(c->typeDesc().name + " has no field " + name);
        if (!Console::WriteField(*c, *f, Console::ParseLiteral(a[3]), err)) return ConsoleResult::Fail(a[2] + ": " + err);
        return ConsoleResult{};
    });
    Console::Register("print", "print NAME | print PATH Component.field", [](const std::vector<std::string>& a) {
        size_t pos = 1;
        Value v;
        std::string err;
        if (a.size() < 2 || !Console::Evaluate(a, pos, v, err)) return ConsoleResult::Fail(err.empty() ? "usage: print NAME | print PATH Component.field" : err);
        ConsoleResult r;
        std::string what;
        // Evaluate has moved pos past the tokens it used, so the label covers exactly those:
        // "print /Door Door.open" is labelled "/Door Door.open".
        for (size_t i = 1; i < pos; ++i) what += (i > 1 ? " " : "") + a[i];
        r.output = what + " = " + v.ToDisplayString();
        return r;
    });
    Console::Register("expect", "expect VALUE [== != < <= > >= contains LITERAL]", [](const std::vector<std::string>& a) {
        size_t pos = 1;
        Value v;
        std::string err;
        std::string line;
        for (size_t i = 1; i < a.size(); ++i) line += (i > 1 ? " " : "") + a[i];
        if (a.size() < 2 || !Console::Evaluate(a, pos, v, err)) return ConsoleResult::Fail(err.empty() ? "usage: expect VALUE OP LITERAL" : err);
        bool ok;
        // "expect exists /Door" ends with pos at 3 of 3 tokens, so the value itself is judged.
        // "expect timescale == 1" ends with pos at 2 of 4, which leaves the operator and one
        // literal; a literal with spaces must be quoted to count as one token.
        if (pos == a.size()) {
            ok = truthy(v);
        } else {
            if (pos + 2 != a.size()) return ConsoleResult::Fail("usage: expect VALUE OP LITERAL");
            ok = compare(v, a[pos], Console::ParseLiteral(a[pos + 1]), err);
            // A comparison that cannot be made is a bad line and not a failed expectation:
            // expectFailed stays false, so a script exits with 2 instead of 3.
            if (!err.empty()) return ConsoleResult::Fail(err);
        }
        ConsoleResult r;
        if (!ok) {
            r.ok = false;
            r.expectFailed = true;
            r.error = "expectation failed: " + line + " (value is " + v.ToDisplayString() + ")";
        }
        return r;
    });
    Console::Register("load", "load SCENE", [](const std::vector<std::string>& a) {
        if (a.size() != 2) return ConsoleResult::Fail("usage: load SCENE");
        SceneManager::LoadScene(a[1]);
        return ConsoleResult{};
    });
    Console::Register("timescale", "timescale V  (0 to 100)", [](const std::vector<std::string>& a) {
        if (a.size() != 2) return ConsoleResult::Fail("usage: timescale V");
        // Beyond 100 a frame owes more physics steps than it can run: the game would hang.
        char* end = nullptr;
        double v = std::strtod(a[1].c_str(), &end);
        // strtod accepts "nan" and "inf", and nan would slip through both range tests because
        // comparisons with it are false. end at the start means no number was read; a leftover
        // character rejects input such as "2x".
        if (end == a[1].c_str() || *end || !std::isfinite(v) || v < 0 || v > 100)
            return ConsoleResult::Fail("timescale takes a number from 0 to 100, not " + a[1]);
        Time::setTimeScale(static_cast<float>(v));
        return ConsoleResult{};
    });
    Console::Register("echo", "echo TEXT", [](const std::vector<std::string>& a) {
        ConsoleResult r;
        // Tokens are joined by single spaces, so a run of spaces survives only inside quotes.
        for (size_t i = 1; i < a.size(); ++i) r.output += (i > 1 ? " " : "") + a[i];
        return r;
    });
    Console::Register("quit", "quit", [](const std::vector<std::string>&) {
        ConsoleResult r;
        r.quit = true;
        return r;
    });
    Console::Register("active", "active PATH true|false  (switch an object on or off)",
                      [](const std::vector<std::string>& a) {
                          if (a.size() != 3) return ConsoleResult::Fail("usage: active PATH true|false");
                          GameObject* g = Console::FindObject(a[1]);
                          if (!g) return ConsoleResult::Fail("no object \"" + a[1] + "\"");
                          g->SetActive(a[2] == "true");
                          return ConsoleResult{};
                      });
    Console::Register("move", "move PATH X Y Z  (put an object at a world position)", [](const std::vector<std::string>& a) {
        if (a.size() != 5) return ConsoleResult::Fail("usage: move PATH X Y Z");
        GameObject* g = Console::FindObject(a[1]);
        if (!g) return ConsoleResult::Fail("no object \"" + a[1] + "\"");
        g->transform()->setPosition({static_cast<float>(std::atof(a[2].c_str())), static_cast<float>(std::atof(a[3].c_str())),
                                     static_cast<float>(std::atof(a[4].c_str()))});
        return ConsoleResult{};
    });
    Console::Register("rotate", "rotate PATH X Y Z  (turn an object to world Euler angles)", [](const std::vector<std::string>& a) {
        if (a.size() != 5) return ConsoleResult::Fail("usage: rotate PATH X Y Z");
        GameObject* g = Console::FindObject(a[1]);
        if (!g) return ConsoleResult::Fail("no object \"" + a[1] + "\"");
        g->transform()->setEulerAngles({static_cast<float>(std::atof(a[2].c_str())),
                                        static_cast<float>(std::atof(a[3].c_str())),
                                        static_cast<float>(std::atof(a[4].c_str()))});
        return ConsoleResult{};
    });
    Console::Register("help", "help", [](const std::vector<std::string>&) {
        ConsoleResult r;
        r.output = Console::Help();
        return r;
    });
    // The getters run at each Evaluate, so print and expect see the value of that moment.
    Console::RegisterValue("scene", [] { return Value(SceneManager::activeSceneName()); });
    Console::RegisterValue("timescale", [] { return Value(Time::timeScale()); });
    Console::RegisterValue("time", [] { return Value(Time::time()); });
    Console::RegisterValue("frame", [] { return Value(Time::frameCount()); });
}
}  // namespace

void Console::Register(const std::string& name, const std::string& usage, Command fn) {
    commands()[name] = {usage, std::move(fn)};
}
void Console::RegisterValue(const std::string& name, std::function<Value()> getter) { values()[name] = std::move(getter); }

std::string Console::Help() {
    registerBuiltins();
    std::string s;
    for (auto& [n, e] : commands()) s += e.usage + "\n";
    s += "values:";
    for (auto& [n, _] : values()) s += " " + n;
    return s;
}

std::vector<std::string> Console::Tokenize(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    // have records that a token has begun even if it holds no characters yet, so "" yields an
    // empty argument instead of vanishing.
    bool quoted = false, have = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            // A backslash escapes only inside quotes, where it takes the next character as it is.
            // Quotes may also open in the middle of a word: a"b c"d becomes the single token "ab
            // cd".
            if (c == '\\' && i + 1 < line.size()) cur += line[++i];
            else if (c == '"') quoted = false;
            else cur += c;
        } else if (c == '"') {
            quoted = true;
            have = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // The carriage return counts as a separator, so a script with Windows line ends leaves
            // no stray character on its last argument.
            if (have) out.push_back(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    // Also closes a token whose ending quote is missing; it then runs to the end of the line.
    if (have) out.push_back(cur);
    return out;
}

// Tokenize has already removed the quotes, so 12 typed in quotes still becomes a number. To pass
// it as a string, the inner quotes must survive: "\"12\"".
Value Console::ParseLiteral(const std::string& token) {
    std::string err;
    Value v = Value::Parse(token, &err);
    if (err.empty()) return v;
    if (token == "True") return Value(true);
    if (token == "False") return Value(false);
    return Value(token);
}

Value Console::ReadField(const Component& c, const FieldDesc& f) {
    PathRefs refs;
    return f.Write(static_cast<const void*>(&c), refs);
}

bool Console::WriteField(Component& c, const FieldDesc& f, const Value& v, std::string& error) {
    ImmediateRefs refs;
    try {
        // Read calls back into ResolveRef while it runs. A failed lookup does not throw but is
        // left in refs.error, so both the exception and that text have to be checked.
        f.Read(static_cast<void*>(&c), v, refs);
    } catch (const ReadError& e) {
        error = e.what();
        return false;
    }
    error = refs.error;
    return error.empty();
}

GameObject* Console::FindObject(const std::string& path) {
    World* w = World::current();
    if (!w) return nullptr;
    // When both scenes hold the path, the object in the active scene wins.
    if (GameObject* g = w->activeScene().FindPath(path)) return g;
    return w->persistentScene().FindPath(path);
}

bool Console::FindMember(const std::string& path, const std::string& member, Component*& comp, std::string& name,
                         std::string& error) {
    GameObject* g = FindObject(path);
    if (!g) {
        error = "no object \"" + path + "\"";
        return false;
    }
    // The member name is split off but not checked against the type, because it may be a method
    // (call) or a field (set, Evaluate). The caller must look it up.
    std::string type;
    if (!splitMember(member, type, name)) {
        error = "expected Component.member, got \"" + member + "\"";
        return false;
    }
    comp = g->GetComponentByTypeName(type);
    if (!comp) {
        error = "\"" + path + "\" has no " + type;
        return false;
    }
    return true;
}

// On success pos moves past the tokens used, which tells print and expect where the expression
// ends; on failure it stays put. The forms are tried from top to bottom, so a registered value
// name wins over an object path spelled the same.
bool Console::Evaluate(const std::vector<std::string>& t, size_t& pos, Value& out, std::string& error) {
    registerBuiltins();
    if (pos >= t.size()) {
        error = "missing value";
        return false;
    }
    const std::string& first = t[pos];
    if (auto it = values().find(first); it != values().end()) {
        out = it->second();
        ++pos;
        return true;
    }
    if ((first == "active" || first == "exists") && pos + 1 < t.size()) {
        GameObject* g = FindObject(t[pos + 1]);
        // A missing object makes "active" false and not an error, so "expect active /Door ==
        // false" also passes when there is no such object. "near" fails in that case.
        out = Value(first == "exists" ? g != nullptr : (g && g->activeInHierarchy()));
        pos += 2;
        return true;
    }
    // near PATH X Y Z RADIUS: the object stands within RADIUS metres of the point.
    if (first == "near" && pos + 5 < t.size()) {
        GameObject* g = FindObject(t[pos + 1]);
        if (!g) {
            error = "no object \"" + t[pos + 1] + "\"";
            return false;
        }
        Vector3 p(static_cast<float>(std::atof(t[pos + 2].c_str())), static_cast<float>(std::atof(t[pos + 3].c_str())),
                  static_cast<float>(std::atof(t[pos + 4].c_str())));
        out = Value(Vector3::Distance(g->transform()->position(), p) <= std::atof(t[pos + 5].c_str()));
        // Keyword, path, three coordinates and radius. With fewer tokens this form is not
        // recognised, and "near" is taken as an object path further down.
        pos += 6;
        return true;
    }
    if (first == "log" && pos + 1 < t.size()) {
        out = Value(Debug::Contains(t[pos + 1]));
        pos += 2;
        return true;
    }
    if (first == "logcount" && pos + 1 < t.size()) {
        out = Value(Debug::Count(t[pos + 1]));
        pos += 2;
        return true;
    }
    // Whatever is left is read as PATH Component.field. "expect foo == 1" with no value named foo
    // therefore looks for an object "foo" with member "==" and reports that there is no such
    // object.
    if (pos + 1 < t.size()) {
        Component* c = nullptr;
        std::string name;
        if (!FindMember(first, t[pos + 1], c, name, error)) return false;
        const FieldDesc* f = c->typeDesc().FindField(name);
        if (!f) {
            error = c->typeDesc().name + " has no field " + name;
            return false;
        }
        out = ReadField(*c, *f);
        pos += 2;
        return true;
    }
    error = "unknown value \"" + first + "\"";
    return false;
}

ConsoleResult Console::Execute(const std::string& line) {
    registerBuiltins();
    auto tokens = Tokenize(line);
    // Blank lines and comments succeed without output. A line holding just "" gives an empty first
    // token; index 0 of an empty std::string is the null character, so that line goes on to be an
    // unknown command.
    if (tokens.empty() || tokens[0][0] == '#') return {};
    auto it = commands().find(tokens[0]);
    if (it == commands().end()) return ConsoleResult::Fail("unknown command \"" + tokens[0] + "\" (try help)");
    // An exception from a command becomes a failed result, which lets a script stop with its file
    // and line.
    try {
        return it->second.fn(tokens);
    } catch (const std::exception& e) {
        return ConsoleResult::Fail(tokens[0] + ": " + e.what());
    }
}

// ---------------------------------------------------------------- scripts

ScriptRunner::ScriptRunner(std::vector<std::string> lines, std::string file)
    : lines_(std::move(lines)), file_(std::move(file)) {}

ScriptRunner* ScriptRunner::FromFile(World& w, const std::string& path, std::string& error) {
    std::ifstream f(path);
    if (!f) {
        error = "cannot read script " + path;
        return nullptr;
    }
    // Blank lines are kept, so index + 1 remains the line number in the file.
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(f, l)) lines.push_back(l);
    return w.AddSystem<ScriptRunner>(std::move(lines), path);
}

void ScriptRunner::Fail(size_t lineNo, const ConsoleResult& r) {
    // Makes every later FrameStart return at once, so the remaining lines do not run. The exit
    // code and message are stored before the quit is requested.
    finished_ = true;
    exitCode_ = r.expectFailed ? 3 : 2;
    failure_ = file_ + ":" + std::to_string(lineNo) + ": " + r.error;
    Debug::LogError(failure_);
    if (World* w = World::current()) w->RequestQuit();
}

// Finishes the pending wait first, then runs lines until one asks to wait, quits or fails. Lines
// without a wait therefore all run within the same frame.
void ScriptRunner::FrameStart() {
    if (finished_) return;
    if (waitFrames_ > 0) {
        --waitFrames_;
        return;
    }
    if (waitUntil_ >= 0) {
        // -1 stands for no timed wait. The slack of a nanosecond keeps rounding in the stored sum
        // from costing one more frame.
        if (Time::realtimeAsDouble() + 1e-9 < waitUntil_) return;
        waitUntil_ = -1;
    }
    if (waitFor_) {
        ConsoleResult outcome;
        if (!waitFor_(outcome)) return;
        // Cleared before the outcome is judged, so a finished command is not asked again. On
        // success the script goes on with its next line in this same frame.
        waitFor_ = nullptr;
        if (!outcome.output.empty()) std::printf("%s\n", outcome.output.c_str());
        if (!outcome.ok) return Fail(waitLine_, outcome);
    }
    while (next_ < lines_.size()) {
        size_t lineNo = next_ + 1;
        // next_ moves on before the line runs, so the script resumes after a waiting line and does
        // not repeat it.
        const std::string& line = lines_[next_++];
        ConsoleResult r = Console::Execute(line);
        if (!r.output.empty()) std::printf("%s\n", r.output.c_str());
        if (!r.ok) return Fail(lineNo, r);
        if (r.waitFor) {
            waitFor_ = std::move(r.waitFor);
            // Kept because next_ has already passed this line when the outcome arrives.
            waitLine_ = lineNo;
            return;
        }
        if (r.quit) {
            finished_ = true;
            if (World* w = World::current()) w->RequestQuit();
            return;
        }
        if (r.waitFrames > 0) {
            // The next FrameStart is itself one frame later, hence the minus one. "frames 1"
            // stores 0 and goes on at the next start; "frames 3" stores 2, so two starts count
            // down and the third goes on.
            waitFrames_ = r.waitFrames - 1;
            return;
        }
        if (r.waitSeconds > 0) {
            waitUntil_ = Time::realtimeAsDouble() + r.waitSeconds;
            return;
        }
    }
    // Running out of lines requests no quit: the world keeps running and the exit code stays 0.
    finished_ = true;
}

}  // namespace th
