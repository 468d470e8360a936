// The kept screen-sharing permission: only a portal's UUID is kept or sent,
// it is written whole and readable by the user alone, and a bad or used-up
// one is gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "backends/x11/sources/screencast_token.h"

namespace {

const char* const Uuid = "0e6d1c3a-7a1b-4f7e-9c2d-5b8e0f4a1d22";

// A state folder of its own for each test, through XDG_STATE_HOME.
class Token : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char Template[] = "/tmp/tavelo-token-XXXXXX";
    ASSERT_TRUE(mkdtemp(Template));
    FState = Template;
    const char* Old = std::getenv("XDG_STATE_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    FOld = Old ? Old : "";
    // Tells an unset variable from one set to an empty string; FOld is empty for both.
    FHadOld = Old != nullptr;
    setenv("XDG_STATE_HOME", FState.c_str(), 1);
  }
  void TearDown() override {
    // Runs while XDG_STATE_HOME still names the test's folder. The token goes first, then the
    // folders from the inside out, because rmdir removes only empty ones.
    screencast::DeleteToken();
    rmdir((FState + "/tavelo").c_str());
    rmdir(FState.c_str());
    if (FHadOld)
      setenv("XDG_STATE_HOME", FOld.c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
  }
  std::string File() const { return FState + "/tavelo/restore-token"; }
  void Write(const std::string& Text) {
    screencast::TokenPath(true);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // a test reads it.
    std::ofstream(File()) << Text << '\n';
  }
  bool Exists() const { return access(File().c_str(), F_OK) == 0; }

  std::string FState, FOld;
  bool FHadOld = false;
};

TEST(TokenFormat, OnlyUuidsCount) {
  EXPECT_TRUE(screencast::IsUuid(Uuid));
  EXPECT_TRUE(screencast::IsUuid("0E6D1C3A-7A1B-4F7E-9C2D-5B8E0F4A1D22"));
  EXPECT_FALSE(screencast::IsUuid("not-a-known-token"));
  EXPECT_FALSE(screencast::IsUuid(""));
  EXPECT_FALSE(screencast::IsUuid("0e6d1c3a-7a1b-4f7e-9c2d-5b8e0f4a1d2"));   // one short
  EXPECT_FALSE(screencast::IsUuid("0e6d1c3a-7a1b-4f7e-9c2d-5b8e0f4a1d22\n"));
  // Still 36 characters, with a 0 in place of the first dash, so a length check alone would let it
  // through.
  EXPECT_FALSE(screencast::IsUuid("0e6d1c3a07a1b-4f7e-9c2d-5b8e0f4a1d22"));  // no dash
  EXPECT_FALSE(screencast::IsUuid("0e6d1c3a-7a1b-4f7e-9c2d-5b8e0f4a1dzz"));
}

TEST_F(Token, SavedWholeAndReadableByTheUserAlone) {
  screencast::SaveToken(Uuid);
  EXPECT_EQ(screencast::ReadToken(), Uuid);
  struct stat St{};
  ASSERT_EQ(stat(File().c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  struct stat Dir{};
  ASSERT_EQ(stat((FState + "/tavelo").c_str(), &Dir), 0);
  EXPECT_EQ(Dir.st_mode & 0777, 0700u);
}

TEST_F(Token, NewTokenReplacesTheOldOneAndLeavesNoTemporaryFile) {
  screencast::SaveToken(Uuid);
  screencast::SaveToken("11111111-2222-3333-4444-555555555555");
  EXPECT_EQ(screencast::ReadToken(), "11111111-2222-3333-4444-555555555555");
  EXPECT_EQ(rmdir((FState + "/tavelo").c_str()), -1) << "the folder holds the token";
  screencast::DeleteToken();
  // rmdir succeeds only on an empty folder, so a leftover temporary file would fail this.
  EXPECT_EQ(rmdir((FState + "/tavelo").c_str()), 0) << "and nothing else";
}

TEST_F(Token, AnythingButAUuidInTheFileIsDeletedUnread) {
  Write("not-a-known-token");
  EXPECT_EQ(screencast::ReadToken(), "");
  EXPECT_FALSE(Exists());
}

TEST_F(Token, ASessionWithoutANewTokenUsesTheOldOneUp) {
  screencast::SaveToken(Uuid);
  screencast::SaveToken("");
  // Checked before ReadToken, which deletes a malformed file itself and would hide one left behind
  // by SaveToken.
  EXPECT_FALSE(Exists());
  EXPECT_EQ(screencast::ReadToken(), "");
}

}  // namespace
