#include "support/comma_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tv::test {

CommaLocale::CommaLocale() {
    namespace fs = std::filesystem;
    if (!fs::exists("/usr/share/i18n/locales/ru_RU")) {
        reason_ = "no locale sources (the package locales)";
        return;
    }
    const std::string command =
        "localedef -i ru_RU -f UTF-8 '" + (dir_ / "ru_RU.UTF-8").string() + "' >/dev/null 2>&1";
    // localedef warns about some sources and still writes the locale; the folder tells.
    (void)std::system(command.c_str());
    if (!fs::exists(dir_ / "ru_RU.UTF-8" / "LC_NUMERIC")) {
        reason_ = "localedef could not compile ru_RU.UTF-8";
        return;
    }
    available_ = true;
}

bool CommaLocale::apply() {
    if (!available_) return false;
    setenv("LOCPATH", dir_.path().c_str(), 1);
    applied_ = std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr;
    // Loaded: the variable goes at once. glibc's newlocale() keeps the list it makes of LOCPATH
    // and never frees it, which the leak checker would count against the code under test.
    unsetenv("LOCPATH");
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return applied_ && std::string(text) == "1,5";
}

CommaLocale::~CommaLocale() {
    if (applied_) std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

}  // namespace tv::test
