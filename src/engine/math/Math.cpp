/*
 * Computes the longer vector, quaternion, colour, matrix and random-number routines that the math
 * headers declare, using the scalar helpers of Mathf for clamping and blending. Angles are
 * exchanged in degrees and become half-angles in radians where a quaternion is built. Matrices act
 * on column vectors, so in a product of matrices or quaternions the right-hand factor applies
 * first. The only state that lives on between calls is the velocity a SmoothDamp caller keeps and
 * the four words inside Rng. The Random functions all draw from one shared Rng, so every draw
 * shifts the sequence seen by the next caller.
 */
#include "engine/math/Math.hpp"

#include <cmath>

namespace th {

// Follows the target like a critically damped spring. The caller must keep `velocity` between
// calls and pass it back, since it carries the motion from one step to the next.
float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
    // The floor keeps omega finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x) and stays within 0..1 for x >= 0, so a long time step damps harder
    // instead of blowing up. With smoothTime 0.5 and deltaTime 0.1, omega is 4, x is 0.4 and e is
    // about 0.670, close to exp(-0.4).
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    // Speed is limited by shortening the distance to cover, then placing a nearer target at that
    // distance. The real target stays in `original` for the overshoot test. An infinite maxSpeed
    // leaves the distance as it is.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    // Uses the old velocity, so it has to be computed before velocity is overwritten.
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Holds when the step has gone past the real target. The result is then pinned to the target
    // with zero velocity, which prevents oscillation around it.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = deltaTime > 0 ? (out - original) / deltaTime : 0.0f;
    }
    return out;
}

namespace {
// Ken Perlin's improved noise permutation.
const unsigned char kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
// The mask repeats the pattern every 256 cells and also brings negative coordinates into the
// table: -1 becomes 255.
inline int P(int i) { return kPerm[i & 255]; }
// Quintic blend weight whose slope and curvature are zero at 0 and 1, so neighbouring cells join
// without a crease. Fade(0.25) is about 0.104 and Fade(0.5) is 0.5.
inline float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
// The low three bits of the hash select one of eight directions, four diagonal and four along the
// axes. The result is the dot product of that direction with the offset (x, y).
inline float Grad(int hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}
}  // namespace

// Blends the gradients of the four corners of the cell holding the point. At whole-number
// coordinates the offset to the deciding corner is zero, so the result there is 0.5 whatever the
// hash; sample at fractional steps to see variation.
float Mathf::PerlinNoise(float x, float y) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float xf = x - std::floor(x), yf = y - std::floor(y);
    float u = Fade(xf), v = Fade(yf);
    // The first letter picks column xi or xi + 1, the second row yi or yi + 1. Neighbouring cells
    // hash a shared corner to the same value, which keeps the noise continuous across the border.
    int aa = P(P(xi) + yi), ab = P(P(xi) + yi + 1), ba = P(P(xi + 1) + yi), bb = P(P(xi + 1) + yi + 1);
    // Each gradient takes the offset from its own corner, hence xf - 1 on the far column and yf -
    // 1 on the far row.
    float x1 = LerpUnclamped(Grad(aa, xf, yf), Grad(ba, xf - 1, yf), u);
    float x2 = LerpUnclamped(Grad(ab, xf, yf - 1), Grad(bb, xf - 1, yf - 1), u);
    float n = LerpUnclamped(x1, x2, v);  // about -1..1
    return Clamp01(n * 0.5f + 0.5f);
}

// ---- vectors ----

