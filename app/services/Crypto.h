#pragma once

#include <QString>

#include <string>

// Enciphers and deciphers short texts (stored credentials) with AES-128 in CBC mode, a zero
// initialisation vector and PKCS #7 padding. A text of n UTF-8 bytes gives 16 * (n / 16 + 1) cipher
// bytes. Every call builds its own cipher objects, so distinct objects may be used from different
// threads.
class CCrypto {
 public:
  // The key text holds 32 characters which, each lowered by KeyShift, are the hexadecimal digits
  // of the 16 key bytes. A text that yields fewer bytes leaves the remaining key bytes zero; extra
  // characters are ignored.
  explicit CCrypto(const QString& keyText);

  static constexpr int KeyShift = 1;
  // Number of cipher bytes for `plainBytes` bytes of UTF-8 text.
  static unsigned CipherLength(unsigned plainBytes) { return 16 * (plainBytes / 16 + 1); }

  // Enciphers `text` (its UTF-8 bytes up to the first zero character) and writes the cipher bytes
  // followed by one zero byte into `buffer`. Returns false, writing only an empty result (a zero
  // byte, when capacity allows), when the cipher and its zero byte do not fit in `capacity` bytes.
  bool Crypt(const QString& text, unsigned char* buffer, unsigned capacity) const;
  // Deciphers exactly `length` bytes. On success sets `text` (the UTF-8 plain text up to its first
  // zero byte) and returns true; on any cipher error (bad length, bad padding, negative length)
  // returns false and leaves `text` unchanged.
  bool Decrypt(const unsigned char* cipher, int length, QString& text) const;

  // Writes 2 * length lowercase hexadecimal digits and a terminating zero into `out`, which must
  // hold 2 * length + 1 characters.
  static void FormatToHex(const unsigned char* data, char* out, unsigned length);
  // Reads pairs of hexadecimal digits from the start of `text`; `count` receives the number of
  // bytes written to `out`, which must hold (text.size() + 1) / 2 bytes.
  static void FormatFromHex(const std::string& text, unsigned char* out, int& count);
  static void FormatFromHex(const std::string& text, std::string& out);

 private:
  unsigned char _key[16] = {};
};

// The cipher of the online services' credentials file, keyed from the key text they supply
// (see StoredKeyText).
class CCryptoPomelia {
 public:
  explicit CCryptoPomelia(const QString& keyText) : _crypto(keyText) {}

  // The key text of the credentials file: the setting "Security/CredentialKeyText" of the
  // application's settings when present, else the key every earlier version used.
  static QString StoredKeyText();

  CCrypto _crypto;
};
