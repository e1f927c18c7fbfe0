// The kinds whose editors are not built yet: no row, no refresh.
#include "ulra/gl/ui/tolvi/auto_parameter_handler.h"
namespace ulra::tolvi::auto_parameter_handler {
#define PENDING(V, K) void V::visit(K&) {}
#define PENDING_ALL(V) \
  PENDING(V, auto_parameter_media_selection_popup) PENDING(V, auto_parameter_color_interpolation) \
  PENDING(V, auto_parameter_condition) PENDING(V, auto_parameter_float3_interpolation) \
  PENDING(V, auto_parameter_float_interpolation) PENDING(V, auto_parameter_color_picker) \
  PENDING(V, auto_parameter_time) PENDING(V, auto_parameter_text) PENDING(V, auto_parameter_bool) \
  PENDING(V, auto_parameter_button)
PENDING_ALL(auto_parameter_fill_tolvi_visitor)
PENDING_ALL(auto_parameter_update_tolvi_visitor)
}
