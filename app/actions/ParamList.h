#pragma once

#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"

#include <array>
#include <vector>

// A parameter list of values in memory: what callers pass to ExecuteAction and what actions
// return as results. The list owns its parameters and destroys them with itself.
class CParamList final : public CParamListBase {
 public:
  // An empty list (parameterless actions, holder of results).
  CParamList();
  // Takes the `count` parameters that follow (each made with new), in order, and owns them:
  //   CParamList params(2, new CParameterDirect<CScene*>(scene), new CParameterDirect<int>(3));
  // Parameters given beyond `count` are destroyed at once.
  template <class... Params>
  explicit CParamList(unsigned count, Params*... params) {
    const std::array<CParameter*, sizeof...(Params)> list{params...};
    Adopt(count, list.data(), list.size());
  }
  ~CParamList() override;

  QString ConvertToString() const override;

  size_t GetCount() const { return _params.size(); }

 protected:
  // Copies the value of the parameter at `index` into the reader's variable. The types must be the
  // same: a reader whose type atom differs from the parameter's is refused with a warning and its
  // variable left unchanged, since copying would write a value of the wrong type.
  void ReadParam(unsigned index, CReadParameter& reader) const override;

 private:
  void Adopt(unsigned count, CParameter* const* params, size_t given);

  std::vector<CParameter*> _params;
};
