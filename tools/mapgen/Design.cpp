/*
 * Fills one MapDesign by hand with the terrain features, road network and named places of the
 * forest map. Plain strings tie the records together: roads name the roads they join, forests and
 * spots name their road, and the spot lists and chains name spots. Nothing here checks those
 * strings, so a renamed road or spot has to be changed wherever it is mentioned. The landform code
 * takes its seed, hills, lake, pits and yards from the result, so moving one of those reshapes the
 * ground under the roads as well.
 */
#include "Design.hpp"

namespace th::mapgen {

// Fields not set here keep the defaults of MapDesign, among them the map size, the base level and
// the ridge's position and height.
MapDesign ForestMapDesign() {
    MapDesign d;
    d.seed = 20240612;
    // NaturalHeight uses only the x of this to lower the ridge. The ridge's centreline at x 45 is
    // at about z 338, close to the z given.
    d.passSaddle = {45, 345};

    // Yards: base in the south, sawmill in the east, the far yard over the pass.
    d.yards = {
        {"base", {-20, -400}, {124, 76}, true},
        {"sawmill", {330, -40}, {100, 80}, false},
        {"far_yard", {100, 455}, {70, 50}, false},
    };

    // The centres are about 95 m apart and the radii add up to 122, so basin and bay overlap and
    // form one sheet of water.
    d.lake = {{-262, -20}, 80, {-195, -88}, 42, 16, 6};

    // Each entry is centre, radius, height. A hill still raises the ground beyond its radius, so
    // neighbours add up and a road passing outside the circle can be lifted too.
    d.hills = {
        {{-120, -255}, 75, 22}, {{110, -250}, 80, 24}, {{232, -110}, 55, 17}, {{-110, 0}, 65, 18},
        {{120, 60}, 70, 22},    {{250, 80}, 75, 18},   {{-335, -400}, 85, 16}, {{-200, 150}, 45, 10},
        {{400, -270}, 95, 22},  {{-440, 100}, 85, 18}, {{180, -430}, 70, 14}, {{-470, -300}, 70, 14},
        {{460, 60}, 60, 16},    {{-60, 260}, 60, 12},
    };

    // Each entry is name, kind, width, steepest grade in degrees, control points, and the roads
    // joined at the start and end. Junction points need only lie close to the other road:
    // east_road ends at {77, 236} beside pass_road's {75, 235} and is snapped to it. It stands
    // after both highway and pass_road because it joins them. The pass road is allowed 13 degrees
    // where the other dirt roads get 8.5.
    d.roads = {
        // The base's own lane, west gate to east gate: the roads out all leave from it.
        {"base_lane", RoadKind::Paved, 8, 6.5f, {{-78, -392}, {-20, -392}, {38, -392}}, "", ""},
        {"highway", RoadKind::Paved, 8, 6.5f,
         {{38, -392}, {90, -385}, {160, -340}, {225, -265}, {275, -185}, {305, -120}, {322, -70}},
         "base_lane", ""},
        {"base_north", RoadKind::Dirt, 6, 8.5f,
         {{-20, -392}, {-22, -366}, {-28, -300}, {-14, -210}, {0, -120}, {-12, -30}, {0, 50}}, "base_lane", ""},
        {"pass_road", RoadKind::Dirt, 6, 13,
         {{0, 50}, {14, 120}, {40, 185}, {75, 235}, {108, 268}, {96, 296}, {62, 303}, {38, 316}, {32, 336},
          {46, 356}, {70, 395}, {96, 440}},
         "base_north", ""},
        {"south_road", RoadKind::Dirt, 5, 8.5f,
         {{-78, -392}, {-130, -386}, {-190, -352}, {-250, -322}, {-310, -292}, {-370, -250}, {-418, -200},
          {-440, -140}},
         "base_lane", ""},
        {"lake_road", RoadKind::Dirt, 5.5f, 8.5f,
         {{0, 50}, {-60, 78}, {-130, 88}, {-195, 80}, {-265, 88}, {-335, 60}, {-372, -10}, {-366, -90},
          {-362, -170}, {-372, -248}},
         "base_north", "south_road"},
        {"north_forest_road", RoadKind::Dirt, 5, 8.5f,
         {{18, 130}, {-40, 168}, {-100, 198}, {-160, 214}, {-220, 224}, {-272, 214}}, "pass_road", ""},
        {"east_road", RoadKind::Dirt, 5.5f, 8.5f,
         {{322, -70}, {335, -22}, {350, 12}, {366, 60}, {356, 130}, {312, 180}, {240, 202}, {160, 216}, {77, 236}},
         "highway", "pass_road"},
        // A track out to the quarry's rim, and no further.
        {"quarry_track", RoadKind::Dirt, 4.5f, 8.5f, {{30, 168}, {48, 160}, {61, 152}}, "pass_road", ""},
        {"birch_lane", RoadKind::Dirt, 4.5f, 8.5f,
         {{-3, -150}, {50, -152}, {110, -122}, {160, -82}, {186, -30}}, "base_north", ""},
    };

    // Floor radius 16 plus a wall run of 9 puts the rim 25 m from the centre. The quarry track's
    // last point is 31 m out, so it stops about 6 m short of the edge.
    d.pits = {
        {"quarry", {92, 150}, 16, 13, 9},
    };

    // The road name matters where two roads are near: pass_road runs closer to the ridge forest's
    // centre than east_road does, yet the stand belongs on east_road.
    d.forests = {
        {"north_forest", {-175, 275}, 125, "north_forest_road", {-205, 228}},
        {"east_forest", {330, 245}, 120, "east_road", {345, 150}},
        {"west_forest", {-440, -90}, 100, "south_road", {-432, -165}},
        {"south_forest", {-235, -430}, 95, "south_road", {-225, -338}},
        {"ridge_forest", {135, 272}, 75, "east_road", {125, 224}},
        {"birch_grove", {175, -45}, 75, "birch_lane", {150, -92}},
    };

    // Some circles overrun the map, which ends at 512: {-250, 420} with radius 120 reaches z 540.
    d.woods = {
        {{400, -290}, 120}, {{-410, -430}, 110}, {{460, 70}, 80},   {{150, -440}, 90},
        {{-60, 300}, 90},   {{-330, 230}, 90},   {{250, 400}, 110}, {{-250, 420}, 120},
        {{130, -190}, 60},  {{-120, -220}, 60},
    };

    // The road name settles which centreline a spot snaps to where several meet: crossroads is the
    // end of base_north and the start of both pass_road and lake_road. The three base gates lie 10
    // m outside the yard's edges; the east and west ones are on highway and south_road because
    // base_lane stops inside the yard.
    d.spots = {
        {"crossroads", {0, 50}, "base_north"},
        {"base_gate_north", {-22, -352}, "base_north"},
        {"base_gate_east", {52, -392}, "highway"},
        {"base_gate_west", {-92, -396}, "south_road"},
        {"central_road_midway", {-14, -210}, "base_north"},
        {"highway_midway", {200, -295}, "highway"},
        {"sawmill_gate", {302, -120}, "highway"},
        {"birch_lane_end", {182, -40}, "birch_lane"},
        {"lake_north_shore", {-210, 82}, "lake_road"},
        {"lake_west_shore", {-370, -50}, "lake_road"},
        {"lake_south_bend", {-364, -170}, "lake_road"},
        {"south_trail_midway", {-300, -296}, "south_road"},
        {"west_forest_end", {-440, -145}, "south_road"},
        {"pass_foot", {30, 168}, "pass_road"},
        {"pass_hairpin", {100, 290}, "pass_road"},
        {"pass_top", {45, 345}, "pass_road"},
        {"pass_north_descent", {70, 395}, "pass_road"},
        {"far_yard_gate", {92, 428}, "pass_road"},
        {"east_road_bend", {366, 60}, "east_road"},
        {"east_road_west", {200, 208}, "east_road"},
        {"north_forest_fork", {-40, 168}, "north_forest_road"},
        {"north_forest_end", {-268, 215}, "north_forest_road"},
        {"quarry_rim", {61, 152}, "quarry_track"},
    };
    // The names in this list and the three after it must match entries in spots. A spot may serve
    // in several roles: crossroads is in all four lists.
    d.resetSpots = {"central_road_midway", "highway_midway", "sawmill_gate", "crossroads", "lake_north_shore",
                    "lake_west_shore", "south_trail_midway", "pass_foot", "pass_top", "far_yard_gate",
                    "east_road_bend", "east_road_west", "north_forest_end", "birch_lane_end"};
    d.giverSpots = {"sawmill_gate", "crossroads", "lake_north_shore", "pass_foot", "far_yard_gate",
                    "east_road_bend", "north_forest_fork", "south_trail_midway"};
    d.startSpots = {"base_gate_north", "base_gate_east", "base_gate_west", "crossroads", "central_road_midway",
                    "highway_midway", "sawmill_gate", "birch_lane_end", "lake_north_shore", "lake_west_shore",
                    "south_trail_midway", "pass_foot", "pass_top", "pass_north_descent", "far_yard_gate",
                    "east_road_bend", "east_road_west", "north_forest_fork", "quarry_rim"};
    d.goalSpots = {"crossroads", "pass_top", "lake_north_shore", "lake_west_shore", "east_road_bend",
                   "west_forest_end", "north_forest_end", "birch_lane_end", "quarry_rim", "highway_midway"};
    // Only the stops are listed, not every spot passed: grand_tour goes from east_road_west to
    // pass_top over the hairpin without naming it. The two loops end at a different spot from the
    // one they start at.
    d.chains = {
        {"highway_run", {"base_gate_east", "highway_midway", "sawmill_gate"}},
        {"central_run", {"base_gate_north", "central_road_midway", "crossroads"}},
        {"birch_lane_run", {"central_road_midway", "birch_lane_end"}},
        {"north_forest_trail", {"crossroads", "north_forest_fork", "north_forest_end"}},
        {"lake_loop", {"crossroads", "lake_north_shore", "lake_west_shore", "lake_south_bend", "south_trail_midway",
                       "base_gate_west"}},
        {"east_loop", {"sawmill_gate", "east_road_bend", "east_road_west", "pass_foot", "crossroads"}},
        {"pass_climb", {"pass_foot", "pass_hairpin", "pass_top", "far_yard_gate"}},
        {"grand_tour", {"base_gate_east", "sawmill_gate", "east_road_bend", "east_road_west", "pass_top",
                        "far_yard_gate"}},
    };
    // Bare points with no road name, so a rerouted road needs its mud moved by hand. {-100, 198}
    // and {110, -122} are control points of north_forest_road and birch_lane.
    d.mudSpots = {{-4, -82}, {-165, -366}, {-100, 198}, {110, -122}, {280, 192}, {6, 100}, {-368, -110}};
    return d;
}

}  // namespace th::mapgen
