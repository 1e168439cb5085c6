#include "core/GameManager.hpp"

namespace th {

Ref<GameManager> GameManager::instance;

TH_REGISTER(CarView)
TH_REGISTER(GameManager)

}  // namespace th
