#pragma once

#include <QByteArray>
#include <QString>

#include <cstdlib>

namespace pomtest {

// Points an environment variable somewhere else for the life of the object, then restores it.
class EnvOverride {
 public:
  EnvOverride(const char* name, const QString& value) : _name(name) {
    if (const char* old = std::getenv(name)) {
      _had = true;
      _old = old;
    }
    setenv(name, value.toUtf8().constData(), 1);
  }
  ~EnvOverride() {
    if (_had)
      setenv(_name, _old.constData(), 1);
    else
      unsetenv(_name);
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  const char* _name;
  bool _had = false;
  QByteArray _old;
};

}  // namespace pomtest
