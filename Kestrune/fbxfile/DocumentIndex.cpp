/*
 * Scans a document once and answers lookups from the tables built then. The constructor maps
 * object IDs to nodes, stores connections in file order with index lists for each end, and gathers
 * the property templates from Definitions. TemplateFor picks a template from an object's type and
 * subclass, and Properties joins it with the object's own values. The tables hold node pointers
 * and string views into the document, so it must outlive the index and keep those nodes.
 */
#include "Kestrune/fbxfile/DocumentIndex.h"

#include <algorithm>
#include <cctype>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/Node.h"

namespace fbxfile {

namespace {

// The length is given because a view built from the pointer alone would end at the zero byte and
// be empty.
const std::string_view kNameSeparator("\0\x01", 2);

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

DocumentIndex::DocumentIndex(const Document& doc) {
  if (const Node* objects = doc.Find("Objects")) {
    objects_.reserve(objects->ChildCount());
    for (const Node* o = objects->FirstChild(); o; o = o->NextSibling()) {
      const Property* id = o->PropOrNull(0);
      // emplace leaves an existing entry alone, which is why the first object with an ID wins.
      if (id && id->IsInteger() && id->Int() != 0) objects_.emplace(id->Int(), o);
    }
  }
  if (const Node* conns = doc.Find("Connections")) {
    connections_.reserve(conns->ChildCount());
    for (const Node* c = conns->FirstChild(); c; c = c->NextSibling()) {
      // Three properties are enough for OO and OP; the longer kinds are checked by the id calls
      // below, which fail on a missing property.
      if (c->Name() != "C" || c->PropertyCount() < 3) continue;
      const std::string_view kind = c->Prop(0).String();
      Connection k;
      auto id = [&](uint32_t i, int64_t& out) {
        const Property* p = c->PropOrNull(i);
        if (!p || !p->IsInteger()) return false;
        out = p->Int();
        return true;
      };
      auto text = [&](uint32_t i) {
        const Property* p = c->PropOrNull(i);
        return p ? p->String() : std::string_view();
      };
      bool ok = false;
      if (kind == "OO") {
        k.kind = ConnectionKind::ObjectObject;
        ok = id(1, k.source) && id(2, k.destination);
      } else if (kind == "OP") {
        k.kind = ConnectionKind::ObjectProperty;
        ok = id(1, k.source) && id(2, k.destination);
        k.destinationProperty = text(3);
      } else if (kind == "PO") {
        // The source property sits between the two IDs, so the destination moves to index 3: "PO",
        // 10, "Color", 20 connects property Color of 10 to object 20. OP keeps its IDs at 1 and 2
        // with the name after them.
        k.kind = ConnectionKind::PropertyObject;
        k.sourceProperty = text(2);
        ok = id(1, k.source) && id(3, k.destination);
      } else if (kind == "PP") {
        k.kind = ConnectionKind::PropertyProperty;
        k.sourceProperty = text(2);
        k.destinationProperty = text(4);
        ok = id(1, k.source) && id(3, k.destination);
      }
      // Also drops records of an unknown kind, for which ok was never set.
      if (!ok) continue;
      const uint32_t index = static_cast<uint32_t>(connections_.size());
      connections_.push_back(k);
      // Indices are appended in reading order, which gives ConnectionsTo and ConnectionsFrom their
      // file order.
      bySource_[k.source].push_back(index);
      byDestination_[k.destination].push_back(index);
    }
  }
  if (const Node* defs = doc.Find("Definitions")) {
    for (const Node* t = defs->FirstChild(); t; t = t->NextSibling()) {
      if (t->Name() != "ObjectType" || !t->PropertyCount()) continue;
      for (const Node* pt = t->FirstChild(); pt; pt = pt->NextSibling())
        if (pt->Name() == "PropertyTemplate" && pt->PropertyCount())
          templates_.push_back({t->Prop(0).String(), pt->Prop(0).String(), pt->FindChild("Properties70")});
    }
  }
}

const Node* DocumentIndex::Object(int64_t id) const {
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : it->second;
}

// The pointers refer to connections_ and are valid only as long as this index. An unknown ID gives
// an empty list.
std::vector<const Connection*> DocumentIndex::ConnectionsTo(int64_t id) const {
  std::vector<const Connection*> out;
  auto it = byDestination_.find(id);
  if (it != byDestination_.end())
    for (uint32_t i : it->second) out.push_back(&connections_[i]);
  return out;
}

std::vector<const Connection*> DocumentIndex::ConnectionsFrom(int64_t id) const {
  std::vector<const Connection*> out;
  auto it = bySource_.find(id);
  if (it != bySource_.end())
    for (uint32_t i : it->second) out.push_back(&connections_[i]);
  return out;
}

const Node* DocumentIndex::Template(std::string_view objectType, std::string_view templateClass) const {
  for (const TemplateEntry& t : templates_)
    if (t.objectType == objectType && t.templateClass == templateClass) return t.properties70;
  return nullptr;
}

// A single template of the type is used whatever its class; the subclass is consulted only when
// there are several. Types other than NodeAttribute and Material have no rule for that case, so
// wanted stays empty and the search normally ends in null.
const Node* DocumentIndex::TemplateFor(const Node& object) const {
  const std::string_view type = object.Name();
  const TemplateEntry* only = nullptr;
  int count = 0;
  for (const TemplateEntry& t : templates_)
    if (t.objectType == type) {
      only = &t;
      ++count;
    }
  if (count == 0) return nullptr;
  if (count == 1) return only->properties70;
  std::string_view wanted;
  const std::string_view sub = ObjectSubclass(object);
  if (type == "NodeAttribute") {
    if (sub == "LimbNode" || sub == "Limb" || sub == "Root")
      wanted = "FbxSkeleton";
    else if (sub == "Camera")
      wanted = "FbxCamera";
    else if (sub == "Light")
      wanted = "FbxLight";
    else if (sub == "Null")
      wanted = "FbxNull";
  } else if (type == "Material") {
    std::string_view model;
    if (const Node* sm = object.FindChild("ShadingModel"))
      if (sm->PropertyCount()) model = sm->Prop(0).String();
    // Lambert is matched in any letter case. Every other shading model, including a missing one,
    // falls to phong.
    wanted = EqualsNoCase(model, "lambert") ? "FbxSurfaceLambert" : "FbxSurfacePhong";
  }
  for (const TemplateEntry& t : templates_)
    if (t.objectType == type && t.templateClass == wanted) return t.properties70;
  return nullptr;
}

PropertyTable DocumentIndex::Properties(const Node& object) const {
  return PropertyTable(object.FindChild("Properties70"), TemplateFor(object));
}

// 0 stands for a missing or non-integer ID, and looking it up with Object gives null because 0 is
// never stored.
int64_t DocumentIndex::ObjectId(const Node& object) {
  const Property* p = object.PropOrNull(0);
  return p && p->IsInteger() ? p->Int() : 0;
}

std::string_view DocumentIndex::ObjectName(const Node& object) {
  const Property* p = object.PropOrNull(1);
  if (!p) return {};
  const std::string_view s = p->String();
  // For "Cube\0\1Model" the separator is at 4, so the name is the first 4 bytes and ObjectClass
  // starts at 4 + 2 = 6. Without a separator the whole text is the name and the class is empty.
  const size_t sep = s.find(kNameSeparator);
  return sep == std::string_view::npos ? s : s.substr(0, sep);
}

std::string_view DocumentIndex::ObjectClass(const Node& object) {
  const Property* p = object.PropOrNull(1);
  if (!p) return {};
  const std::string_view s = p->String();
  const size_t sep = s.find(kNameSeparator);
  return sep == std::string_view::npos ? std::string_view() : s.substr(sep + 2);
}

std::string_view DocumentIndex::ObjectSubclass(const Node& object) {
  const Property* p = object.PropOrNull(2);
  return p ? p->String() : std::string_view();
}

}  // namespace fbxfile
