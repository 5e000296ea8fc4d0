#pragma once
// The scene builders: they make every object, component and reference of a scene, with
// values from assets/.
namespace vt {
class Scene;
void BuildBootScene(Scene& scene);
void BuildGameScene(Scene& scene);
void RegisterScenes();  // also the component types, RegisterGameComponents
void RegisterGameComponents();
}  // namespace vt
