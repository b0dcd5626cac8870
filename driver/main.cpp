// The process entry of either program: the port's start-up, which then runs the test driver.
#include "driver/test_driver.h"
#include "runtime/port.h"

int main() { rt::port::program_start(driver::main_module); }
