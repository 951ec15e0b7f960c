/*
 * Drives the FBX library through an export of one or more files. ExportAccordingToPreferences
 * turns preferences and scope into three lists (excluded animations, exported nodes, hierarchy
 * roots), decides how the scene is split into files, and calls ExportToFBXFile for each of them.
 * That method creates a fresh exporter and feeds it materials, hierarchy and animations, in that
 * order, before writing. The library calls back through plain function tables, so the state those
 * functions read is kept in statics that must be set before the calls and reset afterwards.
 */
#include "exchange/FBXExport.h"

#include "Kestrune/Kestrune/Kestrune.h"
#include "animation/AnimCacheManager.h"
#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/Animation.h"
#include "app/preferences/ExportPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "exchange/AnimExportInfo.h"
#include "exchange/ExchangeTables.h"
#include "exchange/MeshExportInfo.h"
#include "exchange/PropertyMatch.h"
#include "exchange/RemoveFileSafe.h"
#include "exchange/StringPool.h"
#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileUtils.h"
#include "render/Texture.h"
#include "scene/Character.h"
#include "scene/CharacterPOAN.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/Material.h"
#include "scene/MaterialComponents.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr unsigned kTextCancelledAboveCharacter = 968;
constexpr unsigned kTextTextureNotSaved = 969;

void Post(const QString& text, CLogProgressManager::ELogMode mode, bool queued) {
  CLogProgressManager::Get()->PostLogMessage(text, mode, queued);
}

// Characters read from animation exchange files are not exported.
bool IsExchangeFileCharacter(const CDataObject* object) {
  return object->IsKindOf(CCharacterPOAN::ClassReg());
}

bool IsCharacter(const CDataObject* object) {
  return object->IsKindOf(CCharacter::ClassReg());
}

// Collects depth first, a character before those below it. An exchange file's character is left
// out, but its children are still searched.
void ExportedCharactersBelow(CDataObject* object, std::vector<CCharacter*>& out) {
  for (CDataObject* child : object->GetChildren()) {
    if (IsCharacter(child) && !IsExchangeFileCharacter(child)) out.push_back(static_cast<CCharacter*>(child));
    ExportedCharactersBelow(child, out);
  }
}

// The animations below the character's animation folder, depth first.
std::vector<CAnimation*> AnimationsOf(const CCharacter* character) {
  std::vector<CAnimation*> animations;
  if (CDataObject* folder = character->GetAnimDummy()) folder->GetChildrenOfKindRec(animations);
  return animations;
}

bool Contains(const std::vector<CAnimation*>& list, const CAnimation* animation) {
  return std::find(list.begin(), list.end(), animation) != list.end();
}

// An animation counts as selected when one of the animation selections hangs directly below it.
// Without a manager nothing is selected.
bool IsSelectedAnimation(const CAnimation* animation, const CSelectionManager* manager) {
  if (!manager) return false;
  const CReferenceArray<CAnimSelection>& selections = manager->GetAnimSelections();
  for (size_t i = 0; i < selections.GetCount(); ++i)
    if (selections[i] && selections[i]->GetParent() == animation) return true;
  return false;
}

// `path` without its extension (a dot in a folder name is kept).
QString WithoutExtension(const QString& path) {
  // The last dot counts only after the last separator: "out/take.fbx" gives "out/take", while
  // "out.v2/take" stays whole. Both kinds of slash are looked for.
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return dot > slash ? path.left(dot) : path;
}

QByteArray Bytes(const std::vector<unsigned char>& data) {
  return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
}

// Whether the file at `path` holds exactly `data`.
bool HoldsBytes(const QString& path, const std::vector<unsigned char>& data) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Comparing sizes first spares reading a file that cannot match.
  if (file.size() != static_cast<qint64>(data.size())) return false;
  return file.readAll() == Bytes(data);
}

}  // namespace

// ExportToFBXFile destroys its exporter and clears the pointer; this catches one that is still
// held when the driver goes.
CFBXExport::~CFBXExport() {
  if (_exporter) _exporter->DestroyExporter();
}

