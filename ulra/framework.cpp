#include "ulra/framework.h"

namespace ulra {

void install_framework_hooks() {}

}  // namespace ulra
