// Matrix and vector helpers: row vectors, composition about a centre, look-at, perspective.
#include <cmath>

#include "gfx3d/matrix.h"
#include "test_support.h"

namespace gfx3dtest {
namespace {

// Checks the matrix helpers in two ways: points are sent through a matrix and compared with
// positions worked out by hand, or single elements of the matrix are read directly. This helper
// serves the first way, placing the point at z = 0 and returning the transformed coordinates.
// Comparisons of rotated points need a tolerance, because the angles are rounded floats.
D3DXVECTOR3 Apply(const D3DXMATRIX& m, float x, float y) {
  D3DXVECTOR3 in{x, y, 0.0f}, out{};
  g3::Vec3TransformCoord(&out, &in, &m);
  return out;
}

TEST(MatrixTest, TransformsAboutThePictureMapPointsAsExpected) {
  const float kHalfPi = 1.5707964f;
  struct Case {
    const char* name;
    D3DXMATRIX m;
    float x, y, ex, ey;
  };
  D3DXMATRIX scale_center, scale_bottom, rotate_center, rotate_pivot, translate;
  // The last two arguments are the picture size, so the centre is (50, 25). The corner (0, 0) lies
  // (-50, -25) from it, doubles to (-100, -50) and lands on (-50, -25).
  g3::MatrixScalingCenter(&scale_center, 2, 2, 1, 100, 50);
  // A y scale of 0 about the bottom edge puts every point on y = 50, while an x scale of 1 leaves
  // x alone.
  g3::MatrixScalingBottom(&scale_bottom, 1, 0, 1, 100, 50);
  // A positive angle turns +x towards +y: (100, 25) is (50, 0) from the centre, becomes (0, 50)
  // and ends at (50, 75).
  g3::MatrixRotationCenter(&rotate_center, 0, 0, kHalfPi, 100, 50);
  g3::MatrixRotationPivot(&rotate_pivot, 0, 0, kHalfPi, 100, 50, 0.0f, 0.0f);
  g3::MatrixTranslation(&translate, 3, 4, 0);
  const Case cases[] = {
      {"scale centre keeps centre", scale_center, 50, 25, 50, 25},
      {"scale centre moves corner", scale_center, 0, 0, -50, -25},
      {"scale bottom collapses", scale_bottom, 30, 0, 30, 50},
      {"scale bottom collapses 2", scale_bottom, 70, 20, 70, 50},
      {"rotate centre", rotate_center, 100, 25, 50, 75},
      {"rotate pivot at origin", rotate_pivot, 10, 0, 0, 10},
      {"translate", translate, 1, 1, 4, 5},
  };
  for (const Case& c : cases) {
    D3DXVECTOR3 p = Apply(c.m, c.x, c.y);
    EXPECT_NEAR(p.x, c.ex, 1e-4) << c.name;
    EXPECT_NEAR(p.y, c.ey, 1e-4) << c.name;
  }
}

TEST(MatrixTest, MultiplyAppliesTheLeftMatrixFirst) {
  D3DXMATRIX s, t, st, ts;
  g3::MatrixScaling(&s, 2, 2, 2);
  g3::MatrixTranslation(&t, 10, 0, 0);
  g3::MatrixMultiply(&st, &s, &t);
  g3::MatrixMultiply(&ts, &t, &s);
  // Scaling first gives 1 * 2 + 10 = 12; moving first gives (1 + 10) * 2 = 22.
  EXPECT_FLOAT_EQ(Apply(st, 1, 0).x, 12.0f);
  EXPECT_FLOAT_EQ(Apply(ts, 1, 0).x, 22.0f);
  D3DXMATRIX copy;
  g3::CopyMatrix4x4(&copy, &st);
  EXPECT_TRUE(g3::MatrixEquals(&copy, &st));
  EXPECT_FALSE(g3::MatrixEquals(&copy, &ts));
}

TEST(MatrixTest, LookAtAndPerspective) {
  D3DXVECTOR3 eye{0, 0, 0}, at{0, 0, 1}, up{0, 1, 0};
  D3DXMATRIX view, identity;
  g3::MatrixLookAt(&view, &eye, &at, &up);
  g3::MatrixIdentity(&identity);
  EXPECT_TRUE(g3::MatrixEquals(&view, &identity));
  // An eye moved back: the view translates the world forward.
  D3DXVECTOR3 back{0, 0, -5};
  g3::MatrixLookAt(&view, &back, &at, &up);
  EXPECT_FLOAT_EQ(view.m[3][2], 5.0f);

  D3DXMATRIX p;
  g3::MatrixPerspective(&p, 100.0f, 1000.0f, 0.7853982f, 1280, 720);
  const float s = 1.0f / std::tan(0.7853982f * 0.5f);
  EXPECT_NEAR(p.m[0][0], 1280.0f / 720.0f * s, 1e-4);
  EXPECT_FLOAT_EQ(p.m[1][1], s);
  // Together with the term in m[3][2] this maps the near plane to depth 0 and the far plane to 1:
  // at z = 1000, 1111.1 - 111.1 = 1000, divided by w = z.
  EXPECT_FLOAT_EQ(p.m[2][2], 1000.0f / 900.0f);
  EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
  EXPECT_FLOAT_EQ(p.m[3][2], -100.0f * 1000.0f / 900.0f);
  EXPECT_FLOAT_EQ(p.m[3][3], 0.0f);
}

TEST(MatrixTest, VectorHelpers) {
  D3DXVECTOR3 zero{0, 0, 0}, out{1, 1, 1};
  // The output starts as ones, so the zeros prove that a vector without length is written as zero
  // and not left untouched.
  g3::Vec3Normalize(&out, &zero);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_EQ(out.z, 0.0f);
  D3DXVECTOR3 v{3, 0, 4};
  g3::Vec3Normalize(&v, &v);  // in place
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  D3DXVECTOR3 x{1, 0, 0}, y{0, 1, 0}, z;
  g3::Vec3Cross(&z, &x, &y);
  EXPECT_FLOAT_EQ(z.z, 1.0f);
}

}  // namespace
}  // namespace gfx3dtest
