#pragma once
// Runs the shipped game binary headless on a console script, with the save
// and settings folders of a TestWorld, and reads back what it left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/PlayerData.hpp"
#include "support/RunCommand.hpp"
#include "support/TestWorld.hpp"

namespace th::test {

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
