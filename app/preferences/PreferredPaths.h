#pragma once

#include "objectmodel/RegistrationDeclare.h"

#include <QString>

// The folders in which the file commands open their file dialogs, each updated by its command.
// A smart struct stored under the name "CPreferredPaths"; copying it copies the six texts.
struct CPreferredPaths {
  POM_SMART_STRUCT(CPreferredPaths)

  static CMemberStructAtom<QString> __LoadPath;
  static CMemberStructAtom<QString> __SavePath;
  static CMemberStructAtom<QString> __ImportFBXPath;
  static CMemberStructAtom<QString> __ExportFBXPath;
  static CMemberStructAtom<QString> __ImportPOANPath;
  static CMemberStructAtom<QString> __ExportPOANPath;

  // Every folder is the public documents folder (created when missing).
  CPreferredPaths();

  QString loadPath;        // loading documents
  QString savePath;        // saving documents
  QString importFBXPath;   // importing files
  QString exportFBXPath;   // exporting FBX files
  QString importPOANPath;  // importing animation exchange files
  QString exportPOANPath;  // exporting animation exchange files
};
