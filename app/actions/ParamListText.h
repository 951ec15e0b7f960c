#pragma once

#include <QChar>
#include <QString>

#include <glm/fwd.hpp>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CAtom;
class CDataObject;

// Text forms of action parameters, as they stand in the action log after the action's name.
//
// Each value type T that travels in parameter lists has a specialisation of CParamText<T> with
//   static QString ToString(const T& value);
//     the value written as one token of a log line (a token holds no unescaped blank outside
//     quotes, braces or parentheses, so that CParamListString::SplitLine gives it back whole);
//   static bool FromString(const QString& token, T& value, CParamValueStore* store);
//     reads a token written by ToString back into `value`; false when the token does not give a
//     value of T (numbers then read as 0; other types say below what they leave).
// A type without a specialisation does not compile as a parameter. A subsystem whose own type
// travels in lists specialises CParamText for it in its own header.
//
// Strings, atoms and object names are written in double quotes with backslash escapes (\\, \",
// \n, \r), so that blanks, quotes and line ends inside them read back unchanged.
template <class T>
struct CParamText;

// Keeps alive the values that reading a text token creates and hands out by pointer (the vectors
// of vector parameters). A store belongs to the parameter list that read the tokens and frees the
// values with it.
class CParamValueStore {
 public:
  template <class T>
  T* Make() {
    std::shared_ptr<T> value = std::make_shared<T>();
    T* raw = value.get();
    _values.push_back(std::move(value));
    return raw;
  }

 private:
  std::vector<std::shared_ptr<void>> _values;
};

namespace paramtext {

// The token of a null pointer.
QString NullText();
// `text` in double quotes, with backslash, double quote, line feed and carriage return escaped.
QString Quote(const QString& text);
// Reverses Quote: a token enclosed in unescaped double quotes loses them, and every backslash escape
// is resolved (also outside quotes, where "\ " stands for a blank). `quoted`, when given, tells
// whether the token was enclosed in quotes.
QString Decode(const QString& token, bool* quoted = nullptr);
// Splits a token of the form <open> element, element <close> into its element texts, cut at the
// commas that stand outside quotes and nested brackets, without surrounding blanks. Returns false,
// leaving `elements` empty, when the token is not so enclosed or its brackets or quotes are unbalanced.
bool SplitList(const QString& token, QChar open, QChar close, std::vector<QString>& elements);

// Data-object tokens. An object is written as its path (see ObjectPath) in quotes ("Null" for
// null); a document root, which the lookup finds by the empty path, as "". The reserved pointer value with
// every bit set, which stands for a character's bind pose where an action accepts a pose, is
// written Bind\ pose (an escaped blank, so that it stays one token).
inline constexpr uintptr_t BindPoseBits = ~uintptr_t(0);
QString ObjectToString(const CDataObject* object);
QString BindPoseText();
// Reads an object token: "Null" gives null, the bind-pose token sets `bindPose` (both true); any
// other token is decoded and looked up as a path below the document that the installed finder
// answers for the empty name, then, for lines of plain full names, as a full name through the
// finder: the object found (true) or null (false, also when no finder is installed).
bool ObjectFromString(const QString& token, CDataObject*& object, bool& bindPose);
// The path of `object` below its document root that names exactly it: the names from the first
// level down, joined by "/", each with "\\", "/" and a leading "#" escaped by a backslash; an
// object without a name is "#<index among its siblings>". Empty for a root or null.
QString ObjectPath(const CDataObject* object);
// The object that `path` (an ObjectPath) names below `root`; `root` itself for the empty path; null
// when a step is missing or the path is malformed (a trailing lone backslash).
CDataObject* FindObjectByPath(CDataObject* root, const QString& path);
// Installs the lookup of full names: the workspace's current document answers
// (CFileObject::GetObjectFromFullName). A plain function pointer, installed once on the GUI thread.
void SetObjectFinder(CDataObject* (*finder)(const QString& fullName));

// The float written with the fewest significant digits, at least six, that read back to the same
// float ("0.5", "0.333333", "0.1234567").
QString FloatToString(float value);

}  // namespace paramtext

#define POM_DECLARE_PARAM_TEXT(T)                                                    \
  template <>                                                                        \
  struct CParamText<T> {                                                             \
    static QString ToString(const T& value);                                         \
    static bool FromString(const QString& token, T& value, CParamValueStore* store); \
  }

// Numbers in decimal; floats as FloatToString; bools as "1" or "0" (any non-zero number reads as
// true).
POM_DECLARE_PARAM_TEXT(int);
POM_DECLARE_PARAM_TEXT(unsigned short);
POM_DECLARE_PARAM_TEXT(unsigned char);
POM_DECLARE_PARAM_TEXT(unsigned int);
POM_DECLARE_PARAM_TEXT(unsigned long);
POM_DECLARE_PARAM_TEXT(float);
POM_DECLARE_PARAM_TEXT(bool);
// Quoted text; an unquoted token reads as itself (escapes resolved).
POM_DECLARE_PARAM_TEXT(QString);
// The atom's name, quoted (atom numbers differ from run to run); reading interns the name.
POM_DECLARE_PARAM_TEXT(CAtom);
// "(x, y, z, w)", each component a float as above; a token of another shape leaves the value
// unchanged.
POM_DECLARE_PARAM_TEXT(glm::vec4);

#undef POM_DECLARE_PARAM_TEXT

// Pointer to a data object (of CDataObject or a derived class, const or not): see ObjectToString
// and ObjectFromString. An object found under the name but not of class T reads as null (false).
template <class T>
struct CParamText<T*> {
  static QString ToString(T* const& value) {
    if (reinterpret_cast<uintptr_t>(value) == paramtext::BindPoseBits) return paramtext::BindPoseText();
    return paramtext::ObjectToString(value);
  }

  static bool FromString(const QString& token, T*& value, CParamValueStore*) {
    CDataObject* object = nullptr;
    bool bindPose = false;
    const bool found = paramtext::ObjectFromString(token, object, bindPose);
    if (bindPose) {
      value = reinterpret_cast<T*>(paramtext::BindPoseBits);
      return true;
    }
    value = object ? dynamic_cast<T*>(object) : nullptr;
    return found && (value || !object);
  }
};

// Pointer to a vector: "Null" for a null pointer, else "{" the elements in their own forms
// separated by ", " "}". Reading needs a store, which owns the vector read; without one, or for a
// token of another shape, the pointer is left unchanged and false is returned. An element that
// does not read is left out of the vector, and false is returned.
template <class E>
struct CParamText<std::vector<E>*> {
  static QString ToString(std::vector<E>* const& value) {
    if (!value) return paramtext::NullText();
    QString text(QLatin1Char('{'));
    for (size_t i = 0; i < value->size(); ++i) {
      if (i) text += QLatin1String(", ");
      const E element = (*value)[i];
      text += CParamText<E>::ToString(element);
    }
    text += QLatin1Char('}');
    return text;
  }

  static bool FromString(const QString& token, std::vector<E>*& value, CParamValueStore* store) {
    if (token == paramtext::NullText()) {
      value = nullptr;
      return true;
    }
    std::vector<QString> texts;
    if (!store || !paramtext::SplitList(token, QLatin1Char('{'), QLatin1Char('}'), texts)) return false;
    std::vector<E>* result = store->Make<std::vector<E>>();
    bool ok = true;
    for (const QString& text : texts) {
      E element{};
      if (CParamText<E>::FromString(text, element, store))
        result->push_back(element);
      else
        ok = false;
    }
    value = result;
    return ok;
  }
};
