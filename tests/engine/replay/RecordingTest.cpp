// The recording file and the frame a recorded input comes back in.
#include <gtest/gtest.h>

#include "engine/input/Input.hpp"
#include "engine/replay/Recording.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
Recording::Entry event(int64_t frame, InputEvent e) {
    Recording::Entry x;
    x.frame = frame;
    x.event = std::move(e);
    return x;
}

// Stands in for an equality operator, so a mismatch shows up as one failed expectation per entry,
// printed with the whole recording.
bool same(const InputEvent& a, const InputEvent& b) {
    return a.kind == b.kind && a.code == b.code && a.pad == b.pad && a.down == b.down && a.v == b.v && a.name == b.name;
}

// A key's state, frame by frame, while `frames` frames run.
std::string keyTrace(TestWorld& w, KeyCode k, int frames) {
    std::string s;
    for (int i = 0; i < frames; ++i) {
        w.Step();
        // Down is asked before held, so a frame in which both are true is written as D. H
        // therefore marks only the later frames of a press.
        s += Input::GetKeyDown(k) ? 'D' : Input::GetKey(k) ? 'H' : Input::GetKeyUp(k) ? 'U' : '-';
    }
    return s;
}
}  // namespace

TEST(Recording, EveryKindOfInputAndTheHeadComeBackBitForBit) {
    Recording r;
    r.version = BuildVersion();
    r.seed = 77;
    r.width = 640;
    r.height = 360;
    r.scene = "menu";
    // The explicit length of 10 counts the zero byte, two more bytes, a space and six letters.
    // Built from the bare literal, the string would end at its leading zero and test nothing.
    r.files = {{"data", "playerDatav0_2.dat", std::string("\0\x01\xff binary", 10)}, {"config", "prefs.json", "{}\n"}};
    Recording::Entry dt;
    dt.isDt = true;
    dt.dt = 1.0 / 60.0;
    r.entries.push_back(dt);
    using E = InputEvent;
    std::vector<InputEvent> events = {
        {E::Key, static_cast<int>(KeyCode::W), 0, true, {}},
        {E::MouseMove, 0, 0, false, {0.1f, 719.3333f, 0}},
        {E::MouseButton, 1, 0, true, {}},
        {E::MouseWheel, 0, 0, false, {0, -1, 0}},
        {E::TouchDown, 2, 0, true, {10.5f, 20.25f, 0}},
        {E::TouchMove, 2, 0, true, {11, 21, 0}},
        {E::TouchUp, 2, 0, false, {12, 22, 0}},
        {E::PadAdded, 0, 3, false, {}},
        {E::PadButton, 4, 3, true, {}},
        {E::PadAxis, 1, 3, false, {-0.123456789f, 0, 0}},
        {E::PadSensor, 0, 3, false, {0.01f, -0.98f, 0.2f}},
        {E::PadRemoved, 0, 3, false, {}},
        {E::ScriptAxis, 0, 0, false, {0.37f, 0, 0}, "Vertical"},
        {E::ScriptButton, 0, 0, true, {}, "Low Gear"},
        {E::UiPointer, -2, 0, false, {640, 344.21094f, 2}},
    };
    // Integer division puts three events in each frame, so 15 events fill frames 0 to 4 and
    // several entries share one frame number.
    for (size_t i = 0; i < events.size(); ++i) r.entries.push_back(event(static_cast<int64_t>(i / 3), events[i]));
    r.frames = 9;
    r.end = "bodies 00ff scene menu outcome none";

    Recording back;
    std::string error;
    // A failed read stops the test here, since the checks below would otherwise look into a partly
    // filled recording.
    ASSERT_TRUE(Recording::Read(r.Write(), back, error)) << error;
    EXPECT_EQ(back.seed, 77u);
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.scene, "menu");
    ASSERT_EQ(back.files.size(), 2u);
    EXPECT_EQ(back.files[0].bytes, r.files[0].bytes);
    EXPECT_EQ(back.files[1].folder, "config");
    EXPECT_EQ(back.frames, 9);
    EXPECT_EQ(back.end, r.end);
    ASSERT_EQ(back.entries.size(), r.entries.size());
    EXPECT_TRUE(back.entries[0].isDt);
    // The value 1/60 has no exact binary form, so plain equality passes only if writing and
    // reading lose no digits.
    EXPECT_EQ(back.entries[0].dt, 1.0 / 60.0);
    for (size_t i = 1; i < r.entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].frame, r.entries[i].frame) << i;
        EXPECT_TRUE(same(back.entries[i].event, r.entries[i].event)) << "entry " << i << ": " << r.Write();
    }
}

TEST(Recording, AnInputComesBackInTheFrameItTookEffect) {
    Recording rec;
    std::string original;
    {
        TestWorld w;
        auto* recorder = w->AddSystem<InputRecorder>(Recording{});
        // Two frames without input come first, so the key must return at its recorded frame and
        // not simply at the start.
        w.Step(2);
        Input::SimulateKey(KeyCode::W, true);
        Input::SimulateKey(KeyCode::W, false);  // a tap: down this frame, up the next
        original = keyTrace(w, KeyCode::W, 4);
        Input::SimulateKey(KeyCode::W, true);
        original += keyTrace(w, KeyCode::W, 3);
        // Finish needs the world, so it is called before the scope ends. The scope closes so that
        // the recording and replaying worlds never overlap.
        rec = recorder->Finish(w.world());
    }
    // The tap gives D then U and two idle frames; the second press gives D and stays held. With
    // the two leading frames that makes 2 + 4 + 3 = 9.
    EXPECT_EQ(original, "DU--DHH");
    EXPECT_EQ(rec.frames, 9);
    TestWorld w;
    auto* replayer = w->AddSystem<InputReplayer>(rec);
    Input::SimulateKey(KeyCode::S, true);  // the devices are not heard in a replay
    w.Step(2);
    // The replay also skips two frames first, then traces the remaining 4 + 3 in one go.
    EXPECT_EQ(keyTrace(w, KeyCode::W, 7), original);
    EXPECT_FALSE(Input::GetKey(KeyCode::S));
    EXPECT_TRUE(replayer->finished());
}
