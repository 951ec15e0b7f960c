#pragma once

class CCharacter;
class CDataObject;
class CFileObject;
class CScene;

// The scene content of workspace documents: what a new document holds and how a loaded one is
// settled before the user sees it. GUI thread only.
namespace scenedocument {

// Builds the content of the new document `document`: a scene (parented to the document, its view
// layouts built) holding a character named by the default character text, which becomes the scene's
// current character. Returns that character; the document owns everything created.
CCharacter* CreateDocumentScene(CFileObject* document);

// Settles a freshly loaded `scene`: without a current character, its first character child becomes
// current; the material and texture copies that nothing references are erased. Returns the current
// character's first controller, or null when there is no current character or it has no controller.
CDataObject* SettleLoadedScene(CScene* scene);

// The scene of the document that holds `object`, or null outside a document.
CScene* SceneOf(const CDataObject* object);

// `object` as a scene, or null when it is null or not a scene.
CScene* AsScene(CDataObject* object);
const CScene* AsScene(const CDataObject* object);

}  // namespace scenedocument
