/*
 * Finds named P records in an object's property list or its template and reads their values as
 * numbers, strings or vectors. The typed getters go through Find, which wraps the matching node in
 * a PropertyRecord; the record then maps value i to node property 4 + i, behind the four header
 * properties. Records, and strings taken from them, are views into the document's nodes, so the
 * document has to outlive them. An empty record reports zero values, which is how a missing name
 * ends in the fallback.
 */
#include "Kestrune/fbxfile/PropertyTable.h"

#include "Kestrune/fbxfile/Node.h"

namespace fbxfile {

namespace {

const Node* AsProperties70(const Node* n) {
  if (!n || n->Name() == "Properties70") return n;
  return n->FindChild("Properties70");
}

// The first match wins. A P with fewer than four properties is passed over, so a record found here
// has its whole header.
const Node* FindP(const Node* table, std::string_view name) {
  if (!table) return nullptr;
  for (const Node* p = table->FirstChild(); p; p = p->NextSibling())
    if (p->Name() == "P" && p->PropertyCount() >= 4 && p->Prop(0).String() == name) return p;
  return nullptr;
}

}  // namespace

PropertyFlags PropertyFlags::Parse(std::string_view text) {
  PropertyFlags f;
  for (char c : text) {
    if (c == 'A') f.animatable = true;
    if (c == '+') f.animated = true;
    if (c == 'U') f.user = true;
    if (c == 'H') f.hidden = true;
    if (c == 'L') f.locked = true;
  }
  return f;
}

PropertyRecord::PropertyRecord(const Node* p, bool fromTemplate) : node_(p), fromTemplate_(fromTemplate) {}

std::string_view PropertyRecord::Text(uint32_t i) const {
  const Property* p = node_ ? node_->PropOrNull(i) : nullptr;
  return p ? p->String() : std::string_view();
}

uint32_t PropertyRecord::ValueCount() const {
  // Seven properties make 7 - 4 = 3 values; the test keeps the unsigned subtraction from wrapping
  // on a short node.
  return node_ && node_->PropertyCount() > 4 ? node_->PropertyCount() - 4 : 0;
}

const Property& PropertyRecord::Value(uint32_t i) const {
  return node_->Prop(4 + i);
}

double PropertyRecord::Double(uint32_t i, double fallback) const {
  if (i >= ValueCount() || !Value(i).IsNumber()) return fallback;
  return Value(i).Double();
}

int64_t PropertyRecord::Int(uint32_t i, int64_t fallback) const {
  if (i >= ValueCount() || !Value(i).IsNumber()) return fallback;
  return Value(i).Int();
}

std::string_view PropertyRecord::String(uint32_t i) const {
  if (i >= ValueCount()) return {};
  return Value(i).String();
}

PropertyTable::PropertyTable(const Node* properties70, const Node* templateProperties70)
    : own_(AsProperties70(properties70)), template_(AsProperties70(templateProperties70)) {}

PropertyRecord PropertyTable::Find(std::string_view name) const {
  // An object's record hides the template's even when it has no values; the getters then give the
  // fallback.
  if (const Node* p = FindP(own_, name)) return PropertyRecord(p, false);
  if (const Node* p = FindP(template_, name)) return PropertyRecord(p, true);
  return {};
}

double PropertyTable::GetDouble(std::string_view name, double fallback) const {
  return Find(name).Double(0, fallback);
}

int64_t PropertyTable::GetInt(std::string_view name, int64_t fallback) const {
  return Find(name).Int(0, fallback);
}

std::string_view PropertyTable::GetString(std::string_view name, std::string_view fallback) const {
  PropertyRecord r = Find(name);
  if (!r.IsValid() || r.ValueCount() == 0 || !r.Value(0).IsString()) return fallback;
  return r.String(0);
}

bool PropertyTable::GetVector3(std::string_view name, double out[3]) const {
  PropertyRecord r = Find(name);
  if (r.ValueCount() < 3) return false;
  for (uint32_t i = 0; i < 3; ++i)
    if (!r.Value(i).IsNumber()) return false;
  // Copied in a second pass so that a non-number in any place leaves `out` as it was.
  for (uint32_t i = 0; i < 3; ++i) out[i] = r.Value(i).Double();
  return true;
}

}  // namespace fbxfile
