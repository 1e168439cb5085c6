#pragma once
#include <memory>
#include <vector>

#include "engine/scene/Component.hpp"

namespace th {

enum class Space { World, Self };

// Position, rotation and scale in a hierarchy. World values are cached and
// recomputed when this transform or an ancestor changes.
class Transform : public Component {
public:
    using Super = Component;
    static constexpr const char* TypeName = "Transform";
    const TypeDesc& typeDesc() const override { return typeDescOf<Transform>(); }

    // Bits set on this transform and every descendant whenever any of them
    // moves; each system clears its own bit (the physics, hasChanged).
    enum ChangeBit : uint32_t { ChangedPhysics = 1, ChangedUser = 2, ChangedAll = 3 };

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void setLocalPosition(Vector3 p);
    void setLocalRotation(Quaternion q);
    void setLocalScale(Vector3 s);
    void setLocalPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void setPosition(Vector3 p);
    void setRotation(Quaternion q);
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setEulerAngles(Vector3 e) { setRotation(Quaternion::Euler(e)); }
    void setLocalEulerAngles(Vector3 e) { setLocalRotation(Quaternion::Euler(e)); }

    Vector3 forward() const { return rotation() * Vector3::forward; }
    Vector3 right() const { return rotation() * Vector3::right; }
    Vector3 up() const { return rotation() * Vector3::up; }
    void setForward(Vector3 f) { setRotation(Quaternion::LookRotation(f)); }
    void setUp(Vector3 u) { setRotation(Quaternion::FromToRotation(Vector3::up, u)); }

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(Vector3 v) const;

    void Translate(Vector3 d, Space space = Space::Self);
    void Rotate(Vector3 euler, Space space = Space::Self);
    void Rotate(Vector3 axis, float angle, Space space = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up);
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::up) { LookAt(target.position(), worldUp); }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    void SetParent(Transform* p, bool worldPositionStays = true);
    void setParent(Transform* p) { SetParent(p, true); }
    Transform* root() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const;
    const std::vector<Transform*>& children() const { return children_; }
    // A direct child by name, or a path of names separated by '/'. Inactive children included.
    Transform* Find(std::string_view path) const;
    // The first descendant with this name at any depth, searched depth-first.
    Transform* FindDeep(std::string_view name) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int i);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    bool IsChildOf(const Transform* ancestor) const;
    void DetachChildren();
    // "Root/Child/Leaf".
    std::string path() const;

    bool hasChanged() const { return (changeBits_ & ChangedUser) != 0; }
    void setHasChanged(bool v) { changeBits_ = v ? (changeBits_ | ChangedUser) : (changeBits_ & ~ChangedUser); }
    uint32_t changeBits() const { return changeBits_; }
    void ClearChangeBits(uint32_t bits) { changeBits_ &= ~bits; }
    // Drawing: an interpolated body is drawn between two physics poses. The
    // physics sets a world-space correction on such a body's transform each
    // frame; the renderer draws every object under it with the correction.
    void SetRenderCorrection(const Matrix4x4* correction);
    bool hasRenderCorrection() const { return renderCorrection_ != nullptr; }
    // The matrix to draw with: the nearest correction of this transform or an ancestor, times the world matrix.
    Matrix4x4 renderMatrix() const;

    // Sets the world pose without raising `keepClear` bits on this transform
    // itself (its descendants still get them): the physics writes bodies back so.
    void SetWorldPoseQuietly(Vector3 p, Quaternion q, uint32_t keepClear);

private:
    friend class GameObject;
    friend class World;
    void MarkChanged();
    void UpdateWorld() const;
    void AttachTo(Transform* p, int index);

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint32_t changeBits_ = ChangedAll;
    std::unique_ptr<Matrix4x4> renderCorrection_;

    mutable bool worldDirty_ = true;
    mutable Vector3 worldPosition_;
    mutable Quaternion worldRotation_;
    mutable Matrix4x4 worldMatrix_;
};

}  // namespace th
