#pragma once

#include "objectmodel/FileObject.h"

// Suspends the undo recording of a document for the life of the guard and restores the state it
// found, so that writes which follow from other state (derived lists, cached tables) never become
// undo steps of their own. Nests: an inner guard leaves an outer suspension in place.
class CUndoSuspension {
 public:
  explicit CUndoSuspension(CFileObject* document)
      : _document(document), _wasSuspended(document && document->IsUndoSuspended()) {
    if (_document) _document->SetUndoSuspended(true);
  }
  ~CUndoSuspension() {
    if (_document) _document->SetUndoSuspended(_wasSuspended);
  }
  CUndoSuspension(const CUndoSuspension&) = delete;
  CUndoSuspension& operator=(const CUndoSuspension&) = delete;

 private:
  CFileObject* _document;
  bool _wasSuspended;
};
