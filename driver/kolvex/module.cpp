#include "driver/test_driver.h"

namespace driver {

// "Press any key" starts in column 24 on both lines.
const BuildTexts build_texts{
    rt::String("Kolvex (real mode)     Press any key to start..."),
    rt::String("Running                Press any key to stop and read results..."),
};

const rt::ModuleDescriptor main_module{
    {'K', 'O', 'L', 'V', 'E', 'X', ' ', ' '}, 0x1084, zero_module_variables, test_main};

}  // namespace driver
