// Blender's importer (binary files only) opens a scene we write from scratch. Runs Debian's
// /usr/bin/blender and fails when it is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "SampleScene.h"
#include "TestFiles.h"

namespace fbxfile {
namespace {

TEST(Blender, ImportsSceneWrittenFromScratch) {
  const std::string blender = "/usr/bin/blender";
  ASSERT_TRUE(test::PeerInstalled(blender, "blender"));
  Document doc;
  const test::SampleSceneCounts counts = test::BuildSampleScene(doc, 8);
  const std::string dir = test::TempDir();
  const std::string fbx = dir + "/scene.fbx", script = dir + "/count.py";
  // No options are passed, so the default format has to be binary for this importer.
  ASSERT_TRUE(WriteFbxFile(doc, fbx).ok);
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before Blender starts.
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
  // A script error (an importer that throws on our file) ends Blender with exit code 1.
  int exitCode = -1;
  // Blender ignores what follows the bare --, which leaves the scene path for the script to find
  // in sys.argv. Running with -b needs no display, and factory startup keeps user settings and
  // add-ons out of the result.
  const std::string output = test::RunCommand(
      blender + " -b --factory-startup --python-exit-code 1 --python '" + script + "' -- '" + fbx + "' 2>&1",
      exitCode);
  EXPECT_EQ(exitCode, 0) << output;
  // Blender prints lines of its own, so parsing starts at the marker. Its absence means the script
  // did not reach its last statement.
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
  // A lower bound only, as for actions below, so extra entries made by the importer do no harm.
  EXPECT_GE(materials, counts.materials);
  EXPECT_GE(actions, 1);
  // The script counts a polygon of k corners as k - 2 triangles, so the total holds even if faces
  // were merged.
  EXPECT_EQ(tris, counts.triangles);
  // Each skin cluster becomes one vertex group on the mesh, hence one per bone.
  EXPECT_EQ(groups, counts.bones);
}

}  // namespace
}  // namespace fbxfile
