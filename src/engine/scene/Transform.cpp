/*
 * Stores the pose of a transform as local values and works out the world pose from them on demand.
 * The pose setters convert world input through the parent, write the local fields and end in
 * MarkChanged, which dirties the whole subtree. Reads of world position, rotation and matrix go
 * through UpdateWorld, so even const getters may write the mutable caches. AttachTo only relinks
 * lists and scene membership; SetParent surrounds it with the pose and activation work.
 */
#include "engine/scene/Transform.hpp"

#include <algorithm>

#include "engine/scene/GameObject.hpp"
#include "engine/scene/Scene.hpp"

namespace th {

// Visits the whole subtree even where worldDirty_ is already set: a system may have cleared its
// change bit on a descendant that has not been read since, and that bit must be raised again.
void Transform::MarkChanged() {
    changeBits_ = ChangedAll;
    worldDirty_ = true;
    for (Transform* c : children_) c->MarkChanged();
}

// A clean transform has clean ancestors, since MarkChanged reaches all descendants and the parent
// is refreshed first here. That is why the early return need not look upwards.
void Transform::UpdateWorld() const {
    if (!worldDirty_) return;
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
        parent_->UpdateWorld();
        // Built from rotations alone, so scale in the matrix never leaks into it; normalizing
        // stops rounding error from growing down a deep chain.
        worldRotation_ = (parent_->worldRotation_ * localRotation_).normalized();
        worldMatrix_ = parent_->worldMatrix_ * local;
        // Translation sits in m[3][0..2].
        worldPosition_ = Vector3(worldMatrix_.m[3][0], worldMatrix_.m[3][1], worldMatrix_.m[3][2]);
    } else {
        worldRotation_ = localRotation_;
        worldMatrix_ = local;
        worldPosition_ = localPosition_;
    }
    worldDirty_ = false;
}

void Transform::setLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkChanged();
}
void Transform::setLocalRotation(Quaternion q) {
    localRotation_ = q.normalized();
    MarkChanged();
}
void Transform::setLocalScale(Vector3 s) {
    localScale_ = s;
    MarkChanged();
}
void Transform::setLocalPositionAndRotation(Vector3 p, Quaternion q) {
    localPosition_ = p;
    localRotation_ = q.normalized();
    MarkChanged();
}

Vector3 Transform::position() const {
    UpdateWorld();
    return worldPosition_;
}
Quaternion Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}
// Multiplies scales axis by axis and ignores the rotations between levels, so it is only
// approximate when a rotated child sits under a non-uniform scale.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
    return s;
}
const Matrix4x4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return worldMatrix_;
}

void Transform::setPosition(Vector3 p) {
    // Under an unrotated parent at x = 10 with scale 2, world x = 14 is stored as (14 - 10) / 2 =
    // 2.
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    MarkChanged();
}
void Transform::setRotation(Quaternion q) {
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
    MarkChanged();
}
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
    MarkChanged();
}
void Transform::SetWorldPoseQuietly(Vector3 p, Quaternion q, uint32_t keepClear) {
    uint32_t before = changeBits_;
    SetPositionAndRotation(p, q);
    // Bits in keepClear return to their earlier state rather than to zero, so a change still
    // pending there survives. With before = 2 and keepClear = 1, the call raises 3 and this line
    // leaves 2.
    changeBits_ = (changeBits_ & ~keepClear) | (before & keepClear);
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    UpdateWorld();
    Vector3 s = lossyScale();
    // Near-equal, nonzero scales allow undoing translation, rotation and scale in turn, without a
    // matrix inverse. The zero tests guard the division by s.x.
    if (s.x != 0 && s.y != 0 && s.z != 0 && Mathf::Approximately(s.x, s.y) && Mathf::Approximately(s.y, s.z))
        return Quaternion::Inverse(worldRotation_) * (p - worldPosition_) / s.x;
    return worldMatrix_.inverse().MultiplyPoint3x4(p);
}
Vector3 Transform::InverseTransformVector(Vector3 v) const { return localToWorldMatrix().inverse().MultiplyVector(v); }

void Transform::Translate(Vector3 d, Space space) {
    // TransformDirection applies rotation but not scale, so a Self move of 1 covers one world unit
    // along the transform's own axis.
    setPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}
void Transform::Rotate(Vector3 euler, Space space) {
    Quaternion e = Quaternion::Euler(euler);
    // Multiplying on the right turns about the transform's own axes; the world case multiplies on
    // the left to turn about world axes.
    if (space == Space::Self) setLocalRotation(localRotation_ * e);
    else setRotation(e * rotation());
}
void Transform::Rotate(Vector3 axis, float angle, Space space) {
    if (space == Space::Self) setLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
    else setRotation(Quaternion::AngleAxis(angle, axis) * rotation());
}
void Transform::RotateAround(Vector3 point, Vector3 axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    // Both arguments are computed from the old pose before either is stored. Half a turn about Y
    // around the origin takes (1, 0, 0) to (-1, 0, 0) and turns the object with it.
    SetPositionAndRotation(point + q * (position() - point), q * rotation());
}
void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    Vector3 d = target - position();
    // A target within about 1e-6 units gives no usable direction, so the rotation is kept.
    if (d.sqrMagnitude() < 1e-12f) return;
    setRotation(Quaternion::LookRotation(d, worldUp));
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}
Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= childCount()) throw std::out_of_range("Transform child index out of bounds");
    return children_[i];
}

