/*
 * Checks the text cipher by round trips, by its lengths and, where the openssl program is
 * installed, against that program's AES-128-CBC output. Encipher is the common path: it sizes a
 * buffer, calls Crypt, checks the closing zero byte and returns the cipher bytes alone. Other
 * tests cover refused input, buffer limits, hex conversion and the default key text.
 */
#include "app/services/Crypto.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <vector>

namespace {

// Key bytes 3f9c12ab77e04d6158aa2c90be13f7d4, each digit written one character higher.
const QString kKeyText = "4g:d23bc88f15e7269bb3d:1cf24g8e5";
// The same key as kKeyText in the plain form openssl takes, so the two have to change together. In
// the shifted text ':' stands for 9, since it follows '9' in ASCII.
const char* const kKeyHex = "3f9c12ab77e04d6158aa2c90be13f7d4";

std::vector<unsigned char> Encipher(const CCrypto& crypto, const QString& text) {
  // The length counts UTF-8 bytes, not characters, plus one for the closing zero. The 0xEE filling
  // makes that zero visible as something Crypt wrote.
  std::vector<unsigned char> buffer(CCrypto::CipherLength(unsigned(text.toUtf8().size())) + 1, 0xEE);
  EXPECT_TRUE(crypto.Crypt(text, buffer.data(), unsigned(buffer.size())));
  EXPECT_EQ(buffer.back(), 0) << "the cipher bytes are followed by one zero byte";
  buffer.pop_back();
  return buffer;
}

QByteArray OpenSslEncipher(const QByteArray& plain) {
  QProcess openssl;
  openssl.start("openssl", {"enc", "-aes-128-cbc", "-K", kKeyHex, "-iv", QString(32, '0')});
  if (!openssl.waitForStarted()) return {};
  openssl.write(plain);
  // openssl writes its last, padded block at end of input; with the channel left open it would
  // keep waiting for more.
  openssl.closeWriteChannel();
  openssl.waitForFinished();
  return openssl.readAllStandardOutput();
}

TEST(Crypto, RoundTripAndLengthsAgreeWithOpenSsl) {
  const CCrypto crypto(kKeyText);
  const bool haveOpenSsl = !QStandardPaths::findExecutable("openssl").isEmpty();
  // Lengths on both sides of a block boundary. Padding adds 1 to 16 bytes, so 15 gives 16, 16
  // gives 32, 17 gives 32 and 500 gives 512.
  for (int n : {0, 15, 16, 17, 500}) {
    SCOPED_TRACE(n);
    QString text;
    for (int i = 0; i < n; ++i) text += QChar('a' + i % 26);
    const std::vector<unsigned char> cipher = Encipher(crypto, text);
    EXPECT_EQ(cipher.size(), size_t(16 * (n / 16 + 1)));
    QString back = "unchanged";
    ASSERT_TRUE(crypto.Decrypt(cipher.data(), int(cipher.size()), back));
    EXPECT_EQ(back, text);
    // Without openssl the test still checks lengths and round trips.
    if (haveOpenSsl) {
      const QByteArray expected = OpenSslEncipher(text.toUtf8());
      EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(cipher.data()), int(cipher.size())), expected);
    }
  }
  // The vector is fixed: the same text gives the same bytes.
  EXPECT_EQ(Encipher(crypto, "secret"), Encipher(crypto, "secret"));
  // Text outside ASCII goes through as UTF-8.
  const QString accents = QString::fromUtf8(u8"mot de passe \u00e9\U0001F511");
  const std::vector<unsigned char> cipher = Encipher(crypto, accents);
  QString back;
  ASSERT_TRUE(crypto.Decrypt(cipher.data(), int(cipher.size()), back));
  EXPECT_EQ(back, accents);
}

TEST(Crypto, BadCipherIsRefusedAndLeavesTextAlone) {
  const CCrypto crypto(kKeyText);
  // A wrong key is noticed by the padding, which another key could satisfy by chance, so a changed
  // key or text here may alter the result.
  const CCrypto otherKey("11111111111111111111111111111111");
  const std::vector<unsigned char> cipher = Encipher(crypto, "password");
  QString text = "unchanged";
  EXPECT_FALSE(crypto.Decrypt(cipher.data(), 15, text));
  EXPECT_FALSE(crypto.Decrypt(cipher.data(), 0, text));
  EXPECT_FALSE(crypto.Decrypt(cipher.data(), -16, text));
  EXPECT_FALSE(otherKey.Decrypt(cipher.data(), int(cipher.size()), text));  // padding does not check
  EXPECT_EQ(text, "unchanged");
}

TEST(Crypto, TextStopsAtItsFirstZeroCharacter) {
  const CCrypto crypto(kKeyText);
  QString withZero = "abc";
  withZero += QChar(0);
  withZero += "def";
  // Encipher sizes its buffer by the whole text; 7 and 3 bytes both need one 16-byte block, so the
  // two results have the same length.
  const std::vector<unsigned char> cipher = Encipher(crypto, withZero);
  EXPECT_EQ(cipher, Encipher(crypto, "abc"));
}

TEST(Crypto, TooSmallBufferIsNotOverrun) {
  const CCrypto crypto(kKeyText);
  // Eight guard bytes lie behind the 129 that Crypt is told about.
  std::vector<unsigned char> buffer(129 + 8, 0xEE);
  // 127 bytes fit a 129-byte buffer (128 cipher bytes and the zero); 128 bytes do not.
  EXPECT_TRUE(crypto.Crypt(QString(127, 'x'), buffer.data(), 129));
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  // 128 bytes pad to 144, and the zero makes 145. A refusal writes one zero at the start, which
  // leaves an empty C string.
  EXPECT_FALSE(crypto.Crypt(QString(128, 'x'), buffer.data(), 129));
  EXPECT_EQ(buffer[0], 0);
  for (size_t i = 1; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
}

TEST(Crypto, HexConversions) {
  const unsigned char bytes[] = {0x00, 0xAB};
  // Two bytes give four digits and the terminating zero.
  char hex[5];
  CCrypto::FormatToHex(bytes, hex, 2);
  EXPECT_STREQ(hex, "00ab");
  unsigned char back[2];
  int count = -1;
  CCrypto::FormatFromHex("00AB", back, count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(back[1], 0xAB);
  std::string out;
  CCrypto::FormatFromHex("4142", out);
  EXPECT_EQ(out, "AB");
}

TEST(Crypto, KeyTextComesFromSettingWithBuiltInDefault) {
  // The keys are compared through what they encipher, so the default text has to stand for the
  // same key bytes as kKeyText.
  const CCrypto fromDefault(CCryptoPomelia::StoredKeyText());
  const CCrypto fromKnown(kKeyText);
  EXPECT_EQ(Encipher(fromDefault, "x"), Encipher(fromKnown, "x"));
}

}  // namespace
