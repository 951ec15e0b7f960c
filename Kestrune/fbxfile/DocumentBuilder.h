#pragma once

// Helpers that build the records of a new FBX document with the exact value types and P record
// shapes that readers check (IDs Int64, integers Int32, numbers Double, names "name\0\1Class").

#include <cstdint>
#include <string>
#include <string_view>

#include "Kestrune/fbxfile/GlobalSettings.h"

namespace fbxfile {

class Document;
class Node;

struct NewDocumentInfo {
  // "YYYY-MM-DD hh:mm:ss:mmm"; FileId and the footer code are derived from it. Empty: the
  // fixed 1970 time that other writers use too.
  std::string creationTime;
  std::string creator = "Kestrune";
  std::string applicationVendor;
  std::string applicationName;
  std::string applicationVersion;
  std::string title;  // document title (SceneInfo MetaData)
  int64_t documentId = 1000000000;
  GlobalSettings settings;
};

// Clears `doc` and lays out the top level in the usual order: FBXHeaderExtension (with
// CreationTimeStamp and SceneInfo), FileId, CreationTime, Creator, GlobalSettings, Documents,
// References, Definitions, Objects, Connections, Takes. Objects, Connections and Takes are empty.
void InitNewDocument(Document& doc, const NewDocumentInfo& info);

// "name\0\1Class".
std::string ObjectNameString(std::string_view name, std::string_view objectClass);

// Appends `objectType: L id, S "name\0\1Class", S subclass` to Objects (created when missing).
Node* AddObject(Document& doc, std::string_view objectType, int64_t id, std::string_view name,
                std::string_view objectClass, std::string_view subclass);
// Appends C: "OO", source, destination / C: "OP", source, destination, property.
void AddConnectionOO(Document& doc, int64_t source, int64_t destination);
void AddConnectionOP(Document& doc, int64_t source, int64_t destination, std::string_view property);

// The Properties70 child of `node`, created when missing.
Node* Properties70(Node* node);
// Appends P: name, type, label, flags to a Properties70 node; the caller appends the values.
Node* AddP(Node* properties70, std::string_view name, std::string_view type, std::string_view label,
           std::string_view flags);
// Shapes of the common P records.
void AddPInt(Node* p70, std::string_view name, int32_t v);    // int/Integer
void AddPBool(Node* p70, std::string_view name, bool v);      // bool
void AddPEnum(Node* p70, std::string_view name, int32_t v);   // enum, flags ""
void AddPDouble(Node* p70, std::string_view name, double v);  // double/Number
void AddPNumber(Node* p70, std::string_view name, double v,
                std::string_view flags = "A");                   // Number (animatable)
void AddPTime(Node* p70, std::string_view name, int64_t ticks);  // KTime/Time
void AddPString(Node* p70, std::string_view name, std::string_view v,
                std::string_view label = "");  // KString
// Three doubles with the given type/label/flags: ("Lcl Translation", "", "A"), ("Vector3D", "Vector", ""),
// ("ColorRGB", "Color", ""), ("Color", "", "A") ...
void AddPVector(Node* p70, std::string_view name, std::string_view type, std::string_view label,
                std::string_view flags, const double v[3]);

// Rewrites Definitions from the objects present: Version 100, the total Count (GlobalSettings
// included), and one ObjectType per object type with its Count. PropertyTemplate blocks already
// present for a type are kept; a type with no objects left is dropped.
void UpdateDefinitions(Document& doc);
// Adds (or replaces) the PropertyTemplate `templateClass` of `objectType` and returns its
// Properties70 for the caller to fill. Call UpdateDefinitions afterwards to set the counts.
Node* AddPropertyTemplate(Document& doc, std::string_view objectType, std::string_view templateClass);

}  // namespace fbxfile
