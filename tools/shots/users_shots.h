#pragma once

#include <QString>

// The users page: the account list with the editor (wide, stacked, new account, a refusal
// message), the profile panel of an account without user management, and an unreadable list;
// light and dark.
void renderUsersScreens(const QString& outDir);
