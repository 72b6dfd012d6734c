#include "phonelink/AdbKeyTexts.h"
#include "phonelink/AdbKeys.h"
#include "phonelink/AdbSession.h"

#include "platform/kernel/filesys.h"
#include "platform/kernel/KernelHooks.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

uint32_t Le32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The ADB key record read back from its text, by the format: words of 64, n0inv, n, rr, e.
struct AdbRecord {
  uint32_t m_nWords = 0, m_nN0Inv = 0, m_nE = 0;
  BIGNUM* m_pN = nullptr;
  BIGNUM* m_pRr = nullptr;
};
bool ParseAdbText(const std::string& text, AdbRecord* rec) {
  size_t blank = text.find(' ');
  if (blank == std::string::npos) return false;
  std::string b64 = text.substr(0, blank);
  std::vector<unsigned char> raw(b64.size());
  int n = EVP_DecodeBlock(raw.data(), reinterpret_cast<const unsigned char*>(b64.data()),
                          static_cast<int>(b64.size()));
  if (n < 524) return false;
  raw.resize(524);  // the decoder counts the '=' padding as zero bytes
  rec->m_nWords = Le32(raw, 0);
  rec->m_nN0Inv = Le32(raw, 4);
  rec->m_pN = BN_lebin2bn(raw.data() + 8, 256, nullptr);
  rec->m_pRr = BN_lebin2bn(raw.data() + 264, 256, nullptr);
  rec->m_nE = Le32(raw, 520);
  return true;
}

class AdbKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Root = fs::temp_directory_path() / ("adbkeys-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_Root);
    fs::create_directories(m_Root / "prog");
    wce::SetRootDir(m_Root.string());
    ResetLinkStateForTests();
  }
  void TearDown() override {
    ResetLinkStateForTests();
    fs::remove_all(m_Root);
  }
  fs::path m_Root;
};

TEST_F(AdbKeysTest, FirstStartWritesBothFilesOwnerOnly) {
  EXPECT_EQ(LoadKeys("\\prog\\"), 2);
  for (int i = 0; i < 2; ++i) {
    fs::path p = m_Root / "prog" / ("userkey" + std::to_string(i));
    EXPECT_EQ(Slurp(p), g_szAdbPrivateKeyText[i]);
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << p;
  }
  EXPECT_EQ(std::string(g_szAdbPrivateKeyText[0]).rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  EXPECT_EQ(std::string(g_szAdbPrivateKeyText[1]).rfind("-----BEGIN RSA PRIVATE KEY-----", 0), 0u);
}

TEST_F(AdbKeysTest, ExistingFilesAreKeptByteForByte) {
  const std::string junk = "not a key\n";
  std::ofstream(m_Root / "prog" / "userkey0", std::ios::binary) << junk;
  EXPECT_EQ(LoadKeys("\\prog\\"), 1) << "the unreadable file is skipped";
  EXPECT_EQ(Slurp(m_Root / "prog" / "userkey0"), junk);
  std::string key1 = Slurp(m_Root / "prog" / "userkey1");
  FreeKeys();
  EXPECT_EQ(LoadKeys("\\prog\\"), 2 - 1);
  EXPECT_EQ(Slurp(m_Root / "prog" / "userkey1"), key1);
}

TEST_F(AdbKeysTest, FileThatCannotBeMadeCostsOnlyItsKey) {
  // A dangling link stands where key file 0 belongs: it cannot be created nor read.
  fs::create_symlink(m_Root / "nowhere" / "x", m_Root / "prog" / "userkey0");
  EXPECT_EQ(LoadKeys("\\prog\\"), 1);
  EXPECT_EQ(KeyCount(), 1);
}

TEST_F(AdbKeysTest, CursorWalksTheListThenClears) {
  ASSERT_EQ(LoadKeys("\\prog\\"), 2);
  AdbKeyNode* first = NextKey(nullptr);
  ASSERT_NE(first, nullptr);
  AdbKeyNode* second = NextKey(first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(NextKey(second), nullptr);
  FreeKeys();
  EXPECT_EQ(NextKey(nullptr), nullptr);
}

TEST_F(AdbKeysTest, SignaturesVerifyWithTheOfferedPublicKeys) {
  ASSERT_EQ(LoadKeys("\\prog\\"), 2);
  uint8_t token[20];
  for (int i = 0; i < 20; ++i) token[i] = static_cast<uint8_t>(i * 13 + 1);
  AdbKeyNode* node = nullptr;
  for (int i = 0; i < 2; ++i) {
    node = NextKey(node);
    uint8_t sig[512];
    uint32_t len = SignToken(node, token, sizeof(token), sig);
    ASSERT_EQ(len, 256u);

    char text[1024];
    uint32_t n = GetPublicKeyText(text, sizeof(text));
    ASSERT_EQ(n, std::strlen(text) + 1) << "the count includes the zero";
    AdbRecord rec;
    ASSERT_TRUE(ParseAdbText(text, &rec));
    EXPECT_EQ(rec.m_nWords, 64u);
    EXPECT_EQ(rec.m_nE, 65537u);
    // n0inv * n[0] = -1 mod 2^32; n[0] by masking, as a BN_ULONG holds 32 bits on the head unit.
    BIGNUM* n0 = BN_dup(rec.m_pN);
    ASSERT_EQ(BN_mask_bits(n0, 32), 1);
    EXPECT_EQ(static_cast<uint32_t>(rec.m_nN0Inv * static_cast<uint32_t>(BN_get_word(n0))), 0xFFFFFFFFu);
    BN_free(n0);
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* r2 = BN_new();
    BN_set_bit(r2, 4096);
    BN_mod(r2, r2, rec.m_pN, ctx);
    EXPECT_EQ(BN_cmp(r2, rec.m_pRr), 0) << "rr = 2^4096 mod n";
    RSA* pub = RSA_new();
    BIGNUM* e = BN_new();
    BN_set_word(e, rec.m_nE);
    RSA_set0_key(pub, rec.m_pN, e, nullptr);
    EXPECT_EQ(RSA_verify(NID_sha1, token, sizeof(token), sig, len, pub), 1) << "key " << i;
    RSA_free(pub);
    BN_free(r2);
    BN_free(rec.m_pRr);
    BN_CTX_free(ctx);
  }
}

TEST_F(AdbKeysTest, PublicTextsAlternate) {
  char a[1024], b[1024], c[1024];
  GetPublicKeyText(a, sizeof(a));
  GetPublicKeyText(b, sizeof(b));
  GetPublicKeyText(c, sizeof(c));
  EXPECT_STREQ(a, g_szAdbPublicKeyText[0]);
  EXPECT_STREQ(b, g_szAdbPublicKeyText[1]);
  EXPECT_STREQ(c, g_szAdbPublicKeyText[0]);
  EXPECT_STRNE(a, b);
}

}  // namespace
