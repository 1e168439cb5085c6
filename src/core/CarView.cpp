#include "core/CarView.hpp"

namespace th {

TH_REGISTER(CarView)

}  // namespace th
