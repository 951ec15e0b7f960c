/*
 * Drives the upload window's category list from one fixed table that pairs a text id with a slug.
 * The row number is the only link between them: GetString turns it into the text shown and Slug
 * into the value sent with the upload, so a reordered row moves both together.
 */
#include "online/RenderComboCategories.h"

#include "app/text/LocalString.h"

#include <vector>

namespace {

struct Category {
  unsigned text;
  const char* slug;
};

// In the slugs' alphabetical order, as the service lists them.
const Category kCategories[CRenderComboCategories::Count] = {
    {515, ""},
    {516, "animals-pets"},
    {526, "architecture"},
    {527, "art-abstract"},
    {528, "cars-vehicles"},
    {529, "characters-creatures"},
    {530, "cultural-heritage-history"},
    {531, "electronics-gadgets"},
    {532, "fashion-style"},
    {533, "food-drink"},
    {517, "furniture-home"},
    {518, "gaming"},
    {519, "music"},
    {520, "nature-plants"},
    {521, "news-politics"},
    {522, "people"},
    {523, "places-travel"},
    {524, "science-technology"},
    {525, "sports-fitness"},
};

}  // namespace

CRenderComboCategories::CRenderComboCategories(CRenderControl* parent, const CLocalString& name,
                                               CRenderingFont* font)
    : CRenderComboText(parent, name) {
  StoreSel(0);
  // The selection is stored before this return, so a combo made without a font still starts on
  // entry 0.
  if (!font) return;
  std::vector<QString> texts;
  for (const Category& category : kCategories) texts.push_back(QString(CLocalString(category.text)));
  SizeToTexts(texts);
}

void CRenderComboCategories::GetString(unsigned index, QString& text) const {
  // An index of 19 or more gives an empty text instead of reading past the table.
  text = index < unsigned(Count) ? QString(CLocalString(kCategories[index].text)) : QString();
}

QString CRenderComboCategories::Slug(int index) {
  // The index is signed here, so a negative selection such as -1 is turned away as well.
  return index >= 0 && index < Count ? QString::fromLatin1(kCategories[index].slug) : QString();
}
