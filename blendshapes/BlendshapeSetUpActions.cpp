/*
 * Saves the selected blendshape controllers to a set-up file and rebuilds controllers from such a
 * file under the current character. Export copies controllers, channels and placements into plain
 * records, serialises them in memory and only then touches the file. Import reads the whole file
 * into the same records before it changes the document, then gathers the shapes of the scene's
 * meshes and connects the records to them by name. Shapes and meshes are not stored themselves, so
 * an import depends on shapes of the same names being in the scene. Problems are reported as log
 * warnings rather than passed back to the caller.
 */
#include "blendshapes/BlendshapeSetUpActions.h"

#include "app/actions/FileWritingActions.h"
#include "app/actions/ParamListBase.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/BlendshapeSetUpFile.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/BufferStream.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/VersionNumber.h"
#include "scene/Character.h"
#include "ui/dialogs/DialogManager.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <exception>

CUserActionInfo<CActionImportBlendshapeSetUp> CActionImportBlendshapeSetUp::ActionInfo(
    "CActionImportBlendshapeSetUp", 0);
CUserActionInfo<CActionExportBlendshapeSetUp> CActionExportBlendshapeSetUp::ActionInfo(
    "CActionExportBlendshapeSetUp", 0);

namespace {
// The constant exists so that the registration runs during static initialisation. It must stay
// below the definition of ActionInfo: statics of one source file are initialised in order of
// definition, and the call uses that object.
const bool s_exportWritesFiles = RegisterFileWritingAction(CActionExportBlendshapeSetUp::ActionInfo);
}  // namespace

namespace {

// Numbers of localised texts with placeholders: the first takes the shape name and then the
// controller name, the second the controller name, the third the shape name.
constexpr unsigned kTextNotSameMesh = 1498;
constexpr unsigned kTextControllerNotImported = 1499;
constexpr unsigned kTextShapeNotFound = 1500;

void Warn(const QString& text) {
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogWarning, false);
}

QString ReadPath(const CParamListBase& params) {
  QString path;
  params.ReadParams(1, new CReadParameterDirect<QString>(&path));
  return path;
}

// ---- export ----

// Every shape placement below `object`, depth first in child order (a placement before its own
// descendants).
void CollectPlacements(const CDataObject* object, std::vector<const CBlendshapeInfoBlendshape*>& out) {
  for (const CDataObject* child : object->GetChildren()) {
    if (child->IsKindOf(CBlendshapeInfoBlendshape::ClassReg()))
      out.push_back(static_cast<const CBlendshapeInfoBlendshape*>(child));
    CollectPlacements(child, out);
  }
}

// Flattens the selection into records that hold names and values instead of object pointers, so
// they can be written out independently of the document. Controllers follow the selection order
// and channels their array order. With nothing selected, the result carries only the version
// fields.
BlendshapeSetUp SelectedSetUp() {
  const VersionNumber version = VersionNumber::Current();
  BlendshapeSetUp setUp;
  setUp.year = version.year;
  setUp.package = version.package;
  setUp.minor = version.minor;
  setUp.wip = version.wip;
  std::vector<CBlendshapeController*> selected;
  CBlendshapeFn::GetSelectedBlendshapeControllerArray(selected);
  for (const CBlendshapeController* source : selected) {
    BlendshapeSetUp::Controller controller;
    controller.name = source->GetName().GetName();
    // The click value doubles as the type tag: a controller that is not a face controller gets
    // SimpleControllerClick, and Build chooses the class to create by comparing with it.
    controller.click = source->IsKindOf(CBlendshapeFaceController::ClassReg())
                           ? static_cast<const CBlendshapeFaceController*>(source)->GetClick()
                           : BlendshapeSetUp::SimpleControllerClick;
    const CReferenceArray<CBlendshapeChannel>& channels = source->GetBlendshapeChannelArray();
    for (size_t i = 0; i < channels.GetCount(); ++i) {
      const CBlendshapeChannel* sourceChannel = channels[i];
      // An empty reference in the array is skipped, so the file holds only channels that exist.
      if (!sourceChannel) continue;
      BlendshapeSetUp::Channel channel;
      channel.direction = sourceChannel->GetDirection();
      channel.attenuation = sourceChannel->GetAttenuation();
      std::vector<const CBlendshapeInfoBlendshape*> placements;
      // Placements are gathered from the channel's children, so they are written in child order
      // and not in the order of decreasing position.
      CollectPlacements(sourceChannel, placements);
      for (const CBlendshapeInfoBlendshape* placement : placements) {
        const CBlendshape* shape = placement->GetBlendshape().Get();
        // An empty name stands for a placement without a shape. On import it skips the lookup, so
        // it raises no warning and comes back unconnected.
        channel.shapes.push_back({shape ? shape->GetName().GetName() : QString(), placement->GetPosition()});
      }
      controller.channels.push_back(std::move(channel));
    }
    setUp.controllers.push_back(std::move(controller));
  }
  return setUp;
}

