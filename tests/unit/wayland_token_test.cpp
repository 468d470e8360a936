// The kept screen-sharing permission: any opaque token within bounds is kept
// and sent, written whole and readable by the user alone; an unusable one in
// the file is gone, an answer without one deletes nothing, and a token that
// cannot be written is said in one clear line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "backends/headless/headless.h"
#include "backends/x11/sources/screencast_token.h"

namespace {

// Exercises saving, reading and deleting the token against real files in a temporary state folder.
// A table-driven test checks the bounds alone, with no file involved, while the fixture tests go
// through the save and read calls and then inspect the file, its modes or the reports. The code
// under test finds its folder through the process environment, so that is the state these tests
// share, and each one must leave it as it was found.
const char* const Uuid = "0e6d1c3a-7a1b-4f7e-9c2d-5b8e0f4a1d22";

// A state folder of its own for each test, through XDG_STATE_HOME.
class Token : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char Template[] = "/tmp/tavelo-token-XXXXXX";
    ASSERT_TRUE(mkdtemp(Template));
    FState = Template;
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    // FHadOld keeps an unset variable apart from one set to nothing.
    const char* Old = std::getenv("XDG_STATE_HOME");
    FOld = Old ? Old : "";
    FHadOld = Old != nullptr;
    setenv("XDG_STATE_HOME", FState.c_str(), 1);
  }
  void TearDown() override {
    // Must run while XDG_STATE_HOME still names the temporary folder, or it would act on the
    // user's own token. The folders then go from the inside out, since rmdir removes only empty
    // ones.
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
    // Called for its effect on the folder, as the path it returns is dropped: an ofstream creates
    // a file but no missing directory. The temporary stream closes at the end of its statement, so
    // the text is on disk when Write returns.
    screencast::TokenPath(true);
    std::ofstream(File()) << Text << '\n';
  }
  bool Exists() const { return access(File().c_str(), F_OK) == 0; }

  std::string FState, FOld;
  bool FHadOld = false;
};

struct TFormCase {
  const char* Name;
  std::string Token;
  bool Usable;
};

// The two rows built from MostTokenLength pin the limit as inclusive: that length passes, one more
// fails. The literal with \x01 is split because d, e and f are hex digits and would otherwise join
// the escape.
const TFormCase FormCases[] = {
    {"uuid", Uuid, true},
    {"uuid_upper_case", "0E6D1C3A-7A1B-4F7E-9C2D-5B8E0F4A1D22", true},
    {"other_opaque_form", "kde:screencast/3f9a;outputs=0x0,1920x0", true},
    {"base64_like", "AAECAwQFBgcICQoLDA0ODw+/=", true},
    {"longest", std::string(screencast::MostTokenLength, 'a'), true},
    {"empty", "", false},
    {"oversized", std::string(screencast::MostTokenLength + 1, 'a'), false},
    {"with_a_newline", std::string(Uuid) + "\n", false},
    {"two_lines", "abc\ndef", false},
    {"with_a_space", "abc def", false},
    {"with_a_control_character", "abc\x01" "def", false},
    {"not_ascii", "caf\xc3\xa9", false},
};

class TokenForm : public testing::TestWithParam<TFormCase> {};

