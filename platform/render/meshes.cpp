/*
 * Builds vertex and index lists for simple solids and flat rectangles. The solids pass their
 * polygons one at a time to AddFace, which finds the normal, turns the winding outward, fills in
 * missing UVs and cuts the polygon into a triangle fan. Plane and Quad write their vertices
 * directly, since a face through the origin has no outward side for AddFace to find. Cylinder and
 * Cone are Frustum calls under another name.
 */
#include "platform/render/meshes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <vector>

namespace vt::meshes {

namespace {

MeshRef Make(const char* name) {
  auto m = std::make_shared<Mesh>();
  m->name = name;
  return m;
}

// A convex polygon of a shape centred on the origin: the winding is fixed here from the
// centroid, so every builder can list corners in whatever order is natural.
void AddFace(Mesh& m, std::vector<glm::vec3> pts, std::vector<glm::vec2> uvs = {}) {
  glm::vec3 centroid(0);
  for (auto& p : pts) centroid += p;
  centroid /= static_cast<float>(pts.size());
  glm::vec3 n(0);
  // The summed cross products of the fan point along the polygon's normal, with twice its area as
  // length, so one collapsed triangle in the fan does not spoil the result.
  for (size_t i = 1; i + 1 < pts.size(); ++i) n += glm::cross(pts[i] - pts[0], pts[i + 1] - pts[0]);
  if (glm::dot(n, n) < 1e-20f) return;  // degenerate (a cone's tip ring)
  n = glm::normalize(n);
  // The centroid points away from the origin, so a normal against it means the corners run the
  // wrong way round. The UVs are reversed with the points to stay paired with them.
  if (glm::dot(n, centroid) < 0) {
    std::reverse(pts.begin(), pts.end());
    std::reverse(uvs.begin(), uvs.end());
    n = -n;
  }
  if (uvs.empty()) {
    // The reference axis must not be parallel to the normal, or the cross product would be zero
    // and could not be normalized; hence x replaces y for faces that look nearly straight up or
    // down.
    const glm::vec3 ref = std::abs(n.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 t = glm::normalize(glm::cross(ref, n));
    const glm::vec3 b = glm::cross(n, t);
    for (auto& p : pts) uvs.push_back({glm::dot(p, t), glm::dot(p, b)});
  }
  // Faces share no vertices, so each keeps its own normal. A quad added at base 8 gets the indices
  // 8, 9, 10 and 8, 10, 11.
  const auto base = static_cast<uint32_t>(m.vertices.size());
  for (size_t i = 0; i < pts.size(); ++i) m.vertices.push_back({pts[i], n, uvs[i]});
  for (uint32_t i = 1; i + 1 < pts.size(); ++i) m.indices.insert(m.indices.end(), {base, base + i, base + i + 1});
}

const std::vector<glm::vec2> kQuadUv{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

void AddBoxFaces(Mesh& m, glm::vec3 h) {
  for (int axis = 0; axis < 3; ++axis) {
    // The two other axes in cyclic order: axis 1 gives u = 2 and v = 0.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (float s : {-1.0f, 1.0f}) {
      std::vector<glm::vec3> pts;
      for (auto [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        glm::vec3 p;
        p[axis] = s * h[axis];
        p[u] = static_cast<float>(a) * h[u];
        p[v] = static_cast<float>(b) * h[v];
        pts.push_back(p);
      }
      AddFace(m, pts, kQuadUv);
    }
  }
}

}  // namespace

MeshRef Box(glm::vec3 size) {
  auto m = Make("Box");
  AddBoxFaces(*m, size * 0.5f);
  return m;
}

MeshRef BevelBox(glm::vec3 size, float bevel) {
  const glm::vec3 h = size * 0.5f;
  // Staying just below half the smallest side keeps the inset faces from collapsing: a unit cube
  // with bevel 0.5 gets 0.4995, which leaves faces 0.001 wide.
  bevel = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}) * 0.999f);
  if (bevel <= 0) return Box(size);
  auto m = Make("BevelBox");
  const glm::vec3 in = h - glm::vec3(bevel);
  // Faces: the inset rectangles.
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (float s : {-1.0f, 1.0f}) {
      std::vector<glm::vec3> pts;
      for (auto [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        glm::vec3 p;
        p[axis] = s * h[axis];
        p[u] = static_cast<float>(a) * in[u];
        p[v] = static_cast<float>(b) * in[v];
        pts.push_back(p);
      }
      AddFace(*m, pts, kQuadUv);
    }
  }
  // Edges: a strip joining two neighbouring faces along the third axis.
  for (int along = 0; along < 3; ++along) {
    const int a = (along + 1) % 3, b = (along + 2) % 3;
    for (float sa : {-1.0f, 1.0f})
      for (float sb : {-1.0f, 1.0f}) {
        std::vector<glm::vec3> pts;
        for (float t : {-1.0f, 1.0f}) {
          glm::vec3 p1, p2;
          p1[along] = p2[along] = t * in[along];
          // p1 lies on the rim of the inset face across axis a, p2 on that of the face across b,
          // so the strip meets both without a gap.
          p1[a] = sa * h[a], p1[b] = sb * in[b];
          p2[a] = sa * in[a], p2[b] = sb * h[b];
          pts.push_back(p1);
          pts.push_back(p2);
        }
        std::swap(pts[2], pts[3]);  // p1(-), p2(-), p2(+), p1(+): a convex loop
        AddFace(*m, pts);
      }
  }
  // Corners: one triangle each.
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) {
        // Mirroring by the signs flips the winding in half of the corners; AddFace puts that
        // right.
        const glm::vec3 s(sx, sy, sz);
        AddFace(*m, {s * glm::vec3(h.x, in.y, in.z), s * glm::vec3(in.x, h.y, in.z), s * glm::vec3(in.x, in.y, h.z)});
      }
  return m;
}

