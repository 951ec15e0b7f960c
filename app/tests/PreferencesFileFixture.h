#pragma once

// Tests of stored preferences: each test gets a data folder of its own (XDG_DATA_HOME), `_path`
// names the preferences file in it, and the preferences are released before and after the test.

#include "app/preferences/Preferences.h"
#include "app/services/AppTools.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

namespace apptest {

class PreferencesFileFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void SetUp() override {
    CPreferences::Release();
    _data = std::make_unique<pomtest::EnvOverride>("XDG_DATA_HOME", pomtest::MakeTempFolder("prefs"));
    QString folder;
    apptools::GetAppDataDirectory(folder);
    _path = folder + QStringLiteral("preferences.pom");
  }
  void TearDown() override { CPreferences::Release(); }

  std::unique_ptr<pomtest::EnvOverride> _data;
  QString _path;
};

}  // namespace apptest
