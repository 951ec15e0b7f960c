// The scene fixture of the scene tests, built into this test executable as well: mesh tests load
// and save whole scene documents the same way.
#include "scene/tests/SceneTestSupport.cpp"  // NOLINT(bugprone-suspicious-include)
