#pragma once
// Runs the shipped game binary headless on a console script, with the save
// and settings folders of a TestWorld, and reads back what it left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "core/PlayerData.hpp"
#include "engine/scene/Asset.hpp"
#include "support/RunCommand.hpp"
#include "support/TestWorld.hpp"

namespace th::test {

// A mission as assets/game/missions.json gives it.
struct MissionEntry {
    std::string title, vehicle;
    int reward = 0, countdown = 0;
};

inline MissionEntry MissionOf(int number) {
    std::string text;
    EXPECT_TRUE(Assets::ReadText("game/missions.json", text));
    MissionEntry e;
    Value table = Value::Parse(text);
    for (auto& m : table.find("missions")->items())
        if (static_cast<int>(m.find("number")->asNumber()) == number) {
            e.title = m.find("title")->asString();
            e.vehicle = m.find("vehicle")->asString();
            e.reward = static_cast<int>(m.find("reward")->asNumber());
            e.countdown = static_cast<int>(m.find("countdown")->asNumber());
        }
    return e;
}

// What a script's `print NAME` printed, or -1.
inline double Printed(const std::string& out, const std::string& name) {
    std::smatch m;
    std::regex re(name + " = ([-0-9.e]+)");
    return std::regex_search(out, m, re) ? std::stod(m[1]) : -1;
}

// The start of a script that plays mission `n` from the title screen as a
// player does, up to the moment its clock runs and the controls are the
// player's. A new player also picks the steering and reads the tutorial.
inline std::string MissionFromMenu(int n, bool newPlayer = false) {
    std::string s = std::to_string(n);
    std::string script = "frames 2\nclick /UI/Title/Play\nframes 2\n";
    if (newPlayer) script += "click /UI/Steering/Buttons\nframes 2\n";
    script += "click /UI/Mode/Missions\nframes 2\nclick /UI/Levels/Grid/Level" + s + "\nframes 120\n";
    script += "expect scene == game\nexpect missionLevel == " + s + "\n";
    if (newPlayer) script += "click /HUD/TutorialCommon/Card/GotIt\nframes 2\n";
    script += "click /HUD/MissionText/Card/Ok\nframes 70\nexpect timescale == 1\n";
    return script;
}

class Scenario : public ::testing::Test {
protected:
    TestWorld w;

    // The binary with `args`, starting in the menu; its output into `out`, its exit status back.
    int Run(const std::string& args, std::string& out) {
        SaveStore::Flush();  // what the test saved is on the disk before the game starts
        return RunCommand(std::string(TH_BINARY) + " --headless --data-dir " + w.dataDir() + " --config-dir " +
                              w.configDir() + " " + args,
                          out);
    }
    // A script from tests/scenarios/scripts (or a path), from the menu, for at most `frames`.
    int Play(const std::string& script, std::string& out, int frames = 4000, const std::string& extra = "") {
        std::string path = script.find('/') == std::string::npos
                               ? std::string(TH_SOURCE_DIR) + "/tests/scenarios/scripts/" + script
                               : script;
        return Run("--scene menu --frames " + std::to_string(frames) + " --script " + path + " " + extra, out);
    }
    // Writes a script into the test's folder and plays it.
    int PlayText(const std::string& name, const std::string& text, std::string& out, int frames,
                 const std::string& extra = "") {
        std::string path = w.tempPath(name);
        std::ofstream(path) << text;
        return Play(path, out, frames, extra);
    }
    // A brand-new install: nothing saved, nothing stored.
    void Fresh() {
        for (const std::string& dir : {w.dataDir(), w.configDir()})
            for (auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
    }
    // The player state a new start reads from the folders.
    PlayerData* Saved() {
        PlayerData::ResetClassState();
        PlayerPrefs::Reload();
        return w.Add<PlayerData>("PlayerData");
    }
    // A player who has played before: every mission open, the tutorials and
    // the steering choice behind them, the money of a new player.
    void Veteran() {
        PlayerData* pd = Saved();
        PlayerData::highestLevel = 30;
        PlayerData::tutorialCompleted = PlayerData::tutorialCompletedTimber = PlayerData::tutorialCompletedTow = 1;
        PlayerData::steeringType = 3;
        PlayerData::menuSteeringChoose = 0;
        pd->SaveData();
    }
};

}  // namespace th::test
