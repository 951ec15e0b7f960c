#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Kestrune/fbxfile/PropertyTable.h"

namespace fbxfile {

class Document;
class Node;

enum class ConnectionKind {
  ObjectObject,      // "OO"
  ObjectProperty,    // "OP": source object to a property of the destination
  PropertyObject,    // "PO"
  PropertyProperty,  // "PP"
};

// One C record of Connections; the source (child) comes first, the destination (parent) second.
struct Connection {
  ConnectionKind kind = ConnectionKind::ObjectObject;
  int64_t source = 0;
  int64_t destination = 0;
  std::string_view sourceProperty;       // PO and PP
  std::string_view destinationProperty;  // OP and PP
};

// Lookups over a document: objects by ID, connections by either end, Definitions templates.
// It is a snapshot: build a new index after changing the document. Records that do not have the
// expected shape (an object without an integer ID, a C record with missing ends) are skipped, and
// of two objects with the same ID the first one counts.
class DocumentIndex {
 public:
  explicit DocumentIndex(const Document& doc);

  // The child of Objects with that ID, or null. ID 0 is the scene root and has no node.
  const Node* Object(int64_t id) const;
  size_t ObjectCount() const { return objects_.size(); }

  // Connections in file order.
  const std::vector<Connection>& Connections() const { return connections_; }
  // Connections whose destination / source is `id`, in file order (which is meaningful: the
  // materials of a model and the layers of a stack are ordered by it).
  std::vector<const Connection*> ConnectionsTo(int64_t id) const;
  std::vector<const Connection*> ConnectionsFrom(int64_t id) const;

  // The Properties70 of the template (`objectType` such as "Model", `templateClass` such as
  // "FbxNode"), or null.
  const Node* Template(std::string_view objectType, std::string_view templateClass) const;
  // The template that applies to an object: the only one of its type, else the one matching its
  // subclass (NodeAttribute "LimbNode" -> FbxSkeleton, "Camera" -> FbxCamera, "Null" -> FbxNull,
  // "Light" -> FbxLight; Material by ShadingModel phong/lambert). Null when none.
  const Node* TemplateFor(const Node& object) const;
  // The object's properties with its template as fallback.
  PropertyTable Properties(const Node& object) const;

  // Parts of an object record: ID (first property), name and class (second property,
  // "name\0\1Class"), subclass (third property). Zero / empty when missing.
  static int64_t ObjectId(const Node& object);
  static std::string_view ObjectName(const Node& object);
  static std::string_view ObjectClass(const Node& object);
  static std::string_view ObjectSubclass(const Node& object);

 private:
  struct TemplateEntry {
    std::string_view objectType;
    std::string_view templateClass;
    const Node* properties70;
  };
  std::unordered_map<int64_t, const Node*> objects_;
  std::vector<Connection> connections_;
  std::unordered_map<int64_t, std::vector<uint32_t>> bySource_;
  std::unordered_map<int64_t, std::vector<uint32_t>> byDestination_;
  std::vector<TemplateEntry> templates_;
};

}  // namespace fbxfile
