/*
 * Enters a format registration into CFileFormatManager for its lifetime. Only the pointer is
 * stored, so registering before the derived part exists works.
 */
#include "app/workspace/FileFormatHandlerRegBase.h"

#include "app/workspace/FileFormatManager.h"

CFileFormatHandlerRegBase::CFileFormatHandlerRegBase(const QString& name, const QString& secondText)
    : _name(name), _secondText(secondText) {
  CFileFormatManager::Get()->RegisterFormat(this);
}

CFileFormatHandlerRegBase::~CFileFormatHandlerRegBase() {
  CFileFormatManager::Get()->UnregisterFormat(this);
}