// Makes a scene name usable as part of a file name: control characters and those Windows reserves
// become underscores, so "walk/run" gives "walk_run". Different names can end up equal; callers
// have to keep the resulting paths apart.
QString CFBXExport::SafeFileNamePart(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) {
    const ushort u = c.unicode();
    const bool reserved = u < 0x20 || u == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c);
    out += reserved ? QLatin1Char('_') : c;
  }
  // No name made of dots alone, and no ".." left that a later join could read as the parent.
  out.replace(QStringLiteral(".."), QStringLiteral("__"));
  // A blank name or a single dot, which the replacement above leaves alone, would give no usable
  // file name.
  if (out.trimmed().isEmpty() || out == QLatin1String(".")) out = QStringLiteral("_");
  return out;
}

// Tells whether `path` lies in `folder` or below it once links and ".." are resolved. Both folders
// must exist, as a canonical path is empty otherwise and the answer is then false.
bool CFBXExport::StaysInside(const QString& folder, const QString& path) {
  const QString base = QFileInfo(folder).canonicalFilePath();
  if (base.isEmpty()) return false;
  // The file need not exist yet: its folder must, and must be the target folder or below it.
  const QFileInfo info(path);
  const QString parent = info.absoluteDir().canonicalPath();
  if (parent.isEmpty()) return false;
  // A link sitting in the right folder can still point elsewhere, so its target is tested as well.
  if (info.exists() && info.isSymLink()) {
    const QString target = info.canonicalFilePath();
    if (!target.startsWith(base + QLatin1Char('/'))) return false;
  }
  // The added slash keeps a sibling out: "/output" starts with "/out" but not with "/out/".
  return parent == base || parent.startsWith(base + QLatin1Char('/'));
}

// A rate outside this list, such as 23, leads to a warning and does not prevent the export.
bool CFBXExport::IsStandardFrameRate(unsigned int rate) {
  static const unsigned int rates[] = {24, 25, 30, 48, 50, 60, 72, 96, 100, 120};
  return std::find(std::begin(rates), std::end(rates), rate) != std::end(rates);
}

std::vector<CCharacter*> CFBXExport::ExportedCharacters(CScene* scene) {
  std::vector<CCharacter*> characters;
  if (scene) ExportedCharactersBelow(scene, characters);
  return characters;
}

// Builds the path for one file of a split export: "out/scene.fbx" and "Walk" give
// "out/scene_Walk.fbx", and a second "Walk" gives "out/scene_Walk_2.fbx". Only paths handed out
// during the current export count as taken, not files on disk.
QString CFBXExport::MultiFilePath(const QString& path, const QString& name) {
  const QString base = WithoutExtension(path) + QLatin1Char('_') + SafeFileNamePart(name);
  QString candidate = base + QStringLiteral(".fbx");
  for (int n = 2; _usedPaths.count(candidate); ++n) candidate = base + QStringLiteral("_%1.fbx").arg(n);
  _usedPaths.insert(candidate);
  return candidate;
}

// The driver is passed to CreateExporter, so the library's progress arrives here; the accompanying
// text is dropped.
void CFBXExport::UpdateProgress(float percent, const char*) {
  CLogProgressManager::Get()->UpdateProgress(percent);
}

