#pragma once
// The model categories of the hosting service: 19 entries, "None" (no category) first, each with
// the slug the service knows it by. Entry 0 is selected when the combo is made.

#include "ui/controls/RenderComboText.h"

class CRenderingFont;

class CRenderComboCategories : public CRenderComboText {
 public:
  static constexpr int Count = 19;

  // `font` sizes the combo to its texts (nothing when null); the items draw in the interface font.
  CRenderComboCategories(CRenderControl* parent, const CLocalString& name, CRenderingFont* font);

  int GetCount() override { return Count; }
  void GetString(unsigned index, QString& text) const override;
  // The slug of `index`: empty for "None" and out of range.
  static QString Slug(int index);
  // The slug of the selected entry.
  QString GetSelectedSlug() const { return Slug(GetSel()); }

  void RefreshValue() override { Invalidate(); }
  void WriteValue() override {}
};
