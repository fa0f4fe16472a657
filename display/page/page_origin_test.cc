#include "display/page/page_origin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelto {
namespace {

TEST(PageOrigin, SchemeHostAndPortAsTheBrowserCountsThem) {
  struct Case {
    const char* address;
    const char* origin;
  };
  const std::vector<Case> cases = {
      {"http://localhost:8080/customer?scale=1.5", "http://localhost:8080"},
      {"HTTP://LocalHost:8080", "http://localhost:8080"},
      {"http://kassa/", "http://kassa:80"},
      {"http://kassa:80/", "http://kassa:80"},
      {"http://kassa:0080/", "http://kassa:80"},
      {"https://kassa/x", "https://kassa:443"},
      {"http://user:secret@kassa:81/x", "http://kassa:81"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"http://[::1]/", "http://[::1]:80"},
      {"http://kassa#x", "http://kassa:80"},
      {"http://kassa:99999/", ""},
      {"http://kassa:8o/", ""},
      {"http:///customer", ""},
      {"http:kassa", ""},
      {"data:text/html,<p id=receipt>", ""},
      {"about:blank", ""},
      {"chrome-error://chromewebdata/", ""},
      {"file:///home/kassa/receipt.html", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(origin_of(c.address), c.origin) << c.address;
}

TEST(PageOrigin, OnlyTheSameOriginCountsAndNoOriginIsNeverTheSame) {
  EXPECT_TRUE(same_origin("http://localhost:8080/customer", "http://LOCALHOST:8080/other"));
  EXPECT_FALSE(same_origin("http://localhost:8080/customer", "http://localhost:8081/customer"));
  EXPECT_FALSE(same_origin("http://localhost:8080/", "https://localhost:8080/"));
  EXPECT_FALSE(same_origin("http://localhost:8080/", "http://127.0.0.1:8080/"));
  EXPECT_FALSE(same_origin("http://kassa.evil.example/", "http://kassa/"));
  EXPECT_FALSE(same_origin("data:text/html,", "data:text/html,"));
}

}  // namespace
}  // namespace pelto
