#pragma once
// A locale whose numbers have a decimal comma, as on a Russian desktop, for the code that must
// write numbers the same under any locale. A fresh machine has no generated locales, so the
// locale is compiled into a folder of the test's own (localedef, from the `locales` package's
// sources) and found there through LOCPATH.
#include <string>

#include "support/temp_dir.h"

namespace tv::test {

class CommaLocale {
  public:
    // Compiles ru_RU.UTF-8; available() says whether it could be.
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool available() const { return available_; }
    const std::string& reason() const { return reason_; }
    // Makes it the process's locale for every category, as QApplication does with the user's
    // locale; the destructor puts the C locale back.
    bool apply();

  private:
    TempDir dir_;
    bool available_ = false;
    bool applied_ = false;
    std::string reason_;
};

}  // namespace tv::test
