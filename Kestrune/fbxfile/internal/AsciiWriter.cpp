// ASCII FBX writer, in the layout DCC tools write: tab indentation, "Name: values {" blocks, arrays
// as "*N { a: ... }", object names as "Class::Name", embedded data as base64.
#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

#include "Kestrune/fbxfile/Node.h"
#include "Kestrune/fbxfile/internal/Writers.h"

namespace fbxfile::internal {

namespace {

// Looks for a point, an exponent, or the letters of "nan" and "inf". The end pointer is needed
// because std::to_chars writes no terminating null.
bool HasFloatForm(const char* b, const char* e) {
  for (const char* c = b; c < e; ++c)
    if (*c == '.' || *c == 'e' || *c == 'n' || *c == 'i') return true;
  return false;
}

// Walks the node tree depth first and appends text to the caller's string as it goes. The first
// node name that cannot be written sets the status and unwinds the recursion, leaving the text
// written so far in place.
class AsciiWriter {
 public:
  AsciiWriter(std::string& out, const WriteOptions& options) : out_(out), options_(options) {}

  WriteStatus Run(const Document& doc) {
    const uint32_t v = options_.version;
    // Splits the version into decimal digits: 7400 gives 7400 / 1000 = 7, 74 % 10 = 4 and 740 % 10
    // = 0, so "7.4.0".
    out_ += "; FBX " + std::to_string(v / 1000) + "." + std::to_string(v / 100 % 10) + "." +
            std::to_string(v / 10 % 10) + " project file\n";
    out_ += "; ----------------------------------------------------\n\n";
    for (const Node* n = doc.Root().FirstChild(); n; n = n->NextSibling())
      if (!WriteNode(*n, 0, false)) break;
    return status_;
  }

 private:
  void Indent(int depth) { out_.append(size_t(depth), '\t'); }

  // Objects (children of Objects) always get a block, even an empty one: readers look for it.
  bool WriteNode(const Node& node, int depth, bool isObject) {
    // Checked before anything is appended, so a rejected node adds no text of its own, though
    // blocks already opened by its ancestors stay unclosed.
    if (!IsAsciiName(node.Name())) {
      status_.ok = false;
      status_.message =
          "node name '" + std::string(node.Name().substr(0, 40)) + "' cannot be written as ASCII FBX";
      return false;
    }
    Indent(depth);
    out_.append(node.Name());
    out_ += ':';
    const uint32_t n = node.PropertyCount();
    // A lone array takes the counted block form and returns early. An empty one still gets "*0 {"
    // and an "a: " line.
    if (n == 1 && node.Prop(0).IsArray()) {
      const Property& a = node.Prop(0);
      out_ += " *" + std::to_string(a.Count()) + " {\n";
      Indent(depth + 1);
      out_ += "a: ";
      WriteArrayElements(node, a);
      out_ += '\n';
      Indent(depth);
      out_ += "} \n";
      // Children after an array are not part of the ASCII layout; none are known to exist.
      return true;
    }
    // A lone raw property puts its base64 on a line of its own after a comma. Unlike the array
    // case it goes on to the block test below, so children are still written.
    if (n == 1 && node.Prop(0).Type() == PropertyType::Raw) {
      out_ += " ,\n";
      Indent(depth + 1);
      out_ += '"';
      AppendBase64(node.Prop(0).String());
      out_ += '"';
    } else {
      for (uint32_t i = 0; i < n; ++i) {
        out_ += i ? ", " : " ";
        WriteValue(node, node.Prop(i));
      }
    }
    // A node without properties needs the braces too, otherwise nothing would follow its colon.
    if (node.FirstChild() || n == 0 || isObject) {
      out_ += " {\n";
      // Only the top-level Objects node passes the flag on; a deeper node of that name does not.
      const bool objects = depth == 0 && node.Name() == "Objects";
      for (const Node* c = node.FirstChild(); c; c = c->NextSibling())
        if (!WriteNode(*c, depth + 1, objects)) return false;
      Indent(depth);
      out_ += "}\n";
    } else {
      out_ += '\n';
    }
    return true;
  }

  // Names are bare words ended by ':'.
  static bool IsAsciiName(std::string_view name) {
    // An empty name would leave a bare colon, and the characters below would end or split the word
    // when read back.
    if (name.empty()) return false;
    for (char c : name)
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ':' || c == ',' || c == '{' || c == '}' ||
          c == '"' || c == ';' || c == '\0')
        return false;
    return true;
  }

  void AppendInt(int64_t v) {
    // The longest int64_t, the minimum value, takes 20 characters with its sign.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
  }
  // Shortest text that reads back to the same value; `forceFloat` adds ".0" to integral values
  // so that the reader types them as floating point.
  template <typename T>
  void AppendFloat(T v, bool forceFloat) {
    // T has to stay the stored type: 0.1f prints as "0.1", but widened to double it would print as
    // 0.10000000149011612.
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
    if (forceFloat && !HasFloatForm(buf, r.ptr)) out_ += ".0";
  }

