// What the POSIX host's member files add: the permission bits they get.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "lha/testing/member_output_fixture.h"

namespace lha {
namespace {

class MemberOutputPosixTest : public testing::MemberOutputTest {};

TEST_P(MemberOutputPosixTest, TheFileGetsTheUsualPermissions) {
  std::string error;
  auto out = MemberOutput::create(work(), error);
  ASSERT_TRUE(out) << error;
  ASSERT_TRUE(out->write(testing::bytes_of("x"), error));
  platform::FilePlacer placer;
  ASSERT_EQ(out->commit(work() + "a.txt", 0, placer, error), platform::Placement::placed) << error;
  struct stat info;
  ASSERT_EQ(::stat((m_dir / "work/a.txt").c_str(), &info), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MemberOutputPosixTest,
                         ::testing::ValuesIn(testing::file_kinds()));

}  // namespace
}  // namespace lha
