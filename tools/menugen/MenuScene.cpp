// The menu scene: a forest clearing with the showroom stand behind the
// interface, and the menu's screens (title, steering choice, mode choice,
// missions, garage, upgrades, settings, quit).
#include "MenuScene.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "Node.hpp"

namespace th::menugen {

namespace {

// ---------------------------------------------------------------- look

constexpr const char* kPanel = "#0b1217d9";
// Colours of eight digits carry their alpha in the last two: e6 is 230 of 255, about 90 percent,
// so what lies behind shows through faintly. Six digits are solid.
constexpr const char* kPanelLight = "#1b2830e6";
constexpr const char* kOrange = "#f29d38";
constexpr const char* kGreen = "#5cb847";
constexpr const char* kBlue = "#3a8fd1";
constexpr const char* kSlate = "#34444f";
constexpr const char* kMuted = "#b9c7cf";
constexpr const char* kGold = "#f6c343";

// `bold` also turns on the shadow, so a plain label has none. raycastTarget is off so that a
// caption lying over a button lets the press through. Some callers pass an empty text and an id
// and leave the words to a component, as the garage and the rate dialog do.
Node Label(const std::string& name, const std::string& text, float size, const char* color = "#ffffff",
           bool bold = false, const char* align = "MiddleCenter") {
    Node n(name);
    n.Add(Comp("Text", {{"text", text},
                        {"fontSize", Num(size)},
                        {"bold", bold},
                        {"alignment", align},
                        {"color", color},
                        {"raycastTarget", false},
                        {"shadow", bold},
                        {"shadowColor", List({0, 0, 0, 0.35})}}));
    return n;
}

// Keeps the sprite's proportions inside the box it is given, so an area of another shape does not
// stretch it. Like Label it takes no pointer hits, which matters for the coins and icons laid on
// buttons.
Node Picture(const std::string& name, const std::string& sprite, const char* color = "#ffffff") {
    Node n(name);
    n.Add(Comp("Image", {{"sprite", sprite}, {"color", color}, {"raycastTarget", false}, {"preserveAspect", true}}));
    return n;
}

// A rounded panel behind a group of controls.
Node Card(const std::string& name, const char* color = kPanel, float radius = 30) {
    Node n(name);
    // Unlike Label and Picture this image takes pointer hits, so a press that misses the controls
    // on a panel ends at the panel instead of going through to what lies behind.
    n.Add(Comp("Image", {{"color", color}, {"cornerRadius", Num(radius)}, {"raycastTarget", true}}));
    return n;
}

// The key and gamepad button of a binding, in a small dark pill; by
// default centred under its parent.
Node KeyCap(const std::string& binding, float w = 250, float y = -34, float ax = 0.5f, float ay = 0, float x = 0) {
    // With the defaults the cap's centre is 34 under the parent's bottom edge; at 46 high its top
    // is 11 below that edge, clear of the button. Callers that want it beside or inside the parent
    // pass their own anchor and offsets.
    Node cap("Keys");
    cap.At(ax, ay, x, y, w, 46)
        .Add(Comp("Image", {{"sprite", "builtin:pill"}, {"color", "#00000070"}, {"raycastTarget", false}}));
    // No text is set because KeyHint, on the same node, holds the binding the words come from.
    // They stay on one line and shrink from 26 to 14 at the least to fit the width less 14 on
    // either side, 222 of the default 250.
    cap.Child(Node("Text")
                  .Fill(14, 0, 14, 0)
                  .Add(Comp("Text", {{"fontSize", 26},
                                     {"color", "#dfe8ec"},
                                     {"raycastTarget", false},
                                     {"bestFit", true},
                                     {"minSize", 14},
                                     {"wrap", false}}))
                  .Add(Comp("KeyHint", {{"binding", binding}})));
    return cap;
}

// What PillButton needs, with defaults for a large orange button. Callers fill it with designated
// initialisers, which C++ takes in declaration order alone, so moving a field here breaks call
// sites that name it. An empty icon or binding means there is none.
struct Pill {
    std::string name;
    std::string label;
    const char* color = kOrange;
    float w = 420, h = 120;
    std::string icon;     // a built-in shape at the left
    std::string binding;  // the input button that presses it
    std::vector<Value> onClick;
    float labelSize = 44;
    bool keyCap = true;
    bool capBeside = false;  // the key label right of the button instead of under it
};

// The game's pill button (assets/prefabs/ui/pill_button.json) at a point of its parent.
Node PillButton(const Pill& p, float ax, float ay, float x, float y) {
    // An instance of the prefab with some values replaced. The first argument of Set picks the
    // node inside the prefab, empty for its root and "Label" for the text, so a child renamed in
    // the prefab has to be followed here and in callers that set more on it.
    Node n = Node::Prefab("ui/pill_button", p.name);
    n.SetAt(ax, ay, x, y, p.w, p.h)
        .Set("", "Image.color", p.color)
        .Set("", "Button.keyBinding", p.binding)
        .Set("", "Button.onClick", ListOf(p.onClick))
        .Set("Label", "Text.text", p.label)
        .Set("Label", "Text.fontSize", Num(p.labelSize));
    if (!p.icon.empty()) {
        // The label makes room for the icon. With the default height of 120 the icon is 60 wide
        // and centred 60.4 from the left edge; the label's centre moves right by 27 and its width
        // shrinks by 100, so the words sit in the space that is left.
        float icon = p.h * 0.5f;
        n.Set("Label", "RectTransform.anchoredPosition", Vec(icon * 0.45f, 0))
            .Set("Label", "RectTransform.sizeDelta", Vec(-40 - icon, 0))
            .Child(Picture("Icon", "builtin:" + p.icon).At(0, 0.5f, p.h * 0.42f + 10, 0, icon, icon));
    }
    // A button without a binding gets no cap. Beside the button the cap is 220 wide and centred
    // 134 past the right edge, which leaves a gap of 24. Under it the cap is as wide as the
    // button, up to 300.
    if (p.keyCap && !p.binding.empty())
        n.Child(p.capBeside ? KeyCap(p.binding, 220, 0, 1, 0.5f, 134) : KeyCap(p.binding, std::min(p.w, 300.0f)));
    return n;
}

// The game's round button with a built-in icon.
Node RoundButton(const std::string& name, const std::string& icon, float size, const std::string& binding,
                 std::vector<Value> onClick, float ax, float ay, float x, float y) {
    Node n = Node::Prefab("ui/round_button", name);
    n.SetAt(ax, ay, x, y, size, size)
        .Set("", "Button.keyBinding", binding)
        .Set("", "Button.onClick", ListOf(onClick))
        .Set("Icon", "Image.sprite", "builtin:" + icon);
    if (!binding.empty()) n.Child(KeyCap(binding, 250));
    return n;
}

// A screen: a panel over the whole canvas; `dim` darkens the 3D view behind it.
Node Screen(const std::string& name, const std::string& id, bool active = false, bool dim = false) {
    // Screens begin inactive unless `active` is passed, which Title alone does, so the scene opens
    // on one screen. The id goes into the table of MenuScene(), and the name is also a step in
    // paths such as "/UI/Garage/Buy/Label", so neither can be changed here alone.
    Node n(name);
    n.Id(id).Active(active).Fill();
    // Added before the caller's own children so that it lies behind them.
    if (dim) n.Child(Node("Dim").Fill().Add(Comp("Image", {{"color", "#0000005c"}, {"raycastTarget", false}})));
    return n;
}

Node Heading(const std::string& text, const std::string& sub = "") {
    Node n("Heading");
    n.At(0.5f, 1, 0, -70, 1200, 200, 0.5f, 1);
    n.Child(Label("Title", text, 84, "#ffffff", true).At(0.5f, 1, 0, 0, 1200, 100, 0.5f, 1));
    if (!sub.empty()) n.Child(Label("Subtitle", sub, 36, kMuted).At(0.5f, 1, 0, -104, 1200, 50, 0.5f, 1));
    return n;
}

// `screen` is a name from the MenuPanels table, not an id. The button answers to Cancel, so a
// screen that holds it must not have another active Cancel button at the same time.
Node BackButton(const std::string& screen, const std::string& name = "Back") {
    return RoundButton(name, "arrow_left", 120, "Cancel", {Call("#menuPanels", "MenuPanels.Show", screen)}, 0, 1, 130,
                       -110);
}

// A hint line along the bottom of a screen.
Node Hint(const std::string& text) {
    Node n = Label("Hint", text, 28, kMuted);
    n.At(0.5f, 0, 0, 40, 1600, 44);
    return n;
}

// ---------------------------------------------------------------- 3D

// The Euler angles that look from `from` to `to`.
Value LookRotation(float fx, float fy, float fz, float tx, float ty, float tz) {
    // Yaw runs from +z towards +x, and pitch is negated because a positive turn about x looks
    // down. For the title view, from (-2.6, 3.1, -12.2) to (0.8, 1.7, 0.8), the differences are
    // 3.4, -1.4 and 13, which gives a yaw of about 14.7 and a pitch of about 5.9 degrees.
    float dx = tx - fx, dy = ty - fy, dz = tz - fz;
    float yaw = std::atan2(dx, dz) * 57.29578f;
    float pitch = -std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * 57.29578f;
    // atan2 answers from -180 to 180; the negative half is moved up, so -90 becomes 270.
    if (yaw < 0) yaw += 360;
    return Vec(std::round(pitch * 100) / 100, std::round(yaw * 100) / 100, 0);
}

// Reads pitch and yaw back out of LookRotation's value, so a pose carries its rounding to
// hundredths. The numbers are world positions as long as the parent has no transform of its own,
// which holds for Views and GarageLights.
Node Pose(const std::string& name, float fx, float fy, float fz, float tx, float ty, float tz) {
    Node out(name);
    out.Position(fx, fy, fz);
    Value rot = LookRotation(fx, fy, fz, tx, ty, tz);
    out.Rotation(static_cast<float>(rot.items()[0].asNumber()), static_cast<float>(rot.items()[1].asNumber()), 0);
    return out;
}

Node Mesh(const std::string& name, const std::string& mesh, const std::string& material) {
    Node n(name);
    n.Add(Comp("MeshFilter", {{"mesh", mesh}})).Add(Comp("MeshRenderer", {{"materials", List({material})}}));
    return n;
}

// Where the stand is: the middle of the clearing of the terrain used.
constexpr float kStandX = 4.2f, kStandZ = 0.8f;

// One entry feeds several places: World() makes a showroom model from it, and Garage() turns its
// figures into lists for GarageMenu. They agree by index alone, so reordering the table reorders
// them together, while a reference written out by hand does not follow.
struct ShowroomVehicle {
    const char* name;
    const char* prefab;
    const char* title;
    float speed, factor;  // the garage's figures: speed entry and upgrade factor
};
// In the vehicle table's order.
const ShowroomVehicle kVehicles[] = {
    {"LoggingTruck", "game/vehicles/logging_truck", "LOGGING TRUCK", 40, 2},
    {"LoggingTractor", "game/vehicles/logging_tractor", "LOGGING TRACTOR", 30, 2},
    {"MAZLoggingTruck", "game/vehicles/maz_logging_truck", "MAZ TIMBER TRUCK", 45, 2.5f},
    {"Kirovets", "game/vehicles/kirovets", "KIROVETS", 50, 3},
};

std::vector<Node> World() {
    std::vector<Node> out;
    // "/Sun" is a path from the scene's root, so it depends on the name of the node pushed next.
    out.push_back(Node("Lighting")
                      .Add(Comp("SceneRenderSettings", {{"ambientLight", List({0.42, 0.46, 0.52, 1})},
                                                        {"fog", true},
                                                        {"fogColor", List({0.7, 0.77, 0.83, 1})},
                                                        {"fogDensity", 0.0075},
                                                        {"fogMode", "Exponential"},
                                                        {"skybox", "materials/Sky.json"},
                                                        {"sun", "/Sun"}})));
    out.push_back(Node("Sun").Rotation(38, 52, 0).Add(Comp("Light", {{"type", "Directional"},
                                                                     {"color", List({1.0, 0.93, 0.82, 1})},
                                                                     {"intensity", 1.0},
                                                                     {"shadows", "Soft"},
                                                                     {"shadowStrength", 0.8}})));
    // The camera starts at the title view; the screens ease it to theirs.
    Node cam = Pose("Main Camera", kStandX - 6.8f, 3.1f, kStandZ - 13.0f, kStandX - 3.4f, 1.7f, kStandZ);
    // The id is what MenuPanels gets as its camera rig and UpgradeController as its main camera,
    // so it has to stay the same in both.
    cam.Tag("MainCamera")
        .Id("mainCamera")
        .Add(Comp("Camera",
                  {{"fieldOfView", 50}, {"nearClipPlane", 0.3}, {"farClipPlane", 500}, {"depthTextureMode", "Depth"}}))
        .Add(Comp("ColorGrading",
                  {{"saturation", 1.1}, {"contrast", 1.06}, {"vignette", 0.42}, {"tint", List({1.03, 1.0, 0.96, 1})}}))
        .Add(Comp("AudioListener"));
    out.push_back(cam);

    // Targets for the camera, tied to the screens by id in the table of MenuScene(). TitleView
    // repeats the camera's own starting numbers, so change both together or the menu will not open
    // on the title's view. Aiming 3.4 to the left of the stand is what puts the stand right of
    // centre.
    Node views("Views");
    // Title: the stand on the right of the screen, the title on the left.
    views.Child(
        Pose("TitleView", kStandX - 6.8f, 3.1f, kStandZ - 13.0f, kStandX - 3.4f, 1.7f, kStandZ).Id("titleView"));
    // Garage: the vehicle in the middle, a little from the side.
    views.Child(Pose("GarageView", kStandX - 5.6f, 3.4f, kStandZ - 11.6f, kStandX, 1.3f, kStandZ).Id("garageView"));
    // Upgrades: the vehicle on the left, the rows on the right.
    views.Child(
        Pose("UpgradeView", kStandX - 0.5f, 3.4f, kStandZ - 14.5f, kStandX + 5.2f, 1.6f, kStandZ).Id("upgradeView"));
    // Choices: high over the clearing, the stand small below.
    views.Child(
        Pose("WideView", kStandX - 9.0f, 6.5f, kStandZ - 17.0f, kStandX + 1.0f, 1.0f, kStandZ + 6.0f).Id("wideView"));
    out.push_back(views);

    out.push_back(Node("Terrain")
                      .Layer("Terrain")
                      .Position(-200, -6, -200)
                      .Add(Comp("Terrain", {{"terrainData", "terrain/demo.json"}, {"treeDistance", 400}})));

    // The stand: a steel ring with a wooden top that turns with the vehicle on it.
    Node stand("Stand");
    stand.Position(kStandX, 0, kStandZ);
    stand.Child(Mesh("Base", "primitive:cylinder", "materials/menu/stand_steel.json")
                    .Position(0, 0.08f, 0)
                    .Scale(9.2f, 0.08f, 9.2f));
    stand.Child(Mesh("Rim", "primitive:cylinder", "materials/menu/stand_stripe.json")
                    .Position(0, 0.2f, 0)
                    .Scale(8.7f, 0.05f, 8.7f));
    Node turntable("Turntable");
    // At 9 degrees a second a full turn takes 40 seconds. The deck and the vehicles are children
    // of this node, so one component turns them together, while the base and the rim hang from the
    // stand and stay still.
    turntable.Id("turntable")
        .Position(0, 0.25f, 0)
        .Rotation(0, 140, 0)
        .Add(Comp("Turntable", {{"degreesPerSecond", 9}}));
    turntable.Child(Mesh("Deck", "primitive:cylinder", "materials/menu/stand_deck.json")
                        .Position(0, 0.0f, 0)
                        .Scale(8.4f, 0.04f, 8.4f));
    for (size_t i = 0; i < std::size(kVehicles); ++i) {
        const ShowroomVehicle& v = kVehicles[i];
        Node car(std::string("Showroom") + v.name);
        // The index in kVehicles becomes the id, car0 to car3, by which the garage and upgrade
        // screens refer to the models. They stand on the same spot, so no more than one should be
        // active; the scene starts with the first.
        car.Id(std::string("car") + std::to_string(i))
            .Active(i == 0)
            .Position(0, 0.04f, 0)
            .Add(Comp("ShowroomModel", {{"prefab", v.prefab}, {"title", v.title}}));
        turntable.Child(car);
    }
    stand.Child(turntable);
    out.push_back(stand);

    // Lamps over the stand while the garage is open.
    Node lamps("GarageLights");
    // Off at the start. GarageMenu gets this id as garageView and UpgradeController as
    // garageCamera, so both screens share the one pair of lamps.
    lamps.Id("garageLights").Active(false);
    for (int side : {-1, 1})
        lamps.Child(
            Pose(side < 0 ? "LampL" : "LampR", kStandX + side * 7.0f, 7.5f, kStandZ - 6.0f, kStandX, 0.5f, kStandZ)
                .Add(Comp("Light", {{"type", "Spot"},
                                    {"color", List({1.0, 0.95, 0.85, 1})},
                                    {"intensity", 2.2},
                                    {"range", 24},
                                    {"spotAngle", 48}})));
    out.push_back(lamps);

    // The clearing: rocks, stumps, a log pile and a few trees close by.
    const char* lit = "materials/menu/vertex_lit.json";
    // Placed in world units and not relative to the stand, so a change of kStandX or kStandZ
    // leaves these where they are. `scale` is the same in the three directions.
    struct Prop {
        const char* name;
        const char* mesh;
        float x, y, z, yaw, scale;
    } props[] = {
        {"Boulder", "rock:boulder", -7.8f, -0.15f, 0.8f, 30, 1.2f},
        {"Boulder2", "rock:boulder", 15.5f, -0.3f, 19, 70, 1.6f},
        {"Boulder3", "rock:boulder", 12.5f, -0.1f, -4.5f, 10, 0.9f},
        {"Stump", "tree:stump", -3.6f, 0, 0.6f, 10, 1.1f},
        {"Stump2", "tree:stump", 11.5f, 0, 2.5f, 80, 1.0f},
        {"Stump3", "tree:stump", -12.5f, 0, 6.5f, 0, 1.2f},
        {"Spruce", "tree:spruce", -17, 0, 7, 40, 0.9f},
        {"Spruce2", "tree:spruce", 20, 0, 14, 0, 1.1f},
        {"Birch", "tree:birch", 17, 0, 9, 0, 1.0f},
        {"Pine", "tree:pine", -14, 0, 18, 20, 1.1f},
        {"Bush", "tree:bush", 9, 0, -5, 0, 1.0f},
        {"Bush2", "tree:bush", -6, 0, -3, 50, 0.8f},
    };
    Node scenery("Scenery");
    for (const Prop& p : props)
        scenery.Child(
            Mesh(p.name, p.mesh, lit).Position(p.x, p.y, p.z).Rotation(0, p.yaw, 0).Scale(p.scale, p.scale, p.scale));
    Node pile("LogPile");
    pile.Position(-9.5f, 0, 13.5f).Rotation(0, 35, 0);
    // Cross-section of the pile: four logs, then three, then two. Neighbours are 0.6 apart, and a
    // higher row is shifted by 0.3 and raised by 0.52, which is 0.6 times 0.866, so a log rests in
    // the hollow between two of the row beneath.
    const float logs[][2] = {{-0.9f, 0.3f}, {-0.3f, 0.3f}, {0.3f, 0.3f},   {0.9f, 0.3f}, {-0.6f, 0.82f},
                             {0.0f, 0.82f}, {0.6f, 0.82f}, {-0.3f, 1.34f}, {0.3f, 1.34f}};
    for (size_t i = 0; i < std::size(logs); ++i)
        pile.Child(Mesh("Log" + std::to_string(i), "primitive:cylinder", "materials/menu/log.json")
                       .Position(logs[i][0], logs[i][1], 0)
                       .Rotation(90, 0, 0)
                       .Scale(0.56f, 2.4f, 0.56f));
    scenery.Child(pile);
    out.push_back(scenery);
    return out;
}

// ---------------------------------------------------------------- screens

Node TopBar() {
    // Not in the table of screens, so it is not tied to one of them. GarageMenu and
    // UpgradeController both reach the amount as #moneyText, which is why it is built once here.
    Node bar("TopBar");
    bar.Fill();
    Node money("Money");
    money.At(1, 1, -36, -32, 340, 96, 1, 1)
        .Add(Comp("Image", {{"sprite", "builtin:pill"}, {"color", kPanel}, {"raycastTarget", false}}));
    money.Child(Picture("Coin", "builtin:coin", kGold).At(0, 0.5f, 52, 0, 70, 70));
    money.Child(Label("Amount", "0", 50, "#ffffff", true, "MiddleRight")
                    .Id("moneyText")
                    .Fill(96, 0, 30, 0)
                    .Add(Comp("MoneyLabel")));
    bar.Child(money);
    return bar;
}

// The rewarded-advert offer under the money: +500 for watching an advert.
Node EarnButton(const std::string& owner, const std::string& method) {
    // The offer looks the same on both screens but calls the controller of the one it is on, given
    // by `owner` and `method`. The name "Earn" is part of the paths handed to GarageMenu and
    // UpgradeController. PillButton's own cap is turned off because a narrower one is added at the
    // left side below.
    Pill p{.name = "Earn",
           .label = "+500",
           .color = kGreen,
           .w = 340,
           .h = 96,
           .icon = "play",
           .binding = "MenuEarn",
           .onClick = {Call(owner, method)},
           .labelSize = 40,
           .keyCap = false};
    Node n = PillButton(p, 1, 1, -206, -214);
    n.Child(KeyCap("MenuEarn", 150, 0, 0, 0.5f, -96));
    n.Child(Picture("Coin", "builtin:coin", kGold).At(1, 0.5f, -52, 0, 52, 52));
    n.Child(Label("Caption", "WATCH AN AD", 22, "#ffffff", true).At(0.5f, 1, 0, 16, 300, 28));
    return n;
}

// The banner for another of the maker's games: its own canvas, off until a
// picture has come from the promotion server.
Node PromoBanner() {
    Node n("Promo");
    // The click calls back to CrossPromoBanner on this same node through its id, and that
    // component gets the child picture by id too, so the ids and the strings below have to stay in
    // step.
    n.Id("promoBanner")
        .At(1, 0, -40, 64, 400, 225, 1, 0)
        .Add(Comp("Canvas", {{"enabled", false}}))
        .Add(Comp("Image", {{"color", kPanel}, {"cornerRadius", 20}, {"outlineWidth", 4}, {"outlineColor", kGold}}))
        .Add(Comp("Button", {{"keyBinding", "MenuPromo"},
                             {"onClick", List({Call("#promoBanner", "CrossPromoBanner.BtnBanner")})},
                             {"pressedScale", 0.96},
                             {"highlightedColor", List({1.15, 1.15, 1.15, 1})}}))
        .Add(Comp("CrossPromoBanner", {{"showOnStart", true},
                                       {"onceShow", true},
                                       {"removeThisApp", true},
                                       {"delay", 1},
                                       {"uiBannerImg", "#promoPicture"}}));
    n.Child(Node("Picture")
                .Id("promoPicture")
                .Fill(10, 10, 10, 10)
                .Add(Comp("Image", {{"preserveAspect", true}, {"raycastTarget", false}})));
    Node tag("Tag");
    tag.At(0, 1, 24, 0, 190, 38, 0, 0.5f)
        .Add(Comp("Image", {{"sprite", "builtin:pill"}, {"color", kGold}, {"raycastTarget", false}}));
    tag.Child(Label("Text", "MORE GAMES", 22, "#1b2830", true).Fill(10, 0, 10, 0));
    n.Child(tag);
    n.Child(KeyCap("MenuPromo", 150, 0, 1, 1, -100));
    return n;
}

// A round button of a social network's colour with its letters.
Node ShareButton(const std::string& name, const std::string& id, const std::string& letters, const char* color,
                 const std::string& binding, float x) {
    // The button has no click of its own: ShareLinks() hands its id to SocialButtons, so that
    // component is the place to look for what a press does. A single letter is drawn at 56, more
    // than one at 36 to fit the same circle.
    Node b(name);
    b.Id(id)
        .At(0, 0.5f, x, 10, 96, 96)
        .Add(Comp("Image", {{"sprite", "builtin:circle"}, {"color", color}}))
        .Add(Comp("Button", {{"keyBinding", binding},
                             {"pressedScale", 0.9},
                             {"highlightedColor", List({1.2, 1.2, 1.2, 1})}}));
    b.Child(Label("Letters", letters, letters.size() > 1 ? 36 : 56, "#ffffff", true).Fill());
    b.Child(KeyCap(binding, 120, -30));
    return b;
}

// Share the game, and the privacy policy: their addresses come from the deployment settings.
Node ShareLinks() {
    Node n("Share");
    n.Id("share")
        .At(1, 1, -36, -150, 600, 130, 1, 1)
        .Add(Comp("SocialButtons", {{"facebookButton", "#shareFacebook"},
                                    {"vkButton", "#shareVk"},
                                    {"privacyButton", "#privacyLink"},
                                    {"title", "Taiga Haul"},
                                    {"description", "Heavy machines. Deep forest. Every log counts."}}));
    n.Child(Picture("Icon", "builtin:share", kMuted).At(0, 0.5f, 30, 10, 44, 44));
    n.Child(Label("Label", "SHARE", 30, kMuted, true, "MiddleLeft").At(0, 0.5f, 64, 10, 120, 44, 0, 0.5f));
    n.Child(ShareButton("Facebook", "shareFacebook", "f", "#1877f2", "MenuShareFacebook", 230));
    n.Child(ShareButton("VK", "shareVk", "VK", "#0077ff", "MenuShareVK", 360));
    Node privacy("Privacy");
    privacy.Id("privacyLink")
        .At(0, 0.5f, 450, 10, 150, 60, 0, 0.5f)
        .Add(Comp("Image", {{"sprite", "builtin:pill"}, {"color", "#0b121799"}}))
        .Add(Comp("Button", {{"keyBinding", "MenuPrivacy"}, {"pressedScale", 0.94}}));
    privacy.Child(Label("Text", "Privacy", 26, "#dfe8ec", false).Fill(8, 0, 8, 0));
    privacy.Child(KeyCap("MenuPrivacy", 150, -48));
    n.Child(privacy);
    return n;
}

Node Title() {
    Node s = Screen("Title", "titleScreen", true);
    Node logo("Logo");
    logo.At(0, 1, 120, -150, 900, 420, 0, 1);
    logo.Child(Label("Taiga", "TAIGA", 160, "#ffffff", true, "MiddleLeft").At(0, 1, 0, 0, 800, 160, 0, 1));
    logo.Child(Label("Haul", "HAUL", 160, kOrange, true, "MiddleLeft").At(0, 1, 0, -148, 800, 160, 0, 1));
    logo.Child(Card("Underline", kOrange, 5).At(0, 1, 6, -316, 520, 10, 0, 1));
    logo.Child(Label("Tagline", "Heavy machines. Deep forest. Every log counts.", 36, "#e4ecef", false, "MiddleLeft")
                   .At(0, 1, 4, -350, 900, 50, 0, 1));
    s.Child(logo);

    Node play = PillButton({.name = "Play",
                            .label = "PLAY",
                            .w = 520,
                            .h = 140,
                            .icon = "play",
                            .binding = "Submit",
                            .onClick = {Call("#menuPanels", "MenuPanels.Show", "Mode")},
                            .labelSize = 58,
                            .capBeside = true},
                           0, 0, 380, 400);
    // ChooseNextMenu gets the two screens that can follow the title by id, while the click above
    // names Mode as MenuPanels knows it. Renaming a screen therefore means looking for both kinds
    // of reference.
    play.Id("play").Add(
        Comp("ChooseNextMenu", {{"chooseSteering", "#steeringScreen"}, {"chooseLevel", "#modeScreen"}}));
    s.Child(play);
    s.Child(PillButton({.name = "Settings",
                        .label = "SETTINGS",
                        .color = kSlate,
                        .w = 420,
                        .h = 104,
                        .icon = "gear",
                        .binding = "MenuSettings",
                        .onClick = {Call("#menuPanels", "MenuPanels.Show", "Settings")},
                        .labelSize = 40,
                        .capBeside = true},
                       0, 0, 330, 250));
    // Here Cancel asks whether to leave, and in the dialog Cancel stays and shows this screen
    // again, so pressing the same key goes back and forth without quitting.
    s.Child(PillButton({.name = "Quit",
                        .label = "QUIT",
                        .color = kSlate,
                        .w = 420,
                        .h = 104,
                        .icon = "close",
                        .binding = "Cancel",
                        .onClick = {Call("#menuPanels", "MenuPanels.Show", "Quit")},
                        .labelSize = 40,
                        .capBeside = true},
                       0, 0, 330, 130));
    s.Child(Label("Version", "v0.1.0", 24, kMuted, false, "MiddleRight").At(1, 0, -30, 26, 300, 36, 1, 0));
    s.Child(PromoBanner());
    s.Child(ShareLinks());
    return s;
}

// A big choice card: a picture, a name, a line under it and its key.
Node ChoiceCard(const std::string& name, const std::string& title, const std::string& line, const char* accent,
                const std::string& binding, std::vector<Value> onClick, float x, float w, float h, Node picture) {
    Node card(name);
    // The whole card is the button. Its parts are placed from the bottom up: the key at 36, the
    // line at 92, the name at 150. The picture comes from the caller with its own place, hung from
    // the top, so a taller picture needs a taller card.
    card.At(0.5f, 0.5f, x, -30, w, h)
        .Add(Comp("Image", {{"color", kPanel}, {"cornerRadius", 36}, {"outlineWidth", 5}, {"outlineColor", accent}}))
        .Add(Comp("Button", {{"keyBinding", binding},
                             {"onClick", ListOf(onClick)},
                             {"pressedScale", 0.96},
                             {"highlightedColor", List({1.15, 1.15, 1.15, 1})}}));
    card.Child(Card("Glow", accent, 36).At(0.5f, 1, 0, 0, w, 12, 0.5f, 1));
    card.Child(picture);
    card.Child(Label("Name", title, 54, "#ffffff", true).At(0.5f, 0, 0, 150, w - 40, 70));
    // The node's name is used from outside: TiltChoice on the tilt card points at
    // /UI/Steering/Tilt/Line.
    card.Child(Label("Line", line, 30, kMuted).At(0.5f, 0, 0, 92, w - 50, 44));
    card.Child(KeyCap(binding, 280, 36));
    return card;
}

Node Steering() {
    Node s = Screen("Steering", "steeringScreen", false, true);
    // SetSteeringType is called through this screen's id, from the cards here and from the
    // settings, so the component has to stay on the screen's root.
    s.Add(Comp("ChooseSteering"));
    s.Child(Heading("HOW DO YOU STEER?", "Pick what suits you. Settings can change it later."));
    // Sets the choice first and then goes on to the mode screen. The numbers are 1 for the wheel,
    // 2 for tilt and 3 for the buttons, the same that Settings() sends as its index plus one.
    auto choose = [](int type) {
        return std::vector<Value>{Call("#steeringScreen", "ChooseSteering.SetSteeringType", type),
                                  Call("#menuPanels", "MenuPanels.Show", "Mode")};
    };
    // On-screen wheel.
    Node wheel("Picture");
    wheel.At(0.5f, 1, 0, -60, 260, 260, 0.5f, 1);
    wheel.Child(Picture("Wheel", "builtin:wheel", "#eef3f5").Fill());
    // Tilt: a phone turned a little, with arrows either side.
    Node tilt("Picture");
    tilt.At(0.5f, 1, 0, -60, 300, 260, 0.5f, 1);
    Node phone("Phone");
    phone.At(0.5f, 0.5f, 0, 0, 130, 240)
        .Rotation(0, 0, -18)
        .Add(Comp("Image", {{"color", "#eef3f5"}, {"cornerRadius", 22}, {"raycastTarget", false}}));
    phone.Child(Node("Screen")
                    .Fill(12, 26, 12, 26)
                    .Add(Comp("Image", {{"color", "#23323b"}, {"cornerRadius", 8}, {"raycastTarget", false}})));
    tilt.Child(phone);
    tilt.Child(Picture("Left", "builtin:chevron_left", kOrange).At(0, 0.5f, 30, -40, 70, 70));
    tilt.Child(Picture("Right", "builtin:chevron_right", kOrange).At(1, 0.5f, -30, 40, 70, 70));
    // Buttons: a left and a right button.
    Node buttons("Picture");
    buttons.At(0.5f, 1, 0, -60, 320, 260, 0.5f, 1);
    for (int side : {-1, 1}) {
        Node b(side < 0 ? "LeftButton" : "RightButton");
        b.At(0.5f, 0.5f, side * 80.0f, 0, 140, 140)
            .Add(Comp("Image", {{"sprite", "builtin:circle"}, {"color", "#eef3f5"}, {"raycastTarget", false}}));
        b.Child(
            Picture("Arrow", side < 0 ? "builtin:arrow_left" : "builtin:arrow_right", "#23323b").Fill(30, 30, 30, 30));
        buttons.Child(b);
    }
    s.Child(ChoiceCard("Wheel", "WHEEL", "Turn the wheel on the screen", kOrange, "MenuLeft", choose(1), -520, 460, 560,
                       wheel));
    s.Child(ChoiceCard("Tilt", "TILT", "Tilt the phone to steer", kBlue, "MenuUp", choose(2), 0, 460, 560, tilt)
                .Add(Comp("TiltChoice", {{"line", "/UI/Steering/Tilt/Line"}})));
    s.Child(ChoiceCard("Buttons", "BUTTONS", "Press left and right", kGreen, "MenuRight", choose(3), 520, 460, 560,
                       buttons));
    s.Child(BackButton("Title"));
    return s;
}

Node Mode() {
    Node s = Screen("Mode", "modeScreen", false, true);
    s.Child(Heading("CHOOSE A MODE"));
    Node star("Picture");
    star.At(0.5f, 1, 0, -70, 250, 250, 0.5f, 1);
    star.Child(Picture("Star", "builtin:star", kGold).Fill());
    Node wheel("Picture");
    wheel.At(0.5f, 1, 0, -70, 250, 250, 0.5f, 1);
    wheel.Child(Picture("Wheel", "builtin:wheel", "#eef3f5").Fill());
    // Regime and scene stand before the change of panel in the list, so that the choice is made
    // when the next screen opens. Both modes name the same scene, and the regime tells them apart.
    // The 30 in the text is the number of tiles Levels() builds.
    s.Child(ChoiceCard(
        "Missions", "MISSIONS", "30 jobs, each harder than the last", kOrange, "MenuLeft",
        {Call("#menu", "MenuController.SetGameRegimeMissions"), Call("#menu", "MenuController.OnSceneChosen", "game"),
         Call("#menuPanels", "MenuPanels.Show", "Levels")},
        -360, 640, 580, star));
    s.Child(ChoiceCard(
        "FreeRide", "FREE RIDE", "Pick a truck, take jobs, earn money", kGreen, "MenuRight",
        {Call("#menu", "MenuController.SetGameRegimeFree"), Call("#menu", "MenuController.OnSceneChosen", "game"),
         Call("#menuPanels", "MenuPanels.Show", "Garage")},
        360, 640, 580, wheel));
    s.Child(BackButton("Title"));
    return s;
}

Node Levels(std::vector<std::string>& buttons) {
    Node s = Screen("Levels", "levelsScreen", false, true);
    s.Child(Heading("MISSIONS", "Finish a mission to open the next one"));
    Node grid("Grid");
    // Ten tiles of 150 with nine gaps of 26 make 1734 across; three rows with two gaps of 30 make
    // 510 down. The steps of 176 and 180 below are tile plus gap, so change them with these
    // numbers.
    grid.Id("levelGrid").At(0.5f, 0.5f, 0, -40, 10 * 150 + 9 * 26, 3 * 150 + 2 * 30);
    for (int i = 0; i < 30; ++i) {
        // Row by row from the top left: i = 23 gives column 3 and row 2, so level 24 sits at 528
        // across and 360 down.
        int col = i % 10, row = i / 10;
        std::string id = "level" + std::to_string(i + 1);
        // The ids go back to the caller as well, because MenuScene() hands the same list to
        // MenuController. The vector has to come in empty, since MenuFocus below takes the whole
        // of it in this order.
        buttons.push_back("#" + id);
        Node tile("Level" + std::to_string(i + 1));
        // A tile starts locked: not interactable, its number disabled and the lock picture
        // showing. Its click first passes on the level number, counted from 1, and then starts the
        // game.
        tile.Id(id)
            .At(0, 1, col * 176.0f, -row * 180.0f, 150, 150, 0, 1)
            .Add(Comp("Image", {{"sprite", "textures/ui/level_done.png"}}))
            .Add(Comp("Button", {{"interactable", false},
                                 {"pressedScale", 0.92},
                                 {"disabledColor", List({0.42, 0.47, 0.52, 1})},
                                 {"onClick", List({Call("#menu", "MenuController.LoadLevel", i + 1),
                                                   Call("#menu", "MenuController.StartGame")})}}));
        // Child 0 the number, child 1 the lock: the level choice shows one or the other.
        tile.Child(Node("Number").Fill().Add(Comp("Text", {{"text", std::to_string(i + 1)},
                                                           {"fontSize", 64},
                                                           {"bold", true},
                                                           {"enabled", false},
                                                           {"raycastTarget", false},
                                                           {"shadow", true},
                                                           {"shadowColor", List({0, 0, 0, 0.4})}})));
        tile.Child(Picture("Lock", "builtin:lock", "#dfe6ea").Fill(42, 40, 42, 44));
        grid.Child(tile);
    }
    s.Child(grid);
    // Comes after the grid and so lies over the tiles, yet takes no pointer hits, so a press on
    // the highlighted tile still reaches it. It starts inactive, and MenuFocus gets its id as the
    // highlight.
    s.Child(Node("Focus")
                .Id("levelFocus")
                .Fill()
                .Active(false)
                .Add(Comp("Image", {{"color", "#ffffff1a"},
                                    {"cornerRadius", 44},
                                    {"outlineWidth", 7},
                                    {"outlineColor", "#ffffff"},
                                    {"raycastTarget", false}})));
    Value items = Value::array();
    for (const std::string& b : buttons) items.push_back(b);
    // The ten columns have to agree with the grid, so that a step up or down lands on the tile
    // right above or below.
    s.Add(Comp("MenuFocus",
               {{"items", items}, {"columns", 10}, {"highlight", "#levelFocus"}, {"startAtLastInteractable", true}}));
    s.Child(Hint("Arrows or D-pad: choose      Enter or A: start      Esc or B: back"));
    s.Child(BackButton("Mode"));
    return s;
}

// One figure of the garage's card: an icon and the text the garage writes.
Node Figure(const std::string& name, const std::string& id, const std::string& icon, float y) {
    Node row(name);
    row.At(0, 1, 24, y, 390, 80, 0, 1);
    row.Child(Picture("Icon", "builtin:" + icon, kOrange).At(0, 0.5f, 40, 0, 62, 62));
    row.Child(Label("Text", "", 42, "#ffffff", true, "MiddleLeft").Id(id).Fill(96, 0, 0, 0));
    return row;
}

Node Garage() {
    Node s = Screen("Garage", "garageScreen");
    // Parallel lists in the order of kVehicles: entry i of the cars, speeds and factors is the
    // same vehicle. `models` repeats the car ids because the caption further down takes a list of
    // its own.
    Value cars = Value::array(), speeds = Value::array(), factors = Value::array(), models = Value::array();
    for (size_t i = 0; i < std::size(kVehicles); ++i) {
        cars.push_back("#car" + std::to_string(i));
        models.push_back("#car" + std::to_string(i));
        speeds.push_back(Num(kVehicles[i].speed));
        factors.push_back(Num(kVehicles[i].factor));
    }
    // References come in two forms, "#" with an id and "/" with a path of node names. The paths
    // here rest on the names UI, Garage, Buy, Upgrade and Earn and on the prefab's "Label", so
    // renaming one of those nodes cuts the link without a compile error.
    s.Add(Comp("GarageMenu", {{"Earn", "/UI/Garage/Earn"},
                              {"MoneyText", "#moneyText"},
                              {"CostText", "/UI/Garage/Buy/Label"},
                              {"EngineText", "#garageSpeed"},
                              {"BrakesText", "#garageBrakes"},
                              {"TiresText", "#garageTires"},
                              {"LeftButton", "#garageLeft"},
                              {"RightButton", "#garageRight"},
                              {"cheatButton", "#garageCheat"},
                              {"CoinSpriteImage", "#garageCoin"},
                              {"garageView", "#garageLights"},
                              {"UpgradeButton", "/UI/Garage/Upgrade"},
                              {"CarList", cars},
                              {"SpeedList", speeds},
                              {"KList", factors}}));
    Node heading("Heading");
    heading.At(0.5f, 1, 0, -50, 1000, 170, 0.5f, 1);
    heading.Child(Label("Garage", "GARAGE", 34, kMuted, true).At(0.5f, 1, 0, 0, 800, 44, 0.5f, 1));
    heading.Child(Label("Name", "", 76, "#ffffff", true)
                      .Id("garageName")
                      .At(0.5f, 1, 0, -44, 1000, 96, 0.5f, 1)
                      .Add(Comp("ShowroomCaption", {{"text", "#garageName"}, {"models", models}})));
    s.Child(heading);

    // Anchored at a sixth of the width, with the right arrow at five sixths, so the pair stays
    // even about the middle on a wider canvas. The 6.0f matters: 1 / 6 in whole numbers would be
    // 0. The argument is 0 for the left arrow and 1 for the right.
    s.Child(RoundButton("Left", "chevron_left", 150, "MenuLeft",
                        {Call("#garageScreen", "GarageMenu.ClickButtonArrow", 0)}, 1 / 6.0f, 0.5f, 0, 40)
                .Id("garageLeft"));
    s.Child(RoundButton("Right", "chevron_right", 150, "MenuRight",
                        {Call("#garageScreen", "GarageMenu.ClickButtonArrow", 1)}, 5 / 6.0f, 0.5f, 0, 40)
                .Id("garageRight"));

    Node figures = Card("Figures");
    figures.At(0, 0, 40, 60, 430, 300, 0, 0);
    figures.Child(Figure("Speed", "garageSpeed", "pedal_gas", -24));
    figures.Child(Figure("Brakes", "garageBrakes", "pedal_brake", -112));
    figures.Child(Figure("Tires", "garageTires", "wheel", -200));
    s.Child(figures);

    // No icon is asked for, because PillButton would put it on the left and shift the label. The
    // coin is added by hand on the right, with an id, since GarageMenu is given it along with the
    // label. The label starts empty and is reached by its path.
    Node buy = PillButton({.name = "Buy",
                           .label = "",
                           .w = 480,
                           .h = 150,
                           .binding = "Submit",
                           .onClick = {Call("#garageScreen", "GarageMenu.ClickButtonBuy")},
                           .labelSize = 64},
                          0.5f, 0, 0, 150);
    buy.Set("Label", "Text.bestFit", false).Set("Label", "RectTransform.sizeDelta", Vec(-60, 0));
    buy.Child(Picture("Coin", "builtin:coin", kGold).Id("garageCoin").At(1, 0.5f, -110, 0, 84, 84));
    s.Child(buy);

    s.Child(PillButton({.name = "Upgrade",
                        .label = "UPGRADE",
                        .color = kBlue,
                        .w = 360,
                        .h = 110,
                        .icon = "wrench",
                        .binding = "MenuUpgrade",
                        .onClick = {Call("#menuPanels", "MenuPanels.Show", "Upgrade")},
                        .labelSize = 40},
                       1, 0, -230, 150));
    s.Child(EarnButton("#garageScreen", "GarageMenu.EarnButton"));
    // It has no binding, so no key is tied to it and no cap is drawn, and it starts inactive.
    // GarageMenu gets it as cheatButton.
    s.Child(PillButton({.name = "Cheat",
                        .label = "+10000",
                        .color = "#8a5cc8",
                        .w = 260,
                        .h = 80,
                        .onClick = {Call("#garageScreen", "GarageMenu.ClickButtonCheat")},
                        .labelSize = 34},
                       1, 1, -176, -330)
                .Id("garageCheat")
                .Active(false));
    s.Child(BackButton("Mode"));
    return s;
}

// One upgrade row: icon, name and what it does, the level as a number and a
// bar of a step per level, and the buy button with the price.
Node UpgradeRow(const std::string& name, const std::string& title, const std::string& line, const std::string& icon,
                const std::string& key, const std::string& method, float y) {
    // `key` is the stem of the ids, giving engineLevel, engineBar and engineBuy for "engine",
    // while `name` is a step in the path to the price label. UpgradeController is wired to both,
    // so a new row has to be added to its table in Upgrade() as well.
    Node row = Card(name, kPanelLight, 24);
    row.At(0.5f, 1, 0, y, 900, 168, 0.5f, 1);
    Node badge("Badge");
    badge.At(0, 0.5f, 84, 0, 116, 116)
        .Add(Comp("Image", {{"sprite", "builtin:circle"}, {"color", "#0b1217"}, {"raycastTarget", false}}));
    badge.Child(Picture("Icon", "builtin:" + icon, kOrange).Fill(22, 22, 22, 22));
    row.Child(badge);
    row.Child(Label("Name", title, 44, "#ffffff", true, "MiddleLeft").At(0, 1, 166, -18, 300, 56, 0, 1));
    row.Child(Label("Line", line, 26, kMuted, false, "MiddleLeft").At(0, 1, 166, -70, 330, 36, 0, 1));
    row.Child(
        Label("Level", "100", 44, kGold, true, "MiddleRight").Id(key + "Level").At(0, 1, 470, -18, 120, 56, 0, 1));
    row.Child(Label("Percent", "%", 30, kGold, true, "MiddleLeft").At(0, 1, 594, -26, 40, 44, 0, 1));
    Node bar("Bar");
    bar.At(0, 0, 166, 26, 440, 26, 0, 0)
        .Add(Comp("Image", {{"color", "#0b1217"}, {"cornerRadius", 13}, {"raycastTarget", false}}));
    // Added before the steps so that their dark lines lie over the orange and cut it into pieces.
    bar.Child(Node("Fill")
                  .Id(key + "Bar")
                  .Fill(4, 4, 4, 4)
                  .Add(Comp("Image", {{"color", kOrange},
                                      {"cornerRadius", 9},
                                      {"type", "Filled"},
                                      {"fillMethod", "Horizontal"},
                                      {"fillAmount", 0},
                                      {"raycastTarget", false}})));
    for (int i = 1; i < 11; ++i)  // one step per level, the first one filled from the start
        bar.Child(Node("Step")
                      .At(0, 0.5f, 440.0f * i / 11, 0, 4, 26)
                      .Add(Comp("Image", {{"color", "#0b1217"}, {"raycastTarget", false}})));
    row.Child(bar);
    // There is no binding: this button is reached from the keyboard and gamepad through the
    // MenuFocus of the screen, which lists it by id. `method` is called on the screen's root,
    // where UpgradeController sits.
    Node buy = PillButton({.name = "Buy",
                           .label = "1000",
                           .color = kOrange,
                           .w = 250,
                           .h = 104,
                           .onClick = {Call("#upgradeScreen", method)},
                           .labelSize = 42,
                           .keyCap = false},
                          1, 0.5f, -150, 0);
    // The coin takes the left 74 of the button, so the label is moved 28 to the right and made 90
    // narrower than the button.
    buy.Id(key + "Buy")
        .Set("Label", "RectTransform.anchoredPosition", Vec(28, 0))
        .Set("Label", "RectTransform.sizeDelta", Vec(-90, 0))
        .Child(Picture("Coin", "builtin:coin", kGold).At(0, 0.5f, 46, 0, 56, 56));
    row.Child(buy);
    return row;
}

Node Upgrade() {
    Node s = Screen("Upgrade", "upgradeScreen");
    // The third row is called tires on the screen but goes under the steer keys and towButton
    // here, so look for it by its ids. The price labels are reached by path, through the panel
    // named "Rows" and the names of the rows.
    s.Add(Comp("UpgradeController", {{"Earn", "/UI/Upgrade/Earn"},
                                     {"menu", "#menu"},
                                     {"moneyText", "#moneyText"},
                                     {"engineText", "/UI/Upgrade/Rows/Engine/Buy/Label"},
                                     {"brakesText", "/UI/Upgrade/Rows/Brakes/Buy/Label"},
                                     {"steerText", "/UI/Upgrade/Rows/Tires/Buy/Label"},
                                     {"engineLevelText", "#engineLevel"},
                                     {"brakesLevelText", "#brakesLevel"},
                                     {"steerLevelText", "#tiresLevel"},
                                     {"engineLevelBar", "#engineBar"},
                                     {"brakesLevelBar", "#brakesBar"},
                                     {"steerLevelBar", "#tiresBar"},
                                     {"missionButton", "#upgradeMissions"},
                                     {"startButton", "#upgradeStart"},
                                     {"garageButton", "#upgradeBack"},
                                     {"notOwnedNote", "#upgradeNotOwned"},
                                     {"garageCamera", "#garageLights"},
                                     {"mainCamera", "#mainCamera"},
                                     {"engineButton", "#engineBuy"},
                                     {"brakesButton", "#brakesBuy"},
                                     {"towButton", "#tiresBuy"}}));
    // One column in the order of the rows. With a margin of 10 round a button 104 high the
    // highlight is 124 high, and the frame's corner radius of 62 below is half of that, which
    // gives it the button's pill shape.
    s.Add(Comp("MenuFocus", {{"items", List({"#engineBuy", "#brakesBuy", "#tiresBuy"})},
                             {"columns", 1},
                             {"highlight", "#upgradeFocus"},
                             {"highlightMargin", 10}}));
    Node panel = Card("Rows", "#0b121799", 34);
    panel.At(1, 0.5f, -50, -66, 980, 660, 1, 0.5f);
    panel.Child(Label("Title", "UPGRADES", 60, "#ffffff", true, "MiddleLeft").At(0, 1, 40, -18, 500, 76, 0, 1));
    // The cars are listed by hand here, where Garage() builds the list from kVehicles, so this one
    // has to be extended when a vehicle is added.
    panel.Child(Label("Name", "", 34, kMuted, true, "MiddleRight")
                    .Id("upgradeName")
                    .At(1, 1, -40, -36, 460, 44, 1, 1)
                    .Add(Comp("ShowroomCaption",
                              {{"text", "#upgradeName"}, {"models", List({"#car0", "#car1", "#car2", "#car3"})}})));
    panel.Child(UpgradeRow("Engine", "ENGINE", "More pull, more speed", "pedal_gas", "engine",
                           "UpgradeController.UpgradeEngine", -106));
    panel.Child(UpgradeRow("Brakes", "BRAKES", "Stops sooner with a load", "pedal_brake", "brakes",
                           "UpgradeController.UpgradeBrakes", -290));
    panel.Child(UpgradeRow("Tires", "TIRES", "Grip, steering, cranes", "wheel", "tires",
                           "UpgradeController.UpgradeSteering", -474));
    // Over the rows while the vehicle shown is not the player's own.
    Node veil("NotOwned");
    // Comes after the rows and so covers them; the 100 at the top leaves the title and the
    // vehicle's name in view. raycastTarget is left out, as on the button images, so the veil
    // takes the presses meant for the buy buttons under it.
    veil.Id("upgradeNotOwned")
        .Fill(20, 20, 20, 100)
        .Active(false)
        .Add(Comp("Image", {{"color", "#0b1217e0"}, {"cornerRadius", 24}}));
    veil.Child(Picture("Lock", "builtin:lock", kMuted).At(0.5f, 0.5f, 0, 70, 96, 96));
    veil.Child(Label("Line", "Buy this vehicle in the garage to upgrade it.", 40, "#ffffff", true)
                   .At(0.5f, 0.5f, 0, -40, 860, 60));
    panel.Child(veil);
    s.Child(panel);
    s.Child(Node("Focus")
                .Id("upgradeFocus")
                .Fill()
                .Active(false)
                .Add(Comp("Image", {{"color", "#ffffff1a"},
                                    {"cornerRadius", 62},
                                    {"outlineWidth", 6},
                                    {"outlineColor", "#ffffff"},
                                    {"raycastTarget", false}})));
    s.Child(Hint("Up or Down: choose      Enter or A: buy      R or Y: watch an ad      Esc or B: back"));
    s.Child(EarnButton("#upgradeScreen", "UpgradeController.EarnButton"));
    // Shares Cancel with the MISSIONS button below, which starts inactive. UpgradeController gets
    // the two as garageButton and missionButton, and no more than one of them should be active, or
    // the key would belong to both.
    s.Child(BackButton("Garage").Id("upgradeBack"));
    // In missions: back to the missions, or straight into the mission.
    s.Child(PillButton({.name = "Missions",
                        .label = "MISSIONS",
                        .color = kSlate,
                        .w = 360,
                        .h = 104,
                        .icon = "menu",
                        .binding = "Cancel",
                        .onClick = {Call("#menuPanels", "MenuPanels.Show", "Levels")},
                        .labelSize = 38},
                       0, 0, 240, 150)
                .Id("upgradeMissions")
                .Active(false));
    s.Child(PillButton({.name = "Start",
                        .label = "START",
                        .w = 360,
                        .h = 104,
                        .icon = "play",
                        .binding = "MenuStart",
                        .onClick = {Call("#menu", "MenuController.StartGame")},
                        .labelSize = 42},
                       0, 0, 640, 150)
                .Id("upgradeStart")
                .Active(false));
    return s;
}

// A row of the settings card: a name on the left, its control on the right.
// A row of the settings card: a name and its keys on the left, its control on the right.
Node SettingRow(const std::string& name, const std::string& title, const std::string& icon, const std::string& binding,
                const std::string& opposite, float y) {
    // The name ends at 272, so controls are placed from 280 on. With an `opposite` the keys line
    // stands for a pair of inputs, as for the volume; rows with a single input pass it empty.
    Node row(name);
    row.At(0.5f, 1, 0, y, 700, 110, 0.5f, 1);
    row.Child(Picture("Icon", "builtin:" + icon, kOrange).At(0, 0.5f, 30, 8, 56, 56));
    row.Child(Node("Name")
                  .At(0, 0.5f, 72, 8, 200, 56, 0, 0.5f)
                  .Add(Comp("Text", {{"text", title},
                                     {"fontSize", 36},
                                     {"bold", true},
                                     {"alignment", "MiddleLeft"},
                                     {"bestFit", true},
                                     {"minSize", 20},
                                     {"wrap", false},
                                     {"raycastTarget", false}})));
    Node keys = Label("Keys", "", 22, kMuted, false, "MiddleLeft");
    keys.At(0, 0.5f, 72, -32, 220, 32, 0, 0.5f).Add(Comp("KeyHint", {{"binding", binding}, {"opposite", opposite}}));
    row.Child(keys);
    return row;
}

// `x` is the left edge and `w` the step from one segment to the next: the button is 10 narrower,
// which makes the gap. No key is bound to it; the row's own key is shown by SettingRow.
Node Segment(const std::string& name, const std::string& label, float x, float w, std::vector<Value> onClick) {
    Node b(name);
    b.At(0, 0.5f, x, 8, w - 10, 74, 0, 0.5f)
        .Add(Comp("Image", {{"color", "#1b2830"}, {"cornerRadius", 37}}))
        .Add(Comp("Button", {{"onClick", ListOf(onClick)}, {"pressedScale", 0.94}}));
    b.Child(Node("Label")
                .Fill(12, 0, 12, 0)
                .Add(Comp("Text", {{"text", label},
                                   {"fontSize", 28},
                                   {"bold", true},
                                   {"bestFit", true},
                                   {"minSize", 18},
                                   {"wrap", false},
                                   {"raycastTarget", false}})));
    return b;
}

Node Settings() {
    Node s = Screen("Settings", "settingsScreen", false, true);
    s.Child(Heading("SETTINGS"));
    Node card = Card("Options");
    // Six rows start 112 apart, from 24 down to 584, and end at 694 of the card's 772, which
    // leaves a strip for the note. The card spans -854 to -134 and the controls card -106 to 894,
    // so they stand 28 apart.
    card.At(0.5f, 0.5f, -494, -60, 720, 772);
    // Sound.
    Node sound = SettingRow("Sound", "SOUND", "horn", "MenuLeft", "MenuRight", -24);
    Node bar = Node::Prefab("ui/bar", "Volume");
    // Turning interactable on lets the player drag the bar. Its icon is hidden with a fully
    // transparent colour, since the row already has a horn at the left.
    bar.Id("volumeSlider")
        .SetAt(0, 0.5f, 440, 8, 280, 44)
        .Set("", "Slider.interactable", true)
        .Set("", "Slider.onValueChanged", List({Call("#settings", "SettingsScreen.SetVolume")}))
        .Set("Icon", "Image.sprite", "builtin:horn")
        .Set("Icon", "Image.color", "#ffffff00");
    sound.Child(bar);
    sound.Child(Label("Value", "100%", 32, "#ffffff", true, "MiddleLeft")
                    .Id("volumeText")
                    .At(0, 0.5f, 596, 8, 100, 44, 0, 0.5f));
    card.Child(sound);
    // Graphics.
    Node gfx = SettingRow("Graphics", "GRAPHICS", "star", "MenuUp", "MenuDown", -136);
    // A word here is used three times: as the label, as the node's name and as the end of the id,
    // such as qualityLOW. The ids are repeated in the SettingsScreen table of MenuScene(), so new
    // wording for the player needs a separate label. The index goes to SetQuality, 0 for LOW.
    const char* qualities[] = {"LOW", "MEDIUM", "HIGH"};
    for (int i = 0; i < 3; ++i)
        gfx.Child(Segment(qualities[i], qualities[i], 280 + i * 140.0f, 140,
                          {Call("#settings", "SettingsScreen.SetQuality", i)})
                      .Id(std::string("quality") + qualities[i]));
    card.Child(gfx);
    // Fullscreen.
    Node full = SettingRow("Fullscreen", "FULLSCREEN", "menu", "MenuFullscreen", "", -248);
    Node toggle("Toggle");
    // The green "On" is the toggle's graphic and is added before the knob, so the knob stays
    // visible over it. The knob starts 38 left of the middle, 7 in from the pill's edge.
    toggle.Id("fullScreenToggle")
        .At(0, 0.5f, 290, 8, 150, 74, 0, 0.5f)
        .Add(Comp("Image", {{"sprite", "builtin:pill"}, {"color", "#1b2830"}}))
        .Add(Comp("Toggle", {{"graphic", "#fullScreenOn"},
                             {"keyBinding", "MenuFullscreen"},
                             {"onValueChanged", List({Call("#settings", "SettingsScreen.SetFullScreen")})}}));
    toggle.Child(Node("On")
                     .Id("fullScreenOn")
                     .Fill()
                     .Add(Comp("Image", {{"sprite", "builtin:pill"}, {"color", kGreen}, {"raycastTarget", false}})));
    toggle.Child(Picture("Knob", "builtin:circle", "#ffffff").Id("fullScreenKnob").At(0.5f, 0.5f, -38, 0, 60, 60));
    full.Child(toggle);
    card.Child(full);
    // Steering.
    Node steer = SettingRow("Steering", "STEERING", "wheel", "MenuSteering", "", -360);
    const char* steerings[] = {"WHEEL", "TILT", "BUTTONS"};
    for (int i = 0; i < 3; ++i) {
        // SetSteeringType belongs to the steering screen's component, so SettingsScreen is called
        // afterwards to show its values; without that this row could keep marking the old choice.
        // The index goes up by one to match the 1 to 3 of Steering().
        Node segment = Segment(steerings[i], steerings[i], 280 + i * 140.0f, 140,
                               {Call("#steeringScreen", "ChooseSteering.SetSteeringType", i + 1),
                                Call("#settings", "SettingsScreen.ShowValues")});
        segment.Id(std::string("steer") + steerings[i]);
        if (i == 1) segment.Add(Comp("TiltChoice"));
        steer.Child(segment);
    }
    card.Child(steer);
    // The on-screen controls: they step aside for keys and gamepads, or always show, or never.
    Node touch = SettingRow("Touch", "TOUCH", "pedal_gas", "MenuTouch", "", -472);
    // The index is what SetTouchControls receives, 0 for AUTO, 1 for ON and 2 for OFF, so the
    // order of these words is part of the setting's meaning.
    const char* touchModes[] = {"AUTO", "ON", "OFF"};
    for (int i = 0; i < 3; ++i)
        touch.Child(Segment(touchModes[i], touchModes[i], 280 + i * 140.0f, 140,
                            {Call("#settings", "SettingsScreen.SetTouchControls", i)})
                        .Id(std::string("touch") + touchModes[i]));
    card.Child(touch);
    // The day's length: always day, or minutes of game time.
    Node day = SettingRow("DayLength", "DAY LENGTH", "star", "MenuDayLength", "", -584);
    const char* days[] = {"ALWAYS DAY", "10 MIN", "20 MIN", "40 MIN"};
    // Pairs with `days` by index. The minutes are sent and not the index, with 0 for always day,
    // and they also make the ids day0 to day40. Four segments of 105 take the same 420 as three of
    // 140 in the other rows.
    const int minutes[] = {0, 10, 20, 40};
    for (int i = 0; i < 4; ++i)
        day.Child(Segment(std::string("Day") + std::to_string(minutes[i]), days[i], 280 + i * 105.0f, 105,
                          {Call("#settings", "SettingsScreen.SetDayLength", minutes[i])})
                      .Id("day" + std::to_string(minutes[i])));
    card.Child(day);
    card.Child(Label("Note", "Saved at once. Money and progress are kept in your save.", 24, kMuted)
                   .At(0.5f, 0, 0, 36, 680, 36));
    s.Child(card);

    // The controls, as assets/input.json has them.
    // The controls, every key of assets/input.json.
    Node controls = Card("Controls");
    controls.At(0.5f, 0.5f, 394, -60, 1000, 772);
    controls.Child(Label("Title", "CONTROLS", 40, "#ffffff", true).At(0.5f, 1, 0, -20, 900, 56, 0.5f, 1));
    controls.Child(Label("Head", "ACTION", 24, kOrange, true, "MiddleLeft").At(0, 1, 30, -76, 250, 34, 0, 1));
    controls.Child(Label("HeadKeys", "KEYBOARD", 24, kOrange, true, "MiddleLeft").At(0, 1, 290, -76, 400, 34, 0, 1));
    controls.Child(Label("HeadPad", "GAMEPAD", 24, kOrange, true, "MiddleLeft").At(0, 1, 710, -76, 270, 34, 0, 1));
    // Three texts side by side instead of a grid of cells. They share the top, the font size and
    // the line spacing, so line n of one lies level with line n of the others. Wrapping is off
    // because a wrapped line would push the rest of its column out of step.
    auto column = [](const std::string& name, const std::string& id, float x, float w, const char* color) {
        Node c(name);
        c.Add(Comp("Text", {{"fontSize", 23},
                            {"color", color},
                            {"alignment", "UpperLeft"},
                            {"wrap", false},
                            {"lineSpacing", 1.1},
                            {"raycastTarget", false}}));
        c.Id(id).At(0, 1, x, -114, w, 530, 0, 1);
        return c;
    };
    controls.Child(column("Actions", "bindActions", 30, 250, "#ffffff"));
    controls.Child(column("Keys", "bindKeys", 290, 410, "#dfe8ec"));
    controls.Child(column("Pad", "bindPad", 710, 280, "#dfe8ec"));
    struct Row {
        const char* label;
        std::vector<std::string> inputs;
    } rows[] = {{"Steer left / right", {"Horizontal"}},
                {"Reverse / drive", {"Vertical"}},
                {"Brake", {"Brake"}},
                {"Shift gear", {"Gear"}},
                {"Low gear", {"LowGear"}},
                {"Diff lock", {"DiffLock"}},
                {"Horn", {"Horn"}},
                {"Lights", {"Lights"}},
                {"Camera", {"Camera"}},
                {"Map / zoom / minimap", {"Map", "MapZoom", "MapHeading"}},
                {"Rescue", {"Rescue"}},
                {"Attach / couple", {"Attach"}},
                {"Winch / pull in / let go", {"Winch", "WinchPull", "WinchStop"}},
                {"Crane or tow mode / drive", {"Crane", "TowMode"}},
                {"Crane stick", {"RotationStickHor2", "RotationStickVer2"}},
                {"Crane grab", {"RotationHandHor2", "RotationHandVer2"}},
                {"Crane levers", {"Lever1", "Lever2", "Lever3"}},
                {"Saw", {"Saw"}},
                {"Crane poses", {"CraneRaise", "CraneFold", "CraneEase"}},
                {"Pause", {"Pause"}},
                {"Menus: choose", {"MenuLeft", "MenuRight", "MenuUp", "MenuDown"}},
                {"Menus: press / back", {"Submit", "Cancel"}}};
    Value list = Value::array();
    // Turns the rows into objects with "label" and "inputs" for BindingsTable, which also gets the
    // ids of the three columns. `inputs` is a list even for a single name, so there is one form to
    // read.
    for (const Row& r : rows) {
        Value row = Value::object();
        row["label"] = r.label;
        row["inputs"] = ListOf(r.inputs);
        list.push_back(row);
    }
    controls.Add(Comp("BindingsTable",
                      {{"rows", list}, {"actions", "#bindActions"}, {"keys", "#bindKeys"}, {"gamepad", "#bindPad"}}));
    s.Child(controls);
    s.Child(BackButton("Title"));
    return s;
}

Node QuitDialog() {
    Node s = Screen("Quit", "quitScreen");
    // Made here and not by Screen's `dim`: a0 is about 63 percent black against 36 there. As
    // raycastTarget is not switched off, presses beside the card do not reach what is behind.
    s.Child(Node("Dim").Fill().Add(Comp("Image", {{"color", "#000000a0"}})));
    Node card = Card("Card");
    card.At(0.5f, 0.5f, 0, 0, 820, 450);
    card.Child(Label("Title", "LEAVE THE TAIGA?", 60, "#ffffff", true).At(0.5f, 1, 0, -50, 760, 80, 0.5f, 1));
    card.Child(Label("Line", "Your money and progress are saved.", 32, kMuted).At(0.5f, 1, 0, -140, 760, 48, 0.5f, 1));
    // Submit quits and Cancel stays, so the key that opened the dialog from the title does not
    // also confirm it.
    card.Child(PillButton({.name = "Yes",
                           .label = "QUIT",
                           .w = 300,
                           .h = 110,
                           .binding = "Submit",
                           .onClick = {Call("#menuPanels", "MenuPanels.Quit")}},
                          0.5f, 0, -180, 150));
    card.Child(PillButton({.name = "No",
                           .label = "STAY",
                           .color = kSlate,
                           .w = 300,
                           .h = 110,
                           .binding = "Cancel",
                           .onClick = {Call("#menuPanels", "MenuPanels.Show", "Title")}},
                          0.5f, 0, 180, 150));
    s.Child(card);
    return s;
}

// Asked now and then over the title screen (RateUsDialog decides when).
Node RateDialog() {
    Node s = Screen("Rate", "rateScreen");
    s.Child(Node("Dim").Fill().Add(Comp("Image", {{"color", "#000000a0"}})));
    Node card = Card("Card");
    card.At(0.5f, 0.5f, 0, 0, 900, 560);
    card.Child(Label("Title", "ENJOYING TAIGA HAUL?", 58, "#ffffff", true).At(0.5f, 1, 0, -46, 840, 80, 0.5f, 1));
    Node stars("Stars");
    stars.At(0.5f, 1, 0, -170, 420, 76, 0.5f, 1);
    for (int i = 0; i < 5; ++i)
        stars.Child(Picture("Star" + std::to_string(i + 1), "builtin:star", kGold).At(0, 0.5f, 42 + i * 84.0f, 0, 72, 72));
    card.Child(stars);
    card.Child(Label("Line", "A rating helps other drivers find the game.", 32, kMuted)
                   .At(0.5f, 1, 0, -262, 840, 48, 0.5f, 1));
    card.Child(
        Label("Feedback", "", 26, kMuted).Id("rateFeedback").At(0.5f, 1, 0, -314, 840, 40, 0.5f, 1));
    // `name` does two jobs: it names the button and, after "RateUsDialog.", the method its click
    // calls, so it has to match that component. An empty icon makes PillButton leave the label
    // where the prefab has it.
    struct Answer {
        const char *name, *label, *color, *icon, *binding;
        float x;
    } answers[] = {{"Rate", "RATE", kOrange, "star", "Submit", -280},
                   {"Later", "LATER", kSlate, "", "Cancel", 0},
                   {"Never", "NEVER", kSlate, "", "MenuNever", 280}};
    for (const Answer& a : answers)
        card.Child(PillButton({.name = a.name,
                               .label = a.label,
                               .color = a.color,
                               .w = 250,
                               .h = 104,
                               .icon = a.icon,
                               .binding = a.binding,
                               .onClick = {Call("#rateUs", std::string("RateUsDialog.") + a.name)},
                               .labelSize = 40},
                              0.5f, 0, a.x, 130));
    s.Child(card);
    return s;
}

}  // namespace

Value MenuScene() {
    // Filled by Levels() while the interface is built and read again for MenuController's
    // lvl_buttons, so the interface has to be built first.
    std::vector<std::string> levelButtons;
    Node ui("UI");
    ui.Layer("UI").Add(Comp("Canvas"));
    // Leaves 780 free at the bottom, so the shade is a band along the top. As the first child it
    // lies behind the screens.
    ui.Child(
        Node("TopShade")
            .Fill(0, 780, 0, 0)
            .Add(Comp("Image", {{"sprite", "builtin:gradient"}, {"color", "#000000a0"}, {"raycastTarget", false}})));
    ui.Child(Title());
    ui.Child(Steering());
    ui.Child(Mode());
    ui.Child(Levels(levelButtons));
    ui.Child(Garage());
    ui.Child(Upgrade());
    ui.Child(Settings());
    // Comes after the screens so that the money lies over them, and before the two dialogs so that
    // their dimming covers it too.
    ui.Child(TopBar());
    ui.Child(QuitDialog());
    ui.Child(RateDialog());

    Value screens = Value::array();
    // Ties a name to a panel and a camera view; MenuPanels.Show and RateUsDialog go by the name. A
    // new screen needs a row here, its node in the interface above and, if it wants an angle of
    // its own, a pose among the views of World().
    struct ScreenView {
        const char *name, *id, *view;
    } views[] = {{"Title", "#titleScreen", "#titleView"},      {"Steering", "#steeringScreen", "#wideView"},
                 {"Mode", "#modeScreen", "#wideView"},         {"Levels", "#levelsScreen", "#wideView"},
                 {"Garage", "#garageScreen", "#garageView"},   {"Upgrade", "#upgradeScreen", "#upgradeView"},
                 {"Settings", "#settingsScreen", "#wideView"}, {"Quit", "#quitScreen", "#titleView"},
                 {"Rate", "#rateScreen", "#titleView"}};
    for (const ScreenView& v : views) {
        Value s = Value::object();
        s["name"] = v.name;
        s["panel"] = v.id;
        s["view"] = v.view;
        screens.push_back(s);
    }

    std::vector<Node> objects;
    // The notices about the player's progress travel with the player state across scenes.
    objects.push_back(Node("PlayerData").Add(Comp("PlayerData")).Child(Node::Prefab("ui/notice_banner", "Notices")));
    objects.push_back(Node("EventSystem").Add(Comp("EventSystem")));
    objects.push_back(Node::Prefab("ui/ads_manager", "AdsManager"));
    Value lvl = Value::array();
    for (const std::string& b : levelButtons) lvl.push_back(b);
    // The id "menu" is what the mode cards and level tiles call. The buttons are in order of
    // level, so index 0 is level 1, and levelName is the same "game" that the mode cards pass to
    // OnSceneChosen.
    objects.push_back(
        Node("Menu").Id("menu").Add(Comp("MenuController", {{"lvl_opened", "textures/ui/level_open.png"},
                                                            {"lvl_completed", "textures/ui/level_done.png"},
                                                            {"lvl_blocked", "textures/ui/level_locked.png"},
                                                            {"lvl_buttons", lvl},
                                                            {"levelsContainer", "#levelGrid"},
                                                            {"levelName", "game"},
                                                            {"loadingScreen", "#loading"}})));
    // MenuPanels sits on a node of its own and not on a screen, so it does not go inactive with
    // the panels it changes.
    objects.push_back(Node("MenuFlow")
                          .Id("menuPanels")
                          .Add(Comp("MenuPanels", {{"screens", screens}, {"cameraRig", "#mainCamera"}})));
    // Not the Settings screen but the object behind it: "#settings" is the component the controls
    // call and "#settingsScreen" the panel. The button lists go in the order of the segments, so
    // keep them in step with the arrays in Settings().
    objects.push_back(
        Node("Settings")
            .Id("settings")
            .Add(Comp("SettingsScreen", {{"panel", "#settingsScreen"},
                                         {"volumeSlider", "#volumeSlider"},
                                         {"volumeText", "#volumeText"},
                                         {"qualityButtons", List({"#qualityLOW", "#qualityMEDIUM", "#qualityHIGH"})},
                                         {"steeringButtons", List({"#steerWHEEL", "#steerTILT", "#steerBUTTONS"})},
                                         {"touchButtons", List({"#touchAUTO", "#touchON", "#touchOFF"})},
                                         {"dayButtons", List({"#day0", "#day10", "#day20", "#day40"})},
                                         {"fullScreenToggle", "#fullScreenToggle"},
                                         {"fullScreenKnob", "#fullScreenKnob"}})));
    objects.push_back(
        Node("MenuAudio")
            .Add(Comp("AudioSource", {{"clip", "sounds/ambient_forest.wav"}, {"loop", true}, {"volume", 0.35}}))
            .Add(Comp("MenuSounds", {{"source", "#menuAudio"},
                                     {"click", "sounds/button_click.wav"},
                                     {"coin", "sounds/coin.wav"},
                                     {"upgrade", "sounds/upgrade.wav"},
                                     {"upgradeScreen", "#upgradeScreen"}}))
            .Id("menuAudio"));
    // "Rate" and "Title" are names from the table above, not ids. The answers come back through
    // #rateUs, from the buttons of RateDialog().
    objects.push_back(Node("RateUs").Id("rateUs").Add(Comp("RateUsDialog", {{"panels", "#menuPanels"},
                                                                            {"screen", "Rate"},
                                                                            {"offerOver", "Title"},
                                                                            {"launchesBeforeOffer", 4},
                                                                            {"winsBeforeOffer", 3},
                                                                            {"launchesAfterLater", 5},
                                                                            {"feedbackText", "#rateFeedback"}})));
    for (Node& n : World()) objects.push_back(n);
    objects.push_back(ui);
    // MenuController was given this id as its loadingScreen.
    objects.push_back(Node::Prefab("ui/loading_screen", "LoadingScreen").Id("loading"));

    Value scene = Value::object();
    scene["name"] = "menu";
    Value list = Value::array();
    // The nodes are turned into values last, when their ids, components and children are complete.
    for (Node& n : objects) list.push_back(n.value());
    scene["objects"] = list;
    return scene;
}

}  // namespace th::menugen
