#include "ulra/framework.h"

int main() {
  ulra::install_framework_hooks();
  return 0;
}
