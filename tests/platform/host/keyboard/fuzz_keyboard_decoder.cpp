// libFuzzer entry point: the parser's invariants over arbitrary terminal input, then the whole
// decoder's over the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/platform/host/keyboard/decoder_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string failure = host::check_parser({data, size});
  if (failure.empty()) failure = host::check_decoder({data, size});
  if (!failure.empty()) {
    std::fprintf(stderr, "keyboard decoder: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
