#pragma once
// Procedural, flat-shaded meshes (one normal per face, so low-poly shapes read crisply).
// Every shape is centred on the origin, y up; faces wind so that a front face is
// clockwise on screen for a camera looking along +z (the renderer culls accordingly).
// UVs: per face 0..1 for boxes, 0..uvRepeat for planes, planar in world units elsewhere.
#include <glm/glm.hpp>

#include "platform/engine/render_components.h"

namespace vt::meshes {

MeshRef Box(glm::vec3 size);
// A box whose twelve edges are cut by `bevel` (world units, at most half the smallest side).
MeshRef BevelBox(glm::vec3 size, float bevel);
// Along y, from -height/2 to +height/2. `segments` around (at least 3).
MeshRef Frustum(float bottomRadius, float topRadius, float height, int segments = 16);
MeshRef Cylinder(float radius, float height, int segments = 16);
MeshRef Cone(float radius, float height, int segments = 16);
// `flat` gives one normal per face (low-poly); otherwise smooth normals.
MeshRef Sphere(float radius, int rings = 8, int segments = 12, bool flat = true);
// In the xz plane, facing +y.
MeshRef Plane(float width, float depth, glm::vec2 uvRepeat = {1, 1});
// In the xy plane, facing -z (towards a camera looking +z).
MeshRef Quad(glm::vec2 size = {1, 1});

}  // namespace vt::meshes