Vector2 Vector2::MoveTowards(Vector2 cur, Vector2 target, float maxDelta) {
    Vector2 d = target - cur;
    float m = d.magnitude();
    // Returning the target itself ends the motion exactly, with no overshoot or rounding residue.
    // The zero test matters when maxDelta is negative, where the division below would otherwise be
    // 0 / 0.
    if (m <= maxDelta || m == 0.0f) return target;
    return cur + d / m * maxDelta;
}
Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    float sq = v.sqrMagnitude();
    // Comparing squares avoids a square root for vectors already within the limit, which come back
    // unchanged.
    return sq > maxLength * maxLength ? v.normalized() * maxLength : v;
}
float Vector2::Angle(Vector2 from, Vector2 to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    // A zero-length vector has no direction, so the angle is reported as 0 instead of dividing by
    // zero.
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine of parallel vectors slightly past 1, where acos would give NaN,
    // so it is clamped first.
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

// Dividing by the squared length means n need not be a unit vector. For v = (3, 4, 0) and n = (0,
// 2, 0) the factor is 8 / 4 = 2 and the result is (0, 4, 0). Epsilon is so small that only a
// squared length of zero takes the early return.
Vector3 Vector3::Project(Vector3 v, Vector3 n) {
    float sq = Dot(n, n);
    if (sq < Mathf::Epsilon) return zero;
    return n * (Dot(v, n) / sq);
}
Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 n) { return v - Project(v, n); }
// Needs a unit n, since nothing divides by its length. Reflecting (1, -1, 0) off (0, 1, 0) gives
// (1, 1, 0).
Vector3 Vector3::Reflect(Vector3 dir, Vector3 n) { return dir - n * (2.0f * Dot(n, dir)); }
Vector3 Vector3::MoveTowards(Vector3 cur, Vector3 target, float maxDelta) {
    Vector3 d = target - cur;
    float m = d.magnitude();
    if (m <= maxDelta || m == 0.0f) return target;
    return cur + d / m * maxDelta;
}
Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    float sq = v.sqrMagnitude();
    return sq > maxLength * maxLength ? v.normalized() * maxLength : v;
}
float Vector3::Angle(Vector3 from, Vector3 to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}
// The sign tells whether the cross product points along `axis` or against it. From right to up the
// cross product is forward, so axis forward gives 90 and axis back gives -90. A zero dot product
// keeps the angle positive.
float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    float a = Angle(from, to);
    float s = Dot(axis, Cross(from, to));
    return s < 0 ? -a : a;
}
// Turns the direction and blends the length separately. Halfway from (2, 0, 0) to (0, 4, 0) the
// direction is at 45 degrees and the length is 3, giving about (2.12, 2.12, 0).
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
    t = Mathf::Clamp01(t);
    float ma = a.magnitude(), mb = b.magnitude();
    // A near-zero vector has no usable direction, so the blend falls back to a straight line.
    if (ma < 1e-6f || mb < 1e-6f) return Lerp(a, b, t);
    Vector3 na = a / ma, nb = b / mb;
    float dot = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
    float theta = std::acos(dot) * t;
    // The part of nb perpendicular to na; with na it spans the plane of the turn. It vanishes when
    // the directions are parallel or opposite, leaving no plane to turn in, and a straight line is
    // used.
    Vector3 rel = nb - na * dot;
    if (rel.sqrMagnitude() < 1e-12f) return Lerp(a, b, t);
    Vector3 dir = na * std::cos(theta) + rel.normalized() * std::sin(theta);
    return dir * Mathf::LerpUnclamped(ma, mb, t);
}
Vector3 Vector3::SmoothDamp(Vector3 cur, Vector3 target, Vector3& velocity, float smoothTime, float deltaTime,
                            float maxSpeed) {
    Vector3 out;
    // Each axis is damped on its own, so maxSpeed limits each component and not the length of the
    // combined motion.
    for (int i = 0; i < 3; ++i) out[i] = Mathf::SmoothDamp(cur[i], target[i], velocity[i], smoothTime, deltaTime, maxSpeed);
    return out;
}

// ---- quaternions ----

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    // normalized() returns zero for an axis of length 1e-5 or less, and such an axis gives no
    // rotation.
    if (n.sqrMagnitude() == 0.0f) return identity;
    float h = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    float hx = x * Mathf::Deg2Rad * 0.5f, hy = y * Mathf::Deg2Rad * 0.5f, hz = z * Mathf::Deg2Rad * 0.5f;
    Quaternion qx(std::sin(hx), 0, 0, std::cos(hx));
    Quaternion qy(0, std::sin(hy), 0, std::cos(hy));
    Quaternion qz(0, 0, std::sin(hz), std::cos(hz));
    // The rightmost factor acts first, giving the order Z, X, Y. eulerAngles() takes the matrix
    // apart in this same order, so the two must change together.
    return qy * qx * qz;
}

namespace {
// fmod keeps the sign of its input, so -90 stays -90 and then becomes 270. A tiny negative value
// plus 360 can round to exactly 360, which the second test brings back to 0.
float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    // Keep -0.0 and rounding noise just under 360 out of the result.
    if (a > 359.9999f || a == 0.0f) a = 0.0f;
    return a;
}
}  // namespace

