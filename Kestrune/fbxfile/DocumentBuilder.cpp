/*
 * Builds the records of a document by appending child nodes and typed properties, whose order is
 * part of the record's shape. InitNewDocument lays out the top level; AddObject and the connection
 * functions then append to its sections, and the AddP family fills Properties70 nodes. Definitions
 * is derived data: adding objects or templates leaves its counts stale until UpdateDefinitions
 * recounts what is in Objects. Call that last, once the objects are in place.
 */
#include "Kestrune/fbxfile/DocumentBuilder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/Node.h"

namespace fbxfile {

namespace {

// Reads a fixed-width decimal field. A character that is not a digit counts as 0 and the end of
// the text stops the loop, so bad input gives a number rather than an error. For "2024-03-15 ...",
// at 5 and len 2 reads "03" and returns 3.
int Field(std::string_view t, size_t at, size_t len) {
  int v = 0;
  for (size_t i = at; i < at + len && i < t.size(); ++i)
    v = v * 10 + (t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : 0);
  return v;
}

void AddSceneInfo(Node* header, const NewDocumentInfo& info) {
  Node* si = header->AddChild("SceneInfo");
  si->AddString(ObjectNameString("GlobalInfo", "SceneInfo"));
  si->AddString("UserData");
  si->AddChild("Type")->AddString("UserData");
  si->AddChild("Version")->AddInt32(100);
  Node* meta = si->AddChild("MetaData");
  meta->AddChild("Version")->AddInt32(100);
  meta->AddChild("Title")->AddString(info.title);
  for (const char* name : {"Subject", "Author", "Keywords", "Revision", "Comment"})
    meta->AddChild(name)->AddString("");
  Node* p = si->AddChild("Properties70");
  AddPString(p, "DocumentUrl", "", "Url");
  AddPString(p, "SrcDocumentUrl", "", "Url");
  AddP(p, "Original", "Compound", "", "");
  AddPString(p, "Original|ApplicationVendor", info.applicationVendor);
  AddPString(p, "Original|ApplicationName", info.applicationName);
  AddPString(p, "Original|ApplicationVersion", info.applicationVersion);
  // This type has no helper of its own, so the value is appended to the record that AddP returns.
  AddP(p, "Original|DateTime_GMT", "DateTime", "", "")->AddString("");
  AddPString(p, "Original|FileName", "");
  AddP(p, "LastSaved", "Compound", "", "");
  AddPString(p, "LastSaved|ApplicationVendor", info.applicationVendor);
  AddPString(p, "LastSaved|ApplicationName", info.applicationName);
  AddPString(p, "LastSaved|ApplicationVersion", info.applicationVersion);
  AddP(p, "LastSaved|DateTime_GMT", "DateTime", "", "")->AddString("");
}

}  // namespace

// The separator bytes are pushed one at a time because a zero byte would end a C string literal.
// "Cube" and "Model" give 4 + 2 + 5 = 11 bytes, so the result has to be handled by its size, not
// as a C string.
std::string ObjectNameString(std::string_view name, std::string_view objectClass) {
  std::string s(name);
  s.push_back('\0');
  s.push_back('\x01');
  s.append(objectClass);
  return s;
}

// Clear comes first, so Node pointers taken from doc before this call are no longer valid, and
// bytes kept for packed arrays are released by the document.
void InitNewDocument(Document& doc, const NewDocumentInfo& info) {
  doc.Clear();
  doc.SetVersion(7400);
  doc.SetSourceFormat(FileFormat::Binary);
  const std::string time =
      info.creationTime.size() == 23 ? info.creationTime : std::string(kDefaultCreationTime);
  Node& root = doc.Root();

  Node* header = root.AddChild("FBXHeaderExtension");
  header->AddChild("FBXHeaderVersion")->AddInt32(1003);
  header->AddChild("FBXVersion")->AddInt32(7400);
  header->AddChild("EncryptionType")->AddInt32(0);
  Node* stamp = header->AddChild("CreationTimeStamp");
  stamp->AddChild("Version")->AddInt32(1000);
  // The offsets step over the separators: the year takes characters 0 to 3, the month starts at 5
  // after the dash, and the milliseconds take 20 to 22.
  stamp->AddChild("Year")->AddInt32(Field(time, 0, 4));
  stamp->AddChild("Month")->AddInt32(Field(time, 5, 2));
  stamp->AddChild("Day")->AddInt32(Field(time, 8, 2));
  stamp->AddChild("Hour")->AddInt32(Field(time, 11, 2));
  stamp->AddChild("Minute")->AddInt32(Field(time, 14, 2));
  stamp->AddChild("Second")->AddInt32(Field(time, 17, 2));
  stamp->AddChild("Millisecond")->AddInt32(Field(time, 20, 3));
  header->AddChild("Creator")->AddString(info.creator);
  AddSceneInfo(header, info);

  std::array<uint8_t, 16> fileId{};
  // The ID is computed from the same string that fills CreationTimeStamp and CreationTime, so a
  // change to one of them has to reach all three.
  ComputeFileId(time, fileId);
  root.AddChild("FileId")->AddRaw(fileId.data(), 16);
  root.AddChild("CreationTime")->AddString(time);
  root.AddChild("Creator")->AddString(info.creator);

  WriteGlobalSettings(doc, info.settings);

  Node* documents = root.AddChild("Documents");
  documents->AddChild("Count")->AddInt32(1);
  Node* d = documents->AddChild("Document");
  d->AddInt64(info.documentId);
  d->AddString("Scene");
  d->AddString("Scene");
  Node* dp = Properties70(d);
  AddP(dp, "SourceObject", "object", "", "");
  AddPString(dp, "ActiveAnimStackName", "");
  d->AddChild("RootNode")->AddInt64(0);

  // These sections are created now to fix their place in the file; FindOrAdd later finds them
  // instead of appending at the end.
  root.AddChild("References");
  root.AddChild("Definitions");
  root.AddChild("Objects");
  root.AddChild("Connections");
  root.AddChild("Takes")->AddChild("Current")->AddString("");
  // Has to follow WriteGlobalSettings, because GlobalSettings is counted only if the node is
  // already there.
  UpdateDefinitions(doc);
}

// Neither the uniqueness of id nor the count in Definitions is looked after here. The caller picks
// an unused, nonzero ID, since DocumentIndex skips 0 and keeps only the first of two equal ones.
Node* AddObject(Document& doc, std::string_view objectType, int64_t id, std::string_view name,
                std::string_view objectClass, std::string_view subclass) {
  Node* o = doc.FindOrAdd("Objects")->AddChild(objectType);
  o->AddInt64(id);
  o->AddString(ObjectNameString(name, objectClass));
  o->AddString(subclass);
  return o;
}

// The IDs are written without checking that such objects exist, so connections may be added before
// their objects.
void AddConnectionOO(Document& doc, int64_t source, int64_t destination) {
  Node* c = doc.FindOrAdd("Connections")->AddChild("C");
  c->AddString("OO");
  c->AddInt64(source);
  c->AddInt64(destination);
}

void AddConnectionOP(Document& doc, int64_t source, int64_t destination, std::string_view property) {
  Node* c = doc.FindOrAdd("Connections")->AddChild("C");
  c->AddString("OP");
  c->AddInt64(source);
  c->AddInt64(destination);
  c->AddString(property);
}

Node* Properties70(Node* node) {
  Node* p = node->FindChild("Properties70");
  return p ? p : node->AddChild("Properties70");
}

// The four strings take properties 0 to 3, so the first value a caller appends is property 4.
Node* AddP(Node* p70, std::string_view name, std::string_view type, std::string_view label,
           std::string_view flags) {
  Node* p = p70->AddChild("P");
  p->AddString(name);
  p->AddString(type);
  p->AddString(label);
  p->AddString(flags);
  return p;
}

void AddPInt(Node* p70, std::string_view name, int32_t v) {
  AddP(p70, name, "int", "Integer", "")->AddInt32(v);
}
void AddPBool(Node* p70, std::string_view name, bool v) {
  AddP(p70, name, "bool", "", "")->AddInt32(v ? 1 : 0);
}
void AddPEnum(Node* p70, std::string_view name, int32_t v) {
  AddP(p70, name, "enum", "", "")->AddInt32(v);
}
void AddPDouble(Node* p70, std::string_view name, double v) {
  AddP(p70, name, "double", "Number", "")->AddDouble(v);
}
void AddPNumber(Node* p70, std::string_view name, double v, std::string_view flags) {
  AddP(p70, name, "Number", "", flags)->AddDouble(v);
}
void AddPTime(Node* p70, std::string_view name, int64_t ticks) {
  AddP(p70, name, "KTime", "Time", "")->AddInt64(ticks);
}
void AddPString(Node* p70, std::string_view name, std::string_view v, std::string_view label) {
  AddP(p70, name, "KString", label, "")->AddString(v);
}
// v must point to at least three doubles; the 3 in the parameter type is not enforced by the
// language.
void AddPVector(Node* p70, std::string_view name, std::string_view type, std::string_view label,
                std::string_view flags, const double v[3]) {
  Node* p = AddP(p70, name, type, label, flags);
  for (int i = 0; i < 3; ++i) p->AddDouble(v[i]);
}

Node* AddPropertyTemplate(Document& doc, std::string_view objectType, std::string_view templateClass) {
  Node* defs = doc.FindOrAdd("Definitions");
  Node* type = nullptr;
  for (Node* t = defs->FirstChild(); t; t = t->NextSibling())
    if (t->Name() == "ObjectType" && t->PropertyCount() && t->Prop(0).String() == objectType) type = t;
  if (!type) {
    type = defs->AddChild("ObjectType");
    type->AddString(objectType);
    // A placeholder that UpdateDefinitions overwrites. Adding it now also keeps Count ahead of the
    // templates.
    type->AddChild("Count")->AddInt32(0);
  }
  for (Node* pt = type->FirstChild(); pt; pt = pt->NextSibling())
    if (pt->Name() == "PropertyTemplate" && pt->PropertyCount() && pt->Prop(0).String() == templateClass) {
      // The loop must stop here, since pt is unlinked and its sibling pointer can no longer lead
      // the walk. The replacement is appended, so it moves behind the type's other templates.
      type->RemoveChild(pt);
      break;
    }
  Node* pt = type->AddChild("PropertyTemplate");
  pt->AddString(templateClass);
  return pt->AddChild("Properties70");
}

// Counts first and rebuilds afterwards. With GlobalSettings present and Objects holding Model,
// Model, Material, the total is 4 and the entries are 1, 2 and 1, in that order.
void UpdateDefinitions(Document& doc) {
  // Object types in order of first appearance, with their counts; GlobalSettings counts as one.
  std::vector<std::pair<std::string_view, int32_t>> counts;
  if (doc.Find("GlobalSettings")) counts.emplace_back("GlobalSettings", 1);
  if (const Node* objects = doc.Find("Objects"))
    for (const Node* o = objects->FirstChild(); o; o = o->NextSibling()) {
      auto it = std::find_if(counts.begin(), counts.end(), [&](auto& c) { return c.first == o->Name(); });
      if (it == counts.end())
        counts.emplace_back(o->Name(), 1);
      else
        ++it->second;
    }
  int32_t total = 0;
  for (auto& c : counts) total += c.second;

  Node* defs = doc.FindOrAdd("Definitions");
  // Keep the existing ObjectType blocks (with their templates) by type name.
  std::vector<Node*> old;
  // Empties Definitions but holds on to the ObjectType blocks, which stay allocated in the arena
  // while unlinked. Other children, such as the old Version and Count, are dropped and written
  // anew.
  while (Node* c = defs->FirstChild()) {
    defs->RemoveChild(c);
    if (c->Name() == "ObjectType" && c->PropertyCount()) old.push_back(c);
  }
  defs->AddChild("Version")->AddInt32(100);
  defs->AddChild("Count")->AddInt32(total);
  for (auto& [type, count] : counts) {
    Node* entry = nullptr;
    // If several old blocks name the same type, the last one is kept. Blocks whose type is no
    // longer counted are never linked back.
    for (Node* o : old)
      if (o->Prop(0).String() == type) entry = o;
    if (entry) {
      defs->LinkChild(entry);
      Node* c = entry->FindChild("Count");
      if (!c) {
        // Count goes first: rebuild the child order.
        std::vector<Node*> kids;
        // AddChild appends at the end, so the children are detached, Count is added to the empty
        // entry, and they are linked back behind it in their old order.
        while (Node* k = entry->FirstChild()) {
          entry->RemoveChild(k);
          kids.push_back(k);
        }
        entry->AddChild("Count");
        for (Node* k : kids) entry->LinkChild(k);
        c = entry->FindChild("Count");
      }
      // Without clearing, the new number would be appended after the old one and readers would
      // still see the stale first value.
      c->ClearProperties();
      c->AddInt32(count);
    } else {
      entry = defs->AddChild("ObjectType");
      entry->AddString(type);
      entry->AddChild("Count")->AddInt32(count);
    }
  }
}

}  // namespace fbxfile
