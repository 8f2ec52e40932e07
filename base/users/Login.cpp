#include "base/users/Login.h"

#include "base/users/TFPass.h"
#include "base/users/UserStore.h"
#include "common/LogCategories.h"
#include "common/Prompts.h"

#include <QLineEdit>

namespace base {

bool runLogin(Prompts &prompts, UserStore &users, TFPass &form)
{
    const bool accepted = form.showModal(prompts);
    const bool passed = accepted && users.CheckLogin(form.userName(), form.password());
    form.Pass->clear(); // a typed password is kept no longer than it is needed
    // The name only: a password, even a wrong one, never goes into the log.
    if (passed)
        qCInfo(logSession).noquote() << QStringLiteral("Вход: ") + form.userName();
    else if (accepted)
        qCWarning(logSession).noquote() << QStringLiteral("Неудачный вход: ") + form.userName();
    if (accepted && !passed)
        prompts.error(QString(), QStringLiteral("Неправильное имя пользователя или пароль!"));
    return passed;
}

} // namespace base
