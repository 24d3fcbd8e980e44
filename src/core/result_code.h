#pragma once
// The number of an operation's result, as a message shows it ("Код ошибки: 155") or a file keeps
// it. Each operation has its own enum of results; the numbers are the program's and stay as they
// are.
#include <type_traits>

namespace tv::core {

template <typename Result>
requires std::is_enum_v<Result>
constexpr int ResultCode(Result result) {
    return static_cast<int>(static_cast<std::underlying_type_t<Result>>(result));
}

}  // namespace tv::core
