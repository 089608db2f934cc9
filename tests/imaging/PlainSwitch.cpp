// The test programs' own switch: RGBCURVES_PLAIN=1 runs every test on the plain kernels, by
// forcing the library's plain path before the first test. (The library reads no environment.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "imaging/ImageConversion.h"

namespace {

class PlainPathFromEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    const char *plain = std::getenv("RGBCURVES_PLAIN");
    if (plain != nullptr && std::strcmp(plain, "1") == 0)
      IR_TestForcePlainPath(1);
  }
};

const auto *const registered = ::testing::AddGlobalTestEnvironment(new PlainPathFromEnvironment);

} // namespace