// Returns true when no file failed. A false result with an empty failure list means the export was
// refused before any file was begun. The lists of failed and written files start empty on each
// call, so a driver can be used again.
bool CFBXExport::ExportAccordingToPreferences(CScene* scene, unsigned long scope, const QString& path,
                                              bool& customFrameRate) {
  _scene = scene;
  _failed.clear();
  _written.clear();
  _usedPaths.clear();
  if (!scene) return false;
  // The preferences are copied into the statics before an exporter exists, because the table
  // functions take no argument that could carry them.
  const uint32_t flags = CExportPreferences::Flags();
  SceneInfo::_asciiMode = (flags & CExportPreferences::AsciiFormat) != 0;
  SceneInfo::_embedMedia = (flags & CExportPreferences::EmbedMedia) != 0;
  NodeExportInfo::_exportFlags = flags;
  customFrameRate = !IsStandardFrameRate(scene->GetFrameRate());

  Animations excluded;
  Nodes exported, roots;
  if (!ManageSelectiveExports(scene, scope, excluded, exported, roots)) return false;
  // An empty list of exported nodes would let every node out: a selection export of nothing
  // writes nothing.
  if ((scope & ScopeSelection) && exported.empty()) {
    Post(QStringLiteral("FBX / Nothing is selected: nothing was exported."), CLogProgressManager::LogWarning,
         false);
    return false;
  }

  // Writes one file of a split export and records the outcome; a failure does not stop the files
  // after it. The path contains a name from the scene, so it must prove to lie in the target
  // folder before anything is written.
  auto write = [&](Animations& fileExcluded, Nodes& fileRoots, const QString& file) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!StaysInside(folder, file) ||
        !ExportToFBXFile(scene, exported, fileRoots, fileExcluded, file, customFrameRate))
      _failed << file;
    else
      _written << file;
  };

  const bool perAnimation = flags & CExportPreferences::OneFilePerAnimation;
  const bool perCharacter = flags & CExportPreferences::OneFilePerCharacter;
  if (!perAnimation && !perCharacter) {
    if (ExportToFBXFile(scene, exported, roots, excluded, path, customFrameRate)) {
      _written << path;
      return true;
    }
    _failed << path;
    return false;
  }
  // Every animation of the scene, since a file's exclusion list has to name those of the other
  // characters too.
  std::vector<CAnimation*> all;
  scene->GetChildrenOfKindRec(all);
  for (CCharacter* character : ExportedCharacters(scene)) {
    const std::vector<CAnimation*> own = AnimationsOf(character);
    Nodes characterRoots;
    ComputeFirstExportedNodesForThisCharacter(characterRoots, roots, character);
    if (!perAnimation) {
      // One file per character: the animations of others join those already excluded. With A1 and
      // A2 under one character and B1 under another, the first file excludes B1 and the second A1
      // and A2.
      Animations fileExcluded = excluded;
      for (CAnimation* animation : all)
        if (!Contains(own, animation) && !Contains(fileExcluded, animation))
          fileExcluded.push_back(animation);
      write(fileExcluded, characterRoots, MultiFilePath(path, character->GetName().GetName()));
      continue;
    }
    for (CAnimation* animation : own) {
      if (Contains(excluded, animation)) continue;
      // Listing everything but this one animation also covers those in `excluded`, so the list can
      // start empty.
      Animations fileExcluded;
      for (CAnimation* other : all)
        if (other != animation) fileExcluded.push_back(other);
      // With both options set, each animation's file holds just its character's nodes; with one
      // file per animation alone, it holds all roots.
      write(fileExcluded, perCharacter ? characterRoots : roots,
            MultiFilePath(path, animation->GetName().GetName()));
    }
  }
  return _failed.empty();
}