  void WriteValue(const Node& node, const Property& p) {
    switch (p.Type()) {
      case PropertyType::Int16:
      case PropertyType::Int32:
      case PropertyType::Int64:
        AppendInt(p.Int());
        return;
      case PropertyType::Bool: {
        // A value that is a letter code is written as that bare letter, 84 as T for example, while
        // 0 and 1 come out as digits.
        const int64_t c = p.Int();
        if (std::isalpha(static_cast<int>(c)))
          out_ += static_cast<char>(c);
        else
          AppendInt(c);
        return;
      }
      case PropertyType::Float:
        // Narrowed back to float so that AppendFloat finds the shortest text for a float, not for
        // a double.
        AppendFloat(static_cast<float>(p.Double()), true);
        return;
      case PropertyType::Double:
        AppendFloat(p.Double(), true);
        return;
      case PropertyType::String:
        AppendString(p.String());
        return;
      case PropertyType::Raw:
        out_ += '"';
        AppendBase64(p.String());
        out_ += '"';
        return;
      default:
        // An array among other values has no ASCII block form; its elements go inline.
        WriteArrayElements(node, p);
        return;
    }
  }

  // Writes comma-separated elements without spaces or brackets, and nothing for an empty array.
  // The node is passed only for its name, which selects the bit form below.
  void WriteArrayElements(const Node& node, const Property& a) {
    const uint32_t n = a.Count();
    // From version 7200 on, the floats of this node are written as the integers that share their
    // bits: 1.0f is 0x3F800000, so it appears as 1065353216.
    const bool floatBits =
        a.Type() == PropertyType::FloatArray && node.Name() == "KeyAttrDataFloat" && options_.version >= 7200;
    for (uint32_t i = 0; i < n; ++i) {
      if (i) out_ += ',';
      switch (a.Type()) {
        case PropertyType::FloatArray:
          if (floatBits) {
            int32_t bits;
            std::memcpy(&bits, &a.Floats()[i], 4);
            AppendInt(bits);
          } else {
            // Only the first element is forced into float form, which is enough to mark the array
            // and keeps the rest short: 1, 2, 3 becomes "1.0,2,3".
            AppendFloat(a.Floats()[i], i == 0);
          }
          break;
        case PropertyType::DoubleArray:
          AppendFloat(a.Doubles()[i], i == 0);
          break;
        default:
          AppendInt(a.ArrayInt(i));
          break;
      }
    }
  }

  void AppendString(std::string_view s) {
    out_ += '"';
    // The length 2 is required, since a view built from the bare literal would stop at the leading
    // null and be empty. The parts then swap places: "Cube", null, 1, "Model" becomes
    // "Model::Cube".
    const size_t sep = s.find(std::string_view("\0\x01", 2));
    if (sep != std::string_view::npos) {
      AppendEscaped(s.substr(sep + 2));
      out_ += "::";
      AppendEscaped(s.substr(0, sep));
    } else {
      AppendEscaped(s);
    }
    out_ += '"';
  }

  // Quotes would end the string early and line breaks would split it, so these three characters
  // become entities; other bytes pass through unchanged.
  void AppendEscaped(std::string_view s) {
    for (char c : s) {
      if (c == '"')
        out_ += "&quot;";
      else if (c == '\n')
        out_ += "&lf;";
      else if (c == '\r')
        out_ += "&cr;";
      else
        out_ += c;
    }
  }

  void AppendBase64(std::string_view s) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Read as unsigned bytes, because a negative char would sign-extend and spill into the other
    // bits of the group.
    const auto* d = reinterpret_cast<const uint8_t*>(s.data());
    size_t i = 0;
    for (; i + 3 <= s.size(); i += 3) {
      // Three bytes form a 24-bit group that is cut into four 6-bit digits: "Man" becomes "TWFu".
      // The top digit needs no mask, as v stays below 2^24.
      const uint32_t v = (uint32_t(d[i]) << 16) | (uint32_t(d[i + 1]) << 8) | d[i + 2];
      const char q[4] = {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
      out_.append(q, 4);
    }
    // One or two leftover bytes are padded to four characters: "M" gives "TQ==" and "Ma" gives
    // "TWE=".
    if (i < s.size()) {
      uint32_t v = uint32_t(d[i]) << 16;
      if (i + 1 < s.size()) v |= uint32_t(d[i + 1]) << 8;
      out_ += kDigits[v >> 18];
      out_ += kDigits[(v >> 12) & 63];
      out_ += i + 1 < s.size() ? kDigits[(v >> 6) & 63] : '=';
      out_ += '=';
    }
  }

  // Both references belong to the caller and must outlive the writer.
  std::string& out_;
  const WriteOptions& options_;
  WriteStatus status_;
};

}  // namespace

// Appends to `out` without clearing it, and a failed run leaves partial text there, so the
// returned status decides whether it can be used.
WriteStatus WriteAscii(const Document& doc, std::string& out, const WriteOptions& options) {
  return AsciiWriter(out, options).Run(doc);
}

}  // namespace fbxfile::internal
