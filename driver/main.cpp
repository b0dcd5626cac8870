// The process entry of either program: the run time's start-up, which then runs the test driver.
#include "driver/test_driver.h"

int main() { rt::program_start(driver::main_module); }
