// The version the public header carries is the project's release.
#include <gtest/gtest.h>

#include <string>

#include "tidewren/sapi.h"

namespace {

TEST(InterfaceVersion, HeaderMacrosMatchTheProjectVersion) {
  EXPECT_EQ(SAPI_VERSION_MAJOR, TIDEWREN_PROJECT_VERSION_MAJOR);
  EXPECT_EQ(SAPI_VERSION_MINOR, TIDEWREN_PROJECT_VERSION_MINOR);
  EXPECT_EQ(SAPI_VERSION_PATCH, TIDEWREN_PROJECT_VERSION_PATCH);
  // Compares the characters, where EXPECT_EQ on two C strings would compare their addresses.
  EXPECT_STREQ(SAPI_VERSION, TIDEWREN_PROJECT_VERSION_TRIPLE);
}

TEST(InterfaceVersion, VersionTextIsTheThreeNumbers) {
  // std::to_string pads nothing, so numbers 1, 4 and 2 require the text "1.4.2"; a leading zero, a
  // suffix or a number changed without the text fails here.
  const std::string expected = std::to_string(SAPI_VERSION_MAJOR) + "." + std::to_string(SAPI_VERSION_MINOR) + "." +
                               std::to_string(SAPI_VERSION_PATCH);
  EXPECT_EQ(std::string(SAPI_VERSION), expected);
}

#if !(SAPI_VERSION_MAJOR >= 1)
#error "the version macros must be usable in #if"
#endif

}  // namespace
