#pragma once
// Older spelling of the report capture (support/report_capture.h), kept for
// the tag-stream tests until they use `ulra::test::report_capture` directly.

#include <cstddef>
#include <vector>

#include "support/report_capture.h"

namespace ulra::testing {

using captured_report = ulra::test::captured_assert;

class report_capture : public ulra::test::report_capture {
 public:
  std::vector<captured_report> reports() const { return asserts(); }
  std::size_t size() const { return asserts().size(); }
};

}  // namespace ulra::testing
