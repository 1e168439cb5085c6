#pragma once
// Conversions between our math types and Bullet's. Both use the same
// component layout, so values map one to one.
#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/math/Math.hpp"

namespace th::phys {

inline btVector3 ToBt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vector3 FromBt(const btVector3& v) {
    return Vector3(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
                      static_cast<float>(q.w()));
}
inline btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

// World pose of a transform without its scale.
template <class T>
btTransform RigidPose(const T& transform) {
    return ToBt(transform.position(), transform.rotation());
}

// Equal within `eps` in position and in quaternion components (q and -q are one rotation).
inline bool SamePose(const btTransform& a, const btTransform& b, btScalar eps = btScalar(1e-5)) {
    if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::min((qa - qb).length2(), (qa + qb).length2()) <= eps * eps;
}

}  // namespace th::phys
