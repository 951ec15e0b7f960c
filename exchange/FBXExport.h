#pragma once

// The FBX export driver: from the export preferences and the scope chosen in the export dialog it
// decides what goes out and into how many files, then drives the Kestrune exporter through the
// scene, node, mesh and animation tables. One driver serves one run of the export command.

#include "Kestrune/Kestrune/ExchangeCallbacks.h"

#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

class CAnimation;
class CCharacter;
class CMaterial;
class CMesh;
class CScene;
class CTexture;
class FBXExporter;

class CFBXExport : public FBXExporterCallback {
 public:
  // Export scope bits (the command's parameter).
  enum : unsigned long { ScopeSelectedAnimations = 0x1, ScopeSelection = 0x10 };

  using Animations = std::vector<CAnimation*>;
  using Nodes = std::vector<void*>;
  using TextureMap = std::map<CTexture*, QString>;

  CFBXExport() = default;
  CFBXExport(const CFBXExport&) = delete;
  CFBXExport& operator=(const CFBXExport&) = delete;
  ~CFBXExport();

  // The whole export. False when it did not run (cancelled) or a file failed: FailedFiles() then
  // names the files that could not be written. `customFrameRate` is set when the scene's rate is
  // none of the rates FBX readers know.
  bool ExportAccordingToPreferences(CScene* scene, unsigned long scope, const QString& path,
                                    bool& customFrameRate);
  // The excluded animations, the exported nodes (a selection export) and the roots of the exported
  // hierarchy (empty when the character nodes are exported). False cancels the export.
  bool ManageSelectiveExports(CScene* scene, unsigned long scope, Animations& excluded, Nodes& exported,
                              Nodes& roots);
  // Writes one file.
  bool ExportToFBXFile(CScene* scene, Nodes& exported, Nodes& roots, Animations& excluded,
                       const QString& path, bool& customFrameRate);
  void ExportMaterials(const QString& path, TextureMap& textures);
  void ExportAnimations(Animations& excluded, Nodes* exported);
  // The roots that are `character` or lie below it; the character alone without roots.
  static void ComputeFirstExportedNodesForThisCharacter(Nodes& out, const Nodes& roots,
                                                        CCharacter* character);
  // Saves the texture's image for the file at `path`; the map's end when it could not be written.
  TextureMap::iterator SaveTextureFile(CTexture* texture, TextureMap& textures, const QString& path);

  void UpdateProgress(float percent, const char* status) override;

  const QStringList& FailedFiles() const { return _failed; }
  const QStringList& WrittenFiles() const { return _written; }

  // A name from a document or an imported file made safe as part of a file name: separators,
  // "..", control and reserved characters replaced; never empty.
  static QString SafeFileNamePart(const QString& name);
  // Whether `path`, once made canonical, lies inside `folder`.
  static bool StaysInside(const QString& folder, const QString& path);
  // Whether the rate is one of those FBX readers know.
  static bool IsStandardFrameRate(unsigned int rate);
  // Characters of the scene that export, depth first: the exchange-file characters are left out.
  static std::vector<CCharacter*> ExportedCharacters(CScene* scene);

 private:
  // `base` + "_" + `name` + ".fbx" beside `path`, with "_2", "_3"... for a name used before.
  QString MultiFilePath(const QString& path, const QString& name);

  CScene* _scene = nullptr;
  std::map<CMaterial*, unsigned int> _materialIndices;
  std::vector<CMesh*> _meshes;
  FBXExporter* _exporter = nullptr;
  std::set<QString> _usedPaths;
  QStringList _failed;
  QStringList _written;
};
