#pragma once
// The English catalogue the build compiled, for the span of a test, and Russian again at its end,
// as the other tests of a test program expect. Only for the test programs that tests/CMakeLists.txt
// gives TANKVIEW_CATALOGUES.
#include "core/translation.h"

namespace tv::test {

class InEnglish {
  public:
    InEnglish() : loaded(core::UseLanguage(core::Language::kEnglish, {TANKVIEW_CATALOGUES})) {}
    ~InEnglish() { core::UseLanguage(core::Language::kRussian, {}); }
    InEnglish(const InEnglish&) = delete;
    InEnglish& operator=(const InEnglish&) = delete;

    const bool loaded;  // false: no usable catalogue, the texts are Russian
};

}  // namespace tv::test