TEST_P(TokenForm, KeptWithinSaneBounds) { EXPECT_EQ(screencast::IsUsableToken(GetParam().Token), GetParam().Usable); }

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, TokenForm, testing::ValuesIn(FormCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(Token, SavedWholeAndReadableByTheUserAlone) {
  screencast::SaveToken(Uuid);
  EXPECT_EQ(screencast::ReadToken(), Uuid);
  struct stat St{};
  ASSERT_EQ(stat(File().c_str(), &St), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  struct stat Dir{};
  ASSERT_EQ(stat((FState + "/tavelo").c_str(), &Dir), 0);
  EXPECT_EQ(Dir.st_mode & 0777, 0700u);
}

TEST_F(Token, NewTokenReplacesTheOldOneAndLeavesNoTemporaryFile) {
  screencast::SaveToken(Uuid);
  screencast::SaveToken("11111111-2222-3333-4444-555555555555");
  EXPECT_EQ(screencast::ReadToken(), "11111111-2222-3333-4444-555555555555");
  // rmdir doubles as a check of the contents: it fails while the token is there, and succeeds
  // after the deletion only if no other entry is left.
  EXPECT_EQ(rmdir((FState + "/tavelo").c_str()), -1) << "the folder holds the token";
  screencast::DeleteToken();
  EXPECT_EQ(rmdir((FState + "/tavelo").c_str()), 0) << "and nothing else";
}

TEST_F(Token, AnOpaqueTokenIsKeptAsItCame) {
  EXPECT_TRUE(screencast::SaveToken("kde:screencast/3f9a"));
  EXPECT_EQ(screencast::ReadToken(), "kde:screencast/3f9a");
}

TEST_F(Token, AnUnusableFileIsDeletedUnread) {
  // Each pass needs its own Write, since the read before it removed the file.
  for (const char* Text : {"two words", "first\nsecond"}) {
    Write(Text);
    EXPECT_EQ(screencast::ReadToken(), "") << Text;
    EXPECT_FALSE(Exists()) << Text;
  }
}

TEST_F(Token, AnAnswerWithoutATokenDeletesNothing) {
  screencast::SaveToken(Uuid);
  EXPECT_FALSE(screencast::SaveToken(""));
  EXPECT_FALSE(screencast::SaveToken(std::string(screencast::MostTokenLength + 1, 'a')));
  EXPECT_EQ(screencast::ReadToken(), Uuid);
}

// Where the token cannot be written, one line says why, naming what
// failed, and nothing else is touched.
TEST_F(Token, NoHomeFolderIsSaidClearly) {
  const char* Home = std::getenv("HOME");
  // A copy, because HOME is changed below and the fixture restores only XDG_STATE_HOME.
  std::string OldHome = Home ? Home : "";
  unsetenv("HOME");
  unsetenv("XDG_STATE_HOME");
  headless::Reset();
  EXPECT_FALSE(screencast::SaveToken(Uuid));
  std::vector<std::string> Reports = headless::Reports();

  // Restored before the assertions: a failing ASSERT returns at once and would leave later tests
  // without HOME.
  if (Home) setenv("HOME", OldHome.c_str(), 1);
  setenv("XDG_STATE_HOME", FState.c_str(), 1);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0], "tavelo: could not keep the screen-sharing permission: there is no home folder ($HOME and "
                        "$XDG_STATE_HOME are not set); the dialog will ask again next time\n");
}

TEST_F(Token, AReadOnlyStateFolderIsSaidClearly) {
  // A folder this user may not write in: made read-only, or for root (whom
  // modes do not stop) one no one may make folders in.
  std::string State = FState + "/read-only";
  std::string Expected;
  if (geteuid() == 0) {
    State = "/sys";
    // Ends at the open parenthesis, so any system reason matches for root.
    Expected = "could not make the folder /sys/tavelo (";
  } else {
    // Mode 0500 lets the owner list and enter the folder but create nothing in it.
    ASSERT_EQ(mkdir(State.c_str(), 0500), 0);
    Expected = "could not make the folder " + State + "/tavelo (Permission denied)";
  }
  setenv("XDG_STATE_HOME", State.c_str(), 1);
  headless::Reset();
  EXPECT_FALSE(screencast::SaveToken(Uuid));
  std::vector<std::string> Reports = headless::Reports();

  setenv("XDG_STATE_HOME", FState.c_str(), 1);
  // Removed here because TearDown's rmdir of the parent fails while it holds a subfolder.
  if (State != "/sys") rmdir(State.c_str());
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find("tavelo: could not keep the screen-sharing permission: " + Expected), std::string::npos)
      << Reports[0];
  EXPECT_NE(Reports[0].find("the dialog will ask again next time"), std::string::npos) << Reports[0];
}

}  // namespace
