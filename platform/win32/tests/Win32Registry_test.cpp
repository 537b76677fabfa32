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
      "[HKEY_LOCAL_MACHINE\\x]\n\"a\"=qword:01\n", // unknown kind of value
      "[HKEY_LOCAL_MACHINE\\x]\n\"a\"=hex:1g\n",   // no hexadecimal byte
      "[HKEY_LOCAL_MACHINE\\x]\n\"a\"=hex(2:01\n", // no closing parenthesis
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

// Keys created and values set are written back, in the form regedit
// exports, and read back the same; without a fixture nothing is written.
TEST_F(RegistryTest, CreateAndSet) {
  Fixture("REGEDIT4\r\n; a comment\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n\"s\"=\"one\"\r\n");
  HKEY k;
  DWORD how = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\a", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &k, &how),
            ERROR_SUCCESS);
  EXPECT_EQ(how, REG_OPENED_EXISTING_KEY);
  const char text[] = "C:\\x;%SystemRoot%";
  ASSERT_EQ(RegSetValueExA(k, "Path", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  const BYTE dword[] = {0x0a, 0x01, 0, 0};
  ASSERT_EQ(RegSetValueExA(k, "n", 0, REG_DWORD, dword, 4), ERROR_SUCCESS);
  RegCloseKey(k);
  HKEY sub;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &how),
            ERROR_SUCCESS);
  EXPECT_EQ(how, REG_CREATED_NEW_KEY);
  ASSERT_EQ(RegSetValueExA(sub, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("q\"\\"), 4), ERROR_SUCCESS);
  RegCloseKey(sub);
  std::ifstream in(file_, std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written,
            "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n\"s\"=\"one\"\r\n"
            "\"Path\"=hex(2):43,3a,5c,78,3b,25,53,79,73,74,65,6d,52,6f,6f,74,25,00\r\n\"n\"=dword:0000010a\r\n"
            "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B]\r\n@=\"q\\\"\\\\\"\r\n");
  // Read back, a value continued over lines as exports wrap them included.
  Fixture(written + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\C]\r\n\"w\"=hex(2):41,\\\r\n  42,00\r\n");
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\A", 0, KEY_READ, &k), ERROR_SUCCESS);
  char buf[64];
  DWORD size = sizeof buf, type = 0;
  ASSERT_EQ(RegQueryValueExA(k, "PATH", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_STREQ(buf, text);
  RegCloseKey(k);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\C", 0, KEY_READ, &k), ERROR_SUCCESS);
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueExA(k, "w", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "AB");
  RegCloseKey(k);

  SetEnvironmentVariableA("NC_REGISTRY", nullptr);
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &how),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
}

}  // namespace
