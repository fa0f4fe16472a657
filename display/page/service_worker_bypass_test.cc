#include "display/page/service_worker_bypass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/recovery/recording_fault_log_testing.h"

namespace pelto {
namespace {

const std::string kRefused =
    "service workers kan inte förbigås (WebView2 error: 0x80004005 Unspecified error "
    "(Network.enable)) - en service worker som en sida har registrerat kan svara i stället för "
    "kassans server";

Result<Done> refused() {
  return Failure{"WebView2 error: 0x80004005 Unspecified error (Network.enable)"};
}

TEST(ServiceWorkerBypassReports, ARefusalIsToldOnceForEachWebView) {
  struct Case {
    const char* name;
    std::vector<Result<Done>> outcomes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"set every time", {Done{}, Done{}}, {}},
      // Set again after each renderer the web view replaced, refused each time: one line.
      {"refused again and again", {refused(), refused(), refused()}, {kRefused}},
      {"refused once of several", {Done{}, refused(), Done{}}, {kRefused}},
  };
  for (const Case& c : cases) {
    RecordingLog log;
    ServiceWorkerBypassReports reports(log);
    reports.web_view_created();
    for (const Result<Done>& outcome : c.outcomes) reports.finished(outcome);
    EXPECT_EQ(log.lines, c.lines) << c.name;
  }
}

TEST(ServiceWorkerBypassReports, ANewWebViewTellsItsRefusalAgain) {
  RecordingLog log;
  ServiceWorkerBypassReports reports(log);
  reports.web_view_created();
  reports.finished(refused());
  reports.web_view_created();
  reports.finished(Done{});
  reports.finished(refused());
  reports.finished(refused());
  EXPECT_EQ(log.lines, (std::vector<std::string>{kRefused, kRefused}));
}

}  // namespace
}  // namespace pelto
