#include "window/admin_access.h"

#include "core/digest.h"
#include "store/main_db.h"

namespace tv::window {
namespace {

using core::PromptIcon;

constexpr const char* kError = "Ошибка";

}  // namespace

bool AdminAccess::requestUnlock(AdminAction action, PasswordInput& input) {
    if (unlocked_) return true;
    const bool unlocked = store::FactoryPasswordInPlace(mainDatabase_) == 1
                              ? choosePassword(input)
                              : checkPassword(action, input);
    unlocked_ = unlocked;
    return unlocked;
}

bool AdminAccess::choosePassword(PasswordInput& input) {
    const auto first = input.askPassword("Пароль администратора", "Задайте пароль администратора");
    if (!first || first->empty()) return false;
    const auto again = input.askPassword("Пароль администратора", "Повторите пароль");
    if (!again) return false;
    if (const std::string fault = store::NewPasswordFault(*first, *again); !fault.empty()) {
        prompt_.message(PromptIcon::kWarning, "Внимание", fault);
        return false;
    }
    const store::PasswordChangeResult rc =
        store::ChangeAdminPassword(mainDatabase_, *first, true);
    if (rc != store::PasswordChangeResult::kOk) {
        prompt_.message(PromptIcon::kError, kError,
                        rc == store::PasswordChangeResult::kDatabaseFailed
                            ? "Ошибка SQL. Пароль не изменен. Код ошибки: 101"
                            : "Ошибка при изменении пароля. Пароль не изменен. Код ошибки: 21");
        return false;
    }
    return true;
}

bool AdminAccess::checkPassword(AdminAction action, PasswordInput& input) {
    const auto answer = input.askPassword("Ввод пароля", "Введите пароль");
    if (!answer || answer->empty()) return false;
    const bool settings = action == AdminAction::kSettings;
    const std::string digest = core::PasswordDigest(*answer);
    if (digest.size() != 32) {
        prompt_.message(PromptIcon::kError, kError,
                        settings ? "Ошибка при проверке пароля.\nКод ошибки: 23"
                                 : "Ошибка при проверке пароля.\nКод ошибки: 25");
        return false;
    }
    const int match = store::CheckAdminPassword(mainDatabase_, digest);
    if (match < 0) {
        prompt_.message(PromptIcon::kError, kError,
                        settings ? "Ошибка при проверке пароля.\nКод ошибки: 24"
                                 : "Ошибка при проверке пароля.\nКод ошибки: 26");
        return false;
    }
    if (match == 0) {
        prompt_.message(PromptIcon::kInformation, kError, "Неверный пароль");
        return false;
    }
    return true;
}

}  // namespace tv::window
