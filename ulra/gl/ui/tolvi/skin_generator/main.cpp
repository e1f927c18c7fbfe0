// Writes the default skin's pictures into the folder named by the only
// argument. The build runs it to make the skin folder shipped with the
// program.

#include <cstdio>

#include "ulra/gl/ui/tolvi/skin_generator.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tolvi_skin_generator <folder>\n");
    return 2;
  }
  const ulra::status_t written = ulra::tolvi::write_default_skin(argv[1]);
  if (!written.ok()) {
    std::fprintf(stderr, "%s\n", written.message.c_str());
    return 1;
  }
  return 0;
}
