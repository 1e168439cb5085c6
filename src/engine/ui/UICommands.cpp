// Console commands that press the interface the way a finger would.
#include <cstdlib>

#include "engine/app/Screen.hpp"
#include "engine/loop/Console.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/RectTransform.hpp"

namespace th {

namespace {

// Accepts the text only if strtof stops exactly at the terminator, so "12.5" passes while "12px"
// and the empty string fail. The out value is written even on failure, so callers must test the
// result before using it.
bool number(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end && !*end && !s.empty();
}

// Script coordinates are in the 1920 x 1080 reference frame, so a script
// means the same place at any window size.
Vector2 fromReference(float x, float y) { return {x * Screen::width() / 1920.0f, y * Screen::height() / 1080.0f}; }

// On null the reason is already in r, and the caller only has to return r. When a system is found,
// r is left untouched.
EventSystem* needEventSystem(ConsoleResult& r) {
    EventSystem* es = EventSystem::current();
    if (!es) r = ConsoleResult::Fail("the scene has no EventSystem");
    return es;
}

// The constructor does the registering, so the commands exist once g_uiCommands below is
// initialised, without any call from elsewhere.
struct UICommands {
    UICommands() {
        Console::Register("click", "click PATH  (down, up and click on the centre of a UI object)",
                          [](const std::vector<std::string>& a) {
                              // The command's own name is a[0], so one argument means a size of 2.
                              if (a.size() != 2) return ConsoleResult::Fail("usage: click PATH");
                              ConsoleResult r;
                              EventSystem* es = needEventSystem(r);
                              if (!es) return r;
                              GameObject* g = Console::FindObject(a[1]);
                              if (!g) return ConsoleResult::Fail("no object \"" + a[1] + "\"");
                              std::string why;
                              if (!es->Click(g, &why)) return ConsoleResult::Fail("cannot click: " + why);
                              return r;
                          });
        Console::Register("drag", "drag PATH DX DY  (press the centre, move by DX DY reference pixels, release)",
                          [](const std::vector<std::string>& a) {
                              float dx = 0, dy = 0;
                              if (a.size() != 4 || !number(a[2], dx) || !number(a[3], dy))
                                  return ConsoleResult::Fail("usage: drag PATH DX DY");
                              ConsoleResult r;
                              EventSystem* es = needEventSystem(r);
                              if (!es) return r;
                              GameObject* g = Console::FindObject(a[1]);
                              auto* rt = g ? g->GetComponent<RectTransform>() : nullptr;
                              // A missing object, one without a RectTransform and an inactive one
                              // all end here; rt is non-null only when g is, so g can be
                              // dereferenced.
                              if (!rt || !g->activeInHierarchy())
                                  return ConsoleResult::Fail("no visible UI object \"" + a[1] + "\"");
                              Vector2 from = rt->screenCenter();
                              // The conversion is a pure scale without an offset, so it suits
                              // distances as well as points: in a 960 pixel wide window a DX of
                              // 100 becomes 50.
                              Vector2 by = fromReference(dx, dy);
                              // A negative id cannot coincide with the finger numbers 0 to 9 of
                              // the touch command.
                              const int id = -3;
                              es->Synthetic(EventSystem::Action::Down, id, from);
                              // The pointer travels in quarters: a DX of 80 screen pixels gives
                              // moves at 20, 40, 60 and 80. The last move is already at the point
                              // where the release follows.
                              for (int i = 1; i <= 4; ++i)
                                  es->Synthetic(EventSystem::Action::Move, id, from + by * (i / 4.0f));
                              es->Synthetic(EventSystem::Action::Up, id, from + by);
                              return r;
                          });
        Console::Register("touch", "touch FINGER down|move|up X Y  (a finger held across frames; reference pixels)",
                          [](const std::vector<std::string>& a) {
                              float x = 0, y = 0;
                              // This runs before the argument count is checked, hence the guard
                              // around a[1].
                              int finger = std::atoi(a.size() > 1 ? a[1].c_str() : "");
                              // The size test must stay first, because the tests after it index
                              // a[2] to a[4].
                              if (a.size() != 5 || (a[2] != "down" && a[2] != "move" && a[2] != "up") ||
                                  !number(a[3], x) || !number(a[4], y) || finger < 0 || finger > 9)
                                  return ConsoleResult::Fail("usage: touch FINGER(0-9) down|move|up X Y");
                              Input::SimulateTouch(finger, fromReference(x, y), a[2] != "up");
                              return ConsoleResult{};
                          });
    }
} g_uiCommands;

}  // namespace

}  // namespace th
