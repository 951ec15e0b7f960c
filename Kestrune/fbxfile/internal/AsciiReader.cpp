// ASCII FBX reader (7.x text files). The text carries no binary type codes, so values get their
// types from the number form and from the places that fix them: P records by their type name,
// object IDs and connection ends as Int64, known arrays by their node name. Object names written as
// "Class::Name" are turned into the binary form "Name\0\1Class", so that a tree read from either
// format looks the same.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "Kestrune/fbxfile/Node.h"
#include "Kestrune/fbxfile/internal/Arena.h"
#include "Kestrune/fbxfile/internal/AsciiRules.h"
#include "Kestrune/fbxfile/internal/Readers.h"

namespace fbxfile::internal {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsNameChar(char c) {
  return !IsSpace(c) && c != ':' && c != ',' && c != '{' && c != '}' && c != '"' && c != ';' && c != '\0';
}
// Takes every letter, so that 1e5, 1.#INF and bare words each come out as one token; ParseNumber
// decides afterwards whether the token is a number.
bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
         c == '+' || c == '#';
}

// A scalar number token: integer or floating point.
struct Number {
  // Selects the member that holds the value: `d` when true, `i` when false.
  bool isFloat = false;
  int64_t i = 0;
  double d = 0.0;
};

// Parses a number token ([begin, end)), including the "1.#INF"-style specials of some writers.
bool ParseNumber(const char* b, const char* e, Number& out) {
  if (b == e) return false;
  const char* s = b;
  // std::from_chars accepts a leading minus but no plus.
  if (*s == '+') ++s;
  bool floatForm = false;
  // Any of these characters sends the token to the floating-point parser; n and i are there for
  // nan and inf. A word such as "Name" goes that way too and is refused there.
  for (const char* c = s; c < e; ++c)
    if (*c == '.' || *c == 'e' || *c == 'E' || *c == '#' || *c == 'n' || *c == 'N' || *c == 'i' ||
        *c == 'I') {
      floatForm = true;
      break;
    }
  if (!floatForm) {
    auto r = std::from_chars(s, e, out.i);
    if (r.ec == std::errc() && r.ptr == e) {
      out.isFloat = false;
      return true;
    }
    // An integer too large for 64 bits is not an error: it falls through and is read as a double,
    // so 9223372036854775808 becomes about 9.22e18.
    if (r.ec != std::errc::result_out_of_range || r.ptr != e) return false;
  }
  out.isFloat = true;
  // Only the start of the text after '#' counts, so "1.#INF00" is infinity as well, and "-1.#INF"
  // is minus infinity. The IND and NAN forms give a quiet NaN without regard to sign.
  if (const char* hash = static_cast<const char*>(std::memchr(s, '#', size_t(e - s)))) {
    const bool negative = *s == '-';
    std::string_view tail(hash + 1, size_t(e - hash - 1));
    if (tail.rfind("INF", 0) == 0 || tail.rfind("inf", 0) == 0)
      out.d = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    else if (tail.rfind("IND", 0) == 0 || tail.rfind("QNAN", 0) == 0 || tail.rfind("SNAN", 0) == 0 ||
             tail.rfind("NAN", 0) == 0)
      out.d = std::numeric_limits<double>::quiet_NaN();
    else
      return false;
    return true;
  }
  auto r = std::from_chars(s, e, out.d);
  // The whole token must be used up, otherwise a number followed by other letters would pass as
  // its leading part.
  if (r.ptr != e) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: keep the sign, like strtod.
    const bool negative = *s == '-';
    // std::from_chars leaves out.d unchanged on a range error, so the result is made here. A
    // negative exponent marks underflow: 1e-999 becomes 0 and -1e999 minus infinity.
    bool tiny = false;
    for (const char* c = s; c < e; ++c)
      if ((*c == 'e' || *c == 'E') && c + 1 < e && c[1] == '-') tiny = true;
    out.d = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) out.d = -out.d;
    return true;
  }
  return r.ec == std::errc();
}

