# The modules of src/ and which module may include which. A module is a folder:
# src/engine/NAME is the engine module engine/NAME, the files directly in
# src/engine are the module "engine" (the umbrella header and the command line),
# any other src/NAME is the game module NAME.
#
# TH_DEPS_<module> lists the modules it builds on; it may include those and,
# through them, everything they build on. Nothing may include a module above
# it, so the modules never form a cycle. cmake/CheckIncludes.cmake holds every
# include of src/, tests/ and bench/ to this table at each build, and also
# refuses a header under an internal/ folder included from outside its module.
# docs/architecture.md draws the same graph: change both together.

# ---- the engine ----
set(TH_ENGINE_MODULES
    engine/math engine/base engine/save engine/scene engine/loop engine/app engine/audio
    engine/input engine/render engine/physics engine/ui engine/vehicle engine/ads engine/replay engine)
set(TH_DEPS_engine/math "")
set(TH_DEPS_engine/base "")
set(TH_DEPS_engine/save "")
set(TH_DEPS_engine/scene engine/math engine/base)
set(TH_DEPS_engine/loop engine/scene)
set(TH_DEPS_engine/app engine/loop)
set(TH_DEPS_engine/audio engine/app)
set(TH_DEPS_engine/input engine/app)
set(TH_DEPS_engine/render engine/app)
set(TH_DEPS_engine/physics engine/app)
set(TH_DEPS_engine/ui engine/input engine/render)
set(TH_DEPS_engine/vehicle engine/audio engine/physics engine/ui)
set(TH_DEPS_engine/ads engine/ui)
set(TH_DEPS_engine/replay engine/physics engine/ui)
# The umbrella header and the command line, over all of the engine.
set(TH_DEPS_engine engine/save engine/vehicle engine/ads engine/replay)

# ---- the game ----
# Every game module may use the whole engine (through "engine").
set(TH_GAME_MODULES services ui core tasks vehicles world hud menu driver logging towing traffic map app)
set(TH_DEPS_services engine)
set(TH_DEPS_ui engine)
set(TH_DEPS_core ui services)
set(TH_DEPS_tasks core)
set(TH_DEPS_vehicles core)
set(TH_DEPS_world core)
set(TH_DEPS_logging tasks vehicles driver)
set(TH_DEPS_towing tasks vehicles logging)
set(TH_DEPS_traffic core)
set(TH_DEPS_map core)
set(TH_DEPS_hud tasks vehicles)
set(TH_DEPS_menu hud world)
set(TH_DEPS_driver vehicles)
set(TH_DEPS_app menu world driver logging towing traffic map)
