#pragma once
// The texts the programs show, as the tests expect them: what both builds print, and what differs
// between them (the banner, the running line and the module name of a fatal report).

#include <string>

namespace expected_texts {

// The report line starts with the label; each number then follows with its sign place.
inline const std::string report_label = "Counts,Seconds,Counts/Sec: ";
inline const std::string decision_prompt =
    "Press <Esc> to quit-any other key to restart (Counts,time reset to 0)";
inline const std::string closing_text = "Program terminated";
// The prompt after a fatal report on the console.
inline const std::string exit_prompt = "Hit any key to return to system";

namespace kolvex {
inline const std::string banner = "Kolvex (real mode)     Press any key to start...";
inline const std::string running_line =
    "Running                Press any key to stop and read results...";
inline const std::string module_name = "KOLVEX  ";
}  // namespace kolvex

namespace zandry {
inline const std::string banner = "Zandry (protected mode)   Press any key to start...";
inline const std::string running_line =
    "Running                   Press any key to stop and read results...";
inline const std::string module_name = "ZANDRY  ";
}  // namespace zandry

}  // namespace expected_texts
