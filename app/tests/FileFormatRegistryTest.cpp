/*
 * Checks that a format registration enters the shared format manager when it is constructed and
 * leaves it when it is destroyed. The counts are taken inside and after a scope, since the
 * objects' lifetimes drive the list.
 */
#include "app/workspace/FileFormatHandlerRegBase.h"
#include "app/workspace/FileFormatManager.h"

#include <gtest/gtest.h>

namespace {

class CTestFormatReg : public CFileFormatHandlerRegBase {
 public:
  using CFileFormatHandlerRegBase::CFileFormatHandlerRegBase;
  // Null is enough because the test never asks for a handler.
  CFileFormatHandler* CreateHandler() const override { return nullptr; }
};

}  // namespace

TEST(FileFormatRegistry, RegistrationsEnterOnceAndLeaveWithTheirObject) {
  // The application defines no format of its own.
  EXPECT_TRUE(CFileFormatManager::Get()->GetFormats().empty());
  {
    CTestFormatReg listed("Listed", "");
    CTestFormatReg hidden("Hidden", "internal");
    CFileFormatManager* manager = CFileFormatManager::Get();
    EXPECT_EQ(manager->GetFormats().size(), 2u);
    // The constructor has already registered it, so this repeat must not add a second entry.
    manager->RegisterFormat(&listed);
    EXPECT_EQ(manager->GetFormats().size(), 2u);
    EXPECT_TRUE(listed.IsListedInMenu());
    EXPECT_FALSE(hidden.IsListedInMenu());

    CTestFormatReg* stranger = nullptr;
    // Unregistering null leaves the list as it was.
    manager->UnregisterFormat(stranger);
    EXPECT_EQ(manager->GetFormats().size(), 2u);
  }
  EXPECT_TRUE(CFileFormatManager::Get()->GetFormats().empty());

  // A registration that outlives the registry finds an empty one when it leaves.
  auto* late = new CTestFormatReg("Late", "");
  CFileFormatManager::Release();
  delete late;
  EXPECT_TRUE(CFileFormatManager::Get()->GetFormats().empty());
}
