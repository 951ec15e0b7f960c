#pragma once

#include <QString>

#include <array>

class CFileObject;
class CMesh;

// The 3D meshes of the interface: the handles of the move/rotate/scale manipulator and the body of
// an animated camera. They are read once from the scene document "Resource3D.pom" of the resource
// folder (one scene holding meshes found by name) and stay owned by that document; the radius of the
// manipulator of each transform mode is measured once after reading.
//
// Without every mesh the interface cannot draw: a file that cannot be read, or whose scene lacks a
// name, ends the application through KillApp. KillApp returns before the application has quit, so
// the instance then holds no mesh at all (every accessor answers null and every radius 0) and
// callers skip their drawing. GUI thread only.
class CInterface3DResource {
 public:
  // The meshes, in file-name order (see MeshName).
  enum EMesh {
    Mx,
    My,
    Mz,
    Myz,
    Mxz,
    Mxy,
    MSS_xy,
    MSS_Master_x,
    MSS_Master_y,
    MSS_Master_z,
    MSS_Master_xy,
    Rx,
    Ry,
    Rz,
    Rxyz,
    Rxyz_Pick,
    RSS,
    RSS_Picking,
    RLoop,
    RSS_Master_Perp_V,
    RSS_Master_Perp_H,
    RSS_Master_Para,
    RSS_Master_xyz_Pick,
    RSS_Perp_V_Loop,
    RSS_Perp_H_Loop,
    RSS_Para_Loop,
    Sx,
    Sy,
    Sz,
    Sxyz,
    CameraAnimated,
    MeshCount
  };

  // The file name inside the resource folder.
  static const char* const FileName;
  // The fatal message of a file that cannot be opened or read.
  static const char* const UnreadableMessage;

  // The singleton; made, and the file of the resource folder read, on first call. A call made while
  // that reading shows its fatal message gets the instance being built, without meshes.
  static CInterface3DResource* Get();
  static CInterface3DResource* GetOrNot() { return _Instance; }
  // Destroys the singleton and its document; the next Get reads the file again. The GL host calls
  // it when its OpenGL context goes (the meshes keep buffers of that context), the singleton
  // destruction manager at exit.
  static void Release();

  // The name of mesh `mesh` in the resource scene ("Mx" … "CameraAnimated"); null out of range.
  static const char* MeshName(int mesh);

  // An instance without document: no mesh, every radius 0. Load fills it.
  CInterface3DResource();
  virtual ~CInterface3DResource();
  CInterface3DResource(const CInterface3DResource&) = delete;
  CInterface3DResource& operator=(const CInterface3DResource&) = delete;

  // Reads the document at `path` into a new document root named "Resource3D", exempt from undo,
  // finds every mesh of the table in its first scene and measures the radii; they replace what an
  // earlier call loaded. True when every mesh was found. Otherwise KillApp, with UnreadableMessage
  // when the file cannot be opened or loaded, or with a message naming the missing meshes, and the
  // instance keeps what it held (a new one: no document, no mesh, every radius 0).
  bool Load(const QString& path);

  // Mesh `mesh` of the table (an EMesh); null out of range or while nothing is loaded.
  CMesh* GetMesh(int mesh) const;
  // The loaded document, or null.
  CFileObject* GetDocument() const { return _document; }

  // The radius of the manipulator drawn in transform mode `mode`: the largest distance between a
  // vertex of the group's meshes ("VertexArray", four components) and the mesh object's current
  // global position. Mode 0 (move) measures meshes Mx to MSS_xy, modes 1 and 3 (rotate) Rx to
  // RLoop, modes 2 and 4 (scale) Sx to Sxyz; any other mode, and a group without mesh, gives 0.
  float ComputeManipRadius(int mode) const;
  // The radius ComputeManipRadius gave at loading, by the same modes.
  float GetManipRadius(int mode) const;

 private:
  // The radius group of a transform mode: 0 move, 1 rotate, 2 scale, -1 none.
  static int RadiusGroup(int mode);
  // Forgets the meshes and radii and destroys the document.
  void Clear();

  CFileObject* _document = nullptr;
  std::array<CMesh*, MeshCount> _meshes{};
  std::array<float, 3> _radii{};

  static CInterface3DResource* _Instance;
};