Vector3 Quaternion::eulerAngles() const {
    Quaternion q = normalized();
    // Rotation matrix elements of R = Ry * Rx * Rz.
    float m12 = 2.0f * (q.y * q.z - q.w * q.x);
    float m02 = 2.0f * (q.x * q.z + q.w * q.y);
    float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    float m10 = 2.0f * (q.x * q.y + q.w * q.z);
    float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    float m20 = 2.0f * (q.x * q.z - q.w * q.y);
    // In this rotation order m12 is -sin(pitch). Clamping guards asin against rounding just past
    // 1.
    float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
    float ex, ey, ez;
    if (std::fabs(sx) < 0.999999f) {  // within 0.08 degrees of straight up or down: locked
        ex = std::asin(sx);
        // m02 and m22 are the sine and cosine of yaw, both scaled by cos(pitch). That shared
        // factor is positive here and cancels inside atan2; the same holds for roll below.
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Gimbal lock: put the whole turn into yaw.
        ex = sx > 0 ? Mathf::PI * 0.5f : -Mathf::PI * 0.5f;
        // With cos(pitch) near zero the pairs used above vanish, and only yaw and roll combined
        // can be recovered. Euler(90, 30, 10) therefore reads back as about (90, 20, 0), the same
        // orientation.
        ey = std::atan2(-m20, m00);
        ez = 0.0f;
    }
    return {Wrap360(ex * Mathf::Rad2Deg), Wrap360(ey * Mathf::Rad2Deg), Wrap360(ez * Mathf::Rad2Deg)};
}

Quaternion Quaternion::normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-12f) return identity;
    return {x / m, y / m, z / m, w / m};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    Quaternion q = normalized();
    // q and -q are the same rotation. Choosing the one with w >= 0 keeps the angle within 0..180,
    // so 270 degrees about up is reported as 90 about down.
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    degrees = 2.0f * std::acos(Mathf::Clamp(q.w, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    float s = std::sqrt(Mathf::Max(0.0f, 1.0f - q.w * q.w));
    // s is the sine of the half-angle. Near zero rotation the axis is undefined, so right is
    // returned instead of dividing by almost nothing.
    axis = s > 1e-6f ? Vector3(q.x / s, q.y / s, q.z / s) : Vector3::right;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity;
    Vector3 r = Vector3::Cross(up, f);
    if (r.sqrMagnitude() < 1e-10f) {
        // Looking straight along `up`: any right perpendicular to forward will do.
        r = Vector3::Cross(std::fabs(f.z) < 0.9f ? Vector3::forward : Vector3::right, f);
    }
    // Must be unit length before the next cross product; f and r are then perpendicular unit
    // vectors and u needs no normalizing of its own.
    r = r.normalized();
    Vector3 u = Vector3::Cross(f, r);
    // Columns of the rotation matrix are right, up, forward.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // The four branches solve for a component known to be large and divide the others by it, so
    // the divisor never gets close to zero. The trace equals 4w² - 1, and s is four times the
    // chosen component. Turning to face (0, 0, -1) with up (0, 1, 0) has trace -1, takes the m11
    // branch with s = 4 and yields (0, 1, 0, 0).
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized(), b = to.normalized();
    float d = Vector3::Dot(a, b);
    if (d > 1.0f - 1e-6f) return identity;
    // Opposite directions leave the turning axis open, and the general formula would approach a
    // zero quaternion. A half turn about any perpendicular axis works; up replaces right when `a`
    // lies along right.
    if (d < -1.0f + 1e-6f) {
        Vector3 axis = Vector3::Cross(Vector3::right, a);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up, a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // The cross product scales with sin(angle) and 1 + d with 1 + cos(angle), which is the
    // half-angle quaternion up to a common factor that normalizing removes. Right to up gives (0,
    // 0, 1, 1) before normalizing, 90 degrees about Z. A zero-length input ends up as identity.
    return Quaternion(c.x, c.y, c.z, 1.0f + d).normalized();
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Dot(a, b);
    // b and -b are the same rotation; flipping the sign takes the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // sin(theta) gets too small to divide by when the inputs nearly agree. A normalized straight
    // blend is practically identical over such a small arc.
    if (d > 0.9995f) {
        Quaternion r(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
        return r.normalized();
    }
    float theta = std::acos(Mathf::Clamp(d, -1.0f, 1.0f));
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quaternion(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb)
        .normalized();
}
Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
// Also takes the shorter way and matches Slerp at both ends, but the turning speed varies in
// between because it blends along a straight line.
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
        .normalized();
}
float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as equal. The dot product is the cosine of half the
    // angle, hence the doubling below.
    float d = std::fabs(Dot(a.normalized(), b.normalized()));
    // Rotations less than about 0.16 degrees apart count as equal here, and RotateTowards relies
    // on this zero to finish on its target.
    if (d > 1.0f - 1e-6f) return 0.0f;
    return std::acos(Mathf::Min(d, 1.0f)) * 2.0f * Mathf::Rad2Deg;
}
Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // The fraction of the remaining angle to cover, capped at 1 so it cannot overshoot. With 90
    // degrees left and maxDegrees 30, t is 1/3.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegrees / angle));
}

