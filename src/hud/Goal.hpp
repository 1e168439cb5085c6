#pragma once
#include <string>

#include "engine/Engine.hpp"

namespace th {

class FreeRideTaskController;
class TaskGiver;

// Where the player is being sent now, for the banner and the compass: the
// running mission's or free-ride task's goal zone; between free-ride tasks the
// nearest giver that offers one. False when there is nowhere to go.
bool CurrentGoal(Vector3& position);

// The nearest giver that offers a job: one shown (for the driven vehicle), or a
// hidden one (another vehicle's). `distance` gets how far it is.
const TaskGiver* NearestGiver(const FreeRideTaskController& fr, Vector3 from, bool shown, float* distance = nullptr);

// The heading a camera looks along, degrees clockwise from north (+z).
float ViewHeading(const Transform& view);
// The bearing from one point to another, degrees clockwise from north.
float Bearing(Vector3 from, Vector3 to);
// "N", "NNE", "NE" ... for a bearing.
std::string CompassPoint(float bearing);

}  // namespace th
