#pragma once

// The functions and data that the Kestrune library exports: FBX reading through one importer at a
// time, FBX writing through exporters, the skin and blendshape queries over its handles, and the
// library's release at exit.
// Every call runs on the calling thread and calls back on it. A call made while another call
// into the library is still running (for example from an event processed during a file read) is
// refused: it does nothing and returns null, 0 or, for FBXCheckFrameRate, true.
#include "Kestrune/Kestrune/ExchangeCallbacks.h"
#include "Kestrune/Kestrune/ExchangeInterfaces.h"
#include "Kestrune/Kestrune/ExchangeTables.h"
#include "Kestrune/Kestrune/ExchangeTypes.h"

class QString;

// Opens and imports an FBX file into the single importer, converted to Y up, right-handed,
// centimetres. When FBXCheckFrameRate left an importer, that one is used as it is (the file is
// not read again and the earlier callback stays in force). Null on failure, with the reader's
// message on qWarning; no importer is left then.
FBXImporter* CreateImporter(const QString& path, FBXImporterCallback* callback);
// Destroys the single importer, if any.
void DeleteImporter();
// Opens the file and compares its frame rate, rounded to the nearest whole rate, with the
// application's. When they differ and the file has animation, calls the table's OpenImportDialog
// and returns false; otherwise true. A file that cannot be opened gives true (the import that
// follows reports it). The importer stays for the following CreateImporter or DeleteImporter.
bool FBXCheckFrameRate(const QString& path, const SceneInfoInterface& sceneInfo,
                       FBXImporterCallback* callback);
// Makes an exporter with an empty scene over the application's node and mesh tables (which must
// outlive it) and the scene root handle; `callback` receives the progress of the file write.
// Drive it with CreateMaterials, CreateHierarchy, CreateAnim per animation, FBXExport, and end it
// with DestroyExporter, which also releases the FBX manager. Null when the FBX manager or the
// scene cannot be made.
FBXExporter* CreateExporter(const NodeInfoInterface& nodeInfo, const MeshInfoInterface& meshInfo, void* root,
                            FBXExporterCallback* callback);
// Releases the library's FBX manager; called once at application exit.
void KestruneDeinitialize();

// Skin queries over a mesh handle. Numbers outside the counts give 0 and leave outputs unchanged.
int GetSkinDeformerCount(void* mesh);
int GetClusterCount(void* mesh, unsigned int skin);
// The cluster's joint, control-point indices and weights (the library's arrays), and in the four
// entries of `rows` the joint's global matrix at bind time.
void GetClusterInfoAndLinkedJointBindGTM(void* mesh, unsigned int skin, unsigned int cluster,
                                         ClusterInfo& info, Vector4* rows);
// The mesh's global matrix at bind time as the cluster records it, with the node's geometric
// offset applied, in the four entries of `rows`.
void GetMeshBindGTM(void* mesh, unsigned int skin, unsigned int cluster, Vector4* rows);

// Blendshape queries. Handles stay valid until DeleteImporter; null outside the counts.
int GetBlendshapeCount(void* mesh);
void* GetBlendshape(void* mesh, unsigned int index, QString& name);
int GetBlendShapeChannelCount(void* blendshape);
// The channel's name loses a leading " ." when more follows.
void* GetBlendShapeChannel(void* blendshape, unsigned int index, QString& name);
int GetTargetShapeCount(void* channel);
// `fullWeight`: the channel's full weight for that shape, in percent.
void* GetTargetShape(void* channel, unsigned int index, QString& name, float& fullWeight);
int GetShapeVertexCount(void* shape);
int GetShapeVertexIndexCount(void* shape);
// 0 for a shape without normals.
int GetShapeNormalCount(void* shape);
// Copies the shape's points and normals into caller-allocated arrays of GetShapeVertexCount and
// GetShapeNormalCount entries.
void GetShapeVerticesAndNormals(void* shape, Vector4*& points, Vector4*& normals);

// Mesh reading by mesh handle.
extern const FBXMeshImportTable FBXMeshImport;
