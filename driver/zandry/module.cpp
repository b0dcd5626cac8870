#include "driver/test_driver.h"

namespace driver {

// "Press any key" starts in column 27 on both lines.
const BuildTexts build_texts{
    rt::String("Zandry (protected mode)   Press any key to start..."),
    rt::String("Running                   Press any key to stop and read results..."),
};

const rt::ModuleDescriptor main_module{
    {'Z', 'A', 'N', 'D', 'R', 'Y', ' ', ' '}, 0x1086, zero_module_variables, test_main};

}  // namespace driver
