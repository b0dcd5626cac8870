#pragma once
// ZANDRY's keyboard set-up beyond the port's keyboard_setup, run at their own places in its
// start-up: keyboard_setup_type before console_init (it asks nothing of a detached process),
// keyboard_setup_break just before the driver is entered.

namespace rt::port {

// The keyboard type, asked of the keyboard device; keyboard_setup hands the answer on.
void keyboard_setup_type();
// Ctrl-Break ignored.
void keyboard_setup_break();

}  // namespace rt::port
