/*
 * Turns short texts into AES-128 cipher bytes and back, and converts bytes to and from hexadecimal
 * text. The constructor derives the key once; Crypt and Decrypt only read it, each building its
 * own CBC object, so any object made from the same key text can decipher the result. Key text and
 * both FormatFromHex overloads go through one pair reader and so treat odd lengths and foreign
 * characters alike.
 */
#include "app/services/Crypto.h"

#include <QSettings>

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <cstring>

namespace {

// The key text of the credentials file when no setting overrides it (each character is one
// above the hexadecimal digit it stands for).
const char* const kDefaultKeyText = "4g:d23bc88f15e7269bb3d:1cf24g8e5";

std::string Utf8UpToZero(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), strnlen(bytes.constData(), size_t(bytes.size())));
}

// A character that is no hexadecimal digit counts as 0; it neither ends the read nor reports an
// error.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Reads pairs of hexadecimal digits from the start; a final odd character is read on its own.
template <class Sink>
void ReadHexPairs(const std::string& text, Sink&& sink) {
  // "abc" gives 0xab and then 0x0c: a last lone digit becomes the low half of its byte.
  for (size_t i = 0; i < text.size(); i += 2) {
    if (i + 1 < text.size())
      sink(static_cast<unsigned char>(HexValue(text[i]) * 16 + HexValue(text[i + 1])));
    else
      sink(static_cast<unsigned char>(HexValue(text[i])));
  }
}

const CryptoPP::byte kZeroIv[CryptoPP::AES::BLOCKSIZE] = {};

}  // namespace

CCrypto::CCrypto(const QString& keyText) {
  std::string shifted = Utf8UpToZero(keyText);
  for (char& c : shifted) c = static_cast<char>(c - KeyShift);
  size_t k = 0;
  ReadHexPairs(shifted, [&](unsigned char b) {
    if (k < sizeof _key) _key[k++] = b;
  });
}

bool CCrypto::Crypt(const QString& text, unsigned char* buffer, unsigned capacity) const {
  const std::string plain = Utf8UpToZero(text);
  // The padding adds 1 to 16 bytes, so 16 text bytes give 32 cipher bytes and need a capacity of
  // 33.
  if (CipherLength(unsigned(plain.size())) + 1 > capacity) {
    if (capacity > 0) buffer[0] = 0;
    return false;
  }
  std::string cipher;
  CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption(_key, sizeof _key, kZeroIv);
  // With `true` the source pumps the whole text through inside its constructor, so `cipher` is
  // complete afterwards. The source owns the filter and the filter its sink, while `encryption` is
  // only referenced and must outlive them.
  CryptoPP::StringSource source(
      plain, true,
      new CryptoPP::StreamTransformationFilter(encryption, new CryptoPP::StringSink(cipher),
                                               CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
  std::memcpy(buffer, cipher.data(), cipher.size());
  buffer[cipher.size()] = 0;
  return true;
}

bool CCrypto::Decrypt(const unsigned char* cipher, int length, QString& text) const {
  if (length <= 0 || !cipher) return false;
  std::string plain;
  // Bad lengths and bad padding surface as exceptions here; `text` is assigned only after this
  // block, so a failure leaves it alone.
  try {
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption(_key, sizeof _key, kZeroIv);
    CryptoPP::StringSource source(
        cipher, size_t(length), true,
        new CryptoPP::StreamTransformationFilter(decryption, new CryptoPP::StringSink(plain),
                                                 CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
  } catch (const CryptoPP::Exception&) {
    return false;
  }
  text = QString::fromUtf8(plain.c_str());  // up to the first zero byte
  return true;
}

void CCrypto::FormatToHex(const unsigned char* data, char* out, unsigned length) {
  static const char digits[] = "0123456789abcdef";
  for (unsigned i = 0; i < length; ++i) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 15];
  }
  out[2 * length] = 0;
}

void CCrypto::FormatFromHex(const std::string& text, unsigned char* out, int& count) {
  count = 0;
  ReadHexPairs(text, [&](unsigned char b) { out[count++] = b; });
}

void CCrypto::FormatFromHex(const std::string& text, std::string& out) {
  // Appends: whatever `out` already holds stays in front.
  ReadHexPairs(text, [&](unsigned char b) { out.push_back(static_cast<char>(b)); });
}

QString CCryptoPomelia::StoredKeyText() {
  QSettings settings;
  return settings.value("Security/CredentialKeyText", QString::fromLatin1(kDefaultKeyText)).toString();
}
