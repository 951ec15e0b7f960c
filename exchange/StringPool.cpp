/*
 * Copies each text with strdup and records the pointer, so deleting the single instance frees them
 * all; Release then nulls the instance, letting a later Get start an empty pool.
 */
#include "exchange/StringPool.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <cstring>

StringPool* StringPool::_Instance = nullptr;

StringPool* StringPool::Get() {
  if (!_Instance) _Instance = new StringPool;
  return _Instance;
}

void StringPool::Release() {
  delete _Instance;
  _Instance = nullptr;
}

StringPool::~StringPool() {
  for (char* text : _strings) std::free(text);
}

const char* StringPool::GetString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  char* copy = strdup(utf8.constData());
  _strings.push_back(copy);
  return copy;
}
