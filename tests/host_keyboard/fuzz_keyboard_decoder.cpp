// libFuzzer entry point: the decoder's invariants over arbitrary terminal input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "decoder_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = host::check_decoder({data, size});
  if (!failure.empty()) {
    std::fprintf(stderr, "keyboard decoder: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
