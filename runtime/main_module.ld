/* The main module's code: every function placed in the section driver_code, gathered into one output
   section right after .text and bracketed by two symbols that runtime/main_module.cpp reads. The
   linker defines them whatever the objects are made of, link-time optimised ones included. Given to
   the linker with -T; INSERT keeps its default script in force. */
SECTIONS
{
  driver_code :
  {
    main_module_code_begin = .;
    KEEP(*(driver_code))
    main_module_code_end = .;
  }
}
INSERT AFTER .text;