// Fills the three lists for the scope and collects the meshes whose materials are exported. Empty
// lists have a meaning: no `exported` nodes means no restriction, and no `roots` means the
// hierarchy is not narrowed. Returns false when the scene's structure rules the export out.
bool CFBXExport::ManageSelectiveExports(CScene* scene, unsigned long scope, Animations& excluded,
                                        Nodes& exported, Nodes& roots) {
  const uint32_t flags = CExportPreferences::Flags();
  excluded.clear();
  exported.clear();
  roots.clear();
  _meshes.clear();

  // Animations.
  std::vector<CAnimation*> animations;
  scene->GetChildrenOfKindRec(animations);
  // Switching animations off outranks the scope: a request for the selected ones then exports
  // none.
  if (flags & CExportPreferences::NoAnimations) {
    excluded = animations;
  } else if (scope & ScopeSelectedAnimations) {
    const CSelectionManager* manager = CSelectionManager::Get(scene);
    const CCharacter* current = scene->GetCurrentCharacter();
    for (CAnimation* animation : animations) {
      // Only selected animations of the current character are kept; without a current character
      // all are excluded.
      const bool kept = current && CCharacter::FindCharacter(animation) == current &&
                        IsSelectedAnimation(animation, manager);
      if (!kept) excluded.push_back(animation);
    }
  }

  // Meshes and nodes.
  if (scope & ScopeSelection) {
    std::set<CDataObject*> seen;
    std::vector<CSelection*> selections;
    CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
    for (CSelection* selection : selections) {
      // Climbs from the selected object through its 3D parents, so that the ancestors are exported
      // with it. Selections often share ancestors; the set lets each object, and each mesh, in
      // once.
      for (CDataObject* object = selection ? selection->GetParent() : nullptr; object && object->IsObject3D();
           object = object->GetParent()) {
        if (!seen.insert(object).second) continue;
        if (auto* mesh = dynamic_cast<CMesh*>(object)) _meshes.push_back(mesh);
      }
    }
    // The set is ordered by address, so this list does not follow the scene's order.
    exported.assign(seen.begin(), seen.end());
  } else {
    scene->GetChildrenOfKindRec(_meshes);
  }

  // Roots: without the character nodes, the hierarchy starts below them.
  if (!(flags & CExportPreferences::CharacterNodeAsDummy)) {
    for (CDataObject* child : scene->GetChildren()) {
      // A character at the top is passed over because its children become roots further down.
      if (IsCharacter(child)) continue;
      std::vector<CCharacter*> below;
      ExportedCharactersBelow(child, below);
      // A character deeper inside another node cannot be left out this way: taking that node as a
      // root would bring the character along. The export is cancelled with a message instead.
      if (!below.empty()) {
        Post(QString(CLocalString(kTextCancelledAboveCharacter)), CLogProgressManager::LogWarning, false);
        return false;
      }
      roots.push_back(child);
    }
    for (CCharacter* character : ExportedCharacters(scene))
      for (CDataObject* child : character->GetChildren()) roots.push_back(child);
  }
  return true;
}

// Picks the roots that are the character itself or lie below it. With roots A1 and A2 under one
// character and B1 under another, the first gets A1 and A2. An empty root list means the character
// nodes are exported, so the character is its own root.
void CFBXExport::ComputeFirstExportedNodesForThisCharacter(Nodes& out, const Nodes& roots,
                                                           CCharacter* character) {
  out.clear();
  if (roots.empty()) {
    out.push_back(character);
    return;
  }
  for (void* root : roots) {
    for (CDataObject* object = static_cast<CDataObject*>(root); object; object = object->GetParent())
      if (object == character) {
        out.push_back(root);
        break;
      }
  }
}