MeshRef Frustum(float bottomRadius, float topRadius, float height, int segments) {
  assert(segments >= 3 && "a frustum needs at least 3 segments");
  auto m = Make("Frustum");
  const float y0 = -height * 0.5f, y1 = height * 0.5f;
  // Index `segments` comes round to the angle of index 0, which closes the side wall.
  auto ring = [&](float r, float y, int i) {
    const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
    return glm::vec3(std::cos(a) * r, y, std::sin(a) * r);
  };
  for (int i = 0; i < segments; ++i) {
    const float u0 = static_cast<float>(i) / static_cast<float>(segments);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
    // A zero radius turns the side quads into triangles that meet in a point at the axis.
    if (topRadius <= 0)
      AddFace(*m, {ring(bottomRadius, y0, i), ring(bottomRadius, y0, i + 1), {0, y1, 0}}, {{u0, 0}, {u1, 0}, {(u0 + u1) / 2, 1}});
    else if (bottomRadius <= 0)
      AddFace(*m, {{0, y0, 0}, ring(topRadius, y1, i + 1), ring(topRadius, y1, i)}, {{(u0 + u1) / 2, 0}, {u1, 1}, {u0, 1}});
    else
      AddFace(*m, {ring(bottomRadius, y0, i), ring(bottomRadius, y0, i + 1), ring(topRadius, y1, i + 1), ring(topRadius, y1, i)},
              {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}});
  }
  for (auto [r, y] : {std::pair{bottomRadius, y0}, {topRadius, y1}}) {
    // A pointed end has no cap. The other caps pass no UVs and so get planar ones.
    if (r <= 0) continue;
    std::vector<glm::vec3> cap;
    for (int i = 0; i < segments; ++i) cap.push_back(ring(r, y, i));
    AddFace(*m, cap);
  }
  return m;
}

MeshRef Cylinder(float radius, float height, int segments) {
  auto m = Frustum(radius, radius, height, segments);
  m->name = "Cylinder";
  return m;
}

MeshRef Cone(float radius, float height, int segments) {
  auto m = Frustum(radius, 0, height, segments);
  m->name = "Cone";
  return m;
}

MeshRef Sphere(float radius, int rings, int segments, bool flat) {
  assert(rings >= 2 && segments >= 3 && "a sphere needs at least 2 rings and 3 segments");
  auto m = Make("Sphere");
  // Ring 0 is the top pole and ring `rings` the bottom one.
  auto at = [&](int ring, int seg) {
    const float theta = glm::pi<float>() * static_cast<float>(ring) / static_cast<float>(rings);
    const float phi = glm::two_pi<float>() * static_cast<float>(seg) / static_cast<float>(segments);
    return glm::vec3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)) * radius;
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      std::vector<glm::vec3> pts{at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)};
      // In the first row corners 0 and 1 coincide at the pole, in the last row corners 2 and 3;
      // dropping one of the pair leaves a triangle.
      if (r == 0) pts.erase(pts.begin());               // the pole collapses the quad
      else if (r == rings - 1) pts.erase(pts.begin() + 3);
      const glm::vec2 uv0(static_cast<float>(s) / static_cast<float>(segments), static_cast<float>(r) / static_cast<float>(rings));
      std::vector<glm::vec2> uvs;
      // v follows the height: 0 at the top pole, 0.5 at the equator, 1 at the bottom.
      for (auto& p : pts) uvs.push_back({uv0.x, 0.5f - 0.5f * p.y / radius});
      const size_t first = m->vertices.size();
      AddFace(*m, pts, uvs);
      // Around the origin a vertex's direction is its smooth normal, so the copies of a corner in
      // neighbouring faces agree. Starting at `first` limits this to the face just added.
      if (!flat)
        for (size_t i = first; i < m->vertices.size(); ++i) m->vertices[i].normal = glm::normalize(m->vertices[i].position);
    }
  return m;
}

MeshRef Plane(float width, float depth, glm::vec2 uvRepeat) {
  auto m = Make("Plane");
  const float hx = width * 0.5f, hz = depth * 0.5f;
  const glm::vec3 n(0, 1, 0);
  m->vertices = {{{-hx, 0, -hz}, n, {0, 0}},
                 {{-hx, 0, hz}, n, {0, uvRepeat.y}},
                 {{hx, 0, hz}, n, uvRepeat},
                 {{hx, 0, -hz}, n, {uvRepeat.x, 0}}};
  m->indices = {0, 1, 2, 0, 2, 3};
  return m;
}

MeshRef Quad(glm::vec2 size) {
  auto m = Make("Quad");
  const float hx = size.x * 0.5f, hy = size.y * 0.5f;
  const glm::vec3 n(0, 0, -1);
  // v is 0 along the top edge, where an image has its first row.
  m->vertices = {{{-hx, -hy, 0}, n, {0, 1}}, {{-hx, hy, 0}, n, {0, 0}}, {{hx, hy, 0}, n, {1, 0}}, {{hx, -hy, 0}, n, {1, 1}}};
  m->indices = {0, 1, 2, 0, 2, 3};
  return m;
}

}  // namespace vt::meshes
