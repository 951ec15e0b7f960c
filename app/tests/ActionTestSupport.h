#pragma once

// Data-object classes, actions and a fixture shared by the action tests: each test gets fresh
// action, service and log managers and one open document that is also the current one.

#include "objectmodel/DataObject.h"

#include <gtest/gtest.h>

#include <QString>

class CFileObject;

// A node with members of the value types the commands of the tests write.
class CActionTestNode : public CDataObject {
  POM_DATA_OBJECT(CActionTestNode)

 public:
  static CMemberStructAtom<float> __Value;
  static CMemberStructAtom<int> __Count;
  static CMemberStructAtom<unsigned int> __Mask;
  static CMemberStructAtom<unsigned short> __Small;
  static CMemberStructAtom<QString> __Label;
  static CMemberStructAtom<CAtom> __Tag;

  float value = 0.f;
  int count = 0;
  unsigned int mask = 0;
  unsigned short small = 0;
  QString label;
  CAtom tag;
};

class ActionTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Keeps what a test built outside commands out of the undo history (the changes stay): a drag
  // would revert it with its first step otherwise.
  static void CloseSetUpStep();
  // A new node named `name` under `parent` (the document when null), outside any command; the
  // set-up step is closed.
  CActionTestNode* MakeNode(const QString& name, CDataObject* parent = nullptr);

  // The documents the workspace hooks report as open; the first is the current one.
  static std::vector<CFileObject*>& Documents();

  CFileObject* _document = nullptr;
};
