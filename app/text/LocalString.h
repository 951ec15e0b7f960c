#pragma once

#include <QString>

#include <cstdint>

// A numeric interface text identifier, resolved to its English text when the text is shown.
// Identifier 0 is the empty text and also means "no text" wherever a text is optional; valid
// identifiers run from 0 to CLocalStringManager::TextCount - 1.
class CLocalString {
 public:
  constexpr CLocalString(uint32_t id = 0) : _id(id) {}  // NOLINT: identifiers convert implicitly

  constexpr uint32_t GetId() const { return _id; }

  // The English text of the identifier (a shared copy); the empty text for an identifier beyond
  // the table.
  operator QString() const;

  friend constexpr bool operator==(CLocalString a, CLocalString b) { return a._id == b._id; }
  friend constexpr bool operator!=(CLocalString a, CLocalString b) { return a._id != b._id; }

 private:
  uint32_t _id;
};
