#pragma once

// The key clipboard's data types, declared here without their content so that the track and object
// interfaces can name them; animation/ClipboardData.h defines them.
class CClipboard {
 public:
  class ObjectKeyData;
  class KeyData;
};
