/*
 * Pins the conventions the engine's maths must keep: axis directions, the order of Euler angles,
 * rounding, wrapping, random ranges and matrix order. Rotations are mostly checked by reading them
 * back as angles or by turning a known axis, so an error in either direction of the conversion
 * shows. The random test seeds its generators first, which makes its draws repeatable.
 */
#include <gtest/gtest.h>

#include "engine/math/Math.hpp"

using namespace th;

namespace {
// The tolerance is absolute and knows nothing of wrapping: an angle read back as 359.9999 does not
// match an expected 0.
void expectVec(Vector3 a, Vector3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(Rotation, PitchPastNinetyReadsBackFolded) {
    // A pitch of 100 is the same rotation as 180 - 100 = 80 with yaw and roll both turned half way
    // round.
    Vector3 e = Quaternion::Euler(100, 0, 0).eulerAngles();
    expectVec(e, {80, 180, 180});
    // Yaw and roll given too: the fold turns both by 180.
    e = Quaternion::Euler(100, 30, 20).eulerAngles();
    expectVec(e, {80, 210, 200});
}

TEST(Rotation, EulerAppliesZThenXThenY) {
    Quaternion q = Quaternion::Euler(10, 20, 30);
    // The rightmost factor acts first on a vector, so this product rolls, then pitches, then yaws.
    Quaternion manual = Quaternion::AngleAxis(20, Vector3::up) * Quaternion::AngleAxis(10, Vector3::right) *
                        Quaternion::AngleAxis(30, Vector3::forward);
    EXPECT_LT(Quaternion::Angle(q, manual), 0.01f);
    // Read-back gives each angle in [0, 360): a pitch of -10 reads 350.
    expectVec(Quaternion::Euler(-10, -90, 0).eulerAngles(), {350, 270, 0});
    expectVec(Quaternion::Euler(10, 20, 30).eulerAngles(), {10, 20, 30});
}

TEST(Rotation, LeftHandedAxes) {
    // Turning right (positive yaw) swings forward onto +X.
    expectVec(Quaternion::Euler(0, 90, 0) * Vector3::forward, Vector3::right);
    // Positive pitch tips the nose down.
    expectVec(Quaternion::Euler(90, 0, 0) * Vector3::forward, Vector3::down);
    Quaternion look = Quaternion::LookRotation({1, 0, 1});
    EXPECT_NEAR(look.eulerAngles().y, 45, 1e-3);
    expectVec(Quaternion::LookRotation(Vector3::up) * Vector3::forward, Vector3::up);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::Euler(0, 90, 0)), 90, 1e-3);
    Quaternion half = Quaternion::Slerp(Quaternion::identity, Quaternion::Euler(0, 90, 0), 0.5f);
    EXPECT_NEAR(half.eulerAngles().y, 45, 1e-3);
    Quaternion q = Quaternion::Euler(33, 44, 55);
    EXPECT_LT(Quaternion::Angle(q * Quaternion::Inverse(q), Quaternion::identity), 0.01f);
}

TEST(Mathf, RulesGameNumbersDependOn) {
    EXPECT_EQ(Mathf::Lerp(0, 10, 1.5f), 10);
    EXPECT_EQ(Mathf::Lerp(0, 10, -1), 0);
    EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15);
    // Halves go to the even neighbour, so 0.5 and 2.5 go down while 1.5 goes up.
    EXPECT_EQ(Mathf::Round(0.5f), 0);
    EXPECT_EQ(Mathf::Round(1.5f), 2);
    EXPECT_EQ(Mathf::Round(2.5f), 2);
    EXPECT_EQ(Mathf::Round(-0.5f), 0);
    EXPECT_FLOAT_EQ(Mathf::Repeat(370, 360), 10);
    // A negative input wraps up into the range, -10 + 360 = 350, where fmod would keep the sign.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-10, 360), 350);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    // The shorter way round is taken with its sign, so 10 to 350 gives -20 and not 340.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    float n = Mathf::PerlinNoise(3.7f, 1.2f);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 1);
    // A constant would pass the range checks above, so two nearby points must differ.
    EXPECT_NE(Mathf::PerlinNoise(3.7f, 1.2f), Mathf::PerlinNoise(3.9f, 1.2f));
}

TEST(Random, RangesAndSeeds) {
    Random::InitState(42);
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);  // the top is excluded
        sawLow |= v == 0;
        float f = Random::Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
        ASSERT_LE(Random::insideUnitCircle().sqrMagnitude(), 1.0f);
    }
    EXPECT_TRUE(sawLow);
    // An empty integer range returns its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
    Rng a(7), b(7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Next(), b.Next());
    // The float range reaches both ends.
    Rng c(1);
    // The limits start crossed, so the draws alone decide both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        float v = c.value();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 1e-4f);
    EXPECT_GT(hi, 1 - 1e-4f);
}

TEST(Matrix, TransformsAndInverse) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    // Scale comes first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), then (2, 0,
    // 0), then (3, 2, 3).
    expectVec(m.MultiplyPoint3x4({0, 0, 1}), {3, 2, 3});
    expectVec(m.inverse().MultiplyPoint3x4({3, 2, 3}), {0, 0, 1});
    // The projection maps the near plane to -1 and the far plane to +1.
    Matrix4x4 p = Matrix4x4::Perspective(60, 1.5f, 0.5f, 100);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, 0.5f}).z, -1, 1e-4);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, 100}).z, 1, 1e-4);
    Bounds b({0, 0, 0}, {2, 2, 2});
    b.Encapsulate(Vector3(3, 0, 0));
    EXPECT_FLOAT_EQ(b.max().x, 3);
    EXPECT_TRUE(b.Contains({2.5f, 0, 0}));
}
