/*
 * Defines the two-, three- and four-component float vectors as small value types whose operators
 * return new values, while compound assignments change the vector in place. Short operations are
 * inline here and build on one another: length comes from the squared length, and normalizing from
 * the length. Equality is approximate, and normalizing a very short vector gives zero, which
 * callers can test for. The named constants are declared inside each type and defined at the end,
 * once the types are complete.
 */
#pragma once
#include "engine/math/Mathf.hpp"

namespace th {

// Plain pair of floats that starts at zero.
struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    // Declared only, because a class cannot hold a constexpr object of its own type while it is
    // still incomplete.
    static const Vector2 zero, one, up, down, left, right;

    // Index 0 is x and any other index reads y; there is no range check.
    float operator[](int i) const { return i == 0 ? x : y; }
    float& operator[](int i) { return i == 0 ? x : y; }
    // Skips the square root, so it is the cheaper choice for comparing lengths, provided the limit
    // is squared too.
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const {
        float m = magnitude();
        // Lengths up to 1e-5 give the zero vector instead of dividing by almost nothing. The
        // result is therefore either of unit length or exactly zero, and code that needs a
        // direction should check for zero.
        return m > 1e-5f ? Vector2(x / m, y / m) : Vector2();
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y).magnitude(); }
    // t is clamped, so the result stays on the segment between a and b.
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = Mathf::Clamp01(t);
        return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    // Multiplies component by component; use Dot for a scalar product.
    static Vector2 Scale(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
    // Works per component, so the result may equal neither input: Min of (1, 5) and (3, 2) is (1,
    // 2). Min and Max together give the corners of the box around two points.
    static Vector2 Min(Vector2 a, Vector2 b) { return Vector2(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)); }
    static Vector2 Max(Vector2 a, Vector2 b) { return Vector2(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)); }
    static Vector2 MoveTowards(Vector2 cur, Vector2 target, float maxDelta);
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);
    // Unsigned angle in degrees.
    static float Angle(Vector2 from, Vector2 to);

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Has no check for zero; dividing by 0 gives infinities or NaN, so callers test the length
    // first.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2& operator/=(float s) { x /= s; y /= s; return *this; }
    // Equal when closer than 1e-5, as game code expects of vector comparisons.
    bool operator==(Vector2 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    // Derived from ==, so both share one tolerance.
    bool operator!=(Vector2 o) const { return !(*this == o); }
};
// Allows the scalar to stand on the left as well.
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

// Used for both points and directions. Nothing in the type tells them apart; the choice of matrix
// method decides whether translation applies.
struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Leaves z at 0, so a flat position can be written with two numbers.
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0) {}
    // Explicit in both directions, so a change of dimension has to be written out; going back to
    // Vector2 drops z.
    constexpr explicit Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

    static const Vector3 zero, one, up, down, left, right, forward, back;

    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // Returns a reference, which lets loops write components by index and lets SmoothDamp update
    // each velocity component in place. Indices other than 0 and 1 select z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr explicit operator Vector2() const { return {x, y}; }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const {
        float m = magnitude();
        // Uses the same 1e-5 cutoff as Vector2. AngleAxis and LookRotation depend on the exact
        // zero returned here to detect a missing direction.
        return m > 1e-5f ? Vector3(x / m, y / m, z / m) : Vector3();
    }
    void Normalize() { *this = normalized(); }

    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Perpendicular to both inputs, with a length that shrinks to zero as they become parallel.
    // Order matters, since swapping a and b flips the sign: right x up is forward, up x right is
    // back.
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) {
        return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).magnitude();
    }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // A t outside 0..1 extrapolates: 1.5 lands half the distance beyond b.
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Per component, so folding Min and Max over a set of points yields its axis-aligned bounds.
    static Vector3 Min(Vector3 a, Vector3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    static Vector3 Reflect(Vector3 dir, Vector3 normal);
    // Call it once per step with speed times elapsed time as maxDelta for constant speed; it stops
    // exactly on the target.
    static Vector3 MoveTowards(Vector3 cur, Vector3 target, float maxDelta);
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    // `velocity` is both input and output; keep one per moving value and start it at zero for a
    // start from rest.
    static Vector3 SmoothDamp(Vector3 cur, Vector3 target, Vector3& velocity, float smoothTime,
                              float deltaTime, float maxSpeed = Mathf::Infinity);
    // Unsigned angle in degrees, 0..180.
    static float Angle(Vector3 from, Vector3 to);
    // Angle from `from` to `to` seen around `axis`, -180..180.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // 1e-10 is 1e-5 squared, compared with the squared distance to avoid a root. Such equality is
    // not transitive: a may equal b and b equal c while a and c differ, so it does not suit hash
    // keys.
    bool operator==(Vector3 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    bool operator!=(Vector3 o) const { return !(*this == o); }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// Homogeneous vector used with Matrix4x4. With w = 1 a matrix applies its translation; with w = 0,
// the default, it does not.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(Vector3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    static const Vector4 zero, one;

    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    // Drops w without dividing by it; a projected point needs Matrix4x4::MultiplyPoint or an
    // explicit divide.
    constexpr explicit operator Vector3() const { return {x, y, z}; }
    float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Blends w along with the other three components.
    static Vector4 Lerp(Vector4 a, Vector4 b, float t) {
        t = Mathf::Clamp01(t);
        return a + (b - a) * t;
    }
    constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    bool operator==(Vector4 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    bool operator!=(Vector4 o) const { return !(*this == o); }
};

// The inline constexpr definitions let many source files include this header without duplicate
// symbols, and they are constant-initialized, so start-up code can use them in any order.
inline constexpr Vector2 Vector2::zero{0, 0};
inline constexpr Vector2 Vector2::one{1, 1};
inline constexpr Vector2 Vector2::up{0, 1};
inline constexpr Vector2 Vector2::down{0, -1};
inline constexpr Vector2 Vector2::left{-1, 0};
inline constexpr Vector2 Vector2::right{1, 0};
inline constexpr Vector3 Vector3::zero{0, 0, 0};
inline constexpr Vector3 Vector3::one{1, 1, 1};
inline constexpr Vector3 Vector3::up{0, 1, 0};
inline constexpr Vector3 Vector3::down{0, -1, 0};
inline constexpr Vector3 Vector3::left{-1, 0, 0};
inline constexpr Vector3 Vector3::right{1, 0, 0};
// Forward is +Z and up is +Y, the axes that LookRotation maps onto its arguments.
inline constexpr Vector3 Vector3::forward{0, 0, 1};
inline constexpr Vector3 Vector3::back{0, 0, -1};
inline constexpr Vector4 Vector4::zero{0, 0, 0, 0};
inline constexpr Vector4 Vector4::one{1, 1, 1, 1};

}  // namespace th