// Takes the first child with a matching name at each level and never backtracks: if two children
// are called A and only the second has B, "A/B" gives null. An empty path also gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return t == this ? nullptr : const_cast<Transform*>(t);
}

// A child's whole subtree is searched before its next sibling, so a deep match in an earlier
// branch wins over a shallow one in a later branch.
Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* c : children_) {
        if (c->gameObject()->name() == name) return c;
        if (Transform* d = c->FindDeep(name)) return d;
    }
    return nullptr;
}

// A transform without a parent is looked up among its scene's roots, so it must have a scene.
int Transform::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : gameObject()->scene()->roots();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}
void Transform::SetSiblingIndex(int i) {
    auto& list = parent_ ? parent_->children_ : gameObject()->scene()->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // Clamped after the erase, so the index refers to the list without this transform. In A, B, C,
    // moving A to 2 gives B, C, A.
    i = std::clamp(i, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + i, this);
}

// A transform counts as a child of itself; a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

std::string Transform::path() const {
    std::string p = gameObject()->name();
    for (Transform* t = parent_; t; t = t->parent_) p = t->gameObject()->name() + "/" + p;
    return p;
}

// Leaves the local pose, change bits and active state alone; SetParent handles those. A transform
// with parent_ set must be in that parent's children_, because the erase relies on finding it. A
// negative or too large index appends under a parent.
void Transform::AttachTo(Transform* p, int index) {
    Scene* mine = gameObject()->scene();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    } else if (mine) {
        mine->RemoveRoot(this);
    }
    parent_ = p;
    Scene* target = p ? p->gameObject()->scene() : mine;
    if (mine && target && target != mine) {
        // The hierarchy joins its new parent's scene.
        std::vector<GameObject*> moving;
        std::function<void(Transform*)> collect = [&](Transform* t) {
            moving.push_back(t->gameObject());
            for (Transform* c : t->children_) collect(c);
        };
        collect(this);
        for (GameObject* g : moving) target->Adopt(mine->Release(g));
    }
    if (p) {
        if (index < 0 || index >= static_cast<int>(p->children_.size())) p->children_.push_back(this);
        else p->children_.insert(p->children_.begin() + index, this);
    } else if (target) {
        target->AddRoot(this, index);
    }
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    // Starts at p itself, so parenting to oneself throws too, before anything has been altered.
    for (Transform* t = p; t; t = t->parent_)
        if (t == this) throw std::logic_error("SetParent would make a transform its own ancestor");
    // Read before AttachTo, because afterwards the ancestors are different.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    AttachTo(p, -1);
    if (worldPositionStays) {
        if (p) {
            Vector3 ps = p->lossyScale();
            // World scale 6 under a parent scale of 2 becomes local 3. An axis where the parent's
            // scale is 0 keeps the world value instead of dividing.
            localScale_ = Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                  ps.z != 0 ? ws.z / ps.z : ws.z);
            localRotation_ = (Quaternion::Inverse(p->rotation()) * wr).normalized();
            worldDirty_ = true;
            localPosition_ = p->InverseTransformPoint(wp);
        } else {
            localScale_ = ws;
            localRotation_ = wr;
            localPosition_ = wp;
        }
    }
    MarkChanged();
    GameObject* g = gameObject();
    if (SceneHost* host = g->scene() ? g->scene()->host() : nullptr) {
        // With no parent, activeSelf alone decides. The host is called only when the result
        // differs, for example when an active object moves under an inactive one.
        bool shouldBeActive = g->activeSelf() && (!p || p->gameObject()->activeInHierarchy());
        if (shouldBeActive != g->activeInHierarchy()) {
            if (shouldBeActive) host->ActivateHierarchy(g);
            else host->DeactivateHierarchy(g);
        }
    }
}

void Transform::SetRenderCorrection(const Matrix4x4* correction) {
    if (correction) renderCorrection_ = std::make_unique<Matrix4x4>(*correction);
    else renderCorrection_.reset();
}

Matrix4x4 Transform::renderMatrix() const {
    // The search stops at the nearest correction; those further up are not combined with it.
    for (const Transform* t = this; t; t = t->parent_)
        if (t->renderCorrection_) return *t->renderCorrection_ * localToWorldMatrix();
    return localToWorldMatrix();
}

// SetParent removes the child from children_, so the loop takes the last one until none remain
// instead of iterating over a shrinking list.
void Transform::DetachChildren() {
    while (!children_.empty()) children_.back()->SetParent(nullptr, true);
}

}  // namespace th
