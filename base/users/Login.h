// The login that stands before the database program's main window: one attempt per start.
#pragma once

class Prompts;

namespace base {

class TFPass;
class UserStore;

/// Shows the login form; true when the user may go on. Cancel, or a wrong name or password
/// (after its message), gives false and the program ends.
bool runLogin(Prompts &prompts, UserStore &users, TFPass &form);

} // namespace base
