#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/GameData.hpp"
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "support/TestWorld.hpp"
#include "ui/Notices.hpp"
#include "core/CarView.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
// Stands in for the fog-of-war map of a game scene.
class FakeFog : public MonoBehaviour, public FogValuesHolder {
    TH_COMPONENT(FakeFog, MonoBehaviour)
    FogBytes values = std::make_shared<std::vector<uint8_t>>(16384, 255);
    FogBytes GetFogValues() override { return values; }
    void SetFogValues(FogBytes v) override { values = v; }
    void OnEnable() override { LiveFogMap::Set(this, this); }
};

class Saves : public ::testing::Test {
protected:
    TestWorld w;
    PlayerData* pd = nullptr;
    void SetUp() override {
        PlayerData::ResetClassState();
        Notices::Clear();
        PlayerPrefs::SetInt("GoldCurrent", 2500);
        w->ResetActiveScene("menu");
        pd = w.Add<PlayerData>("PlayerData");  // first load: no file yet, so the defaults are written
    }
    std::string file() const { return pd->saveFilePath(); }
    std::vector<uint8_t> bytes() const {
        SaveStore::Flush();
        std::ifstream f(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    GameData onDisk() const { return DecodeGameData(bytes()); }

    // A game scene with the table's four vehicles and two mission-only ones.
    GameManager* GameScene() {
        w->ResetActiveScene("game");
        auto* gm = w.Add<GameManager>("GameManager");
        CarType types[] = {CarType::LoggingTruck, CarType::LoggingTractor, CarType::MAZLoggingTruck,
                           CarType::Kirovets,     CarType::TowTruck,       CarType::UAZ};
        for (int i = 0; i < 6; ++i) {
            auto* cv = w.Add<CarView>("Car" + std::to_string(i));
            cv->type = types[i];
            cv->view = cv->gameObject();
            cv->transform()->SetPositionAndRotation({10.0f * i, 1, 2}, Quaternion::Euler(0, 30.0f * i, 0));
            gm->cars.push_back(cv);
        }
        return gm;
    }
};
}  // namespace

TEST_F(Saves, EveryMemberSurvivesARoundTrip) {
    PlayerData::playerLevel = 3;
    PlayerData::missionLevel = 12;
    PlayerData::highestLevel = 14;
    PlayerData::steeringType = 2;
    PlayerData::tutorialCompleted = 1;
    PlayerData::tutorialCompletedTimber = 1;
    PlayerData::tutorialCompletedTow = 0;
    PlayerData::menuSteeringChoose = 0;
    PlayerData::currentCar = 5;
    auto& tractor = *pd->playerCars[1];
    tractor.bought = true;
    tractor.current = true;
    tractor.engineUpgrade = 4;
    tractor.brakeUpgrade = 2;
    tractor.steerUpgrade = 11;
    tractor.price = 1999;
    PlayerData::SetFuel(42.5f);
    PlayerData::SetDurability(77.25f);
    pd->SaveData();

    EXPECT_EQ(onDisk().currentCar, 0);  // always written as 0
    EXPECT_FALSE(onDisk().hasPositions);  // a menu save right after start has no positions
    EXPECT_EQ(onDisk().fogOfWar, nullptr);

    PlayerData::ResetClassState();
    PlayerData::instance = pd;
    PlayerData::SetFuel(1);
    pd->LoadData();
    EXPECT_EQ(PlayerData::Gold(), 2500);
    EXPECT_EQ(PlayerData::playerLevel, 3);
    EXPECT_EQ(PlayerData::missionLevel, 12);
    EXPECT_EQ(PlayerData::highestLevel, 14);
    EXPECT_EQ(PlayerData::steeringType, 2);
    EXPECT_EQ(PlayerData::tutorialCompleted, 1);
    EXPECT_EQ(PlayerData::tutorialCompletedTimber, 1);
    EXPECT_EQ(PlayerData::tutorialCompletedTow, 0);
    EXPECT_EQ(PlayerData::menuSteeringChoose, 0);
    EXPECT_EQ(PlayerData::currentCar, 0);
    ASSERT_EQ(pd->playerCars.size(), 4u);
    const PlayerCar& t = *pd->playerCars[1];
    EXPECT_TRUE(t.bought && t.current);
    EXPECT_EQ(t.engineUpgrade, 4);
    EXPECT_EQ(t.brakeUpgrade, 2);
    EXPECT_EQ(t.steerUpgrade, 11);
    EXPECT_EQ(t.price, 1999);
    EXPECT_EQ(t.type, CarType::LoggingTractor);
    // The snapshot went into the current record and came back as the fuel and durability.
    EXPECT_FLOAT_EQ(t.tankVolume, 42.5f);
    EXPECT_FLOAT_EQ(PlayerData::Fuel(), 42.5f);
    EXPECT_FLOAT_EQ(PlayerData::Durability(), 77.25f);
    EXPECT_EQ(pd->playerCars[0]->tankVolume, 100);
}

TEST_F(Saves, GameScenePositionsAndTheMenuCopy) {
    pd->playerCars[3]->current = true;
    PlayerData::SetGameRegime(GameRegime::Free);
    GameManager* gm = GameScene();
    pd->SaveData();
    GameData d = onDisk();
    ASSERT_TRUE(d.hasPositions);
    ASSERT_EQ(d.carPositions.size(), 6u);  // one entry per vehicle of the list
    EXPECT_EQ(d.carPositions[2].V3(), Vector3(20, 1, 2));
    EXPECT_LT(Quaternion::Angle(d.carRotations[3].Q(), Quaternion::Euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(d.carPositions[4].V3(), Vector3::zero);  // beyond the table: zero
    EXPECT_EQ(d.carRotations[5].w, 0);

    // Free ride puts the table's vehicles back where they were saved; missions do not.
    gm->cars[2]->transform()->setPosition({-5, -5, -5});
    gm->cars[4]->transform()->setPosition({-5, -5, -5});
    PlayerData::SetGameRegime(GameRegime::Missions);
    pd->LoadData();
    EXPECT_EQ(gm->cars[2]->transform()->position(), Vector3(-5, -5, -5));
    PlayerData::SetGameRegime(GameRegime::Free);
    pd->LoadData();
    EXPECT_EQ(gm->cars[2]->transform()->position(), Vector3(20, 1, 2));
    EXPECT_EQ(gm->cars[4]->transform()->position(), Vector3(-5, -5, -5));  // not a table vehicle

    // Back in the menu the cache still knows where the vehicles stood.
    w->ResetActiveScene("menu");
    pd->SaveData();
    GameData m = onDisk();
    ASSERT_TRUE(m.hasPositions);
    EXPECT_EQ(m.carPositions.size(), 6u);
    EXPECT_EQ(m.carPositions[1].V3(), Vector3(10, 1, 2));
    // A new process's menu saves before any game scene has run: loading
    // does not fill the cache, and the poses the file holds are written back unchanged.
    SaveStore::Flush();
    PlayerData::ResetClassState();
    pd->carPositions.clear();
    pd->carRotations.clear();
    PlayerData::instance = pd;
    PlayerPrefs::SetInt("GoldCurrent", 10);
    pd->LoadData();
    EXPECT_TRUE(pd->carPositions.empty());
    pd->SaveData();
    GameData again = onDisk();
    ASSERT_TRUE(again.hasPositions);
    EXPECT_EQ(again.carPositions.size(), 6u);
    EXPECT_EQ(again.carPositions[1].V3(), Vector3(10, 1, 2));
    EXPECT_LT(Quaternion::Angle(again.carRotations[3].Q(), Quaternion::Euler(0, 90, 0)), 0.01f);
    // The next free-ride game scene finds them.
    PlayerData::SetGameRegime(GameRegime::Free);
    GameManager* next = GameScene();
    next->cars[1]->transform()->setPosition({-5, -5, -5});
    pd->LoadData();
    EXPECT_EQ(next->cars[1]->transform()->position(), Vector3(10, 1, 2));
}

TEST_F(Saves, FogBytesGoThroughTheLiveMapOrTheCache) {
    GameScene();
    auto* fog = w.Add<FakeFog>("Fog");
    (*fog->values)[5] = 7;
    pd->SaveData();
    EXPECT_TRUE(TestWorld::LogContains("Fog Of War save"));
    ASSERT_TRUE(onDisk().fogOfWar);
    EXPECT_EQ(onDisk().fogOfWar->size(), 16384u);
    EXPECT_EQ((*onDisk().fogOfWar)[5], 7);
    EXPECT_EQ(PlayerData::fogOfWar, fog->values);  // the cache shares the map's array

    // Loading hands the file's bytes to the live map.
    (*fog->values)[5] = 99;
    pd->LoadData();
    EXPECT_TRUE(TestWorld::LogContains("Fog Of War load"));
    EXPECT_EQ((*fog->values)[5], 7);

    // In the menu (no map) a save writes the cache...
    w->ResetActiveScene("menu");
    Debug::ClearCapture();
    pd->SaveData();
    EXPECT_TRUE(TestWorld::LogContains("Fog Of War save from PD"));
    EXPECT_TRUE(onDisk().fogOfWar);
    // ...and a file with no fog, loaded while the cache holds bytes, empties the cache.
    auto saved = PlayerData::fogOfWar;
    PlayerData::fogOfWar.reset();
    pd->SaveData();
    PlayerData::fogOfWar = saved;
    pd->LoadData();
    EXPECT_TRUE(TestWorld::LogContains("Fog Of War load from PD"));
    EXPECT_EQ(PlayerData::fogOfWar, nullptr);
    // With an empty cache, the file's bytes fill it.
    PlayerData::fogOfWar = std::make_shared<std::vector<uint8_t>>(4, 1);
    pd->SaveData();
    PlayerData::fogOfWar.reset();
    pd->LoadData();
    EXPECT_TRUE(TestWorld::LogContains("Fog Of War load from menu"));
    ASSERT_TRUE(PlayerData::fogOfWar);
    EXPECT_EQ(PlayerData::fogOfWar->size(), 4u);
}

TEST_F(Saves, UnreadableFilesAreKeptAndLoadAsMissing) {
    pd->playerCars[2]->bought = true;
    pd->SaveData();
    std::vector<uint8_t> good = bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> content;
    } cases[] = {
        {"damaged", [&] { auto b = good; b[b.size() / 2] ^= 0xFF; b[20] = 0x7F; return b; }()},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"foreign", {'P', 'K', 3, 4, 0, 0, 0, 0}},
        {"empty", {}},
    };
    for (auto& c : cases) {
        for (auto& e : std::filesystem::directory_iterator(w.dataDir())) std::filesystem::remove(e.path());
        std::ofstream(file(), std::ios::binary).write(reinterpret_cast<const char*>(c.content.data()),
                                                      static_cast<std::streamsize>(c.content.size()));
        Debug::ClearCapture();
        Notices::Clear();
        pd->LoadData();
        EXPECT_EQ(TestWorld::LogCount("cannot be loaded"), 1) << c.what;
        EXPECT_EQ(Notices::waiting().size(), 1u) << c.what;  // the player is told too
        EXPECT_FALSE(pd->playerCars[2]->bought) << c.what;  // the defaults
        std::ifstream kept(file() + ".damaged", std::ios::binary);
        std::vector<uint8_t> k{std::istreambuf_iterator<char>(kept), {}};
        EXPECT_EQ(k, c.content) << c.what;
        EXPECT_NO_THROW(onDisk()) << c.what;  // a fresh default save replaced it
    }
    // A second damaged load keeps both copies.
    std::ofstream(file(), std::ios::binary) << "junk";
    pd->LoadData();
    EXPECT_TRUE(std::filesystem::exists(file() + ".damaged.2"));
}

namespace {
// The settings and the save file as a new start reads them.
struct Pair {
    int gold = -1;
    bool tractorBought = false;
};
Pair onDiskPair(const std::string& dataDir) {
    Pair p;
    std::string text;
    Value prefs = ReadWholeFile(PlayerPrefs::filePath(), text) ? Value::Parse(text) : Value();
    if (const Value* ints = prefs.find("ints"))
            if (const Value* g = ints->find("GoldCurrent")) p.gold = static_cast<int>(g->asNumber());
    std::string raw;
    if (ReadWholeFile(dataDir + "/playerDatav0_2.dat", raw)) {
        GameData d = DecodeGameData(std::vector<uint8_t>(raw.begin(), raw.end()));
        p.tractorBought = d.cars.size() > 1 && d.cars[1]->bought;
    }
    return p;
}
int noticesSaying(const std::string& text) {
    int n = 0;
    for (auto& m : Notices::waiting()) n += m.find(text) != std::string::npos;
    return n;
}
}  // namespace

// A purchase is saved in both files or in neither; the game goes on, says so
// once, and saves again as soon as it can.
TEST_F(Saves, WhenSavingFailsThePairStaysWholeAndTheGameSavesAgainLater) {
    struct Obstacle {
        const char* what;
        std::function<void(const std::string& dataDir)> block, clear;
        const char* keptIn;  // where the old save is while blocked
    } obstacles[] = {
        {"the data folder is not a folder",
         [](const std::string& dir) {
             std::filesystem::rename(dir, dir + ".away");
             std::ofstream(dir) << "a file";
         },
         [](const std::string& dir) {
             std::filesystem::remove(dir);
             std::filesystem::rename(dir + ".away", dir);
         },
         ".away"},
        {"the disk is full",
         [](const std::string&) {
             signal(SIGXFSZ, SIG_IGN);
             rlimit small{64, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [](const std::string&) {
             rlimit any{RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &any);
         },
         ""},
    };
    SaveStore::SetTimings(0, 0.05);
    for (const Obstacle& o : obstacles) {
        SCOPED_TRACE(o.what);
        pd->playerCars[1]->bought = false;
        PlayerData::SetGold(2500);
        pd->SaveData();
        SaveStore::Flush();
        ASSERT_EQ(onDiskPair(w.dataDir()).gold, 2500);
        Notices::Clear();
        Debug::ClearCapture();

        o.block(w.dataDir());
        pd->playerCars[1]->bought = true;  // the tractor bought for 2000
        PlayerData::SetGold(500);
        EXPECT_NO_THROW(pd->SaveData());
        EXPECT_FALSE(SaveStore::Flush());
        pd->SaveData();  // the next save fails too and says nothing new
        SaveStore::Flush();
        Pair before = onDiskPair(w.dataDir() + o.keptIn);
        o.clear(w.dataDir());
        EXPECT_EQ(before.gold, 2500);
        EXPECT_FALSE(before.tractorBought);
        EXPECT_FALSE(TestWorld::LogContains("File saved at"));
        EXPECT_EQ(TestWorld::LogCount("could not be saved"), 1);
        EXPECT_EQ(noticesSaying("not being saved"), 1);

        for (int i = 0; i < 200 && SaveStore::pending(); ++i) usleep(5000);
        SaveStore::Poll();
        Pair after = onDiskPair(w.dataDir());
        EXPECT_EQ(after.gold, 500);
        EXPECT_TRUE(after.tractorBought);
        EXPECT_EQ(TestWorld::LogCount("File saved at"), 1);
        EXPECT_EQ(noticesSaying("being saved again"), 1);
    }
    SaveStore::SetTimings(0.3, 2);
}

TEST_F(Saves, FileSavedIsLoggedOnceTheFileIsWritten) {
    SaveStore::Flush();
    Debug::ClearCapture();
    pd->SaveData();
    pd->SaveData();
    EXPECT_FALSE(TestWorld::LogContains("File saved at"));
    SaveStore::Flush();
    EXPECT_EQ(TestWorld::LogCount("<b>File saved at: </b>" + file()), 1);  // two requests, one write
}

TEST_F(Saves, ASavePathThatIsAFolderIsSaidSoAndMovedAside) {
    SaveStore::Flush();
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
    Debug::ClearCapture();
    pd->LoadData();
    EXPECT_TRUE(TestWorld::LogContains("it is a folder, not a file"));
    EXPECT_FALSE(TestWorld::LogContains("too large"));
    EXPECT_TRUE(std::filesystem::is_directory(file() + ".damaged"));
    EXPECT_NO_THROW(onDisk());  // a save file stands where the folder was
    EXPECT_EQ(noticesSaying("could not be read"), 1);
}

// Out-of-range values are mended one by one, each named in a warning; the
// rest of the file is kept.
TEST_F(Saves, ValuesOutsideWhatTheGameCanUseAreMendedAndTheRestKept) {
    GameData d;
    d.playerLevel = 4;
    d.missionLevel = 2000000;
    d.highestLevel = -3;
    d.steeringType = 9;
    d.tutorialCompleted = 1;
    d.menuSteeringChoose = 0;
    d.cars = DefaultVehicleTable();
    d.cars[0]->engineUpgrade = 0;
    d.cars[0]->brakeUpgrade = 12;
    d.cars[0]->steerUpgrade = 4;  // fine: kept
    d.cars[0]->tankVolume = std::nanf("");
    d.cars[0]->current = true;
    d.cars[1]->steerUpgrade = 2147483647;
    d.cars[1]->durability = 250;
    d.cars[1]->bought = true;  // fine: kept
    d.cars[2]->type = static_cast<CarType>(42);
    d.cars[3]->price = -7000;
    d.hasPositions = true;
    d.carPositions = {Vector3Serializer({1, 2, 3}), Vector3Serializer({std::nanf(""), 0, 0})};
    d.carRotations = {QuaternionSerializer(Quaternion::identity), QuaternionSerializer(Quaternion::identity)};
    std::vector<uint8_t> b = EncodeGameData(d);
    SaveStore::Flush();
    std::ofstream(file(), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    PlayerPrefs::SetInt("GoldCurrent", 2000000000);
    Debug::ClearCapture();
    pd->LoadData();

    EXPECT_EQ(PlayerData::Gold(), 999999999);
    EXPECT_EQ(PlayerData::playerLevel, 4);
    EXPECT_EQ(PlayerData::missionLevel, 30);
    EXPECT_EQ(PlayerData::highestLevel, 0);
    EXPECT_EQ(PlayerData::steeringType, 0);
    EXPECT_EQ(PlayerData::tutorialCompleted, 1);
    ASSERT_EQ(pd->playerCars.size(), 4u);
    const PlayerCar &truck = *pd->playerCars[0], &tractor = *pd->playerCars[1];
    EXPECT_EQ(truck.engineUpgrade, 1);
    EXPECT_EQ(truck.brakeUpgrade, 11);
    EXPECT_EQ(truck.steerUpgrade, 4);
    EXPECT_EQ(truck.tankVolume, 100);
    EXPECT_EQ(PlayerData::Fuel(), 100);  // the current record's fuel is a number again
    EXPECT_EQ(tractor.steerUpgrade, 11);
    EXPECT_EQ(tractor.durability, 100);
    EXPECT_TRUE(tractor.bought);
    EXPECT_EQ(pd->playerCars[2]->type, CarType::MAZLoggingTruck);
    EXPECT_EQ(pd->playerCars[3]->price, 7000);
    for (const char* field : {"GoldCurrent", "missionLevel", "highestLevel", "steeringType", "cars[0].engineUpgrade",
                              "cars[0].brakeUpgrade", "cars[0].tankVolume", "cars[1].steerUpgrade",
                              "cars[1].durability", "cars[2]", "cars[3].price", "carPositions[1]"})
        EXPECT_EQ(TestWorld::LogCount(field), 1) << field;
    EXPECT_EQ(TestWorld::LogCount("steerUpgrade was 4"), 0);
    EXPECT_EQ(Notices::waiting().size(), 1u);
}

TEST(GameDataStream, BytesAsTheDotNetWriterLaysThemOut) {
    GameData d;
    d.playerLevel = 1;
    d.highestLevel = 2;
    d.cars.push_back(std::make_shared<PlayerCar>(CarType::Kirovets, 7000, false, 100.0f, 50.0f));
    d.fogOfWar = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{9, 8});
    std::vector<uint8_t> got = EncodeGameData(d);

    std::vector<uint8_t> e;
    auto u8 = [&](int b) { e.push_back(static_cast<uint8_t>(b)); };
    auto i32 = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) u8((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    };
    auto f32 = [&](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        i32(static_cast<int32_t>(u));
    };
    auto str = [&](const std::string& s) {
        u8(static_cast<int>(s.size()));  // every string here is under 128 bytes
        for (char c : s) u8(static_cast<unsigned char>(c));
    };
    // Header: root 1, header -1, version 1.0.
    u8(0); i32(1); i32(-1); i32(1); i32(0);
    // The game's library gets id 2, just before the first record that needs it.
    u8(12); i32(2); str(kGameLibrary);
    // GameData, id 1, with member names and types.
    u8(5); i32(1); str("GameData"); i32(13);
    for (const char* m : {"currentCar", "playerLevel", "missionLevel", "highestLevel", "steeringType",
                          "tutorialCompleted", "tutorialCompletedLogging", "tutorialCompletedTow",
                          "menuSteeringChoose", "cars", "carPositions", "carRotations", "fogOfWar"})
        str(m);
    for (int i = 0; i < 9; ++i) u8(0);  // Primitive
    u8(4); u8(4); u8(4);                // Class
    u8(7);                              // PrimitiveArray
    for (int i = 0; i < 9; ++i) u8(8);  // Int32
    str("PlayerCar[]"); i32(2);
    str("Vector3Serializer[]"); i32(2);
    str("QuaternionSerializer[]"); i32(2);
    u8(2);   // Byte
    i32(2);  // library id of GameData
    // Member values: nine ints, a reference to the cars array, two nulls, a reference to the bytes.
    for (int v : {0, 1, 0, 2, 0, 0, 0, 0, 0}) i32(v);
    u8(9); i32(3);
    u8(10); u8(10);
    u8(9); i32(4);
    // The cars array (id 3): a single-dimension array of the class PlayerCar.
    u8(7); i32(3); u8(0); i32(1); i32(1); u8(4); str("PlayerCar"); i32(2);
    u8(9); i32(5);
    // The fog bytes (id 4).
    u8(15); i32(4); i32(2); u8(2); u8(9); u8(8);
    // The PlayerCar (id 5), its CarType inline as a value type with a negative id.
    u8(5); i32(5); str("PlayerCar"); i32(11);
    for (const char* m : {"type", "engineUpgrade", "brakeUpgrade", "steerUpgrade", "tankVolume", "MAXTANKVOLUME",
                          "durability", "MAXDURABILITY", "price", "bought", "current"})
        str(m);
    u8(4);
    for (int i = 0; i < 10; ++i) u8(0);
    str("CarType"); i32(2);
    for (int t : {8, 8, 8, 11, 11, 11, 11, 8, 1, 1}) u8(t);
    i32(2);
    u8(5); i32(-6); str("CarType"); i32(1); str("value__"); u8(0); u8(8); i32(2); i32(3);
    i32(1); i32(1); i32(1); f32(100); f32(100); f32(50); f32(100); i32(7000); u8(0); u8(0);
    u8(11);
    EXPECT_EQ(got, e);
}
TH_REGISTER(FakeFog)