// Writes one file with an exporter of its own. The statics are filled before the library walks the
// nodes and are reset afterwards, on the early return too, so that nothing carries over into the
// next file.
bool CFBXExport::ExportToFBXFile(CScene* scene, Nodes& exported, Nodes& roots, Animations& excluded,
                                 const QString& path, bool&) {
  // The joints that skins name, for the node table's choice of skeleton roots written as nulls.
  NodeExportInfo::_weightedJoints.clear();
  for (CCharacter* character : ExportedCharacters(scene)) {
    const CReferenceArray<CJoint>& joints = character->GetJointArray();
    std::vector<CMesh*> meshes;
    character->GetChildrenOfKindRec(meshes);
    // A bone index refers to the joint array of the character above the mesh; an index past its
    // end or an empty slot is skipped. The weight's size is not looked at: being named is enough.
    for (const CMesh* mesh : meshes)
      for (const CVertexWeightArray& vertex : mesh->GetSkinWeightArray())
        for (const CVertexWeight& influence : vertex.WeightArray)
          if (influence.BoneIndex < joints.GetCount() && joints[influence.BoneIndex])
            NodeExportInfo::_weightedJoints.insert(joints[influence.BoneIndex]);
  }
  _exporter = CreateExporter(NodeI, MeshI, scene, this);
  if (!_exporter) {
    NodeExportInfo::_weightedJoints.clear();
    return false;
  }
  TextureMap textures;
  // Materials come before the hierarchy, since this step also gives the mesh table its map from
  // material to index.
  ExportMaterials(path, textures);
  MeshExportInfo::FillExportedNodes(&exported);
  // Empty lists are passed as null with a count of 0.
  _exporter->CreateHierarchy(roots.empty() ? nullptr : roots.data(), static_cast<int>(roots.size()),
                             exported.empty() ? nullptr : exported.data(), static_cast<int>(exported.size()));
  ExportAnimations(excluded, &exported);
  const bool written = _exporter->FBXExport(path, SceneI);
  _exporter->DestroyExporter();
  _exporter = nullptr;
  MeshExportInfo::FillExportedNodes(nullptr);
  NodeExportInfo::_weightedJoints.clear();
  // Embedded textures were saved to a temporary folder just for the library to read. They all
  // share one folder, so the first entry's path is enough to remove it once the file is written.
  if (written && SceneInfo::_embedMedia && !textures.empty())
    RemoveFileSafe(QFileInfo(textures.begin()->second).absolutePath());
  // The material records hold plain pointers into the pool, so it is released only after the file
  // is written and the exporter is gone.
  StringPool::Release();
  return written;
}

// Turns the materials of the collected meshes into records for the library, saving their textures
// on the way, and notes each material's record index for the mesh table.
void CFBXExport::ExportMaterials(const QString& path, TextureMap& textures) {
  std::vector<MaterialPhongInfo> records;
  StringPool* pool = StringPool::Get();
  const PropertyMatch* table = PropertyMatch::Table();
  // Saves a texture on first use and returns the known path after that. A missing texture or a
  // failed save gives null, so the material is exported without it. The path goes through the pool
  // because the record stores a bare pointer, which a temporary string would leave dangling.
  auto texturePath = [&](CTexture* texture) -> const char* {
    if (!texture) return nullptr;
    auto found = textures.find(texture);
    if (found == textures.end()) found = SaveTextureFile(texture, textures, path);
    return found == textures.end() ? nullptr : pool->GetString(found->second);
  };
  for (CMesh* mesh : _meshes) {
    const CReferenceArray<CMaterial>& materials = mesh->GetMaterialArray();
    for (size_t m = 0; m < materials.GetCount(); ++m) {
      CMaterial* material = materials[m];
      if (!material) continue;
      // The braces zero the record, so an entry that no table row fills stays 0 with a null
      // texture.
      MaterialPhongInfo record{};
      record.name = pool->GetString(material->GetName().GetName());
      for (size_t row = 0; row < PropertyMatch::Count; ++row) {
        const PropertyMatch& match = table[row];
        // A row describes either a colour or a single factor; its member pointer says which entry
        // of the record receives the value.
        if (match.color) {
          const CColorComponent& component = match.color->Value(material);
          ColorProperty& entry = record.*match.colorEntry;
          entry.color = Vector4(component.Value.r, component.Value.g, component.Value.b, component.Value.a);
          entry.texture = texturePath(component.Texture.Get());
        } else {
          const CScalarComponent& component = match.scalar->Value(material);
          FactorProperty& entry = record.*match.factorEntry;
          entry.value = component.Value;
          entry.texture = texturePath(component.Texture.Get());
        }
      }
      // The index is taken before the record is appended, so the first material gets 0.
      _materialIndices[material] = static_cast<unsigned int>(records.size());
      records.push_back(record);
    }
  }
  // The table receives a pointer to this driver's map, not a copy, so the driver must live while
  // the library asks for indices.
  MeshI.materialMap = &_materialIndices;
  _exporter->CreateMaterials(records.data(), static_cast<unsigned int>(records.size()));
}

