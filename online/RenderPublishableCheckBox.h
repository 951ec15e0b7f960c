#pragma once
// The "Publish as draft" box of the hosting upload: unticked when made; its text is the service's
// "isPublished" value, "0" when ticked (a draft) and "1" when not.

#include "ui/buttons/RenderCheckBox.h"

#include <QString>

class CRenderPublishableCheckBox : public CRenderCheckBox {
 public:
  using CRenderCheckBox::CRenderCheckBox;

  bool IsChecked() override { return _checked; }
  void SetCheck(bool checked) override { _checked = checked; }
  const QString& GetString() const;

 private:
  bool _checked = false;
};
