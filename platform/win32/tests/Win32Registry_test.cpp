#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/Win32.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;
using namespace win32;

namespace {

// Every test writes its own fixture and names it in NC_REGISTRY.
class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override { file_ = dir_ / "registry.reg"; }
  void TearDown() override { SetEnvironmentVariableA("NC_REGISTRY", nullptr); }
  void Fixture(const std::string& text) {
    std::ofstream(file_, std::ios::binary) << text;
    SetEnvironmentVariableA("NC_REGISTRY", file_.c_str());
  }
  testsupport::TempDir dir_{"registry_test_"};
  fs::path file_;
};

const char kJava[] =
    "REGEDIT4\r\n"
    "; installed runtimes\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.3]\r\n"
    "\"JavaHome\"=\"C:\\\\Program Files\\\\JavaSoft\\\\JRE\\\\1.3\"\r\n"
    "\"Quoted\" = \"say \\\"hi\\\"\"\r\n"
    "\"Count\"=dword:0000010a\r\n"
    "@=\"default\"\r\n";

TEST_F(RegistryTest, EmptyWithoutFixture) {
  SetEnvironmentVariableA("NC_REGISTRY", nullptr);
  HKEY k;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &k), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(k, nullptr);
}

TEST_F(RegistryTest, OpenAndQuery) {
  Fixture(kJava);
  HKEY k;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\javasoft\\Java Runtime Environment\\1.3", 0, KEY_READ, &k),
            ERROR_SUCCESS);
  char buf[260];
  DWORD size = sizeof buf, type = 0;
  ASSERT_EQ(RegQueryValueExA(k, "javahome", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_STREQ(buf, "C:\\Program Files\\JavaSoft\\JRE\\1.3");
  EXPECT_EQ(size, std::strlen(buf) + 1);  // the NUL counts

  // Size only, then a buffer one byte short: more data, with the size needed.
  DWORD needed = 0;
  EXPECT_EQ(RegQueryValueExA(k, "JavaHome", nullptr, nullptr, nullptr, &needed), ERROR_SUCCESS);
  EXPECT_EQ(needed, size);
  DWORD shortSize = needed - 1;
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(RegQueryValueExA(k, "JavaHome", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &shortSize),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(shortSize, needed);

  size = sizeof buf;
  ASSERT_EQ(RegQueryValueExA(k, "Quoted", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "say \"hi\"");
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueExA(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "default");
  DWORD n = 0;
  size = sizeof n;
  ASSERT_EQ(RegQueryValueExA(k, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&n), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(n, 0x10Au);
  EXPECT_EQ(RegQueryValueExA(k, "Missing", nullptr, nullptr, nullptr, &size), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), static_cast<LONG>(ERROR_INVALID_HANDLE));
}

TEST_F(RegistryTest, AncestorsExistAndSubkeysOpenFromKeys) {
  Fixture(kJava);
  HKEY soft, java;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &soft), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(soft, "JavaSoft\\Java Runtime Environment\\1.3", 0, KEY_READ, &java), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(java, "JavaHome", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  HKEY none;
  EXPECT_EQ(RegOpenKeyExA(soft, "JavaSoft\\Java Development Kit\\1.3", 0, KEY_READ, &none),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_READ, &none), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(java);
  RegCloseKey(soft);
}

TEST_F(RegistryTest, BrokenFixtures) {
  const char* cases[] = {
      "\"JavaHome\"=\"x\"\n",                      // a value before any key
      "[SOFTWARE\\x]\n",                           // no root
      "[HKEY_LOCAL_MACHINE\\x]\n\"a\"=\"open\n",   // unterminated string
      "[HKEY_LOCAL_MACHINE\\x]\n\"a\"=hex:01\n",   // unknown kind of value
      "[HKEY_LOCAL_MACHINE\\x\n",                  // no closing bracket
  };
  for (const char* text : cases) {
    Fixture(text);
    HKEY k;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "x", 0, KEY_READ, &k), static_cast<LONG>(ERROR_BADDB)) << text;
  }
  SetEnvironmentVariableA("NC_REGISTRY", "/nonexistent/registry.reg");
  HKEY k;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "x", 0, KEY_READ, &k), static_cast<LONG>(ERROR_BADDB));
}

}  // namespace
