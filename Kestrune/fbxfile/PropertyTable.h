#pragma once

#include <cstdint>
#include <string_view>

namespace fbxfile {

class Node;
class Property;

// Decoded flags text of a P record: "A" animatable, "+" animated, "U" user-defined, "H" hidden,
// "L" locked (followed by which channels, kept in the text).
struct PropertyFlags {
  bool animatable = false;
  bool animated = false;
  bool user = false;
  bool hidden = false;
  bool locked = false;
  static PropertyFlags Parse(std::string_view text);
};

// One P record of a Properties70 node: name, type, label, flags, then the values.
class PropertyRecord {
 public:
  PropertyRecord() = default;
  // `p` may be null (an empty record: IsValid() false).
  PropertyRecord(const Node* p, bool fromTemplate);

  bool IsValid() const { return node_ != nullptr; }
  const Node* GetNode() const { return node_; }
  // True when the record came from the Definitions template, not from the object itself.
  bool FromTemplate() const { return fromTemplate_; }
  std::string_view Name() const { return Text(0); }
  std::string_view TypeName() const { return Text(1); }
  std::string_view Label() const { return Text(2); }
  std::string_view FlagsText() const { return Text(3); }
  PropertyFlags Flags() const { return PropertyFlags::Parse(FlagsText()); }

  uint32_t ValueCount() const;
  // Value i (i < ValueCount()).
  const Property& Value(uint32_t i) const;
  // Value i as a number / integer / string; `fallback` when missing or of another kind.
  double Double(uint32_t i = 0, double fallback = 0.0) const;
  int64_t Int(uint32_t i = 0, int64_t fallback = 0) const;
  std::string_view String(uint32_t i = 0) const;

 private:
  std::string_view Text(uint32_t i) const;
  const Node* node_ = nullptr;
  bool fromTemplate_ = false;
};

// The Properties70 of an object, with the template of its type as fallback: a property missing
// on the object takes the template's record. Lookups scan the records (tables are short).
class PropertyTable {
 public:
  PropertyTable() = default;
  // Either argument may be null. They are Properties70 nodes (or nodes holding one).
  PropertyTable(const Node* properties70, const Node* templateProperties70);

  // The object's record, else the template's, else an invalid record.
  PropertyRecord Find(std::string_view name) const;
  double GetDouble(std::string_view name, double fallback = 0.0) const;
  int64_t GetInt(std::string_view name, int64_t fallback = 0) const;
  std::string_view GetString(std::string_view name, std::string_view fallback = {}) const;
  // Three numbers (vectors, colours); false and `out` untouched when missing.
  bool GetVector3(std::string_view name, double out[3]) const;

  const Node* Own() const { return own_; }
  const Node* Template() const { return template_; }

 private:
  const Node* own_ = nullptr;
  const Node* template_ = nullptr;
};

}  // namespace fbxfile