// Saves a texture for the file at `path` and adds it to the map; the end iterator reports failure.
// For "out/scene.fbx" the folder is "out/scene_FBX_Textures", or one of that name in the temporary
// directory when media are embedded.
CFBXExport::TextureMap::iterator CFBXExport::SaveTextureFile(CTexture* texture, TextureMap& textures,
                                                             const QString& path) {
  QString base;
  if (SceneInfo::_embedMedia) {
    apptools::GetAppDataTempDirectory(base);
  } else {
    base = QFileInfo(path).absolutePath() + QLatin1Char('/');
  }
  const QString folder = base + QFileInfo(path).completeBaseName() + QStringLiteral("_FBX_Textures");
  QDir().mkpath(folder);
  const std::vector<unsigned char>& data = texture->GetData();
  const QString name = SafeFileNamePart(texture->GetName().GetName());
  // The number goes before the extension: "wood.png" becomes "wood_2.png". A name whose only dot
  // comes first, like ".png", counts as having no extension.
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot > 0 ? name.left(dot) : name;
  const QString suffix = dot > 0 ? name.mid(dot) : QString();
  // A file of the same name is reused only when it holds this texture's bytes.
  QString file = folder + QLatin1Char('/') + name;
  for (int n = 2; QFileInfo::exists(file) && !(QFileInfo(file).isFile() && HoldsBytes(file, data)); ++n)
    file = folder + QLatin1Char('/') + stem + QStringLiteral("_%1").arg(n) + suffix;
  const bool inside = StaysInside(folder, file);
  // A file that exists at this point already holds the right bytes, so only a missing one is
  // written.
  if (!inside || (!QFileInfo::exists(file) && !fs::BruteSaveFile(file, data))) {
    Post(QString(CLocalString(kTextTextureNotSaved)).arg(file), CLogProgressManager::LogError, true);
    return textures.end();
  }
  textures[texture] = file;
  return textures.find(texture);
}

// Hands over the animations of each exported character that are not excluded. When only some nodes
// are exported, an animation must also have a track on one of them, or it would move nothing in
// the file.
void CFBXExport::ExportAnimations(Animations& excluded, Nodes* exported) {
  const bool partial = exported && !exported->empty();
  const unsigned rate = _scene->GetFrameRate();
  // A rate of 25 gives 1000 / 25 = 40 ms, so 0.04 s; a rate of 0 counts as 30, which avoids a
  // division by zero.
  const float secondsPerFrame = (1000.f / static_cast<float>(rate ? rate : 30u)) * 0.001f;
  for (CCharacter* character : ExportedCharacters(_scene)) {
    CAnimCacheManager* cache = CAnimCacheManager::Get(character);
    // The cache type is switched for this character's animations and set back to 0 below. The
    // inner loop skips with continue alone, so the reset is reached.
    cache->ModifyCacheType(1);
    for (CAnimation* animation : AnimationsOf(character)) {
      if (Contains(excluded, animation)) continue;
      if (partial) {
        bool targetsExported = false;
        const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
        for (size_t s = 0; s < stacks.GetCount() && !targetsExported; ++s) {
          const std::vector<CAnimTrackBase*>* tracks = stacks[s] ? stacks[s]->GetTrackList() : nullptr;
          if (!tracks) continue;
          for (CAnimTrackBase* track : *tracks) {
            CObject3D* target = track ? track->GetTarget() : nullptr;
            // A track on a controller does not count as a reason to export the animation.
            if (!target || dynamic_cast<CController3D*>(target)) continue;
            if (std::find(exported->begin(), exported->end(), target) != exported->end()) {
              targetsExported = true;
              break;
            }
          }
        }
        if (!targetsExported) continue;
      }
      // The info object lives for this pass of the loop only, and the library receives its
      // address.
      AnimExportInfo info(animation, character, secondsPerFrame);
      _exporter->CreateAnim(animation->GetName().GetName(), &info, animI);
    }
    cache->ModifyCacheType(0);
  }
}
