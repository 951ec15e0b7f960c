#pragma once

#include "app/actions/ReadParameter.h"

#include <QString>

#include <array>

// The arguments or results of an action, read by position into typed readers. Two kinds exist:
// CParamList (values in memory, what callers pass to ExecuteAction) and CParamListString (the
// tokens of a logged line, for replay). Every list also has a text form, the parameter part of
// its line in the action log.
class CParamListBase {
 public:
  CParamListBase() = default;
  CParamListBase(const CParamListBase&) = delete;
  CParamListBase& operator=(const CParamListBase&) = delete;
  virtual ~CParamListBase() = default;

  // Reads the first `count` parameters, in order, into the readers that follow (each made with
  // new; a CReadParameterDirect<T> must meet a parameter of type T at its position), then destroys
  // every reader given. A reader beyond the list's parameters, or beyond `count`, leaves its
  // variable unchanged.
  //   params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<int>(&n));
  template <class... Readers>
  void ReadParams(unsigned count, Readers*... readers) const {
    const std::array<CReadParameter*, sizeof...(Readers)> list{readers...};
    for (unsigned i = 0; i < list.size(); ++i) {
      if (i < count) ReadParam(i, *list[i]);
      delete list[i];
    }
  }

  // Reads the parameter at `index` into `reader` as ReadParams does, then destroys the reader.
  void GetParam(unsigned index, CReadParameter* reader) const {
    ReadParam(index, *reader);
    delete reader;
  }

  // The text form: for each parameter in order, a blank and its text; empty for an empty list.
  virtual QString ConvertToString() const = 0;

 protected:
  // Reads the parameter at `index` into `reader`; an index beyond the list leaves it unchanged.
  virtual void ReadParam(unsigned index, CReadParameter& reader) const = 0;
};
