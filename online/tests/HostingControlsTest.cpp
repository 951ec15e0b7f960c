// The small controls of the hosting windows: the category list with the service's slugs, the
// hidden password edit, the draft box's "isPublished" text and the tags sent with every upload.
#include "app/text/LocalString.h"
#include "online/RenderComboCategories.h"
#include "online/RenderPublishableCheckBox.h"
#include "online/RenderStringHiddenEdit.h"
#include "online/SketchfabExportDialog.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(HostingControls, CategoriesShowTheirNamesAndSendTheServiceSlugs) {
  CControlHost host;
  auto* combo = new CRenderComboCategories(host.GetRoot(), CLocalString(514), nullptr);
  // Entries run from 0 to 18, so 19 in the table below is one past the end; it must give an empty
  // name and an empty slug.
  EXPECT_EQ(combo->GetCount(), 19);
  EXPECT_EQ(combo->GetSel(), 0);
  // The upload leaves out empty texts, so "None" with its empty slug sends no category.
  EXPECT_EQ(combo->GetSelectedSlug(), "");
  const struct {
    int entry;
    const char* shown;
    const char* slug;
  } cases[] = {{0, "None", ""},
               {1, "Animals & Pets", "animals-pets"},
               {5, "Characters & Creatures", "characters-creatures"},
               {10, "Furniture & Home", "furniture-home"},
               {18, "Sports & Fitness", "sports-fitness"},
               {19, "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // A fresh string for each entry: entry 19 expects it empty, and a name left over from entry 18
    // would fail there.
    QString shown;
    combo->GetString(unsigned(c.entry), shown);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(CRenderComboCategories::Slug(c.entry), c.slug);
  }
  combo->SetSel(5);
  EXPECT_EQ(combo->GetSelectedSlug(), "characters-creatures");
}

TEST(HostingControls, PasswordShowsOneXPerCharacterAndNeverItsHint) {
  CControlHost host;
  auto* edit = new CRenderStringHiddenEdit(host.GetRoot(), CLocalString(543), nullptr, 1,
                                           CRenderEdit::UnlimitedLength, QStringLiteral("hint"));
  EXPECT_EQ(edit->GetDisplayText(), "");
  edit->SetString(QStringLiteral("&=+% é"));
  // Six characters give six X: the space counts, and é counts once although it takes two bytes in
  // UTF-8.
  EXPECT_EQ(edit->GetDisplayText(), "XXXXXX");
  EXPECT_EQ(edit->GetString(), "&=+% é");
  EXPECT_FALSE(edit->AllowsClipboardCopy());
}

TEST(HostingControls, DraftBoxAndTagsGiveTheServiceTexts) {
  CControlHost host;
  auto* draft = new CRenderPublishableCheckBox(host.GetRoot(), CLocalString(545));
  EXPECT_FALSE(draft->IsChecked());
  // The box means draft while its text answers "isPublished", so the two are opposite: unchecked
  // gives 1, checked gives 0.
  EXPECT_EQ(draft->GetString(), "1");
  draft->SetCheck(true);
  EXPECT_EQ(draft->GetString(), "0");
  EXPECT_EQ(CSketchfabExportDialog::TagsFor(QString()), "pomelia");
  // The typed tags follow "pomelia" and one space unchanged, double space included; with none
  // typed no trailing space remains.
  EXPECT_EQ(CSketchfabExportDialog::TagsFor(QStringLiteral("walk  cycle")), "pomelia walk  cycle");
}

}  // namespace
