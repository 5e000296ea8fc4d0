/*
 * Checks generated meshes by their geometry rather than by stored vertex data. A table of shapes
 * feeds one parameterized test, which measures the bounding box, compares stored normals with the
 * winding and, for solids, sums a signed volume and pairs up directed edges. Smooth normals would
 * fail that flat-shading check, so the smooth sphere has its own test, as do the facing and UV
 * range of open shapes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/gtc/constants.hpp>
#include <map>
#include <tuple>

#include "platform/render/meshes.h"

namespace vt {
namespace {

struct MeshCase {
  const char* name;
  std::function<MeshRef()> make;
  glm::vec3 size;       // expected bounding box
  bool closed;          // a solid: watertight, outward faces, positive volume
  double volume;        // expected volume for closed shapes (0: only checked positive)
  // Relative to the volume: 0.12 on the flat sphere's 4.19 allows about 0.50 either way, since
  // flat facets enclose less than the true sphere.
  double volumeTolerance;
};

// Rounded to a grid so that vertices shared by neighbouring faces compare equal.
using Key = std::tuple<long, long, long>;
// Four decimals are kept, so 0.50001 and 0.5 both become 5000.
Key KeyOf(glm::vec3 p) { return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)}; }

const double kPi = glm::pi<double>();

class MeshShapes : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshShapes, TrianglesAreFlatOutwardAndClosed) {
  const MeshCase& c = GetParam();
  MeshRef m = c.make();
  ASSERT_TRUE(m);
  ASSERT_FALSE(m->indices.empty());
  ASSERT_EQ(m->indices.size() % 3, 0u);

  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const Vertex& v : m->vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
  }
  // Only extents are compared, so these checks alone would not notice a shape shifted off the
  // origin.
  EXPECT_NEAR(hi.x - lo.x, c.size.x, 1e-4f);
  EXPECT_NEAR(hi.y - lo.y, c.size.y, 1e-4f);
  EXPECT_NEAR(hi.z - lo.z, c.size.z, 1e-4f);

  double volume = 0;
  std::map<std::pair<Key, Key>, int> edges;  // directed edge -> count
  for (size_t i = 0; i < m->indices.size(); i += 3) {
    ASSERT_LT(m->indices[i + 2], m->vertices.size());
    const Vertex& a = m->vertices[m->indices[i]];
    const Vertex& b = m->vertices[m->indices[i + 1]];
    const Vertex& d = m->vertices[m->indices[i + 2]];
    const glm::vec3 n = glm::cross(b.position - a.position, d.position - a.position);
    // Must stop the test here, because normalizing a zero-length cross product below would give
    // NaN.
    ASSERT_GT(glm::length(n), 1e-8f) << "degenerate triangle " << i / 3;
    const glm::vec3 face = glm::normalize(n);
    // Flat shading: every corner carries the face normal, which the winding agrees with.
    for (const Vertex* v : {&a, &b, &d}) EXPECT_GT(glm::dot(face, v->normal), 0.999f) << "triangle " << i / 3;
    if (c.closed) {
      const glm::vec3 centre = (a.position + b.position + d.position) / 3.0f;
      // Holds for convex solids with the origin inside; a concave or off-centre shape could fail
      // it with correct winding.
      EXPECT_GT(glm::dot(face, centre), 0) << "triangle " << i / 3 << " faces inwards";
      // Signed volume of the tetrahedron from the origin to this triangle; over a closed surface
      // the terms add up to the enclosed volume.
      volume += glm::dot(a.position, glm::cross(b.position, d.position)) / 6.0;
      for (auto [p, q] : {std::pair{&a, &b}, {&b, &d}, {&d, &a}}) ++edges[{KeyOf(p->position), KeyOf(q->position)}];
    }
  }
  if (!c.closed) return;
  // Watertight with consistent winding: every edge is walked once each way.
  for (auto& [e, count] : edges) {
    // A count of 2 means a duplicated triangle or a neighbour wound the opposite way.
    EXPECT_EQ(count, 1) << "edge walked twice the same way";
    auto back = edges.find({e.second, e.first});
    EXPECT_TRUE(back != edges.end()) << "open edge";
  }
  EXPECT_GT(volume, 0);
  if (c.volume > 0) {
    EXPECT_NEAR(volume, c.volume, c.volume * c.volumeTolerance);
  }
}

// Area of a regular n-gon with circumradius r. For r = 0.5 and n = 12 it is 0.75, so the cylinder
// of height 2 holds 1.5.
double PolygonArea(double r, int n) { return 0.5 * n * r * r * std::sin(2 * kPi / n); }

// For BevelBox the inner edge lengths are 1.8, 0.8 and 2.8, four of each, 21.6 in total; times
// 0.005 that gives the 0.108 subtracted. The closing lambda supplies test name suffixes, which
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Builders, MeshShapes,
    ::testing::Values(
        MeshCase{"Box", [] { return meshes::Box({2, 1, 3}); }, {2, 1, 3}, true, 6, 1e-4},
        // The bevel cuts 12 edge prisms (b^2/2 by the inner length) and 8 corners (5/6 b^3).
        MeshCase{"BevelBox", [] { return meshes::BevelBox({2, 1, 3}, 0.1f); }, {2, 1, 3}, true, 6 - 0.108 - 8 * 0.001 * 5 / 6, 1e-3},
        MeshCase{"BevelBoxClamped", [] { return meshes::BevelBox({1, 1, 1}, 5); }, {1, 1, 1}, true, 0, 0},
        MeshCase{"Cylinder", [] { return meshes::Cylinder(0.5f, 2, 12); }, {1, 2, 1},
                 true, PolygonArea(0.5, 12) * 2, 1e-3},
        MeshCase{"Cone", [] { return meshes::Cone(1, 3, 4); }, {2, 3, 2}, true, PolygonArea(1, 4) * 3 / 3, 1e-3},
        MeshCase{"Frustum", [] { return meshes::Frustum(1, 0.5f, 1, 4); }, {2, 1, 2}, true, 2.0 * (1 + 0.25 + 0.5) / 3, 1e-3},
        MeshCase{"SphereFlat", [] { return meshes::Sphere(1, 8, 12, true); }, {2, 2, 2}, true, 4.0 / 3 * kPi, 0.12},
        MeshCase{"Plane", [] { return meshes::Plane(4, 6, {2, 3}); }, {4, 0, 6}, false, 0, 0},
        MeshCase{"Quad", [] { return meshes::Quad({2, 1}); }, {2, 1, 0}, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshNormals, OpenShapesFaceTheirDocumentedSide) {
  const MeshRef plane = meshes::Plane(1, 1), quad = meshes::Quad();
  for (const Vertex& v : plane->vertices) EXPECT_EQ(v.normal, glm::vec3(0, 1, 0));
  for (const Vertex& v : quad->vertices) EXPECT_EQ(v.normal, glm::vec3(0, 0, -1));
  const MeshRef p = meshes::Plane(4, 6, {2, 3});
  glm::vec2 maxUv(0);
  for (const Vertex& v : p->vertices) maxUv = glm::max(maxUv, v.uv);
  EXPECT_EQ(maxUv, glm::vec2(2, 3));
}

TEST(MeshNormals, SmoothSphereNormalsPointFromTheCentre) {
  const MeshRef m = meshes::Sphere(2, 6, 8, false);
  for (const Vertex& v : m->vertices) EXPECT_GT(glm::dot(v.normal, glm::normalize(v.position)), 0.9999f);
}

}  // namespace
}  // namespace vt
