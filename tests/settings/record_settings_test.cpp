#include "settings/record_settings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zt {
namespace {

TEST(RecordSettings, AUrlWithAPasswordMakesTheSettingsFilePrivate) {
  const struct {
    const char* url;
    bool password;
  } cases[] = {
      {"postgresql://zt:secret@line-db/records", true},
      {"postgresql://line-db/records?user=zt&password=secret", true},
      {"postgresql://zt@line-db:5432/records", false},
      {"postgresql://line-db/records?sslmode=require", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UrlHoldsPassword(c.url), c.password) << c.url;
    test::TempDir dir;
    const std::string path = dir.File("tool_set.ini");
    ASSERT_TRUE(test::WriteFileBytes(path, std::string("[RECORDS]\r\nRECORDS_URL=") + c.url + "\r\n"));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(ReadRecordSettings(path).url, c.url);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.password ? 0600u : 0644u) << c.url;
  }
}

}  // namespace
}  // namespace zt
