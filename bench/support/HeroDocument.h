#pragma once
// The start of the benchmark documents built around one character: a new file object holding a
// scene with the character "Hero".

class CCharacter;
class CFileObject;
class CScene;

namespace benchsupport {

// Makes the document: sets `root` and `scene`, returns the character.
CCharacter* NewHeroDocument(CFileObject*& root, CScene*& scene);

}  // namespace benchsupport
