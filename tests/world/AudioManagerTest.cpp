/*
 * Checks how the sound managers of successive scenes share one static table of clips by name, one
 * current clip and one instance, while each plays through an AudioSource of its own. A manager
 * registers on its first step, so the tests build it, step the world and then play. Playback
 * advances with the stepped time, so the clip lengths decide what is still sounding at each check.
 */
#include <gtest/gtest.h>

#include "core/AudioManager.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
std::shared_ptr<AudioClip> clip(const std::string& name, float seconds) {
    return AudioClip::Create(name, 1, 8000, std::vector<int16_t>(static_cast<size_t>(seconds * 8000), 1000));
}

AudioManager* makeManager(TestWorld& w, const std::string& name, std::vector<std::shared_ptr<AudioClip>> clips) {
    GameObject* g = w.Create(name);
    auto* m = g->AddComponent<AudioManager>();
    m->source = g->AddComponent<AudioSource>();
    m->clips = std::move(clips);
    return m;
}

class AudioManagerTest : public ::testing::Test {
protected:
    // The table, the current clip and the instance are static and would outlive a test, so they
    // are cleared before each one.
    void SetUp() override { AudioManager::ResetClassState(); }
    TestWorld w;
};
}  // namespace

TEST_F(AudioManagerTest, FirstClipOfANameWinsAcrossScenesAndTheLatestManagerIsTheInstance) {
    auto win = clip("win", 0.5f), otherWin = clip("win", 2), fail = clip("fail", 0.3f);
    AudioManager* first = makeManager(w, "Menu audio", {win, otherWin});
    EXPECT_FALSE(AudioManager::instance);  // registers on its first frame
    w.Step();
    EXPECT_TRUE(AudioManager::instance == first);

    // A later scene's manager adds new names only.
    AudioManager* second = makeManager(w, "Game audio", {clip("win", 5), fail});
    w.Step();
    EXPECT_TRUE(AudioManager::instance == second);
    // Four clips were offered, three of them called win, and the table keeps one for each name.
    EXPECT_EQ(AudioManager::sounds.size(), 2u);
    EXPECT_EQ(AudioManager::sounds.at("win"), win);
    EXPECT_EQ(AudioManager::sounds.at("fail"), fail);

    AudioManager::Play("win");
    EXPECT_EQ(AudioManager::currentClip, win);
    EXPECT_TRUE(second->source->isPlaying());
    w.StepSeconds(0.6);
    EXPECT_FALSE(second->source->isPlaying());  // the half-second clip, not the later ones
}

TEST_F(AudioManagerTest, ABusySourceDropsNamedSoundsAndAnUnknownClipLeavesItSilent) {
    AudioManager* m = makeManager(w, "Audio", {clip("hydraulic", 1), clip("win", 0.5f)});
    w.Step();
    AudioSource* s = m->source.get();

    m->PlaySoundClip("hydraulic", true);
    EXPECT_TRUE(s->loop);
    // Twice the clip's length of 1 s, so it can still be playing only because it loops.
    w.StepSeconds(2);
    EXPECT_TRUE(s->isPlaying());  // looping machine sound
    m->PlaySound("win");
    EXPECT_EQ(AudioManager::currentClip->name, "hydraulic");  // dropped before the lookup

    m->StopSoundClip();
    EXPECT_FALSE(s->loop);
    EXPECT_FALSE(s->isPlaying());
    // Turned down by hand to show that PlaySound puts the volume back to 1.
    s->volume = 0.3f;
    m->PlaySound("win");
    EXPECT_EQ(s->volume, 1);
    EXPECT_TRUE(s->isPlaying());
    m->PlaySound("hydraulic");  // busy with the one-shot
    EXPECT_EQ(AudioManager::currentClip->name, "win");

    w.StepSeconds(1);
    m->PlaySoundClip("no such sound", false);
    EXPECT_EQ(s->clip, nullptr);
    EXPECT_EQ(AudioManager::currentClip, nullptr);
    EXPECT_FALSE(s->isPlaying());
}
