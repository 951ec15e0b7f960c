#pragma once

class CDataObject;

// While one lives, objects erased from `document` leave no record in its open undo step: for work
// whose step is never kept, such as the upgrades that run while a document is opened (the opening
// command keeps no undo step). An erasure record serves undo alone: the erased object is gone when
// the step's change reports are sent, so they are the same without it. A null document covers
// nothing. Nests; one thread at a time, as the undo manager.
class CUnrecordedErasures {
 public:
  explicit CUnrecordedErasures(const CDataObject* document);
  ~CUnrecordedErasures();
  CUnrecordedErasures(const CUnrecordedErasures&) = delete;
  CUnrecordedErasures& operator=(const CUnrecordedErasures&) = delete;

  // Whether a live guard covers `document`.
  static bool Covers(const CDataObject* document);

 private:
  const CDataObject* _document;
};