// ---- colours ----

Color Color::HSVToRGB(float h, float s, float v) {
    // Hue wraps, so 1.25 equals 0.25. Scaling by 6 gives the sector in i and the position inside
    // it in f: for h = 0.25, s = v = 1, i is 1, f is 0.5 and the colour is (0.5, 1, 0).
    h = Mathf::Repeat(h, 1.0f) * 6.0f;
    int i = static_cast<int>(std::floor(h));
    float f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // Repeat can return exactly 1, which makes i equal 6; the modulo sends it back to sector 0.
    switch (i % 6) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}
uint32_t Color::ToRGBA32() const {
    // Adding 0.5 before the truncating cast rounds to nearest, so 0.5 becomes 128. Red goes in the
    // lowest byte and alpha in the highest: opaque red is 0xFF0000FF.
    auto c = [](float f) { return static_cast<uint32_t>(Mathf::Clamp01(f) * 255.0f + 0.5f); };
    return c(r) | (c(g) << 8) | (c(b) << 16) | (c(a) << 24);
}

// ---- matrices ----

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[k][rr] * o.m[c][k];
            r.m[c][rr] = s;
        }
    return r;
}
Vector4 Matrix4x4::operator*(Vector4 v) const {
    Vector4 r;
    for (int rr = 0; rr < 4; ++rr) r[rr] = m[0][rr] * v.x + m[1][rr] * v.y + m[2][rr] * v.z + m[3][rr] * v.w;
    return r;
}
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 r = (*this) * Vector4(p, 1.0f);
    // A w of zero skips the divide and returns the undivided coordinates.
    float w = r.w != 0.0f ? 1.0f / r.w : 1.0f;
    return {r.x * w, r.y * w, r.z * w};
}
// Ignores the bottom row, so it matches MultiplyPoint only when that row is (0, 0, 0, 1), as for
// TRS or View but not Perspective.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}
// Leaves out column 3, so translation does not affect directions.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}
Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 r;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}
Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}
// Expects a unit quaternion; nothing here divides by its length.
Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    Matrix4x4 r;
    float x = q.x, y = q.y, z = q.z, w = q.w;
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y + w * z);
    r.m[0][2] = 2 * (x * z - w * y);
    r.m[1][0] = 2 * (x * y - w * z);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z + w * x);
    r.m[2][0] = 2 * (x * z + w * y);
    r.m[2][1] = 2 * (y * z - w * x);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}
