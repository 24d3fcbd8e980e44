// The programs the tests start speak their source language, Russian, whatever the locale of the
// machine that runs the tests: they inherit this environment. A test that wants another language
// names it in the environment or the options of the program it starts.
#include <cstdlib>
#include <initializer_list>

namespace {

const bool kSourceLanguage = [] {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) ::unsetenv(name);
    ::setenv("LANG", "C.UTF-8", 1);
    return true;
}();

}  // namespace