// Gives -1 for '=' and white space too; DecodeBase64 tells those apart from bad characters.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes one base64 fragment with its own padding; appends to `out`. False on bad characters.
bool DecodeBase64(std::string_view in, std::string& out) {
  // Only the low `bits` bits of acc are still pending; older ones are shifted out at the top. For
  // "TQ==", T = 19 and Q = 16 give 19 * 64 + 16 = 1232 with 12 bits; 1232 >> 4 = 77 is the byte
  // 'M', and the 4 bits left over are dropped.
  uint32_t acc = 0;
  int bits = 0;
  size_t i = 0;
  for (; i < in.size() && in[i] != '='; ++i) {
    const int v = Base64Value(in[i]);
    if (v < 0) {
      if (IsSpace(in[i])) continue;
      return false;
    }
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // After the first '=' only padding and white space may follow, so two padded pieces run together
  // in one fragment are refused.
  for (; i < in.size(); ++i)
    if (in[i] != '=' && !IsSpace(in[i])) return false;
  return true;
}

// Recursive-descent parser that goes through the text once. ParseList reads the nodes of one brace
// level and calls ParseValues for each node's values, then itself for the node's block. The parse
// methods return false as soon as something is wrong, with the reason already in status_, and
// callers just pass the false on. String bytes and array elements are put into the document's
// arena, so the properties do not point into the input text.
class AsciiReader {
 public:
  AsciiReader(const uint8_t* data, size_t size, Document& doc, const ReadOptions& options)
      : begin_(reinterpret_cast<const char*>(data)),
        p_(begin_),
        end_(begin_ + size),
        doc_(doc),
        arena_(doc.Arena()),
        options_(options) {}

  ReadStatus Run() {
    if (begin_ == end_) return Fail(begin_, "file is empty");
    // Skip a UTF-8 byte order mark.
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    // Has to come after the byte order mark is skipped, since the line must begin with ';', and
    // before ParseList, since ParseArray looks at version_.
    version_ = VersionFromFirstLine();
    const bool hasHeaderLine = version_ != 0;
    doc_.SetSourceFormat(FileFormat::Ascii);
    if (!ParseList(&doc_.Root(), nullptr, 0, false)) return status_;
    // Without a version in the first line, the one in the header node is used. It is known only
    // now, so the arrays were parsed with version_ at 0.
    if (!version_) {
      if (Node* h = doc_.Find("FBXHeaderExtension"))
        if (Node* v = h->FindChild("FBXVersion"))
          if (v->PropertyCount() && v->Prop(0).IsInteger())
            version_ = static_cast<uint32_t>(v->Prop(0).Int());
    }
    doc_.SetVersion(version_ ? version_ : 7400);
    // A file of nothing but its header line is an empty document; other text without a node is
    // not an FBX file.
    if (doc_.Root().ChildCount() == 0 && !hasHeaderLine) return Fail(begin_, "no FBX node found");
    return status_;
  }

 private:
  ReadStatus Fail(const char* at, const std::string& what) {
    // The first failure is kept; later calls change nothing. Counting newlines up to `at` costs
    // time only when a read fails.
    if (status_.ok) {
      status_.ok = false;
      status_.byteOffset = uint64_t(at - begin_);
      status_.line = 1 + static_cast<uint32_t>(std::count(begin_, at, '\n'));
      status_.message = what + " at line " + std::to_string(status_.line);
    }
    return status_;
  }
  // Lets a bool parse method record the error and return false in one statement.
  bool Failed(const char* at, const std::string& what) {
    Fail(at, what);
    return false;
  }

  // "; FBX 7.4.0 project file" gives 7400; 0 when the first line says nothing.
  uint32_t VersionFromFirstLine() const {
    const char* eol = static_cast<const char*>(std::memchr(p_, '\n', size_t(end_ - p_)));
    std::string_view line(p_, size_t((eol ? eol : end_) - p_));
    const size_t at = line.find("FBX ");
    if (line.empty() || line[0] != ';' || at == std::string_view::npos) return 0;
    unsigned parts[3] = {0, 0, 0};
    size_t i = at + 4;
    for (int k = 0; k < 3 && i < line.size(); ++k) {
      if (line[i] < '0' || line[i] > '9') break;
      // The limit of 1000 stops a part after at most four digits, so a long run of digits cannot
      // overflow it.
      while (i < line.size() && line[i] >= '0' && line[i] <= '9' && parts[k] < 1000)
        parts[k] = parts[k] * 10 + unsigned(line[i++] - '0');
      if (i < line.size() && line[i] == '.') ++i;
    }
    // 7.4.0 gives 7 * 1000 + 4 * 100 + 0 * 10 = 7400. Parts that are absent count as 0, and a
    // result outside 1000 to 99999 is treated as no version.
    const uint32_t v = parts[0] * 1000 + parts[1] * 100 + parts[2] * 10;
    return v >= 1000 && v < 100000 ? v : 0;
  }

  // With `newlines` false it stops at the end of the line, which is what ends a value list. A
  // comment is skipped up to its newline but not past it, so a list followed by a comment still
  // ends there. Strings are consumed whole by ParseString, so a ';' inside quotes never gets here.
  void SkipSpace(bool newlines) {
    while (p_ < end_) {
      const char c = *p_;
      if (c == ' ' || c == '\t' || c == '\r' || (newlines && c == '\n')) {
        ++p_;
      } else if (c == ';') {
        const char* eol = static_cast<const char*>(std::memchr(p_, '\n', size_t(end_ - p_)));
        p_ = eol ? eol : end_;
      } else {
        break;
      }
    }
  }

  // Adds nodes to `parent` until the '}' of its block, or until the end of the text at the top
  // level, where inBraces is false. `grandParent` is handed along only for the type rules, which
  // need to know where a node sits.
  bool ParseList(Node* parent, const Node* grandParent, uint32_t depth, bool inBraces) {
    while (true) {
      SkipSpace(true);
      if (p_ == end_) {
        if (inBraces)
          return Failed(p_, "file ends before the '}' closing '" + std::string(parent->Name()) + "'");
        return true;
      }
      if (*p_ == '}') {
        if (!inBraces) return Failed(p_, "'}' without a matching '{'");
        ++p_;
        return true;
      }
      // The colon must follow the name directly; "Name :" is refused.
      const char* nameStart = p_;
      while (p_ < end_ && IsNameChar(*p_)) ++p_;
      if (p_ == nameStart || p_ == end_ || *p_ != ':')
        return Failed(nameStart, "expected a node name followed by ':'");
      const std::string_view name(nameStart, size_t(p_ - nameStart));
      ++p_;
      // Tested before the node is added. Each brace level is one more recursive call, so this
      // limit also bounds the use of the call stack. Top-level nodes have depth 0: a limit of 2
      // allows depths 0 and 1.
      if (depth >= options_.maxDepth)
        return Failed(nameStart,
                      "nodes are nested deeper than " + std::to_string(options_.maxDepth) + " levels");
      Node* node = parent->AddChild(name);
      if (!ParseValues(node, parent, grandParent, depth)) return false;
      // Newlines are skipped here because the '{' may stand on a line of its own.
      SkipSpace(true);
      if (p_ < end_ && *p_ == '{') {
        ++p_;
        if (!ParseList(node, parent, depth + 1, true)) return false;
      }
    }
  }

  // One list per depth, reused from node to node to save allocations. The reference is good only
  // until a deeper call resizes scratch_; ParseValues is done with its list before ParseList
  // descends.
  std::vector<Property>& Scratch(uint32_t depth) {
    if (scratch_.size() <= depth) scratch_.resize(depth + 1);
    scratch_[depth].clear();
    return scratch_[depth];
  }

  // Reads values up to the first one that no comma follows. Numbers are first kept in their widest
  // form, Int64 or Double; ApplyTypeRules settles the types when the list is complete, because a
  // rule may look at the other values.
  bool ParseValues(Node* node, const Node* parent, const Node* grandParent, uint32_t depth) {
    std::vector<Property>& props = Scratch(depth);
    SkipSpace(false);
    bool leadingEmpty = false;
    // A comma ahead of the first value marks embedded data: MergeBase64 later joins all the
    // strings into one raw property.
    if (p_ < end_ && *p_ == ',') {
      leadingEmpty = true;
      ++p_;
      SkipSpace(true);
    } else if (p_ == end_ || *p_ == '\n' || *p_ == '{' || *p_ == '}') {
      node->ResetProperties(0);
      return true;
    }
    while (true) {
      if (p_ == end_) return Failed(p_, "file ends inside the values of '" + std::string(node->Name()) + "'");
      const char c = *p_;
      if (c == '"') {
        if (!ParseString(props)) return false;
      } else if (c == '*') {
        if (!ParseArray(node, props)) return false;
      } else if (IsNumberChar(c)) {
        const char* s = p_;
        while (p_ < end_ && IsNumberChar(*p_)) ++p_;
        Number n;
        // The order matters: a lone digit must be taken as a number before the one-character case
        // makes it a Bool holding the raw byte. Longer words that are not numbers become strings.
        if (ParseNumber(s, p_, n)) {
          props.push_back(n.isFloat ? Property::MakeDouble(n.d) : Property::MakeInt64(n.i));
        } else if (p_ - s == 1) {
          props.push_back(Property::MakeBool(static_cast<uint8_t>(*s)));  // bare letter such as T or Y
        } else {
          const char* copy = arena_.Copy(std::string_view(s, size_t(p_ - s)));
          props.push_back(Property::MakeView(PropertyType::String, copy, uint32_t(p_ - s)));
        }
      } else {
        return Failed(p_, "unexpected character in the values of '" + std::string(node->Name()) + "'");
      }
      SkipSpace(false);
      if (p_ < end_ && *p_ == ',') {
        ++p_;
        // A comma promises another value, so the list may go on in the next line; without a comma
        // the newline ends it.
        SkipSpace(true);
        continue;
      }
      break;
    }
    if (leadingEmpty && !MergeBase64(node, props)) return false;
    ApplyTypeRules(node->Name(), parent, grandParent, props);
    // The scratch list will be reused, so the values move into the node's own storage. Property is
    // trivially copyable, which makes the byte copy valid.
    Property* out = node->ResetProperties(static_cast<uint32_t>(props.size()));
    if (!props.empty()) std::memcpy(static_cast<void*>(out), props.data(), props.size() * sizeof(Property));
    return true;
  }

  bool ParseString(std::vector<Property>& props) {
    // There is no backslash escape: the next quote character ends the string, and a quote within
    // the text is written as &quot;. Newlines inside the quotes are accepted.
    const char* s = ++p_;
    const char* q = static_cast<const char*>(std::memchr(s, '"', size_t(end_ - s)));
    if (!q) return Failed(s - 1, "string is not closed");
    p_ = q + 1;
    std::string_view raw(s, size_t(q - s));
    if (raw.find('&') == std::string_view::npos) {
      props.push_back(Property::MakeView(PropertyType::String, arena_.Copy(raw), uint32_t(raw.size())));
      return true;
    }
    decoded_.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '&') {
        std::string_view rest = raw.substr(i);
        if (rest.rfind("&quot;", 0) == 0) {
          decoded_ += '"';
          // The loop's own ++i adds one more: 5 + 1 passes the six characters of &quot;, and 3 + 1
          // the four of &cr; or &lf;.
          i += 5;
          continue;
        }
        if (rest.rfind("&cr;", 0) == 0) {
          decoded_ += '\r';
          i += 3;
          continue;
        }
        if (rest.rfind("&lf;", 0) == 0) {
          decoded_ += '\n';
          i += 3;
          continue;
        }
      }
      // An '&' that begins none of the three sequences is kept as it stands.
      decoded_ += raw[i];
    }
    props.push_back(
        Property::MakeView(PropertyType::String, arena_.Copy(decoded_), uint32_t(decoded_.size())));
    return true;
  }

  // "Content: , "base64", "base64"": one raw property made of the decoded fragments.
  bool MergeBase64(Node* node, std::vector<Property>& props) {
    // The buffer is shared with ParseString, which has already copied its text to the arena, so
    // clearing it here harms none of the strings in `props`. Each fragment is decoded separately,
    // as each may carry its own padding.
    decoded_.clear();
    for (const Property& p : props) {
      if (p.Type() != PropertyType::String)
        return Failed(p_, "'" + std::string(node->Name()) + "' mixes base64 data with other values");
      if (!DecodeBase64(p.String(), decoded_))
        return Failed(p_, "'" + std::string(node->Name()) + "' holds invalid base64 data");
    }
    if (decoded_.size() > std::numeric_limits<uint32_t>::max())
      return Failed(p_, "embedded data of '" + std::string(node->Name()) + "' is too large");
    props.clear();
    props.push_back(Property::MakeView(PropertyType::Raw, arena_.Copy(decoded_), uint32_t(decoded_.size())));
    return true;
  }

  // "*N { a: v,v,... }". The element type comes from the node name, else from the number forms.
  bool ParseArray(Node* node, std::vector<Property>& props) {
    const char* star = p_++;
    const char* s = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    // Read as 64 bits so that a length beyond the 32-bit count of a property is noticed. The
    // length is also held against the remaining text before any memory is requested: with 100
    // characters left, at most 100 / 2 + 1 = 51 elements are believed.
    uint64_t count = 0;
    if (std::from_chars(s, p_, count).ec != std::errc() || count > std::numeric_limits<uint32_t>::max())
      return Failed(star, "bad array length");
    // Every element takes at least one character and a separator.
    if (count > uint64_t(end_ - p_) / 2 + 1)
      return Failed(star,
                    "array of " + std::to_string(count) + " elements is longer than the rest of the file");
    SkipSpace(true);
    if (p_ == end_ || *p_ != '{') return Failed(p_, "expected '{' after the array length");
    ++p_;
    SkipSpace(true);
    // The key's name is not compared with "a"; any name is accepted.
    const char* keyStart = p_;
    while (p_ < end_ && IsNameChar(*p_)) ++p_;
    if (p_ == keyStart || p_ == end_ || *p_ != ':')
      return Failed(keyStart, "expected 'a:' inside the array block");
    ++p_;
    const char* body = p_;
    const char* close = static_cast<const char*>(std::memchr(body, '}', size_t(end_ - body)));
    if (!close) return Failed(star, "array block is not closed");

    PropertyType type;
    const bool known = ArrayTypeForName(node->Name(), type);
    // The element size must be known before storage is allocated, so the body is scanned ahead.
    // One value in floating-point form makes the whole array double: "1,2.5,3" is stored as 1.0,
    // 2.5, 3.0.
    if (!known) {
      bool isFloat = false;
      for (const char* c = body; c < close && !isFloat; ++c)
        isFloat = *c == '.' || *c == 'e' || *c == 'E' || *c == '#' || *c == 'n' || *c == 'i' || *c == 'N' ||
                  *c == 'I';
      type = isFloat ? PropertyType::DoubleArray : PropertyType::Int64Array;
    }
    // In this array whole numbers are the bit patterns of floats, not their values. A version
    // still unknown at this point counts as a new one.
    const bool floatBits = node->Name() == "KeyAttrDataFloat" && (version_ == 0 || version_ >= 7200);
    void* storage = arena_.Allocate(size_t(count) * ArrayElementSize(type), 64);
    uint64_t n = 0;
    while (true) {
      // Separators are read leniently: white space may replace a comma, and one comma may stand
      // before the '}'.
      SkipSpace(true);
      if (p_ < end_ && *p_ == '}') break;
      if (p_ == end_) return Failed(star, "array block is not closed");
      const char* t = p_;
      while (p_ < end_ && IsNumberChar(*p_)) ++p_;
      Number v;
      // An empty token, as between two commas in a row, fails here; this also guarantees that
      // every turn of the loop moves forward.
      if (t == p_ || !ParseNumber(t, p_, v))
        return Failed(t, "bad number in array '" + std::string(node->Name()) + "'");
      // Must come before Store, which writes without checking the index against the storage.
      if (n >= count)
        return Failed(t, "array '" + std::string(node->Name()) + "' has more than the " +
                             std::to_string(count) + " elements it declares");
      if (!Store(type, storage, n, v, floatBits))
        return Failed(t, "value does not fit array '" + std::string(node->Name()) + "'");
      ++n;
      SkipSpace(true);
      if (p_ < end_ && *p_ == ',') ++p_;
    }
    ++p_;  // '}'
    // Too few elements are an error as well, since arena memory is uninitialised and the rest of
    // the array would hold arbitrary values.
    if (n != count)
      return Failed(star, "array '" + std::string(node->Name()) + "' declares " + std::to_string(count) +
                              " elements but has " + std::to_string(n));
    if (!known && type == PropertyType::Int64Array) {
      // Inferred integers: 32-bit when every value fits, like the arrays of binary files.
      const int64_t* v = static_cast<const int64_t*>(storage);
      // A single value outside the 32-bit range keeps the whole array at 64 bits. An empty array
      // of unknown name fits and becomes an Int32Array. The wide copy is not given back; it stays
      // in the arena.
      bool fits = true;
      for (uint64_t k = 0; k < count && fits; ++k)
        fits = v[k] >= std::numeric_limits<int32_t>::min() && v[k] <= std::numeric_limits<int32_t>::max();
      if (fits) {
        int32_t* narrow = static_cast<int32_t*>(arena_.Allocate(size_t(count) * 4, 64));
        for (uint64_t k = 0; k < count; ++k) narrow[k] = static_cast<int32_t>(v[k]);
        storage = narrow;
        type = PropertyType::Int32Array;
      }
    }
    props.push_back(Property::MakeView(type, storage, static_cast<uint32_t>(count)));
    return true;
  }

  // Writes element k, which the caller has checked against the count, in the array's type. False
  // means that the type cannot take the value, and nothing is written.
  static bool Store(PropertyType type, void* storage, uint64_t k, const Number& v, bool floatBits) {
    switch (type) {
      case PropertyType::DoubleArray:
        static_cast<double*>(storage)[k] = v.isFloat ? v.d : static_cast<double>(v.i);
        return true;
      case PropertyType::FloatArray: {
        float f;
        // The pattern may be written signed or unsigned: -1082130432 and 3212836864 both give the
        // bits 0xBF800000, which is -1.0f. A value in floating-point form is stored by value even
        // in such an array.
        if (floatBits && !v.isFloat) {
          if (v.i < std::numeric_limits<int32_t>::min() ||
              v.i > int64_t(std::numeric_limits<uint32_t>::max()))
            return false;
          const uint32_t bits = static_cast<uint32_t>(v.i);
          std::memcpy(&f, &bits, 4);
        } else {
          f = static_cast<float>(v.isFloat ? v.d : static_cast<double>(v.i));
        }
        static_cast<float*>(storage)[k] = f;
        return true;
      }
      case PropertyType::Int64Array:
        // Integer arrays never round: even "1.0" is refused.
        if (v.isFloat) return false;
        static_cast<int64_t*>(storage)[k] = v.i;
        return true;
      case PropertyType::Int32Array:
        if (v.isFloat || v.i < std::numeric_limits<int32_t>::min() ||
            v.i > std::numeric_limits<int32_t>::max())
          return false;
        static_cast<int32_t*>(storage)[k] = static_cast<int32_t>(v.i);
        return true;
      case PropertyType::BoolArray:
      case PropertyType::ByteArray:
        // Covers signed and unsigned spellings of a byte; -1 and 255 both store 0xFF.
        if (v.isFloat || v.i < -128 || v.i > 255) return false;
        static_cast<uint8_t*>(storage)[k] = static_cast<uint8_t>(v.i);
        return true;
      default:
        return false;
    }
  }

  void ApplyTypeRules(std::string_view name, const Node* parent, const Node* grandParent,
                      std::vector<Property>& props) {
    const std::string_view parentName = parent ? parent->Name() : std::string_view();
    // Comparing with the root makes sure that only the top-level Objects node counts, not a node
    // of that name further down.
    const bool objectsChild = parentName == "Objects" && grandParent == &doc_.Root();
    ScalarRule rule = ScalarRuleFor(name, parentName, objectsChild);
    for (uint32_t i = 0; i < props.size(); ++i) {
      Property& p = props[i];
      if (p.Type() == PropertyType::String && NameInClassForm(name, parentName, objectsChild, i)) {
        p = ToBinaryName(p.String());
        continue;
      }
      // Strings, arrays and bare letters already have their final type.
      if (p.Type() != PropertyType::Int64 && p.Type() != PropertyType::Double) continue;
      // Earlier entries of `props` have been converted by now, so a rule that looks back sees
      // their final types.
      PropertyType want = rule.Type(i, props);
      if (want == PropertyType::Int64) {
        if (p.Type() == PropertyType::Int64) continue;  // a float where an integer belongs stays as it is
      } else if (want == PropertyType::Double) {
        if (p.Type() == PropertyType::Int64) p = Property::MakeDouble(static_cast<double>(p.Int()));
      } else if (p.Type() == PropertyType::Int64 && p.Int() >= std::numeric_limits<int32_t>::min() &&
                 p.Int() <= std::numeric_limits<int32_t>::max()) {
        // Any other wanted type narrows an integer that fits: 7 becomes an Int32, while 3000000000
        // stays Int64. Doubles are left alone.
        p = Property::MakeInt32(static_cast<int32_t>(p.Int()));
      }
    }
  }

  Property ToBinaryName(std::string_view s) {
    // The split is at the first "::", so "Model::a::b" has the name "a::b". "Model::Cube" becomes
    // "Cube", a NUL, a byte 1 and "Model": 11 bytes, as before, because both separators take two.
    // Without "::" the text already lies in the arena and is viewed again without a copy.
    const size_t sep = s.find("::");
    if (sep == std::string_view::npos)
      return Property::MakeView(PropertyType::String, s.data(), uint32_t(s.size()));
    std::string b;
    b.reserve(s.size());
    b.append(s.substr(sep + 2));
    b.push_back('\0');
    b.push_back('\x01');
    b.append(s.substr(0, sep));
    return Property::MakeView(PropertyType::String, arena_.Copy(b), uint32_t(b.size()));
  }

  const char* begin_;
  // The next unread character; it stays between begin_ and end_, and the text need not end in a
  // NUL, so each read through it is preceded by a test against end_.
  const char* p_;
  const char* end_;
  Document& doc_;
  Arena& arena_;
  const ReadOptions& options_;
  ReadStatus status_;
  // 0 while no version is known.
  uint32_t version_ = 0;
  std::vector<std::vector<Property>> scratch_;
  // Work buffer of ParseString and MergeBase64; both copy the result to the arena before they
  // return.
  std::string decoded_;
};

}  // namespace

ReadStatus ReadAscii(const uint8_t* data, size_t size, Document& doc, const ReadOptions& options) {
  return AsciiReader(data, size, doc, options).Run();
}

}  // namespace fbxfile::internal