// ---- import ----

// The shapes an imported name may connect to, in the order they are tried, with their meshes.
struct Candidates {
  // The two vectors run parallel: meshes[i] is the mesh that carries shapes[i], so a mesh appears
  // once for each of its shapes. They must be extended together.
  std::vector<CBlendshape*> shapes;
  std::vector<CObject3D*> meshes;
};

// The meshes' classes sit above this folder: a mesh is recognised by its registered class name and
// its shapes by its "Blendshapes" folder, the 3D object of that name among its children.
void CollectMeshes(CDataObject* object, const CDataObjectRegBase* meshClass, std::vector<CObject3D*>& out) {
  for (CDataObject* child : object->GetChildren()) {
    if (child->IsKindOf(meshClass)) out.push_back(static_cast<CObject3D*>(child));
    CollectMeshes(child, meshClass, out);
  }
}

// Searches the whole scene, not just the current character, and lists shapes in the depth-first
// order of their meshes. That order matters because Build takes the first shape with a matching
// name. The result is empty without a scene or when the mesh class is not registered.
Candidates CandidateShapes(CDataObject* scene) {
  Candidates candidates;
  const CDataObjectRegBase* meshClass =
      CDataObjectRegBase::GetDataObjectReg(CAtom(QStringLiteral("class CMesh")));
  if (!scene || !meshClass) return candidates;
  std::vector<CObject3D*> meshes;
  CollectMeshes(scene, meshClass, meshes);
  const CAtom folderName(QStringLiteral("Blendshapes"));
  for (CObject3D* mesh : meshes) {
    const CDataObject* folder = nullptr;
    // Only direct children are looked at, and the first 3D object with the folder's name is used;
    // a mesh without one contributes no shapes.
    for (const CDataObject* child : mesh->GetChildren())
      if (child->IsObject3D() && child->GetName() == folderName) {
        folder = child;
        break;
      }
    if (!folder) continue;
    for (CDataObject* child : folder->GetChildren())
      if (child->IsKindOf(CBlendshape::ClassReg())) {
        candidates.shapes.push_back(static_cast<CBlendshape*>(child));
        candidates.meshes.push_back(mesh);
      }
  }
  return candidates;
}

void AppendChannel(CBlendshapeController* controller, CBlendshapeChannel* channel) {
  CRefArrayAccessor<CBlendshapeChannel> accessor(controller, CBlendshapeController::__BlendshapeChannelArray);
  accessor.Insert(static_cast<uint32_t>(accessor.Array().GetCount()), channel);
}

void NotImported(const QString& name) {
  Warn(QString(CLocalString(kTextControllerNotImported)).arg(name));
}

