// The UI event reader on arbitrary text: both layouts, the key-modifier
// element, nested undo and redo events. None may crash, hang or nest without
// bound, however malformed or cut the text is; a record read back is written
// and read again to the same text.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "ulra/gl/ui/tolvi/event.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  for (int i = 0; i < 4 && in; ++i) {  // a stream of records, as cue files hold them
    ulra::tolvi::event e;
    in >> e;
    std::ostringstream once;
    once << e;
    std::istringstream again_in(once.str());
    ulra::tolvi::event again;
    again_in >> again;
    std::ostringstream twice;
    twice << again;
    if (once.str() != twice.str()) __builtin_trap();
  }
  std::istringstream kms_in(text);
  ulra::tolvi::key_modifiers_state state;
  ulra::tolvi::read_kms(kms_in, state);
  return 0;
}
