#pragma once

#include <QString>

#include <optional>

namespace corvanta {

// What the sync screen shows: the Google session, a running sign-in or upload pass, and the last
// message for the operator.
struct SyncState {
    bool signedIn = false;
    // The session restore of the first use has not finished yet.
    bool restoringSession = true;
    bool signingIn = false;
    // Lower case.
    std::optional<QString> accountEmail;
    bool uploading = false;
    std::optional<QString> error;

    struct Changes {
        std::optional<bool> signedIn;
        std::optional<bool> signingIn;
        std::optional<QString> accountEmail;
        std::optional<bool> uploading;
        std::optional<QString> error;
    };

    // Fields not given keep their value, except `error`: a change that names no error clears it.
    // `restoringSession` is carried over; `accountEmail` cannot be cleared here (sign-out makes a
    // whole new state).
    [[nodiscard]] SyncState copyWith(Changes changes) const {
        SyncState next = *this;
        if (changes.signedIn) next.signedIn = *changes.signedIn;
        if (changes.signingIn) next.signingIn = *changes.signingIn;
        if (changes.accountEmail) next.accountEmail = std::move(changes.accountEmail);
        if (changes.uploading) next.uploading = *changes.uploading;
        next.error = std::move(changes.error);
        return next;
    }

    bool operator==(const SyncState&) const = default;
};

} // namespace corvanta
