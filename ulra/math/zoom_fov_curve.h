#pragma once
// Lens table of a tracked broadcast camera: field of view as a degree-4
// polynomial of the zoom value, fitted to the fields of view at minimum and
// maximum zoom and up to four calibration samples.
//
// The owning input module keeps these values as its parameters; a value the
// module has not created (yet) is an empty optional and stops the fit.

#include <array>
#include <functional>
#include <optional>

#include "ulra/math/vectorn.h"

namespace ulra::math {

class zoom_fov_curve {
 public:
  static constexpr int max_samples = 4;

  struct sample {
    float zoom_value = 0.0f;     // "Zoom Value"
    float field_of_view = 0.0f;  // "Field of View Y"
    bool visible = false;
  };

  // (shown flag, the sample parameters) after a visibility change.
  using notification = std::function<void(bool, const std::array<sample, max_samples>&)>;

  std::optional<float> fov_at_min_zoom = 10.0f;
  std::optional<float> fov_at_max_zoom = 80.0f;
  std::optional<int> sample_count = 0;  // "Zoom Sample Count", 0 to 4
  std::array<sample, max_samples> samples{};

  // Refits the coefficients; does nothing while the minimum, maximum or count
  // value is missing. Runs whenever a lens-table value changes.
  void fit();

  // Shows sample k when the count exceeds k, hides it otherwise, then calls
  // `notify` (true, samples).
  void update_sample_visibility(const notification& notify);

  // Sum of c_k x^k; fits first when there are no coefficients yet, 0 when
  // the fit produced none.
  double evaluate(double x);

  const vectorn& coefficients() const { return coefficients_; }

 private:
  vectorn coefficients_;  // c0..c4, empty until the first fit
};

}  // namespace ulra::math
