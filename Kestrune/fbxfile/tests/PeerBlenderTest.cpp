// Blender's importer (binary files only) opens a scene we write from scratch. Runs only where a
// `blender` program is on the PATH.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "SampleScene.h"
#include "TestFiles.h"

namespace fbxfile {
namespace {

TEST(Blender, ImportsSceneWrittenFromScratch) {
  if (std::system("command -v blender >/dev/null 2>&1") != 0) GTEST_SKIP() << "blender is not installed";
  Document doc;
  const test::SampleSceneCounts counts = test::BuildSampleScene(doc, 8);
  const std::string dir = test::TempDir();
  const std::string fbx = dir + "/scene.fbx", script = dir + "/count.py";
  ASSERT_TRUE(WriteFbxFile(doc, fbx).ok);
  std::ofstream(script) << "import bpy, sys\n"
                           "path = sys.argv[sys.argv.index('--') + 1]\n"
                           "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
                           "bpy.ops.import_scene.fbx(filepath=path)\n"
                           "objs = bpy.data.objects\n"
                           "meshes = [o for o in objs if o.type == 'MESH']\n"
                           "arms = [o for o in objs if o.type == 'ARMATURE']\n"
                           "bones = sum(len(a.data.bones) for a in arms)\n"
                           "tris = sum(len(p.vertices) - 2 for m in meshes for p in m.data.polygons)\n"
                           "groups = sum(len(m.vertex_groups) for m in meshes)\n"
                           "print('COUNTS', len(meshes), len(arms), bones, len(bpy.data.materials),"
                           " len(bpy.data.actions), tris, groups)\n";
  const std::string cmd = "blender -b --factory-startup --python '" + script + "' -- '" + fbx + "' 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 4096> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
  pclose(pipe);
  const size_t at = output.find("COUNTS ");
  ASSERT_NE(at, std::string::npos) << output;
  int meshes = 0, armatures = 0, bones = 0, materials = 0, actions = 0, tris = 0, groups = 0;
  ASSERT_EQ(std::sscanf(output.c_str() + at, "COUNTS %d %d %d %d %d %d %d", &meshes, &armatures, &bones,
                        &materials, &actions, &tris, &groups),
            7)
      << output;
  EXPECT_EQ(meshes, counts.meshes);
  EXPECT_EQ(armatures, 1);
  EXPECT_EQ(bones, counts.bones);
  EXPECT_GE(materials, counts.materials);
  EXPECT_GE(actions, 1);
  EXPECT_EQ(tris, counts.triangles);
  EXPECT_EQ(groups, counts.bones);
}

}  // namespace
}  // namespace fbxfile