// Equals Translate * Rotate * Scale without the two products: scaling first means multiplying each
// rotation column by its own factor.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4x4 r = Rotate(q);
    for (int rr = 0; rr < 3; ++rr) {
        r.m[0][rr] *= s.x;
        r.m[1][rr] *= s.y;
        r.m[2][rr] *= s.z;
    }
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}
Matrix4x4 Matrix4x4::Perspective(float fovY, float aspect, float n, float f) {
    Matrix4x4 r;
    float t = 1.0f / std::tan(fovY * Mathf::Deg2Rad * 0.5f);
    r.m[0][0] = t / aspect;
    r.m[1][1] = t;
    // View space looks down +Z: z_clip = (f+n)/(f-n) z - 2fn/(f-n), w_clip = z.
    r.m[2][2] = (f + n) / (f - n);
    // Together with w = z this maps the near plane to -1 and the far plane to 1. For n = 1 and f =
    // 3 the terms are 2 and -3: z = 1 gives -1 / 1 and z = 3 gives 3 / 3.
    r.m[3][2] = -2.0f * f * n / (f - n);
    r.m[2][3] = 1.0f;
    r.m[3][3] = 0.0f;
    return r;
}
// Maps each range to -1..1 and leaves w at 1. With l = 0 and rr = 800, x = 0 goes to -1 and x =
// 800 to 1.
Matrix4x4 Matrix4x4::Ortho(float l, float rr, float b, float t, float n, float f) {
    Matrix4x4 r;
    r.m[0][0] = 2.0f / (rr - l);
    r.m[1][1] = 2.0f / (t - b);
    r.m[2][2] = 2.0f / (f - n);
    r.m[3][0] = -(rr + l) / (rr - l);
    r.m[3][1] = -(t + b) / (t - b);
    r.m[3][2] = -(f + n) / (f - n);
    return r;
}
Matrix4x4 Matrix4x4::View(Vector3 eye, Quaternion rotation) {
    // Undoes the camera's placement in reverse order, first its position and then its rotation.
    // Inverse only negates x, y and z, so the rotation must be of unit length.
    return Rotate(Quaternion::Inverse(rotation)) * Translate(-eye);
}
Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) r.m[c][rr] = m[rr][c];
    return r;
}
// Builds the matrix of cofactors, already transposed, and divides it by the determinant. A
// determinant too close to zero yields identity, so callers get no separate sign of failure.
Matrix4x4 Matrix4x4::inverse() const {
    const float* a = data();
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first four stored values, reusing cofactors computed above.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 r;
    if (std::fabs(det) < 1e-20f) return r;
    det = 1.0f / det;
    float* o = &r.m[0][0];
    for (int i = 0; i < 16; ++i) o[i] = inv[i] * det;
    return r;
}

// ---- random ----

void Rng::Seed(uint32_t seed) {
    // Unity-style seeding of xorshift128 from one word.
    s_[0] = seed;
    // Adding 1 keeps the state from being all zero, which xorshift could never leave: seed 0 gives
    // 0 and then 1.
    s_[1] = s_[0] * 1812433253u + 1u;
    s_[2] = s_[1] * 1812433253u + 1u;
    s_[3] = s_[2] * 1812433253u + 1u;
}
uint32_t Rng::Next() {
    // Mixes the oldest word before the shifts below discard it. The last word is copied down
    // before it is replaced.
    uint32_t t = s_[0] ^ (s_[0] << 11);
    s_[0] = s_[1];
    s_[1] = s_[2];
    s_[2] = s_[3];
    s_[3] = s_[3] ^ (s_[3] >> 19) ^ t ^ (t >> 8);
    return s_[3];
}
// Keeps 23 bits, which a float holds exactly, and divides by the largest such value, so both 0 and
// 1 can occur.
float Rng::value() { return static_cast<float>(Next() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu); }
float Rng::Range(float a, float b) { return a + (b - a) * value(); }
int Rng::Range(int a, int b) {
    // An empty range returns without drawing, so the sequence does not advance.
    if (b <= a) return a;
    // Subtracting in 64 bits avoids overflow for wide ranges such as INT_MIN to INT_MAX. Range(1,
    // 7) has span 6 and returns 1 to 6.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
    return static_cast<int>(a + static_cast<int64_t>(Next() % span));
}

Rng& Random::stream() {
    // Created on first use, so it is ready even for calls made during static initialization. Until
    // InitState is called, each run starts from the same fixed seed.
    static Rng rng(static_cast<uint32_t>(0x5EED));
    return rng;
}
void Random::InitState(uint32_t seed) { stream().Seed(seed); }
float Random::value() { return stream().value(); }
float Random::Range(float a, float b) { return stream().Range(a, b); }
int Random::Range(int a, int b) { return stream().Range(a, b); }
// Draws from the enclosing square and retries outside the circle, which spreads points evenly over
// the area. About 79% of tries succeed, so the number of draws per call varies.
Vector2 Random::insideUnitCircle() {
    for (;;) {
        Vector2 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (v.sqrMagnitude() <= 1.0f) return v;
    }
}
Vector3 Random::insideUnitSphere() {
    for (;;) {
        Vector3 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (v.sqrMagnitude() <= 1.0f) return v;
    }
}
Vector3 Random::onUnitSphere() {
    for (;;) {
        Vector3 v = insideUnitSphere();
        // Points close to the centre are rejected because their direction is coarse and
        // normalized() turns the shortest ones into zero.
        if (v.sqrMagnitude() > 1e-4f) return v.normalized();
    }
}
Quaternion Random::rotation() {
    return Quaternion::Euler(Range(0.0f, 360.0f), Range(0.0f, 360.0f), Range(0.0f, 360.0f));
}

}  // namespace th
