// The explored map through the save file, the menu's cache and a restart.
#include <gtest/gtest.h>

#include <fstream>

#include "core/GameData.hpp"
#include "core/PlayerData.hpp"
#include "map/FogOfWar.hpp"
#include "support/TestWorld.hpp"
#include "ui/Notices.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
class FogSaves : public ::testing::Test {
protected:
    TestWorld w;
    PlayerData* pd = nullptr;

    void SetUp() override { Start(); }
    // The application starting: the menu scene and its player data, loaded from the file.
    void Start() {
        PlayerData::ResetClassState();
        Notices::Clear();
        w->ResetActiveScene("menu");
        pd = w.Add<PlayerData>("PlayerData");
    }
    // The game scene's fog, started as the game manager starts it: reload, save, then Init.
    FogOfWar* GameScene() {
        w->ResetActiveScene("game");
        auto* fog = w.Add<FogOfWar>("Fog");
        fog->mapResolution = 64;
        fog->mapSize = 256;
        pd->LoadData();
        pd->SaveData();
        fog->Init();
        return fog;
    }
    GameData OnDisk() {
        SaveStore::Flush();
        std::ifstream f(pd->saveFilePath(), std::ios::binary);
        return DecodeGameData({std::istreambuf_iterator<char>(f), {}});
    }
};
}  // namespace

TEST_F(FogSaves, TheExploredMapSurvivesTheMenuAndARestart) {
    FogOfWar* fog = GameScene();
    fog->Unfog({30, 0, -40}, 20);
    fog->UpdateTexture();
    std::vector<uint8_t> explored = *fog->GetFogValues();
    ASSERT_LT(fog->ExploredShare(), 0.1f);
    ASSERT_GT(fog->ExploredShare(), 0.0f);
    pd->SaveData();
    ASSERT_TRUE(OnDisk().fogOfWar);
    EXPECT_EQ(*OnDisk().fogOfWar, explored);

    // Back to the menu: no map there, the cache keeps the grid and a save writes it.
    w->ResetActiveScene("menu");
    pd->SaveData();
    EXPECT_TRUE(TestWorld::LogContains("Fog Of War save from PD"));
    EXPECT_EQ(*OnDisk().fogOfWar, explored);

    // Quit and start again: the menu loads the file into the cache, the game's map takes it.
    Start();
    EXPECT_TRUE(TestWorld::LogContains("Fog Of War load from menu"));
    ASSERT_TRUE(PlayerData::fogOfWar);
    fog = GameScene();
    EXPECT_EQ(*fog->GetFogValues(), explored);
    EXPECT_EQ(fog->GetFogValues(), PlayerData::fogOfWar) << "one array, not a copy";
    EXPECT_FALSE(fog->IsInCompleteFog({30, 0, -40}));
    EXPECT_TRUE(fog->IsInCompleteFog({-100, 0, 100}));
}

TEST_F(FogSaves, AGridOfTheWrongSizeIsLeftAsideWithOneWarningAndTheRestOfTheSaveIsKept) {
    PlayerData::missionLevel = 7;
    PlayerData::highestLevel = 9;
    PlayerData::fogOfWar = std::make_shared<std::vector<uint8_t>>(128 * 128, uint8_t{0});  // another resolution's grid
    pd->SaveData();
    ASSERT_EQ(OnDisk().fogOfWar->size(), 128u * 128u);

    Start();
    Debug::ClearCapture();
    FogOfWar* fog = GameScene();  // 64 x 64
    EXPECT_EQ(TestWorld::LogCount("the map starts unexplored"), 1);
    ASSERT_EQ(fog->GetFogValues()->size(), 64u * 64u);
    EXPECT_EQ(fog->ExploredShare(), 0.0f);
    EXPECT_EQ(PlayerData::missionLevel, 7);
    EXPECT_EQ(PlayerData::highestLevel, 9);

    // A later load of a file with no grid (or an empty one) leaves a clean map, not none.
    fog->Unfog({0, 0, 0}, 30);
    fog->SetFogValues(nullptr);
    ASSERT_TRUE(fog->GetFogValues());
    EXPECT_EQ(fog->ExploredShare(), 0.0f);
    EXPECT_EQ(TestWorld::LogCount("the map starts unexplored"), 1) << "nothing to warn of";

    // The next save writes the fitting grid.
    fog->Unfog({0, 0, 0}, 30);
    pd->SaveData();
    EXPECT_EQ(OnDisk().fogOfWar->size(), 64u * 64u);
}