// Creates each controller without a mesh and lets its shapes decide: the first one found fixes the
// mesh, and later ones must belong to the same mesh. For example, if "A" is found on mesh M1 and
// "B" on mesh M2, "A" is connected, "B" is reported and its placement stays without a shape, and
// the controller drives M1. A controller for which no shape is found is erased again.
void Build(const BlendshapeSetUp& setUp, CCharacter* character, const Candidates& candidates) {
  for (const BlendshapeSetUp::Controller& record : setUp.controllers) {
    CBlendshapeController* controller =
        record.click == BlendshapeSetUp::SimpleControllerClick
            ? static_cast<CBlendshapeController*>(CBlendshapeFn::AddBlendshapeSimpleController(
                  character, record.name, nullptr, false, nullptr))
            : CBlendshapeFn::AddBlendshapeFaceController(character, record.name, nullptr, false, 0);
    if (!controller) return;  // the character has no controllers folder
    // Without channels there is no shape that could supply a mesh, so the new controller is
    // reported and removed at once, and the loop goes on with the next record.
    if (record.channels.empty()) {
      NotImported(record.name);
      controller->Erase();
      continue;
    }
    // Reset for every controller, so different controllers of one file may end up on different
    // meshes.
    CObject3D* mesh = nullptr;
    for (const BlendshapeSetUp::Channel& channelRecord : record.channels) {
      for (const BlendshapeSetUp::Shape& shapeRecord : channelRecord.shapes) {
        CBlendshape* shape = nullptr;
        if (!shapeRecord.name.isEmpty()) {
          const CAtom name(shapeRecord.name);
          size_t found = 0;
          while (found < candidates.shapes.size() && candidates.shapes[found]->GetName() != name) ++found;
          // The search stops at the first candidate with the name; reaching the end of the list
          // means there is none.
          if (found == candidates.shapes.size()) {
            Warn(QString(CLocalString(kTextShapeNotFound)).arg(shapeRecord.name));
          } else if (!mesh || mesh == candidates.meshes[found]) {
            mesh = candidates.meshes[found];
            shape = candidates.shapes[found];
          } else {
            Warn(QString(CLocalString(kTextNotSameMesh)).arg(shapeRecord.name, record.name));
          }
        }
        // This also runs when the shape was missing or rejected: `shape` is then null, and the
        // direction and position are kept as an unconnected placement.
        CBlendshapeChannel* channel = CBlendshapeFn::AddBlendshapeChannel(controller, channelRecord.direction,
                                                                          true, shapeRecord.position, shape);
        SetMemberValue(channel, CBlendshapeChannel::__Attenuation, channelRecord.attenuation);
        AppendChannel(controller, channel);
      }
    }
    // No shape was connected, so there is nothing for the controller to drive. Erasing it also
    // discards the channels built for it above.
    if (!mesh) {
      NotImported(record.name);
      controller->Erase();
      continue;
    }
    // Written last because the mesh is known only after the shapes have been looked up.
    SetMemberValue(controller, CBlendshapeController::__Mesh, mesh);
  }
}

}  // namespace

// Serialises into memory first, so the number of bytes is known and a failure while building the
// records happens before the file is opened. An empty selection still produces a file, which the
// import accepts without creating anything.
void CActionExportBlendshapeSetUp::Execute(const CParamListBase& params, CParamList**) {
  const QString path = ReadPath(params);
  CBufferStream stream;
  SelectedSetUp().Write(stream);
  // The file is replaced only once the whole set-up is written: a failed write keeps what was there.
  QSaveFile file(path);
  const qint64 size = static_cast<qint64>(stream.GetLength());
  // The tests run in order and stop at the first failure: opening, writing the full length, then
  // commit, which puts the new content in place of the old. A short write counts as a failure, and
  // without a commit QSaveFile discards its temporary file.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(reinterpret_cast<const char*>(stream.GetData()), size) != size || !file.commit())
    Warn(QStringLiteral("Export Blendshape Set Up / %1 could not be written: %2")
             .arg(path, file.errorString()));
}

// Works in two stages: the file is parsed completely into records, and only then are objects
// created. A file that cannot be opened or parsed therefore leaves the document unchanged and
// gives one warning.
void CActionImportBlendshapeSetUp::Execute(const CParamListBase& params, CParamList**) {
  const QString path = ReadPath(params);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Warn(QStringLiteral("Import Blendshape Set Up / %1 could not be opened: %2")
             .arg(path, file.errorString()));
    return;
  }
  BlendshapeSetUp setUp;
  bool read = false;
  // Read can fail by returning false or by throwing; both end in the same warning, and the
  // exception does not leave the action.
  try {
    CFileStream stream(&file, false, false);
    read = setUp.Read(stream);
  } catch (const std::exception&) {
    read = false;
  }
  if (!read) {
    Warn(QStringLiteral("Import Blendshape Set Up / %1 is damaged: nothing was imported.").arg(path));
    return;
  }
  // A valid file without controllers is no error, so it ends here without a warning.
  if (setUp.controllers.empty()) return;
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  CDataObject* current = manager ? manager->GetCurrentCharacter() : nullptr;
  // New controllers need a current character to go under and a scene to search for shapes. The
  // kind test is what makes the cast to CCharacter below valid.
  if (!scene || !current || !current->IsKindOf(CCharacter::ClassReg())) return;
  Build(setUp, static_cast<CCharacter*>(current), CandidateShapes(scene));
}
